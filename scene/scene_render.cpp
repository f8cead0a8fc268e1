#include "scene/scene_render.h"

#include <GL/gl.h>

#include "core/engine.h"
#include "core/frame_phase.h"
#include "scene/camera.h"

void renderScene(Engine& e) {
    // The viewer's pass is multisampled wherever the context has samples, whatever
    // the passes before it (working textures, the last frame's screen passes) left
    // behind: the sky turns it off for itself and back, flares and particles draw in
    // it. Without samples the switch changes nothing.
    if (e.multisample) setSwitch(e.gl, kGlMultisample, true);
    if (!e.stereo) applyCamera(e);
    if (e.viewChanged) captureView(e);
    drawSceneObjects(e);
    drawSceneEffects(e);
}

void drawSceneObjects(Engine& e) {
    runPhase(e, FramePhase::Lights);
    runPhase(e, FramePhase::Sky);
    GlStateCache& gl = e.gl;
    setClientTexture(gl, 0);
    setClientArray(gl, kGlVertexArray, true);
    setClientArray(gl, kGlTexCoordArray, true);
    setClientArray(gl, kGlNormalArray, true);
    setActiveTexture(gl, 0);
    setUnitSwitch(gl, kGlTexture2D, true);
    setSwitch(gl, kGlBlend, false);
    // Without objects there is nothing to shadow, carve or blend over.
    if (e.objects.count == 0) return;
    runPhase(e, FramePhase::Opaque);
    if (e.shadowCsgEnable) runPhase(e, FramePhase::Stencil);
    // Transparent objects are drawn in slot order, not sorted by depth.
    runPhase(e, FramePhase::Transparent);
}

void setEffectsAlphaTest(Engine& e) {
    setSwitch(e.gl, kGlAlphaTest, true);
    // Without a reference only fragments of alpha 0 are dropped: under the effects'
    // blending (additive or over) with depth writes off they change nothing, and a
    // dropped fragment costs the rasteriser no blend.
    if (e.alphaRef != 0.0f)
        setAlphaFunc(e.gl, GL_GEQUAL, e.alphaRef);
    else
        setAlphaFunc(e.gl, GL_GREATER, 0.0f);
}

void drawSceneEffects(Engine& e) {
    GlStateCache& gl = e.gl;
    setSwitch(gl, kGlLighting, false);
    setFrontFace(gl, GL_CW);
    setSwitch(gl, kGlCullFace, true);
    setSwitch(gl, kGlBlend, true);
    setBlendFunc(gl, GL_SRC_ALPHA, GL_ONE);
    setSwitch(gl, kGlFog, false);
    setDepthMask(gl, false);
    setSwitch(gl, kGlDepthTest, true);
    setEffectsAlphaTest(e);
    runPhase(e, FramePhase::SceneEffects);
    setSwitch(gl, kGlAlphaTest, false);
    setFrontFace(gl, GL_CCW);
    setSwitch(gl, kGlCullFace, true);
    setSwitch(gl, kGlBlend, true);
    setDepthMask(gl, true);
    setBlendFunc(gl, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    setSwitch(gl, kGlDepthTest, true);
}
