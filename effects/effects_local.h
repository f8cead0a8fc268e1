// Shared by the effect kinds of this folder only.
#pragma once

#include <GL/gl.h>

#include <cstdlib>

#include "assets/mesh.h"
#include "core/engine.h"

// GL name of a texture slot; 0 (no texture) for identifier 0, a slot outside the
// table or a free one, so an effect without its image draws untextured.
inline GLuint textureName(const Engine& e, int id) {
    return id > 0 && id < kTextureSlots && e.textures[id].inUse ? e.textures[id].glName : 0;
}

// The camera's right and up axes in the current modelview, scaled by size: the
// edges of a camera-facing quad.
void cameraAxes(float size, Vec3& right, Vec3& up);

// Corners of a camera-facing quad around p, in the order top-left, top-right,
// bottom-right, bottom-left (clockwise on screen).
inline void quadCorners(const Vec3& p, const Vec3& right, const Vec3& up, float out[4][3]) {
    for (int c = 0; c < 3; ++c) {
        out[0][c] = p[c] - right[c] + up[c];
        out[1][c] = p[c] + right[c] + up[c];
        out[2][c] = p[c] + right[c] - up[c];
        out[3][c] = p[c] - right[c] - up[c];
    }
}

// One draw from the render thread's generator (0..32767), the one every random
// choice of the renderer shares; resetEngine seeds it.
inline int renderRandom() { return std::rand() & 0x7fff; }
