// The one structure the script thread and the render thread share: a ring of 100
// fixed-size command records. Each slot's state byte is the hand-over point
// (99 = free), written last with release ordering and read with acquire ordering.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

struct Engine;

constexpr uint8_t kSlotFree = 99;
constexpr int kQueueSlots = 100;
constexpr int kCommandNameSize = 23;   // at most 22 characters and the terminator

// Command classes beyond the element classes 0..16.
enum CommandClass : uint8_t {
    kClassScene = 0, kClassObject = 1, kClassTexgfx = 2, kClassWater = 3, kClassParticle = 4,
    kClassFlare = 5, kClassLight = 6, kClassSkybox = 7, kClassFramer = 8, kClassDeform = 9,
    kClassRadio = 10, kClassBloom = 11, kClassBlur = 12, kClassShadow = 13, kClassCsg = 14,
    kClassFluid = 15, kClassGlow = 16,
    kClassLoad = 50, kClassDelete = 51, kClassNew = 52, kClassStatus = 53
};

struct CommandRecord {
    uint8_t state = 0;                  // class, or 99 when the slot is free
    char name[kCommandNameSize] = {};
    float a0 = 0, a1 = 0, a2 = 0, a3 = 0, a4 = 0;
};
static_assert(sizeof(CommandRecord) == 44, "record layout: 1 + 23 + 5 × 4 bytes");
static_assert(offsetof(CommandRecord, name) == 1 && offsetof(CommandRecord, a0) == 24);

// Copies a name into a record's name field. Names that do not fit are cut to
// 22 characters; returns false when that happened.
bool setCommandName(CommandRecord& rec, const char* name);

// How the interpreter hands a record to whoever executes it. With wait set the
// call returns the integer result the executor wrote back.
struct CommandSink {
    int (*post)(void* context, const CommandRecord& rec, bool wait) = nullptr;
    void* context = nullptr;
};

struct CommandQueue {
    CommandRecord slots[kQueueSlots];
    int writeIndex = 0;   // script thread only
    int readIndex = 0;    // render thread only

    CommandQueue() { reset(); }
    void reset();
    uint8_t state(int i) const {
        return std::atomic_ref<uint8_t>(const_cast<uint8_t&>(slots[i].state))
            .load(std::memory_order_acquire);
    }
    void setState(int i, uint8_t s) {
        std::atomic_ref<uint8_t>(slots[i].state).store(s, std::memory_order_release);
    }
};

// Script thread: waits (10 ms polls) for the slot at the write index, fills it,
// hands it over, and with wait set polls until the render thread freed it again.
int postCommand(CommandQueue& q, const CommandRecord& rec, bool wait);

// Result of executing one record on the render thread.
struct CommandResult {
    bool recognised = true;
    int32_t result = 0;
};
using CommandExecutor = CommandResult (*)(void* context, const CommandRecord& rec);

// Render thread: executes every pending record in ring order. Returns false when
// a record was not recognised (the message is printed, that slot stays occupied).
bool drainQueue(CommandQueue& q, CommandExecutor exec, void* context);
