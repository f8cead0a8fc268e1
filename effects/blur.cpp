/*
 * Runs the frame-feedback blur for the single cBlur in slot 0. captureBlur runs after the scene:
 * every interval frames it copies the window into a capture texture, growing that texture when the
 * window outgrows it. replayBlur runs after the next clear: it draws the capture back, tinted, as
 * a full-screen quad. The two share captureTexture, where -1 means nothing has been captured yet,
 * and frameCounter, which counts frames since the last capture.
 */
#include "effects/blur.h"

#include <GL/gl.h>

#include <memory>

#include "assets/texture_table.h"
#include "core/engine.h"
#include "effects/screen_pass.h"
#include "script/vocabulary.h"

namespace {

// The effects' switches are any value other than 0.
bool on(float v) { return v != 0.0f; }

// Rows in the order of kBlurWords; duration sets the capture interval and scale sets the
// half-extent of the replay quad.
constexpr CommandRow<cBlur> kBlurRows[] = {
    {"active", [](cBlur& b, const CommandRecord& r) { b.active = on(r.a1); }},
    {"color", [](cBlur& b, const CommandRecord& r) { b.tint = {r.a1, r.a2, r.a3, r.a4}; }},
    {"duration", [](cBlur& b, const CommandRecord& r) { b.interval = toInt(r.a1); }},
    {"scale",
     [](cBlur& b, const CommandRecord& r) {
         b.halfWidth = r.a1;
         b.halfHeight = r.a2;
     }},
};
static_assert(rowsFollow(kBlurRows, kBlurWords), "the words of script/vocabulary.h, in order");

// Here -1 means no capture, so only an existing texture is deleted.
void releaseCapture(Engine& e, cBlur& b) {
    if (b.captureTexture >= 0) deleteTexture(e, b.captureTexture);
    b.captureTexture = -1;
}

}  // namespace

// Slot 0 only; a second request returns 0 and leaves the existing blur alone.
int32_t newBlur(Engine& e) {
    if (e.blur.at(0)) return 0;
    e.blur.fill(0, std::make_unique<cBlur>());
    return 1;
}

void deleteBlur(Engine& e, int slot) {
    cBlur* b = e.blur.at(slot);
    if (!b) return;
    b->active = false;
    releaseCapture(e, *b);
    e.blur.empty(slot);
}

CommandResult blurCommand(Engine&, cBlur& b, const CommandRecord& rec) {
    const int i = matchRow(rec.name, kBlurRows);
    if (i < 0) return kCommandUnrecognised;
    kBlurRows[i].run(b, rec);
    return kCommandDone;
}

void replayBlur(Engine& e) {
    cBlur* b = e.blur.at(0);
    // Nothing is replayed before the first capture.
    if (!b || !b->active || b->captureTexture < 0) return;
    GlStateCache& gl = e.gl;
    const ScreenPass pass = beginScreenPass(e, true);
    setUnitSwitch(gl, kGlTexture2D, true);
    setSwitch(gl, kGlDepthTest, false);
    setSwitch(gl, kGlBlend, false);
    setFrontFace(gl, GL_CW);
    setSwitch(gl, kGlCullFace, true);
    pushIdentityMatrices();
    glBindTexture(GL_TEXTURE_2D, textureName(e, b->captureTexture));
    glColor4fv(b->tint.data());
    // Only the captured corner of the texture is shown.
    const float s = float(e.width) / float(textureWidth(e, b->captureTexture));
    const float t = float(e.height) / float(textureHeight(e, b->captureTexture));
    drawScreenQuad(s, t, b->halfWidth, b->halfHeight);
    popMatrices();
    // No depth was written: the scene drawn next covers the replay wherever it draws.
    setSwitch(gl, kGlDepthTest, true);
    setSwitch(gl, kGlBlend, true);
    endScreenPass(e, pass);
}

void captureBlur(Engine& e) {
    cBlur* b = e.blur.at(0);
    if (!b || !b->active) return;
    // The counter is raised before the test, so an interval of 0 or 1 captures every frame. With
    // an interval of 3, counts 1 and 2 return and count 3 captures.
    if (++b->frameCounter < b->interval) return;
    GlStateCache& gl = e.gl;
    const ScreenPass pass = beginScreenPass(e, true);
    const int id = b->captureTexture;
    if (id < 0 || textureWidth(e, id) < e.width || textureHeight(e, id) < e.height) {
        // Re-made only to grow: a smaller window keeps the texture and shows less of it.
        releaseCapture(e, *b);
        switch (createWindowCapture(e, GL_CLAMP_TO_EDGE, b->captureTexture)) {
            case CaptureResult::Made: break;
            case CaptureResult::TooLarge:
                b->active = false;
                endScreenPass(e, pass);
                return;
            // frameCounter is not reset, so the very next frame qualifies again.
            case CaptureResult::NoRoom:
                // Tried again at the next capture.
                endScreenPass(e, pass);
                return;
        }
    }
    setUnitSwitch(gl, kGlTexture2D, true);
    setSwitch(gl, kGlBlend, false);
    copyFrameToTexture(e, b->captureTexture, e.width, e.height);
    // Reset only after a successful copy.
    b->frameCounter = 0;
    endScreenPass(e, pass);
}
