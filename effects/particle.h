// Particle emitters: a pool of camera-facing textured quads born in a box around
// the emitter (or around vertices of an object), flying with a random velocity, a
// constant direction and a growing drift, fading from a start to an end colour,
// and reborn when their life runs out. The simulation steps on its own
// millisecond tick; the quads are rebuilt every frame and drawn with one
// glDrawArrays per emitter point.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "assets/mesh.h"
#include "core/gl_buffers.h"
#include "effects/attachment.h"
#include "script/command.h"

struct Engine;

struct Particle {
    Vec3 position{};
    Vec3 velocity{};                    // random at birth
    Vec3 drift{};                       // grows by the acceleration each tick
    std::array<float, 4> colour{};
    std::array<float, 4> colourStep{};
    int32_t life = 0;                   // 0 = dead or unborn
};

constexpr int kParticleAttachments = 999;   // offsets reach index 998
constexpr int kParticleAddLimit = 998;      // `add` stops at 998 points

struct cParticle {
    Vec3 position{};                    // emitter; an attached emitter's last point
    float size = 10.0f;                 // half extent of each quad
    int16_t maxLife = 20;               // lives are 1..maxLife ticks
    float spread = 0;                   // scale of the random initial velocity
    Vec3 direction{};
    Vec3 acceleration{};
    Vec3 rotation{};                    // degrees, free-standing emitters
    Vec3 volume{};                      // full edges of the birth box, never negative
    std::vector<Particle> particles;    // the pool
    std::vector<float> vertices;        // 4 corners × 3 per particle
    std::vector<float> texCoords;       // 4 corners × 2
    std::vector<float> colours;         // 4 corners × 4
    int32_t rampCount = 0;              // particles handled so far (emission ramp)
    int32_t rampStep = 1;
    bool worldSpace = false;            // attached: particles live in world space
    bool randomColours = false;
    bool manualMode = false;            // set by `single`: rebirths keep their state
    int32_t depthTest = 1;              // 1 depth-tested, else culled by the frustum and drawn over all
    int32_t additive = 1;               // 0: normal alpha blending
    int32_t ageing = 1;                 // subtracted from a life per tick; 0 = immortal
    int16_t texture = 0;
    bool active = false;
    std::array<float, 4> startColour{1, 1, 1, 1};
    std::array<float, 4> endColour{0, 0, 0, 1};
    int32_t objectIndex = -1;           // -1 free-standing
    std::vector<VertexAttachment> attachments;
    int32_t nextTick = 0;               // frame tick of the next simulation tick
    int16_t tickInterval = 10;
    uint16_t count = 50;                // pool size
    // The quads' arrays in a buffer object where the context has them: texture
    // coordinates, vertices, colours, each for the whole pool.
    StreamBuffer stream;
    int32_t streamPool = -1;            // pool size the buffer is laid out for
};

// new: the lowest free slot with an emitter of 50 unborn particles riding on
// object `object` (-1 free-standing); -1 when the table is full.
int newParticle(Engine& e, int object);
void deleteParticle(Engine& e, int slot);
CommandResult particleCommand(Engine& e, cParticle& p, const CommandRecord& rec);

// Pool of `size` unborn particles with their quad arrays. Everything is allocated
// before anything changes: when memory runs out (std::bad_alloc) the pool is as it was.
void resizePool(cParticle& p, uint16_t size);
// Bytes a pool of n particles holds: the records, the quad arrays and the buffer
// object they are streamed through.
size_t particlePoolBytes(size_t n);
// True when every emitter's pool, with `self`'s (null for a new emitter) at `size`,
// stays within kParticleMemoryBudget.
bool poolFitsBudget(const Engine& e, const cParticle* self, size_t size);
// Hand-birth of particle index at the emitter position + d (`single`).
void birthSingle(cParticle& p, int index, const Vec3& d);
// One pass over the pool (emission ramp, births, a tick when due) that writes the
// quads of the handled particles facing right and up. No GL.
void simulateParticles(cParticle& p, bool tickDue, const Vec3& right, const Vec3& up);
// Quads drawn by the last simulate call.
int drawnQuads(const cParticle& p);

// Draws one emitter in the scene-effects state (flares' and particles' shared
// additive state) and returns its pool size, 0 when inactive.
int drawParticle(Engine& e, cParticle& p);
// The SceneEffects hook: every emitter in slot order.
void drawParticles(Engine& e);
