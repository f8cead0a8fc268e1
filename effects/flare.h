// Lens flares: a camera-facing glow sprite at a bright source and, optionally, a
// lens-flare chain (a full-screen glare wash and a row of discs and rings along the
// line from the source through the screen centre). Visibility is tested against the
// frustum and, in the finest mode, by reading the depth buffer under the source,
// fading in and out over time. A flare stands at a point or rides on vertices of
// an object, one sprite and one chain per vertex.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "assets/mesh.h"
#include "effects/attachment.h"
#include "script/command.h"

struct Engine;

constexpr int kFlareListLimit = 999;   // textures and attachments

// Test modes: drawn over everything; depth-tested; read-back occlusion with fading.
enum FlareTest : int32_t { kFlareTestNone = 0, kFlareTestDepth = 1, kFlareTestOcclusion = 2 };

struct cFlare {
    Vec3 position{};                    // world space; an attached flare's last point (object space)
    bool active = false;
    std::array<float, 4> colour{1, 1, 1, 1};   // alpha: the visibility of the last draw
    float size = 0;                     // half extent of the sprite
    float lensStrength = 0;             // 0: no glare and no chain
    int16_t lensType = 0;               // chain arrangement 0..5
    int32_t objectIndex = -1;           // -1 free-standing
    std::vector<int16_t> textures;      // cycled by the sprite
    std::vector<VertexAttachment> attachments;
    int32_t nextTextureSwitch = 0;      // frame tick
    int16_t textureInterval = 10;       // 0: no cycling
    int32_t nextFadeStep = 0;           // millisecond tick
    int16_t fadeInterval = 10;
    int16_t currentTexture = 0;
    float glare = 1.0f;
    bool filled = false;                // chain elements: discs, else rings
    int16_t segments = 6;
    std::array<int16_t, kFlareListLimit> fadeLevels{};   // per attachment; 0 also the free flare
    int16_t fadeStep = 25;              // 255 / speed
    int32_t testMode = kFlareTestOcclusion;
    int16_t lastVisible = 0;
};

// new: the lowest free slot with a flare riding on object `object` (-1
// free-standing); -1 when the table is full.
int newFlare(Engine& e, int object);
void deleteFlare(Engine& e, int slot);
CommandResult flareCommand(Engine& e, cFlare& f, const CommandRecord& rec);

// ---- the timers and the chain's numbers (no GL) ----

// Advances the sprite's texture when its interval has passed (frame tick).
void advanceTextureCycle(cFlare& f, int32_t frameTick);
// A fade level moved one step towards visible (up while below 255) or hidden
// (down, never below 0).
int16_t moveFadeLevel(int16_t level, bool visible, int16_t step);
// True when the fade clock is due at millisecond tick t; it then restarts.
bool takeFadeStep(cFlare& f, int32_t t);
// Chain intensity of a source at normalised screen position (x, y).
float chainIntensity(float x, float y, float visibility, float strength);
// Rim vertices of a chain element of the given segment count (the angle runs in
// single precision while below 2π); 0 for fewer than one segment.
int rimVertexCount(int segments);

struct ChainElement {
    float k, r;                         // place along the line through the centre; radius
    std::array<float, 3> colour;        // ignored when the flare's colour is used
    int filled;                         // -1: the flare's style, else 0 / 1
};
// The elements of a lens type (the flare's colour where useFlareColour is set).
struct ChainLayout {
    const ChainElement* elements = nullptr;
    int count = 0;
    bool useFlareColour = false;
};
// Up to two layouts drawn in order (type 0 is type 4 followed by type 1);
// returns how many.
int chainLayouts(int lensType, ChainLayout out[2]);

// ---- drawing ----

// True when the depth buffer under position (current matrices, saved viewport) is
// not nearer than the position. A point outside the viewport or behind the eye is
// hidden.
bool flareOcclusionTest(const Engine& e, const Vec3& position);
// Draws one flare in the scene-effects state.
void drawFlare(Engine& e, cFlare& f);
// The SceneEffects hook: every flare in slot order.
void drawFlares(Engine& e);
