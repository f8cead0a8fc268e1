#include "app/frame_loop.h"

#include <GL/gl.h>

#include <cstdio>

#include "app/frame_stats.h"
#include "app/input.h"
#include "app/inspector.h"
#include "app/script_runner.h"
#include "assets/font.h"
#include "assets/screenshot.h"
#include "core/engine.h"
#include "core/frame_phase.h"
#include "platform/platform.h"
#include "scene/camera.h"
#include "scene/light.h"
#include "scene/projection.h"
#include "scene/scene_render.h"

namespace {

// The part of beginFrame after the pacing gate; also used for the last frame at shutdown.
void prepareFrame(Engine& e) {
    runPhase(e, FramePhase::PreRender);
    glDrawBuffer(GL_BACK);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    runPhase(e, FramePhase::AfterClear);
}

void renderEyes(Engine& e) {
    if (e.stereo) {
        applyEyeCamera(e, Eye::Right);
        renderScene(e);
        applyEyeCamera(e, Eye::Left);
        renderScene(e);
    } else {
        renderScene(e);
    }
}

}  // namespace

void runMainLoop(Engine& e, void (*betweenFrames)(Engine&)) {
    platform::Message msg;
    while (e.running) {
        // Every waiting message is handled before the next frame.
        if (platform::nextMessage(msg)) {
            windowProc(e, msg);
            continue;
        }
        if (betweenFrames) betweenFrames(e);
        runFrame(e);
    }
    flushScreenshots(e);
}

bool runFrame(Engine& e) {
    if (!e.stereo) glViewport(0, 0, e.width, e.height);
    if (!beginFrame(e)) return false;
    renderEyes(e);
    endFrame(e);
    return true;
}

bool beginFrame(Engine& e) {
    if (!advanceFrame(e)) return false;
    prepareFrame(e);
    return true;
}

bool advanceFrame(Engine& e) {
    if (e.inspecting) [[unlikely]] inspectorFrameStart(e);
    e.frameTick = static_cast<int32_t>(platform::tickCount());
    e.triangleCount = 0;
    if (e.runner && scriptRunning(*e.runner)) {
        TimedStretch commands(e.phaseTimes, &PhaseTimes::commandsNs);
        drainCommands(*e.runner);
    }
    // The inspector's edits follow the script's commands of the same frame.
    if (e.inspector) [[unlikely]] runInspectorEdits(e);
    if (!e.running || !e.hasContext) return false;
    platform::makeContextCurrent();
    updateElements(e);
    if (tickBefore(e.frameTick, tickAdd(e.lastFrameTick, e.frameDelay))) {
        platform::sleepMs(10);
        return false;
    }
    return true;
}

bool drawingCarriesOver(const Engine& e) {
    // Particles move and flares fade while drawn, texture graphics render on their own
    // timers, the blur and the full-screen bloom feed a frame into the next, glow and
    // bloom make their textures when first drawn, shadow volumes are rebuilt with the
    // lights of the frame their object moved in, CSG refreshes its operands'
    // visibility, and a light riding on an object takes its place only in frames
    // where the object was in view: a scene holding any of them is drawn frame by frame.
    if (e.particles.count > 0 || e.flares.count > 0 || e.texgfxs.count > 0 || e.shadows.count > 0 ||
        e.csgs.count > 0 || e.blur.at(0) || e.glow.at(0) || e.bloom.at(0))
        return true;
    for (int i = 0; i < e.lights.count; ++i)
        if (const cLight* l = e.lights.at(i); l && l->object != -1) return true;
    return false;
}

bool runUnseenFrame(Engine& e, bool draw, bool& drew) {
    drew = false;
    if (!e.stereo) glViewport(0, 0, e.width, e.height);
    if (!advanceFrame(e)) return false;
    if (draw || drawingCarriesOver(e)) {
        drew = true;
        prepareFrame(e);
        renderEyes(e);
        // The screenshots this frame would write were asked for before the first kept one.
        e.pendingScreenshots = 0;
        endFrame(e);
        return true;
    }
    // What endFrame changes besides the picture. The objects' dirty flags and the
    // view-changed flag stay set, so the next drawn frame redoes the frustum tests of
    // everything that moved meanwhile, as the frames in between would have.
    if (e.fadeActive) advanceFade(e);
    e.pendingScreenshots = 0;
    countFrame(e);
    governFrameRate(e);
    return true;
}

void updateElements(Engine& e) {
    // Streamed meshes are refilled once per update (scene/object_draw.cpp).
    if (++e.updateSerial == 0) e.updateSerial = 1;
    runPhase(e, FramePhase::Update);
}

void endFrame(Engine& e) {
    completeFrame(e);
    presentFrame(e);
}

