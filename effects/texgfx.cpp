#include "effects/texgfx.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstring>
#include <memory>

#include "assets/texture_table.h"
#include "core/engine.h"
#include "effects/screen_pass.h"
#include "scene/camera.h"
#include "scene/object.h"
#include "scene/projection.h"
#include "scene/scene_render.h"
#include "script/vocabulary.h"

namespace {

struct TexgfxTarget {
    Engine& e;
    cTexgfx& t;
};

using Row = CommandRow<TexgfxTarget>;

void setCameraPosition(TexgfxTarget& x, const CommandRecord& r) {
    x.t.cameraPosition = {r.a1, r.a2, r.a3};
    x.t.rendering = true;
}
void setCameraAngles(TexgfxTarget& x, const CommandRecord& r) {
    x.t.cameraAngles = {r.a1, r.a2, r.a3};
    x.t.rendering = true;
}

constexpr Row kTexgfxRows[] = {
    {"active", [](TexgfxTarget& x, const CommandRecord& r) { x.t.active = toFlag(r.a1); }},
    {"defobj",
     [](TexgfxTarget& x, const CommandRecord& r) {
         x.t.objectIndex = toInt(r.a1);
         x.t.meshIndex = toInt(r.a2);
         x.t.materialIndex = toInt(r.a3);
     }},
    {"shift",
     [](TexgfxTarget& x, const CommandRecord& r) {
         x.t.scrollU = r.a1;
         x.t.scrollV = r.a2;
         x.t.scrollInterval = static_cast<int16_t>(toInt(r.a3));
         x.t.scrolling = true;
     }},
    {"size", [](TexgfxTarget&, const CommandRecord&) {}},
    {"addtex",
     [](TexgfxTarget& x, const CommandRecord& r) {
         if (x.t.textureCount >= kTexgfxCycleSlots) return;
         x.t.textures[x.t.textureCount++] = static_cast<int16_t>(toInt(r.a1));
         x.t.cycling = true;
     }},
    {"change",
     [](TexgfxTarget& x, const CommandRecord& r) {
         x.t.cycling = true;
         x.t.changeInterval = static_cast<int16_t>(toInt(r.a1));
     }},
    {"position", setCameraPosition},
    {"angle", setCameraAngles},
    {"reflect",
     [](TexgfxTarget& x, const CommandRecord& r) {
         x.t.renderInterval = static_cast<int16_t>(toInt(r.a1));
         x.t.fieldOfView = toInt(r.a3);
         x.t.rendering = true;
     }},
    {"target",
     [](TexgfxTarget& x, const CommandRecord& r) {
         x.t.target = toInt(r.a1);
         // Without cube maps every destination becomes the environment texture.
         if (!glExtensionPresent(x.e, "GL_ARB_texture_cube_map")) x.t.target = 1;
     }},
};
static_assert(rowsFollow(kTexgfxRows, kTexgfxWords), "the words of script/vocabulary.h, in order");

// The material the element animates; all null when the object, the mesh or the
// material does not exist.
struct Surface {
    cObject* object = nullptr;
    cMesh* mesh = nullptr;
    cMaterial* material = nullptr;
};

Surface surfaceOf(Engine& e, const cTexgfx& t) {
    cObject* o = e.objects.at(t.objectIndex);
    if (!o || t.meshIndex < 0 || t.meshIndex >= o->meshCount) return {};
    cMesh& m = o->meshes[t.meshIndex];
    if (t.materialIndex < 0 || t.materialIndex >= m.materialCount) return {};
    return {o, &m, &m.materials[t.materialIndex]};
}

// The material's texture that the cycle and the 2D pass replace.
int materialTextureOf(int target) {
    switch (target) {
        case 1: return kTexEnvironment;
        case 2: return kTexLightmap;
        case 3: return kTexEmboss;
        case 4: return kTexNormal;
        default: return kTexBase;
    }
}

void cycleTexture(cTexgfx& t, cMaterial& g) {
    const int16_t id = t.textures[t.currentTexture];
    if (t.target == 3) {
        // Both halves of the emboss pair take the new texture.
        g.texture[kTexInverseEmboss] = id;
        g.texture[kTexEmboss] = id;
    } else {
        g.texture[materialTextureOf(t.target)] = id;
    }
    if (++t.currentTexture >= t.textureCount) t.currentTexture = 0;
}

void scrollCoordinates(const cTexgfx& t, cMesh& m) {
    if (!m.texCoords) return;
    for (int i = 0; i < m.texCoordCount; ++i) {
        m.texCoords[2 * i] += t.scrollU;
        m.texCoords[2 * i + 1] += t.scrollV;
    }
}

bool usableSlot(const Engine& e, int slot) {
    // Slot 0 is "no texture"; a free slot has nothing to render into.
    return slot > 0 && slot < kTextureSlots && e.textures[slot].inUse && e.textures[slot].glName != 0;
}

// Cube maps are named "CUBEMAP<slot>" when loaded, and keep the name when rebuilt.
bool isCubeMapSlot(const Engine& e, int slot) {
    return strncmp(e.textures[slot].name, "CUBEMAP", 7) == 0;
}

void drawSceneIntoPass(Engine& e) {
    // Flares skip their chains and depth read-back while the scene goes into a texture.
    e.auxiliaryPass = true;
    drawSceneObjects(e);
    drawSceneEffects(e);
    e.auxiliaryPass = false;
}

// The scene seen from the element's camera into a 2D texture slot.
void render2D(Engine& e, cTexgfx& t, const Surface& s) {
    int slot = t.target > kTexgfxSlotTargets ? t.target - kTexgfxSlotTargets
                                             : s.material->texture[materialTextureOf(t.target)];
    // A cube map cannot be bound as a 2D texture: the copy would land in whatever
    // 2D texture was bound before.
    if (!usableSlot(e, slot) || isCubeMapSlot(e, slot) || e.width <= 0 || e.height <= 0) return;
    const bool msOff = multisampleOff(e);
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    t.nextRender = tickAdd(e.frameTick, t.renderInterval);
    const SavedView view = saveView(e);
    const bool rendered = fitToWindow(e, slot, false);
    if (rendered) {
        e.camPos = t.cameraPosition;
        e.camRot = t.cameraAngles;
        const int w = textureWidth(e, slot), h = textureHeight(e, slot);
        resizeViewport(e, 0, w, h);
        if (t.fieldOfView != -1) setProjection(e, e.nearPlane, e.farPlane, float(t.fieldOfView));
        markAllDirty(e);
        clearCorner(w, h, false);
        applyCamera(e);
        glViewport(0, 0, w, h);
        // The pass's own frustum: what only the mirror sees must not be culled.
        captureView(e);
        drawSceneIntoPass(e);
        setActiveTexture(e.gl, 0);
        setUnitSwitch(e.gl, kGlTexture2D, true);
        copyFrameToTexture(e, slot, w, h);
    }
    glPopAttrib();
    if (rendered) {
        // Only level 0 holds the picture: mipmaps of a loaded image would show it
        // again. Set after the pop, which puts back the parameters of the texture
        // bound when it was pushed, and that is often this one (the last drawn).
        GLint bound = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        glBindTexture(GL_TEXTURE_2D, textureName(e, slot));
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
    }
    resyncGlState(e.gl);
    restoreView(e, view);
    multisampleOn(e, msOff);
}

// Camera rotation (x, y, z degrees) of each cube face, +X, -X, +Y, -Y, +Z, -Z.
constexpr float kFaceAngles[6][3] = {{180, -90, 0}, {180, 90, 0}, {-90, 0, 0},
                                     {90, 0, 0},    {180, 0, 0},  {180, 180, 0}};

// The scene around the object into the six faces of its cube map, the object hidden.
void renderCube(Engine& e, cTexgfx& t, const Surface& s) {
    cObject& o = *s.object;
    const int slot = o.cubeMap != 0 ? o.cubeMap : e.cubeMapTexture;
    if (!usableSlot(e, slot) || !isCubeMapSlot(e, slot) || e.width <= 0 || e.height <= 0) return;
    const bool msOff = multisampleOff(e);
    if (!fitToWindow(e, slot, true)) {
        multisampleOn(e, msOff);
        return;
    }
    const int w = textureWidth(e, slot), h = textureHeight(e, slot);
    const SavedView view = saveView(e);
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    t.nextRender = tickAdd(e.frameTick, t.renderInterval);
    resizeViewport(e, 0, w, h);
    setProjection(e, e.nearPlane, e.farPlane, 90);
    const bool atObject = t.cameraPosition == std::array<float, 3>{0, 0, 0};
    for (int face = 0; face < 6; ++face) {
        markAllDirty(e);
        for (int k = 0; k < 3; ++k) {
            // At the object's origin, or the main camera scaled per axis (1, -1, 1
            // mirrors the eye in the plane y = 0).
            e.camPos[k] = atObject ? -o.position[k] : view.camPos[k] * t.cameraPosition[k];
            e.camRot[k] = kFaceAngles[face][k];
        }
        clearCorner(w, h, false);
        applyCamera(e);
        captureView(e);
        o.active = false;
        drawSceneIntoPass(e);
        o.active = true;
        setActiveTexture(e.gl, 0);
        setUnitSwitch(e.gl, kGlTexture2D, true);
        glBindTexture(GL_TEXTURE_CUBE_MAP, textureName(e, slot));
        glCopyTexSubImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, 0, 0, 0, 0, w, h);
    }
    glPopAttrib();
    resyncGlState(e.gl);
    restoreView(e, view);
    multisampleOn(e, msOff);
}

}  // namespace

