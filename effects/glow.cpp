/*
 * Keeps at most one glow element, in slot 0, and renders it in two phases of each frame.
 * prepareGlow draws every object flat into a square working texture, whose edge is textureSize
 * capped at the GL maximum, copies the frame into it and blurs it in place. overlayGlow adds that
 * texture over the window after the scene. Commands set the element's fields through kGlowRows;
 * both phases skip while the glow is inactive, and the overlay also while no working texture
 * exists.
 */
#include "effects/glow.h"

#include <GL/gl.h>

#include <memory>

#include "assets/texture_table.h"
#include "core/engine.h"
#include "effects/screen_pass.h"
#include "scene/object.h"
#include "scene/object_render.h"
#include "scene/projection.h"
#include "script/vocabulary.h"

namespace {

bool on(float v) { return v != 0.0f; }

constexpr CommandRow<cGlow> kGlowRows[] = {
    {"active", [](cGlow& g, const CommandRecord& r) { g.active = on(r.a1); }},
    {"color", [](cGlow& g, const CommandRecord& r) { g.colour = {r.a1, r.a2, r.a3, r.a4}; }},
    {"settings",
     [](cGlow& g, const CommandRecord& r) {
         // Sets all three at once; numelems and offset each set one of them.
         g.textureSize = toInt(r.a1);
         g.passes = toInt(r.a2);
         g.passOffset = toInt(r.a3);
     }},
    {"numelems", [](cGlow& g, const CommandRecord& r) { g.passes = toInt(r.a1); }},
    {"offset", [](cGlow& g, const CommandRecord& r) { g.passOffset = toInt(r.a1); }},
};
static_assert(rowsFollow(kGlowRows, kGlowWords), "the words of script/vocabulary.h, in order");

// The glow pass of every object: its "_LITE" texture where it has one, black elsewhere,
// so non-glowing geometry hides glowing geometry behind it.
void drawGlowObjects(Engine& e) {
    for (int i = 0; i < e.objects.count; ++i)
        if (cObject* o = e.objects.at(i)) drawObjectFlat(e, *o, 2);
}

}  // namespace

int32_t newGlow(Engine& e) {
    if (e.glow.at(0)) return 0;
    e.glow.fill(0, std::make_unique<cGlow>());
    return 1;
}

void deleteGlow(Engine& e, int slot) {
    cGlow* g = e.glow.at(slot);
    if (!g) return;
    g->active = false;
    // Zero means no texture was ever made, so there is nothing to delete.
    if (g->workTexture != 0) deleteTexture(e, g->workTexture);
    releaseScratchTarget(e, g->scratch);
    e.glow.empty(slot);
}

CommandResult glowCommand(Engine&, cGlow& g, const CommandRecord& rec) {
    const int i = matchRow(rec.name, kGlowRows);
    if (i < 0) return kCommandUnrecognised;
    kGlowRows[i].run(g, rec);
    return kCommandDone;
}

void prepareGlow(Engine& e) {
    cGlow* g = e.glow.at(0);
    if (!g || !g->active || e.width <= 0 || e.height <= 0) return;
    GlStateCache& gl = e.gl;
    const bool msOff = multisampleOff(e);
    // A request of 1024 against a maximum of 512 gives 512; a maximum of 0 leaves the request as
    // it stands.
    const int edge = e.maxTextureSize > 0 && g->textureSize > e.maxTextureSize ? e.maxTextureSize : g->textureSize;
    // Every exit hands msOff back, so the multisample state changed above is restored.
    if (!keepWorkingTexture(e, g->workTexture, edge)) {
        multisampleOn(e, msOff);
        return;
    }
    // The drawing uses the texture's own width, not the requested edge.
    const int size = textureWidth(e, g->workTexture);
    // The screen's perspective in a texture-sized viewport.
    const SavedView view = saveView(e);
    // A 1600 × 900 screen keeps its 16:9 perspective, squeezed into the square viewport.
    resizeViewport(e, float(view.width) / float(view.height), size, size);
    // Without the framebuffer object the lower-left corner of the back buffer serves.
    const bool scratch = bindScratchTarget(e, g->scratch, size);
    // Black, not the background: only what glows may reach the overlay.
    clearCorner(size, size, true);
    setActiveTexture(gl, 0);
    setClientTexture(gl, 0);
    setClientArray(gl, kGlVertexArray, true);
    setClientArray(gl, kGlTexCoordArray, true);
    setClientArray(gl, kGlNormalArray, true);
    setTexEnvMode(gl, GL_MODULATE);
    setUnitSwitch(gl, kGlTexture2D, true);
    setSwitch(gl, kGlBlend, false);
    setSwitch(gl, kGlDepthTest, true);
    drawFromCamera(e, size, size, drawGlowObjects);

    setUnitSwitch(gl, kGlTexture2D, true);
    setSwitch(gl, kGlBlend, false);
    setFrontFace(gl, GL_CW);
    glColor4f(1, 1, 1, 1);
    // The copy weight of the blur is the fourth colour value; identity matrices with a
    // texture-sized viewport let it cover the whole texture.
    copyFrameToTexture(e, g->workTexture, size, size);
    pushIdentityMatrices();
    glViewport(0, 0, size, size);
    blurTexture(e, g->workTexture, size, g->passes, g->passOffset, g->colour[3]);
    popMatrices();
    // Leaves blending off, depth testing on and the usual alpha blend function for the drawing
    // that follows.
    setBlendFunc(gl, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    setSwitch(gl, kGlBlend, false);
    setSwitch(gl, kGlDepthTest, true);
    if (scratch) unbindScratchTarget(e);
    multisampleOn(e, msOff);
    // The frame clear that follows wipes the scratch drawing.
    restoreView(e, view);
}

void overlayGlow(Engine& e) {
    cGlow* g = e.glow.at(0);
    if (!g || !g->active || g->workTexture == 0) return;
    const ScreenPass pass = beginScreenPass(e, true);
    addTextureOverWindow(e, g->workTexture);
    // Counts the two triangles of the quad over the window.
    e.triangleCount += 2;
    endScreenPass(e, pass);
}
