/*
 * Runs the bloom effect in two variants that share one path, brightAndBlur. The scene variant, in
 * prepareBloom, draws the scene a second time into a size × size square, copies it to the working
 * texture, then extracts and blurs its bright parts; overlayBloom then adds that texture over the
 * window. In the full-screen variant, overlayBloom captures the finished frame into the screen
 * texture and bloomAfterSwap runs the bright pass on it, so the overlay shows the previous frame.
 * Script commands reach the single cBloom in slot 0 through a row table, and the GL state switches
 * go through the cache in e.gl.
 */
#include "effects/bloom.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <memory>

#include "assets/texture_table.h"
#include "core/engine.h"
#include "effects/screen_pass.h"
#include "scene/projection.h"
#include "scene/scene_render.h"
#include "script/vocabulary.h"

namespace {

// Holds the engine as well as the bloom, because the active row has to query extensions.
struct BloomTarget {
    Engine& e;
    cBloom& b;
};

// Any value other than 0.0 counts as on, negative ones included.
bool on(float v) { return v != 0.0f; }

constexpr CommandRow<BloomTarget> kBloomRows[] = {
    {"active",
     [](BloomTarget& t, const CommandRecord& r) {
         // The bright pass needs the combiner's subtraction.
         t.b.active = on(r.a1) && glExtensionPresent(t.e, "GL_ARB_multitexture") &&
                      glExtensionPresent(t.e, "GL_ARB_texture_env_combine");
     }},
    {"color", [](BloomTarget& t, const CommandRecord& r) { t.b.threshold = {r.a1, r.a2, r.a3, r.a4}; }},
    {"fullscreen", [](BloomTarget& t, const CommandRecord& r) { t.b.fullscreen = on(r.a1); }},
    {"settings",
     [](BloomTarget& t, const CommandRecord& r) {
         // settings sets all three values at once; the numelems and offset rows below set the last
         // two one at a time.
         t.b.textureSize = toInt(r.a1);
         t.b.passes = toInt(r.a2);
         t.b.passOffset = toInt(r.a3);
     }},
    {"numelems", [](BloomTarget& t, const CommandRecord& r) { t.b.passes = toInt(r.a1); }},
    {"offset", [](BloomTarget& t, const CommandRecord& r) { t.b.passOffset = toInt(r.a1); }},
};
// Compiles only while the rows stand in the order of kBloomWords, so a new word needs its row at
// the same position.
static_assert(rowsFollow(kBloomRows, kBloomWords), "the words of script/vocabulary.h, in order");

// The callback for the second scene pass: objects first, then effects.
void drawScene(Engine& e) {
    drawSceneObjects(e);
    drawSceneEffects(e);
}

// The slot ends at 0 whether or not it held a texture, so a second release does nothing.
void releaseTexture(Engine& e, int32_t& slot) {
    if (slot != 0) deleteTexture(e, slot);
    slot = 0;
}

}  // namespace

// The bloom only ever lives in slot 0. A second request leaves the existing one alone and returns
// 0.
int32_t newBloom(Engine& e) {
    if (e.bloom.at(0)) return 0;
    e.bloom.fill(0, std::make_unique<cBloom>());
    return 1;
}

void deleteBloom(Engine& e, int slot) {
    cBloom* b = e.bloom.at(slot);
    if (!b) return;
    b->active = false;
    releaseTexture(e, b->workTexture);
    releaseTexture(e, b->screenTexture);
    releaseScratchTarget(e, b->scratch);
    e.bloom.empty(slot);
}

// An unrecognised name returns without touching the bloom.
CommandResult bloomCommand(Engine& e, cBloom& b, const CommandRecord& rec) {
    const int i = matchRow(rec.name, kBloomRows);
    if (i < 0) return kCommandUnrecognised;
    BloomTarget target{e, b};
    kBloomRows[i].run(target, rec);
    return kCommandDone;
}

// With threshold 0.5, a texel of 0.8 gives (0.8 − 0.5) × 2 = 0.6 and a texel of 0.4 gives −0.2,
// which is clamped to 0. Source 1 is the constant colour, which is why the threshold is written
// into the environment colour.
void brightPass(Engine& e, const std::array<float, 4>& threshold, float s, float t) {
    setTexEnvMode(e.gl, GL_COMBINE);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_SUBTRACT);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB, GL_TEXTURE);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB, GL_CONSTANT);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB, GL_SRC_COLOR);
    GLfloat envColour[4];
    // The environment colour is read first and written back after the quad, because the threshold
    // replaces it only for this draw.
    glGetTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, envColour);
    glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, threshold.data());
    glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, 2.0f);
    drawScreenQuad(s, t);
    // Back to GL's own combiner settings: other passes set only what they change.
    glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, 1.0f);
    glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, envColour);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_MODULATE);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB, GL_PREVIOUS);
    setTexEnvMode(e.gl, GL_MODULATE);
}

