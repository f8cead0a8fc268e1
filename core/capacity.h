// The engine's fixed capacities, in one place. The stress build (VALDRIN_STRESS)
// defines them as a handful, so the full-table, wrap-around and refusal paths run
// in every test; tests and tools include this header to see the same numbers.
#pragma once

#ifndef VALDRIN_TABLE_SLOTS
#define VALDRIN_TABLE_SLOTS 999
#endif
#ifndef VALDRIN_LIGHT_SLOTS
#define VALDRIN_LIGHT_SLOTS 8
#endif
#ifndef VALDRIN_TEXTURE_SLOTS
#define VALDRIN_TEXTURE_SLOTS 255
#endif
#ifndef VALDRIN_QUEUE_SLOTS
#define VALDRIN_QUEUE_SLOTS 100
#endif
#ifndef VALDRIN_COMMAND_LOG
#define VALDRIN_COMMAND_LOG 500
#endif

constexpr int kTableSlots = VALDRIN_TABLE_SLOTS;      // slots of every table class
constexpr int kLightSlots = VALDRIN_LIGHT_SLOTS;      // at most the eight fixed-function lights
constexpr int kTextureSlots = VALDRIN_TEXTURE_SLOTS;  // texture table, slot 0 included
constexpr int kQueueSlots = VALDRIN_QUEUE_SLOTS;      // command records in the ring
constexpr int kCommandLogEntries = VALDRIN_COMMAND_LOG;   // executed commands the inspector shows

// Memory budgets: what scripts may make the engine hold. A command that would go past
// one is refused with a diagnostic instead of allocating (and perhaps ending the
// program for want of memory).
#include <cstddef>
constexpr size_t kParticleMemoryBudget = size_t(256) << 20;  // every emitter's pool together
constexpr size_t kBakerMemoryBudget = size_t(1) << 30;       // a bake's lightmap images and samples

static_assert(kTableSlots >= 1 && kTextureSlots >= 2 && kQueueSlots >= 2 && kCommandLogEntries >= 2,
              "capacities too small");
static_assert(kLightSlots >= 1 && kLightSlots <= 8, "OpenGL 1.x guarantees eight lights");
