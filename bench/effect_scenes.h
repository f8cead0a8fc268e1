// The effect scenes that bench_effects_peer (the engine) and bench_effects_irrlicht
// (Irrlicht 1.8) both draw, as plain data, so the two show the same picture:
// 1200 × 800, a 60° camera from 1 to 80,000, black background.
//   0 particles  10 emitters × 1,000 textured additive particles, standing still
//   1 skybox     six 512 × 512 faces, the camera turned so three faces show
//   2 water      a 64 × 64 vertex grid, textured, rippling
// Coordinates are the engine's (right-handed, the camera looks down −z); the peer
// mirrors them in z.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace bench {

constexpr int kEffectScenes = 3;
constexpr const char* kEffectSceneNames[kEffectScenes] = {"particles 10 x 1,000", "skybox 512^2 faces",
                                                          "water 64 x 64"};

// ---- particles ----

constexpr int kEmitters = 10, kParticlesEach = 1000;
constexpr float kParticleSize = 1.5f;   // half extent of a quad
constexpr float kParticleBox = 8;       // the engine's `volume` (half edge of the birth box)
constexpr float kParticleColour[3] = {1.0f, 0.6f, 0.2f};
constexpr unsigned kParticleSeed = 2611;
inline void emitterPosition(int k, float out[3]) {
    out[0] = -90 + 20.0f * float(k);
    out[1] = -10;
    out[2] = -150;
}

// Where the engine's births put the particles when the generator was seeded with
// kParticleSeed just before the first frame: per particle one draw for the life,
// then per axis one for the position and one for the velocity, emitter by emitter.
inline std::vector<float> particlePositions() {
    std::srand(kParticleSeed);
    auto draw = [] { return std::rand() & 0x7fff; };
    std::vector<float> out;
    const float edge = 2 * kParticleBox;
    const int span = int(edge + 1);
    for (int k = 0; k < kEmitters; ++k) {
        float at[3];
        emitterPosition(k, at);
        for (int i = 0; i < kParticlesEach; ++i) {
            draw();   // life
            for (int c = 0; c < 3; ++c) {
                out.push_back(float(draw() % span) + at[c] - edge / 2);
                draw();   // velocity (spread 0)
            }
        }
    }
    return out;
}

// A 64 × 64 RGBA puff: white, alpha falling from the centre to 0 at the rim (a
// quarter of the quad fully transparent).
inline std::vector<uint8_t> puffPixels() {
    std::vector<uint8_t> p(64 * 64 * 4);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const float d = std::hypot(x - 31.5f, y - 31.5f) / 32;
            uint8_t* t = &p[4 * (y * 64 + x)];
            t[0] = t[1] = t[2] = 255;
            t[3] = uint8_t(255 * std::fmax(0.0f, 1 - d));
        }
    return p;
}

// ---- skybox ----

constexpr int kSkyEdge = 512;
// The camera's turn for the sky, in the engine's terms (degrees about x, then y):
// the front, right and top faces show.
constexpr float kSkyTurn[2] = {-20, 30};
constexpr uint8_t kSkyTint[6][3] = {{250, 250, 255}, {120, 90, 60}, {90, 200, 90},
                                    {220, 90, 70},   {200, 90, 200}, {80, 110, 230}};

// Face k (top, bottom, left, right, back, front): rings and a diagonal cross, the
// same under every flip and quarter turn, so each face reads alike whichever way
// a renderer lays its texture coordinates.
inline std::vector<uint8_t> skyPixels(int k) {
    std::vector<uint8_t> p(size_t(kSkyEdge) * kSkyEdge * 3);
    const float c = (kSkyEdge - 1) / 2.0f;
    for (int y = 0; y < kSkyEdge; ++y)
        for (int x = 0; x < kSkyEdge; ++x) {
            const float dx = std::fabs(x - c), dy = std::fabs(y - c);
            const float r = std::hypot(dx, dy);
            float v = 0.55f + 0.25f * std::cos(r / 9.0f) + (std::fabs(dx - dy) < 3 ? 0.2f : 0.0f);
            v *= 1 - 0.3f * std::fmax(dx, dy) / c;
            uint8_t* t = &p[3 * (size_t(y) * kSkyEdge + x)];
            for (int ch = 0; ch < 3; ++ch) t[ch] = uint8_t(std::fmin(255.0f, kSkyTint[k][ch] * v));
        }
    return p;
}

// ---- water ----

constexpr int kWaterGrid = 64;           // vertices per side
constexpr float kWaterSpacing = 2;       // between neighbouring vertices
constexpr float kWaterCentre[3] = {0, -30, -100};
constexpr float kWaterTurn[2] = {25, 0};   // the camera looks down at it
constexpr float kWaterRepeat = 4;        // texture repeats across the grid
constexpr float kWaterWave = 1.0f;       // height of the disturbances

// Vertex (x, y) of the grid at index x + y·W, rows running towards −z, heights 0;
// texture coordinates repeat kWaterRepeat times. Triangles face up.
struct Grid {
    std::vector<float> v, n, uv;
    std::vector<uint16_t> idx;
};
inline Grid waterGrid() {
    Grid g;
    const int W = kWaterGrid;
    const float half = (W - 1) * kWaterSpacing / 2;
    for (int y = 0; y < W; ++y)
        for (int x = 0; x < W; ++x) {
            g.v.insert(g.v.end(), {x * kWaterSpacing - half, 0.0f, half - y * kWaterSpacing});
            g.n.insert(g.n.end(), {0, 1, 0});
            g.uv.insert(g.uv.end(), {kWaterRepeat * x / (W - 1), kWaterRepeat * y / (W - 1)});
        }
    for (int y = 0; y + 1 < W; ++y)
        for (int x = 0; x + 1 < W; ++x) {
            const uint16_t k = uint16_t(x + y * W);
            g.idx.insert(g.idx.end(), {k, uint16_t(k + 1), uint16_t(k + W + 1), k, uint16_t(k + W + 1),
                                       uint16_t(k + W)});
        }
    return g;
}

// ---- the camera ----

// The engine's view turned by `turn` (degrees about x, then about y): the camera's
// forward and up directions in the world.
inline void cameraDirections(const float turn[2], float forward[3], float up[3]) {
    const double a = turn[0] * M_PI / 180, b = turn[1] * M_PI / 180;
    // Rows of Rx(a)·Ry(b) are the camera's right, up and back axes in the world.
    const double ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b);
    const double upRow[3] = {sa * sb, ca, -sa * cb};
    const double backRow[3] = {-ca * sb, sa, ca * cb};
    for (int c = 0; c < 3; ++c) {
        forward[c] = float(-backRow[c]);
        up[c] = float(upRow[c]);
    }
}

}  // namespace bench