namespace {

// The bright parts of the bound texture (s, t: the part of it to take) into the
// working texture, blurred there; the viewport is the working texture's.
void brightAndBlur(Engine& e, const cBloom& b, int size, float s, float t) {
    GlStateCache& gl = e.gl;
    pushIdentityMatrices();
    clearCorner(size, size, true);
    setSwitch(gl, kGlBlend, false);
    setSwitch(gl, kGlDepthTest, false);
    setFrontFace(gl, GL_CW);
    glColor4f(1, 1, 1, 1);
    brightPass(e, b.threshold, s, t);
    // The bright-pass result in the viewport corner becomes the working texture. The blur then
    // combines copies of it shifted by passOffset, each one weighted by passAlpha.
    copyFrameToTexture(e, b.workTexture, size, size);
    blurTexture(e, b.workTexture, size, b.passes, b.passOffset, b.passAlpha);
    popMatrices();
    // Leaves the standard alpha blend function, blending off and depth testing on for whatever
    // draws next.
    setBlendFunc(gl, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    setSwitch(gl, kGlBlend, false);
    setSwitch(gl, kGlDepthTest, true);
}

}  // namespace

void prepareBloom(Engine& e) {
    cBloom* b = e.bloom.at(0);
    // Only the scene variant works here, and a window without area has nothing to draw.
    if (!b || !b->active || b->fullscreen || e.width <= 0 || e.height <= 0) return;
    GlStateCache& gl = e.gl;
    const bool msOff = multisampleOff(e);
    setActiveTexture(gl, 0);
    setUnitSwitch(gl, kGlTexture2D, true);
    // If no working texture can be kept, the early return still gives msOff back to multisampleOn,
    // as the normal exit does.
    if (!keepWorkingTexture(e, b->workTexture, b->textureSize)) {
        multisampleOn(e, msOff);
        return;
    }
    // The working size comes from the texture itself, not from textureSize.
    const int size = textureWidth(e, b->workTexture);
    const SavedView view = saveView(e);
    // The projection takes the window's aspect ratio, for example 800 / 600 ≈ 1.333, while drawing
    // into a size × size square.
    resizeViewport(e, float(view.width) / float(view.height), size, size);
    // Without the framebuffer object the lower-left corner of the back buffer serves.
    const bool scratch = bindScratchTarget(e, b->scratch, size);
    // The scene as the viewer sees it, background included.
    clearCorner(size, size, false);
    glLoadIdentity();
    setClientTexture(gl, 0);
    setClientArray(gl, kGlVertexArray, true);
    setClientArray(gl, kGlTexCoordArray, true);
    setClientArray(gl, kGlNormalArray, true);
    setTexEnvMode(gl, GL_MODULATE);
    setUnitSwitch(gl, kGlTexture2D, true);
    setSwitch(gl, kGlBlend, false);
    drawFromCamera(e, size, size, drawScene);

    // The scene draw may leave another unit active or 2D texturing off, so both are set again
    // before the copy.
    setActiveTexture(gl, 0);
    setUnitSwitch(gl, kGlTexture2D, true);
    copyFrameToTexture(e, b->workTexture, size, size);
    setSwitch(gl, kGlLighting, false);
    setSwitch(gl, kGlFog, false);
    // s = t = 1 means the whole working texture is the source.
    brightAndBlur(e, *b, size, 1, 1);
    // The scratch target is unbound before the view is restored, so the restored viewport applies
    // to the window.
    if (scratch) unbindScratchTarget(e);
    multisampleOn(e, msOff);
    restoreView(e, view);
}

void overlayBloom(Engine& e) {
    cBloom* b = e.bloom.at(0);
    if (!b || !b->active) return;
    const ScreenPass pass = beginScreenPass(e, true);
    if (b->fullscreen) {
        setUnitSwitch(e.gl, kGlTexture2D, true);
        const int W = e.width, H = e.height;
        // The capture must cover the window, and the working texture must fit inside it, because
        // without the framebuffer object its passes draw in a corner of the back buffer.
        const bool valid = b->workTexture != 0 && b->screenTexture != 0 &&
                           textureWidth(e, b->screenTexture) >= W && textureHeight(e, b->screenTexture) >= H &&
                           textureWidth(e, b->workTexture) <= W && textureHeight(e, b->workTexture) <= H;
        if (!valid) {
            releaseTexture(e, b->screenTexture);
            const CaptureResult made = createWindowCapture(e, GL_CLAMP, b->screenTexture);
            // A capture that is too large switches the bloom off until a command turns it on
            // again. Any other failure only skips this frame.
            if (made == CaptureResult::TooLarge) b->active = false;
            if (made != CaptureResult::Made || !keepWorkingTexture(e, b->workTexture, b->textureSize)) {
                endScreenPass(e, pass);
                return;
            }
        }
        // The finished frame without bloom, for the bright pass after the swap. Only
        // the window's part of the texture is ever read.
        copyFrameToTexture(e, b->screenTexture, W, H);
    }
    // The full-screen variant shows the previous frame's bright parts.
    if (b->workTexture != 0) addTextureOverWindow(e, b->workTexture);
    // Every path out of this function ends the screen pass it began.
    endScreenPass(e, pass);
}

void bloomAfterSwap(Engine& e) {
    cBloom* b = e.bloom.at(0);
    // Runs only for the full-screen variant, and only once overlayBloom has made both textures.
    if (!b || !b->active || !b->fullscreen || b->workTexture == 0 || b->screenTexture == 0) return;
    GlStateCache& gl = e.gl;
    const ScreenPass pass = beginScreenPass(e, false);
    setUnitSwitch(gl, kGlTexture2D, true);
    const int size = textureWidth(e, b->workTexture);
    // Without the framebuffer object the back buffer after the swap is scratch: the
    // next frame's clear removes this.
    const bool scratch = bindScratchTarget(e, b->scratch, size);
    // The working passes draw into a size × size viewport; the window's viewport is restored at
    // the end.
    glViewport(0, 0, size, size);
    // The capture is the bright pass's source. For an 800 × 600 window in a 1024 × 1024 capture, s
    // = 0.78125 and t = 0.5859375.
    glBindTexture(GL_TEXTURE_2D, textureName(e, b->screenTexture));
    // Exactly the captured window, scaled down into the working texture's viewport.
    brightAndBlur(e, *b, size, float(e.width) / float(textureWidth(e, b->screenTexture)),
                  float(e.height) / float(textureHeight(e, b->screenTexture)));
    if (scratch) unbindScratchTarget(e);
    glViewport(0, 0, e.width, e.height);
    endScreenPass(e, pass);
}
