#include "effects/skybox.h"

#include <GL/gl.h>

#include <cstring>
#include <memory>
#include <string>

#include "assets/cube_map.h"
#include "assets/texture_table.h"
#include "core/engine.h"
#include "effects/effects_local.h"
#include "script/command.h"
#include "script/vocabulary.h"

namespace {

// Corners of each face as multiples of the half size, in slot order; clockwise as
// seen from inside the cube.
constexpr int8_t kFaceCorners[kSkyFaces][4][3] = {
    {{-1, 1, 1}, {1, 1, 1}, {1, 1, -1}, {-1, 1, -1}},        // top
    {{-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1}},    // bottom
    {{-1, 1, 1}, {-1, 1, -1}, {-1, -1, -1}, {-1, -1, 1}},    // left
    {{1, 1, -1}, {1, 1, 1}, {1, -1, 1}, {1, -1, -1}},        // right
    {{1, 1, 1}, {-1, 1, 1}, {-1, -1, 1}, {1, -1, 1}},        // back
    {{-1, 1, -1}, {1, 1, -1}, {1, -1, -1}, {-1, -1, -1}},    // front
};
constexpr float kFaceTexCoords[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};

// Gives back the face slots this skybox loaded: those still holding its faces
// (a face that failed left its slot to whoever took it since).
void releaseFaces(Engine& e, cSkybox& s) {
    if (s.faceTexture > 0) {
        for (int k = 0; k < kSkyFaces; ++k) {
            const int slot = s.faceTexture + k;
            if (slot >= kTextureSlots || !e.textures[slot].inUse) continue;
            if (s.faceName + kSkyboxSuffixes[k] == e.textures[slot].name) deleteTexture(e, slot);
        }
    }
    s.faceTexture = 0;
    s.faceName.clear();
}

struct SkyboxTarget {
    Engine& e;
    cSkybox& s;
};
using Row = CommandRow<SkyboxTarget>;

// In matching order; the values start at a0 (no element index).
constexpr Row kSkyboxRows[] = {
    {"active", [](SkyboxTarget& t, const CommandRecord& r) { t.s.active = toFlag(r.a0); }},
    {"size", [](SkyboxTarget& t, const CommandRecord& r) { t.s.halfSize = toInt(r.a0) / 2; }},
    {"rotation", [](SkyboxTarget& t, const CommandRecord& r) { t.s.rotation = {r.a0, r.a1, r.a2}; }},
    {"color", [](SkyboxTarget& t, const CommandRecord& r) { t.s.colour = {r.a0, r.a1, r.a2, 1}; }},
};
static_assert(rowsFollow(kSkyboxRows, kSkyboxWords), "the words of script/vocabulary.h, in order");

}  // namespace

int32_t newSkybox(Engine& e) {
    if (e.skybox.at(0)) return 0;
    auto s = std::make_unique<cSkybox>();
    // Fixed at creation: a later change of the depth range does not resize it.
    s->halfSize = toInt(e.farPlane) / 2;
    e.skybox.fill(0, std::move(s));
    return 1;
}

void deleteSkybox(Engine& e, int slot) {
    cSkybox* s = e.skybox.at(slot);
    if (!s) return;
    s->active = false;
    releaseFaces(e, *s);
    e.skybox.empty(slot);
}

CommandResult skyboxCommand(Engine& e, cSkybox& s, const CommandRecord& rec) {
    SkyboxTarget target{e, s};
    if (const int i = matchRow(rec.name, kSkyboxRows); i >= 0) {
        kSkyboxRows[i].run(target, rec);
        return kCommandDone;
    }
    // Any other name is a face set. The previous set goes first, so reloading a
    // name reuses its slots.
    releaseFaces(e, s);
    const int16_t first = loadSkyboxFaces(e, rec.name);
    if (first == 0) return kCommandUnrecognised;
    s.faceTexture = first;
    s.faceName = rec.name;
    return kCommandDone;
}

void drawSkybox(Engine& e) {
    const cSkybox* s = e.skybox.at(0);
    if (!s || !s->active) return;
    GlStateCache& gl = e.gl;
    // Every state it draws with is its own, whatever ran before (the last frame's
    // effects leave blending on). The sky is opaque and the background: blending
    // would only read back what it covers, and its only edges are its own seams, so
    // samples beyond one per pixel buy nothing.
    setSwitch(gl, kGlBlend, false);
    setSwitch(gl, kGlAlphaTest, false);
    const bool multisampled = e.multisample && switchIsOn(gl, kGlMultisample);
    if (multisampled) setSwitch(gl, kGlMultisample, false);
    // The faces are clockwise seen from inside; a negative size mirrors the cube
    // through the eye, which turns them round.
    setFrontFace(gl, s->halfSize >= 0 ? GL_CW : GL_CCW);
    setSwitch(gl, kGlCullFace, true);
    setCullFace(gl, GL_BACK);
    setSwitch(gl, kGlLighting, false);
    setSwitch(gl, kGlDepthTest, false);
    setSwitch(gl, kGlFog, false);
    setDepthMask(gl, false);
    setActiveTexture(gl, 0);
    setUnitSwitch(gl, kGlTexture2D, true);
    setTexEnvMode(gl, GL_MODULATE);
    glColor4fv(s->colour.data());

    glPushMatrix();
    glLoadIdentity();
    // The camera's turn, then the sky's own; no translation: centred on the eye.
    glRotatef(e.camRot[0], 1, 0, 0);
    glRotatef(e.camRot[1], 0, 1, 0);
    glRotatef(e.camRot[2], 0, 0, 1);
    glRotatef(s->rotation[0], 1, 0, 0);
    glRotatef(s->rotation[1], 0, 1, 0);
    glRotatef(s->rotation[2], 0, 0, 1);
    const int h = s->halfSize;
    for (int f = 0; f < kSkyFaces; ++f) {
        // Before a face set is loaded the faces are drawn in the tint alone.
        glBindTexture(GL_TEXTURE_2D, s->faceTexture > 0 ? textureName(e, s->faceTexture + f) : 0);
        glBegin(GL_QUADS);
        for (int c = 0; c < 4; ++c) {
            glTexCoord2fv(kFaceTexCoords[c]);
            glVertex3i(kFaceCorners[f][c][0] * h, kFaceCorners[f][c][1] * h, kFaceCorners[f][c][2] * h);
        }
        glEnd();
    }
    glPopMatrix();
    if (multisampled) setSwitch(gl, kGlMultisample, true);
    setSwitch(gl, kGlDepthTest, true);
    setDepthMask(gl, true);
    setFrontFace(gl, GL_CCW);
}