void completeFrame(Engine& e) {
    runPhase(e, FramePhase::PostRender);
    if (e.geometryMode != 0) drawGeometryView(e);
    glViewport(0, 0, e.width, e.height);
    if (e.fadeActive) stepFade(e);
    if (e.overlay) drawOverlay(e);
    // The picture the viewer is about to see is still in the back buffer here.
    if (e.pendingScreenshots > 0) writePendingScreenshots(e);
    if (!e.frameCapturePath.empty()) {
        std::string why;
        if (!writeBackBufferPng(e.frameCapturePath, true, why)) {
            debugPrint("capture: %s not written: %s; the capture stops", e.frameCapturePath.c_str(), why.c_str());
            e.frameCaptureFailed = true;
        }
        e.frameCapturePath.clear();
    }
    // Over the picture every capture above has taken, just before it is shown.
    if (e.inspecting) [[unlikely]] drawInspector(e);
}

void presentFrame(Engine& e) {
    {
        TimedStretch swap(e.phaseTimes, &PhaseTimes::swapNs);
        platform::swapBuffers();
    }
    recordSwap(e);
    runPhase(e, FramePhase::AfterSwap);
    countFrame(e);
    governFrameRate(e);
}

void countFrame(Engine& e) {
    int n = e.framesThisSecond;
    e.framesThisSecond = n + 1;
    if (tickBefore(tickAdd(e.lastSecondTick, 1000), e.frameTick)) {
        e.frameRate = n;
        e.framesThisSecond = 0;
        e.lastSecondTick = e.frameTick;
    }
}

void governFrameRate(Engine& e) {
    if (e.wantedFrameRate >= 100) {
        e.frameDelay = 0;
        return;
    }
    int32_t interval = static_cast<int32_t>(uint32_t(e.frameTick) - uint32_t(e.lastFrameTick));
    if (interval > 0) {
        int r = static_cast<int>(1000.0f / float(interval));
        if (r < e.wantedFrameRate && e.frameDelay > 0)
            e.frameDelay -= 1;
        else if (r > e.wantedFrameRate)
            e.frameDelay += 1;
    }
    e.lastFrameTick = e.frameTick;
}

void drawGeometryView(Engine& e) {
    GlStateCache& gl = e.gl;
    setSwitch(gl, kGlDepthTest, false);
    setSwitch(gl, kGlCullFace, false);
    setSwitch(gl, kGlBlend, true);
    setDepthMask(gl, false);
    setSwitch(gl, kGlLighting, false);
    // Objects draw views 1 to 3, animators view 4.
    runPhase(e, FramePhase::DebugView);
    setSwitch(gl, kGlDepthTest, true);
    setSwitch(gl, kGlCullFace, true);
    setSwitch(gl, kGlBlend, false);
    setDepthMask(gl, true);
}

void drawOverlay(Engine& e) {
    GlStateCache& gl = e.gl;
    setSwitch(gl, kGlDepthTest, false);
    setSwitch(gl, kGlCullFace, false);
    setActiveTexture(gl, 0);
    setUnitSwitch(gl, kGlTexture2D, true);
    setSwitch(gl, kGlBlend, true);
    setDepthMask(gl, false);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // Pixels with y downwards, the way glyphs are laid out.
    glOrtho(0, e.width, e.height, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    char line[64];
    snprintf(line, sizeof line, "%d @%d", e.triangleCount, e.frameRate);
    drawText(e, 10, 10, 0, 0.6f, 0.6f, line, 1, 1, 1, 1);
    if (e.stereo) {
        snprintf(line, sizeof line, "Eye %.2f Len %.2f", e.eyeAngle, e.eyeSeparation);
        drawText(e, 10, 45, 0, 0.6f, 0.6f, line, 1, 1, 1, 1);
    }
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    setSwitch(gl, kGlDepthTest, true);
    setSwitch(gl, kGlCullFace, true);
    setDepthMask(gl, true);
}

void startFade(Engine& e, float r, float g, float b, float alpha, float step) {
    // A running fade is not restarted: the request only advances it.
    if (e.fadeActive) {
        stepFade(e);
        return;
    }
    e.fadeActive = true;
    e.fadeColour = {r, g, b, alpha};
    e.fadeStep = step;
    e.fadeStepTick = 0;
}

void stepFade(Engine& e) {
    GlStateCache& gl = e.gl;
    setSwitch(gl, kGlBlend, true);
    setBlendFunc(gl, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    setFrontFace(gl, GL_CW);
    setSwitch(gl, kGlDepthTest, false);
    setActiveTexture(gl, 0);
    setUnitSwitch(gl, kGlTexture2D, false);
    glColor4fv(e.fadeColour.data());
    drawScreenQuad();
    advanceFade(e);
    setSwitch(gl, kGlBlend, false);
    setSwitch(gl, kGlDepthTest, true);
}

void advanceFade(Engine& e) {
    if (tickBefore(tickAdd(e.fadeStepTick, 10), e.frameTick)) {
        e.fadeStepTick = tickAdd(e.frameTick, 10);
        e.fadeColour[3] += e.fadeStep;
        if (e.fadeColour[3] <= 0.0f || e.fadeColour[3] >= 1.0f) e.fadeActive = false;
    }
}

void flushScreenshots(Engine& e) {
    if (e.pendingScreenshots <= 0 || !e.hasContext) return;
    platform::makeContextCurrent();
    glViewport(0, 0, e.width, e.height);
    prepareFrame(e);
    renderEyes(e);
    endFrame(e);
}
