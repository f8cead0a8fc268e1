#include "effects/screen_pass.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "assets/texture_table.h"
#include "core/engine.h"
#include "scene/camera.h"
#include "scene/object.h"
#include "scene/object_render.h"
#include "scene/projection.h"

namespace {

bool slotInTable(int slot) { return slot >= 0 && slot < kTextureSlots; }

// Uploads switch the active unit's environment to GL_MODULATE, and a rebuild enables
// GL_TEXTURE_2D, behind the state cache: bring the cache to the same values.
void cacheAfterUpload(Engine& e, bool textureEnabled) {
    if (textureEnabled) setUnitSwitch(e.gl, kGlTexture2D, true);
    setTexEnvMode(e.gl, GL_MODULATE);
}

std::unique_ptr<uint8_t[]> zeroPixels(int width, int height) {
    return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[size_t(width) * size_t(height) * 3]());
}

// A render texture in the lowest free slot (never 0, which the effects read as "no
// texture"). 0 when none is free.
int16_t takeRenderTexture(Engine& e, const uint8_t* pixels, int width, int height, int wrap) {
    if (!pixels) return 0;
    setActiveTexture(e.gl, 0);
    int16_t id = createRenderTexture(e, pixels, width, height, wrap);
    cacheAfterUpload(e, false);
    return id;
}

// Render textures are uploaded with filter mode 1 and no size cap: the copies fill
// level 0 only, so mipmaps would keep stale pictures and cost a software rasteriser
// several times the sampling work; the author's settings come back afterwards.
int16_t takePlainRenderTexture(Engine& e, int width, int height, int wrap) {
    std::unique_ptr<uint8_t[]> pixels = zeroPixels(width, height);
    const int savedMode = e.filterMode;
    const bool savedAnisotropic = e.anisotropic, savedTrilinear = e.trilinear;
    const int16_t savedMax = e.maxTextureSize;
    setTextureFilter(e, 1);
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    e.maxTextureSize = static_cast<int16_t>(std::min<GLint>(maxSize, INT16_MAX));
    int16_t id = takeRenderTexture(e, pixels.get(), width, height, wrap);
    e.filterMode = savedMode;
    e.anisotropic = savedAnisotropic;
    e.trilinear = savedTrilinear;
    e.maxTextureSize = savedMax;
    return id;
}

}  // namespace

bool multisampleOff(Engine& e) {
    if (!e.multisample) return false;
    setSwitch(e.gl, kGlMultisample, false);
    return true;
}

void multisampleOn(Engine& e, bool wasOff) {
    if (wasOff) setSwitch(e.gl, kGlMultisample, true);
}

ScreenPass beginScreenPass(Engine& e, bool windowSized) {
    ScreenPass p;
    p.multisampleOff = multisampleOff(e);
    if (e.stereo && windowSized) {
        glPushAttrib(GL_VIEWPORT_BIT);
        glViewport(0, 0, e.width, e.height);
        p.viewportPushed = true;
    }
    setActiveTexture(e.gl, 0);
    setTexEnvMode(e.gl, GL_MODULATE);
    setSwitch(e.gl, kGlLighting, false);
    setSwitch(e.gl, kGlFog, false);
    setSwitch(e.gl, kGlAlphaTest, false);
    return p;
}

void endScreenPass(Engine& e, const ScreenPass& p) {
    multisampleOn(e, p.multisampleOff);
    if (p.viewportPushed) glPopAttrib();
}

void pushIdentityMatrices() {
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
}

