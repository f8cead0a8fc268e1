// What the object-drawing files share: texture and light look-ups, the standard
// blend, mesh checks and the material passes' entry (scene/object_passes.cpp).
#pragma once

#include <GL/gl.h>

#include <array>

#include "core/engine.h"
#include "scene/light.h"
#include "scene/object.h"

inline GLuint textureName(const Engine& e, int id) {
    return id > 0 && id < kTextureSlots ? e.textures[id].glName : 0;
}

inline bool textureLoaded(const Engine& e, int id) {
    return id >= 0 && id < kTextureSlots && e.textures[id].inUse;
}

// Lighting is on while the light table has ever held a light (its count).
inline bool lightingOn(const Engine& e) { return e.lights.count != 0; }

inline bool firstLightActive(const Engine& e) {
    const cLight* l = e.lights.at(0);
    return l && l->active;
}

inline void standardBlend(GlStateCache& gl) { setBlendFunc(gl, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA); }

// The first light's position relative to the object, in the object's unrotated
// frame: what the object programs and the emboss shift work with.
std::array<float, 3> lightInObjectSpace(const Engine& e, const cObject& o);

// Arrays the group draws read: readers keep texture coordinates at least as many
// as vertices; a mesh that breaks that is not drawn rather than read past its end.
inline bool drawableMesh(const cMesh& m) {
    return m.vertexCount > 0 && m.vertices && m.normals && m.texCoords && m.texCoordCount >= m.vertexCount;
}

inline bool drawableGroup(const cMaterial& g) { return g.faceCount > 0 && g.indices; }

// A group's triangles from the mesh's arrays. The readers keep every index below
// the vertex count, so the range is given and the driver need not scan the
// indices for it on every draw.
inline void drawGroupElements(const cObject& o, const cMesh& m, const cMaterial& g) {
    glDrawRangeElements(static_cast<GLenum>(o.primitive), 0, static_cast<GLuint>(m.vertexCount - 1),
                        3 * g.faceCount, GL_UNSIGNED_SHORT, g.indices.get());
}

// One material group of a lit-or-unlit object with all its texture passes (bump,
// emboss, lightmap, base, lightmap unit, environment unit). The arrays of the
// mesh are set; the group's colour and blending are the caller's.
void drawMaterial(Engine& e, const cObject& o, const cMesh& m, const cMaterial& g);
