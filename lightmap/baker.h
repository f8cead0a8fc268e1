// The lightmap baker: for points on every triangle of the lit objects it renders the
// scene looking out along the triangle's outward normal, reads the small view back
// and keeps its average colour as the light arriving there; the samples are painted,
// Gouraud-shaded, into one lightmap per material group (lightmap/atlas.h lays them
// out). While light is gathered the baked surfaces are drawn black, so the light
// comes from what is not baked: unlit objects, the sky, flares and particles.
//
// A bake: new cRad; settings; "calc" (the objects then show their lightmaps in place
// of their base textures); delete cRadio, which puts the textures back in their
// places, saves the lightmaps as PNG files and writes the objects' gfx files. At most
// one baker exists. Everything runs on the render thread; "calc" blocks rendering
// and reports its progress on standard error and in the window title.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "assets/mesh.h"
#include "core/engine.h"
#include "script/command.h"

struct cObject;

// Lightmap indices 1..254 name a baked group; a calc bakes at most 254 groups.
constexpr int kLightmapSlots = 255;
constexpr int kLastLightmap = 254;
constexpr int kLightmapNameSize = 255;
// Subdivision depths used by a bake: each triangle costs 4^d - 1 scene renders, so
// the depth is held to 1..8 (65,535 renders a triangle).
constexpr int kMinSubdivision = 1, kMaxSubdivision = 8;
// Lightmap sides from "lmsize" are held to 1..4096 texels (the texture table's limit).
constexpr int kMaxLightmapSize = 4096;

// One group prepared by "calc": where it lives, and the lightmap index it was given.
// finishBaker works from this list, so groups that were never prepared (beyond index
// 254, objects made or lit after calc) are never touched.
struct BakedGroup {
    int slot = 0;
    uint64_t objectSerial = 0;           // the object in the slot at calc time
    const cMaterial* material = nullptr;
    const int32_t* coords = nullptr;     // the coordinates laid out for it
    int mesh = 0, group = 0;
    int index = 0;                       // 1..254
    int32_t faces = 0;                   // triangles laid out
};

// The engine switches the baker turns off, saved at creation.
struct BakerSwitches {
    bool emboss = false, lightmap = false, multisample = false, envMap = false;
    bool shadowCsg = false, normalMap = false, fogActive = false;
};

struct cRadio {
    std::mutex lock;                     // held by calc and finish
    bool saveMode = true;                // finish saves PNG lightmaps and gfx files
    float lightPower = 4.0f;             // gain applied to bright samples
    BakerSwitches saved;
    int32_t defaultSubdivision = 1;      // "polydiv"
    Engine* engine = nullptr;
    Vec3 savedCamPos{}, savedCamRot{};   // the camera at creation
    uint32_t quadList = 0;               // full-view quad of the lambert overlay
    int32_t lambertTexture = 0;          // the "lambert" image, 0 when absent
    int32_t lightmapSize = 256;          // "lmsize"
    int32_t sampleSize = 64;             // "scrsize": side of a gathered view
    std::unique_ptr<uint8_t[]> sampleColours;   // RGB per sample of the group being baked
    int32_t defaultViewAngle = 120;      // "lmangle": vertical field of view, degrees
    std::unique_ptr<uint8_t[]> readBack; // sample size² RGB
    std::array<std::unique_ptr<uint8_t[]>, kLightmapSlots> lightmaps;   // size² RGB, rows bottom-up
    std::array<std::array<char, kLightmapNameSize>, kLightmapSlots> names{};
    int32_t darkLevel = 1;               // "darklevel", "lowshadow"

    // What the last calc prepared, in lightmap-index order, and the size it used.
    std::vector<BakedGroup> baked;
    int32_t bakedSize = 0;
    int32_t bakedSampleSize = 0;         // the sample side the read-back buffer holds
    // The object (its serial, 0 for none) each slot held when the baker last gave out
    // its settings: an object made while the baker exists gets the baker's current
    // defaults before it is baked.
    std::array<uint64_t, kTableSlots> known{};
};

// ---- lifecycle and commands ----

// new cRad: finishes and deletes a baker that exists, then makes one. Returns 1.
int32_t newBaker(Engine& e);
// delete cRadio (and scene clearing): finishBaker, then the slot is emptied.
void deleteBaker(Engine& e, int slot);
// Its eleven words; the baker exists (commands before new are ignored by the dispatcher).
CommandResult radioCommand(Engine& e, cRadio& r, const CommandRecord& rec);

// The bake of every active, lit object with meshes.
void calcLightmaps(Engine& e, cRadio& r);
// Textures back in their places, coordinates pulled one texel in, files saved (when
// save mode is on), the engine's switches and camera restored.
void finishBaker(Engine& e, cRadio& r);

// ---- the sampling rules (no GL) ----

// The average colour of a gathered view raised by the light power when any channel
// is above the dark level, clamped to 0..255 and truncated.
std::array<uint8_t, 3> sampleColour(const float average[3], int darkLevel, float lightPower);
// Channel averages of count RGB pixels.
void averageColour(const uint8_t* rgb, int count, float average[3]);
// Samples a triangle costs at subdivision depth d: its corners, then its four
// sub-triangles while the depth lasts (3, 15, 63 …).
int64_t samplesPerTriangle(int depth);
// The depth a bake uses for an object's subdivision setting.
int bakeDepth(int subdivision);

// The order a triangle's samples are taken in and painted in: the three corners, then,
// while the depth lasts, the sub-triangles (A, AB, AC), (B, BC, AB), (C, AC, BC),
// (AB, BC, AC). visit(a, b, c) is called once per (sub-)triangle; mid(p, q) makes an
// edge's midpoint (world points for gathering, truncated atlas texels for painting).
template <class P, class Mid, class Visit>
void subdivideTriangle(const P& a, const P& b, const P& c, int depth, const Mid& mid, const Visit& visit) {
    visit(a, b, c);
    if (--depth < 1) return;
    const P ab = mid(a, b), ac = mid(a, c), bc = mid(b, c);
    subdivideTriangle(a, ab, ac, depth, mid, visit);
    subdivideTriangle(b, bc, ab, depth, mid, visit);
    subdivideTriangle(c, ac, bc, depth, mid, visit);
    subdivideTriangle(ab, bc, ac, depth, mid, visit);
}

// The sample view's camera in the engine's own terms: rotations about x and y
// (degrees) and the translation, so gluLookAt(eye, eye + direction, up (0, 1, 0)) and
// the engine's camera transform agree and the sky turns with the view. A direction
// straight up or down is looked along as well (no up vector to fall back on).
void lookAlong(const Vec3& eye, const Vec3& direction, Vec3& camPos, Vec3& camRot);