void popMatrices() {
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

void drawScreenQuad(float s, float t, float w, float h) {
    glBegin(GL_QUADS);
    glTexCoord2f(0, t);
    glVertex2f(-w, h);
    glTexCoord2f(s, t);
    glVertex2f(w, h);
    glTexCoord2f(s, 0);
    glVertex2f(w, -h);
    glTexCoord2f(0, 0);
    glVertex2f(-w, -h);
    glEnd();
}

void addTextureOverWindow(Engine& e, int slot) {
    GlStateCache& gl = e.gl;
    setUnitSwitch(gl, kGlTexture2D, true);
    pushIdentityMatrices();
    setSwitch(gl, kGlDepthTest, false);
    setSwitch(gl, kGlBlend, true);
    setBlendFunc(gl, GL_SRC_ALPHA, GL_ONE);
    setFrontFace(gl, GL_CW);
    setSwitch(gl, kGlCullFace, true);
    glColor4f(1, 1, 1, 1);
    glBindTexture(GL_TEXTURE_2D, textureName(e, slot));
    drawScreenQuad(1, 1);
    setBlendFunc(gl, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    setSwitch(gl, kGlBlend, false);
    setSwitch(gl, kGlDepthTest, true);
    popMatrices();
}

void copyFrameToTexture(const Engine& e, int slot, int width, int height) {
    glBindTexture(GL_TEXTURE_2D, textureName(e, slot));
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, width, height);
}

// Identifier 0 is no texture (its slot holds the font).
uint32_t textureName(const Engine& e, int slot) { return slot > 0 && slotInTable(slot) ? e.textures[slot].glName : 0; }
int textureWidth(const Engine& e, int slot) { return slotInTable(slot) ? e.textures[slot].width : 0; }
int textureHeight(const Engine& e, int slot) { return slotInTable(slot) ? e.textures[slot].height : 0; }

CaptureResult createWindowCapture(Engine& e, int wrap, int32_t& slot) {
    int width = e.width, height = e.height;
    if (!fitTextureSize(width) || !fitTextureSize(height)) return CaptureResult::TooLarge;
    const int16_t id = takePlainRenderTexture(e, width, height, wrap);
    if (id == 0) return CaptureResult::NoRoom;
    slot = id;
    return CaptureResult::Made;
}

bool keepWorkingTexture(Engine& e, int32_t& slot, int edge) {
    if (slot == 0) {
        // A size that is not a power of two could not be copied into whole.
        slot = takePlainRenderTexture(e, floorPowerOfTwo(edge), floorPowerOfTwo(edge), GL_CLAMP);
        // A new texture serves its first frame as made; the fit is checked from the next.
        return slot != 0;
    }
    if (fitToWindow(e, slot, false)) return true;
    // A failed rebuild leaves the slot free: make it anew next time.
    if (!e.textures[slot].inUse) slot = 0;
    return false;
}

bool fitToWindow(Engine& e, int32_t slot, bool cube) {
    if (!slotInTable(slot) || !e.textures[slot].inUse) return false;
    if (textureWidth(e, slot) <= e.width && textureHeight(e, slot) <= e.height) return true;
    // Below 64 pixels no power-of-two texture fits: wait for a usable window.
    if (std::min(e.width, e.height) < 64) return false;
    char name[sizeof(TextureSlot::name)];
    snprintf(name, sizeof name, "%s", e.textures[slot].name);
    setActiveTexture(e.gl, 0);
    int s = slot;
    const bool rebuilt = rebuildRenderTexture(e, s, cube);
    cacheAfterUpload(e, true);
    if (!rebuilt) return false;
    // Found and released under the name it was loaded with (a cube map's name is how
    // scene clearing recognises the environment map).
    snprintf(e.textures[slot].name, sizeof e.textures[slot].name, "%s", name);
    return true;
}

void clearCorner(int width, int height, bool black) {
    GLfloat colour[4];
    if (black) {
        glGetFloatv(GL_COLOR_CLEAR_VALUE, colour);
        glClearColor(0, 0, 0, 0);
    }
    glScissor(0, 0, width, height);
    glEnable(GL_SCISSOR_TEST);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    if (black) glClearColor(colour[0], colour[1], colour[2], colour[3]);
}

void blurTexture(Engine& e, int slot, int edge, int passes, int offset, float weight) {
    GlStateCache& gl = e.gl;
    clearCorner(edge, edge, true);
    setSwitch(gl, kGlBlend, true);
    setBlendFunc(gl, GL_SRC_ALPHA, GL_ONE);
    setSwitch(gl, kGlDepthTest, false);
    setFrontFace(gl, GL_CW);
    glColor4f(1, 1, 1, weight);
    // One clip unit is edge / 2 texels, so the copies lie offset / 2 texels apart;
    // an even count spreads one copy further to the positive side.
    const float step = float(offset) / float(edge);
    const int k = (passes - 1) / 2;
    glMatrixMode(GL_MODELVIEW);
    for (int across = 1; across >= 0; --across) {
        if (!across) clearCorner(edge, edge, true);
        const float dx = across ? step : 0.0f, dy = across ? 0.0f : step;
        glLoadIdentity();
        glTranslatef(-k * dx, -k * dy, 0);
        for (int i = 0; i < passes; ++i) {
            drawScreenQuad(1, 1);
            glTranslatef(dx, dy, 0);
        }
        copyFrameToTexture(e, slot, edge, edge);
    }
}

bool glExtensionPresent(const Engine& e, const char* name) {
    if (!e.hasContext) return false;
    const char* all = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    return all && strstr(all, name);
}

SavedView saveView(const Engine& e) {
    return {e.modelview, e.viewport, e.frustum, e.camPos, e.camRot, e.width, e.height, e.fov};
}

void drawFromCamera(Engine& e, int width, int height, void (*draw)(Engine&)) {
    if (!e.stereo) {
        applyCamera(e);
        // This frame's camera, not the planes the last frame captured.
        captureView(e);
        draw(e);
        return;
    }
    applyEyeCamera(e, Eye::Right);
    draw(e);
    applyEyeCamera(e, Eye::Left);
    draw(e);
    glViewport(0, 0, width, height);
}

void restoreView(Engine& e, const SavedView& v) {
    e.camPos = v.camPos;
    e.camRot = v.camRot;
    e.fov = v.fov;
    resizeViewport(e, 0, v.width, v.height);
    e.modelview = v.modelview;
    e.viewport = v.viewport;
    e.frustum = v.frustum;
    for (int i = 0; i < e.objects.count; ++i)
        if (cObject* o = e.objects.at(i); o && o->active) updateVisibility(e, *o);
}
