// The stencil-shadow benchmark scenes, shared by the engine harness
// (shadow_volumes.cpp) and the peer program (shadow_irrlicht.cpp): the object
// scenes' 999 cubes (they fill the object table, so they shadow each other) and
// their 100,000-triangle object casting onto a wall behind it, lit by one light.
// OpenGL coordinates: the camera sits at the origin looking down -z.
#pragma once

#include "object_scenes.h"

namespace bench {

constexpr float kShadowLight[3] = {-100, 200, 50};
constexpr float kWallZ = -260, kWallHalf = 600;
constexpr int kShadowSamples = 4;

// The scenes that cast: 0 the cube grid, 2 the large object (object_scenes.h).
constexpr int kShadowScenes[] = {0, 2};

// Only the scene with room for it in the object table has the wall.
inline bool hasWall(int scene) { return scene == 2; }

// The wall: one quad facing the camera, as two triangles.
inline Mesh wall() {
    Mesh m;
    const float h = kWallHalf;
    m.v = {-h, -h, 0, h, -h, 0, h, h, 0, -h, h, 0};
    m.uv = {0, 0, 8, 0, 8, 8, 0, 8};
    m.n = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
    m.idx = {0, 1, 2, 0, 2, 3};
    return m;
}

}  // namespace bench
