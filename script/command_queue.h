// The one structure the script thread and the render thread share: a ring of kQueueSlots
// (100) fixed-size command records. Each slot's state byte is the hand-over point
// (99 = free), written last with release ordering and read with acquire ordering.
// There is no lock; the script thread, when it must wait for a slot (the ring is
// full, or a result is due), sleeps on the state byte and the render thread wakes
// it as it frees the slot.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/capacity.h"
#include "script/command.h"

constexpr uint8_t kSlotFree = 99;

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
    // Ending a script early (a reload): the render thread sets stop and frees every
    // slot, which wakes the script thread wherever it waits; it posts nothing more,
    // ends at its next step and sets ended on the way out.
    std::atomic<bool> stop{false};
    std::atomic<bool> ended{false};
    // Set with stop, and when the render thread wants a copy of the variables: the
    // flag the script's machine looks at (ScriptRunOptions::attend).
    std::atomic<bool> attention{false};
    // Slot + 1 while the script thread waits for that slot to be freed, 0 otherwise.
    // Only the render thread frees slots, so while it holds that slot the script
    // thread cannot go on (parkedSlot).
    std::atomic<int> parkedOn{0};
    // Where the script thread sleeps until (tick), while sleeping is set: with a fixed
    // clock the render thread runs a frame only once the script sleeps past it.
    std::atomic<bool> sleeping{false};
    std::atomic<int32_t> sleepUntil{0};

    CommandQueue() { reset(); }
    void reset();
    uint8_t state(int i) const {
        return std::atomic_ref<uint8_t>(const_cast<uint8_t&>(slots[i].state))
            .load(std::memory_order_acquire);
    }
    void setState(int i, uint8_t s) {
        std::atomic_ref<uint8_t>(slots[i].state).store(s, std::memory_order_release);
    }
    // Render thread: hands a slot back and wakes the script thread if it waits on it.
    void release(int i) {
        std::atomic_ref<uint8_t> state(slots[i].state);
        state.store(kSlotFree, std::memory_order_release);
        state.notify_all();
    }
    // All slots hold records: the script thread waits for room.
    bool full() const { return state((readIndex + kQueueSlots - 1) % kQueueSlots) != kSlotFree; }
};

// Script thread: waits for the slot at the write index to be free, fills it, hands
// it over, and with wait set waits until the render thread has freed it again. Once
// stop is set it posts nothing and returns 0.
int postCommand(CommandQueue& q, const CommandRecord& rec, bool wait);
// Render thread: asks the script thread to end and wakes it out of any wait.
void stopScriptThread(CommandQueue& q);
// Render thread: the slot the script thread is waiting on, when it waits on one
// that is not free (it then changes nothing until the render thread frees that
// slot, and everything it wrote before is visible here); -1 otherwise.
int parkedSlot(const CommandQueue& q);

using CommandExecutor = CommandResult (*)(void* context, const CommandRecord& rec);

struct DrainResult {
    int executed = 0;      // records taken from the ring (empty names included)
    bool failed = false;   // a record was not recognised: printed, its slot kept
    bool held = false;     // a record asked to hold the rest for the next drain
};
// Render thread: executes pending records in ring order, at most `limit` of them (the
// script thread may refill the ring while it drains), up to and including one whose
// result asks to hold the rest, and stops at an unrecognised one.
DrainResult drainQueue(CommandQueue& q, CommandExecutor exec, void* context, int limit = kQueueSlots);
// Render thread: records waiting in the ring, from the read index on.
int pendingRecords(const CommandQueue& q);
// Render thread: waits while the script thread refills the ring, until it is full or
// no record has arrived for idleMicroseconds. False when nothing arrived.
bool waitForFullRing(const CommandQueue& q, int idleMicroseconds);
