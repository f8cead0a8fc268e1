// The one structure the script thread and the render thread share: a ring of 100
// fixed-size command records. Each slot's state byte is the hand-over point
// (99 = free), written last with release ordering and read with acquire ordering.
#pragma once

#include <atomic>
#include <cstdint>

#include "script/command.h"

constexpr uint8_t kSlotFree = 99;
#ifndef VALDRIN_QUEUE_SLOTS
#define VALDRIN_QUEUE_SLOTS 100
#endif
constexpr int kQueueSlots = VALDRIN_QUEUE_SLOTS;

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

using CommandExecutor = CommandResult (*)(void* context, const CommandRecord& rec);

// Render thread: executes every pending record in ring order. Returns false when
// a record was not recognised (the message is printed, that slot stays occupied).
bool drainQueue(CommandQueue& q, CommandExecutor exec, void* context);