int32_t newTexgfx(Engine& e, int mode) {
    int slot = e.texgfxs.firstFree();
    if (slot < 0) return -1;
    auto t = std::make_unique<cTexgfx>();
    t->mode = static_cast<uint8_t>(mode);
    t->nextChange = t->nextScroll = t->nextRender = tickAdd(e.frameTick, 10);
    e.texgfxs.fill(slot, std::move(t));
    return slot;
}

void deleteTexgfx(Engine& e, int slot) {
    cTexgfx* t = e.texgfxs.at(slot);
    if (!t) return;
    t->active = false;
    e.texgfxs.empty(slot);
}

CommandResult texgfxCommand(Engine& e, cTexgfx& t, const CommandRecord& rec) {
    const int i = matchRow(rec.name, kTexgfxRows);
    if (i < 0) return kCommandUnrecognised;
    TexgfxTarget target{e, t};
    kTexgfxRows[i].run(target, rec);
    return kCommandDone;
}

void updateTexgfxs(Engine& e) {
    const int32_t now = e.frameTick;
    for (int i = 0; i < e.texgfxs.count; ++i) {
        cTexgfx* t = e.texgfxs.at(i);
        if (!t || !t->active) continue;
        const Surface s = surfaceOf(e, *t);
        if (!s.material || !s.object->active) continue;
        // An empty list has nothing to cycle through.
        if (t->cycling && t->textureCount > 0 && tickBefore(t->nextChange, now)) {
            cycleTexture(*t, *s.material);
            t->nextChange = tickAdd(now, t->changeInterval);
        }
        if (t->scrolling && tickBefore(t->nextScroll, now)) {
            scrollCoordinates(*t, *s.mesh);
            t->nextScroll = tickAdd(now, t->scrollInterval);
        }
    }
}

void renderTexgfxs(Engine& e) {
    for (int i = 0; i < e.texgfxs.count; ++i) {
        cTexgfx* t = e.texgfxs.at(i);
        if (!t || !t->rendering || !t->active) continue;
        const Surface s = surfaceOf(e, *t);
        // Skipped while the surface is out of the main view (its last frustum test).
        if (!s.material || !s.object->active || !s.object->visible || !s.mesh->visible) continue;
        if (tickBefore(e.frameTick, t->nextRender)) continue;
        if (t->target == kTexgfxCubeTarget) {
            if (e.envMapEnable) renderCube(e, *t, s);
        } else {
            render2D(e, *t, s);
        }
    }
}
