#include "script/command_queue.h"

#include <chrono>
#include <cstdio>
#include <cstring>

#include "platform/platform.h"
#include "script/vocabulary.h"

void CommandQueue::reset() {
    writeIndex = readIndex = 0;
    for (int i = 0; i < kQueueSlots; ++i) {
        CommandRecord& r = slots[i];
        memset(r.name, 0, sizeof r.name);
        r.a0 = r.a1 = r.a2 = r.a3 = r.a4 = 0;
        r.line = 0;
        setState(i, kSlotFree);
    }
}

namespace {

// Sleeps until slot i is free; the render thread's release wakes it. False when the
// script is to stop instead.
bool waitUntilFree(CommandQueue& q, int i) {
    std::atomic_ref<uint8_t> state(q.slots[i].state);
    uint8_t s = state.load(std::memory_order_acquire);
    if (s != kSlotFree) {
        // Announced only once the slot is seen taken: parkedSlot relies on it.
        q.parkedOn.store(i + 1, std::memory_order_release);
        for (; (s = state.load(std::memory_order_acquire)) != kSlotFree;) {
            if (q.stop.load(std::memory_order_acquire)) break;
            state.wait(s, std::memory_order_acquire);
        }
        q.parkedOn.store(0, std::memory_order_release);
    }
    return !q.stop.load(std::memory_order_acquire);
}

}  // namespace

int postCommand(CommandQueue& q, const CommandRecord& rec, bool wait) {
    int i = q.writeIndex;
    if (!waitUntilFree(q, i)) return 0;
    CommandRecord& slot = q.slots[i];
    memcpy(slot.name, rec.name, sizeof slot.name);
    slot.name[sizeof slot.name - 1] = 0;
    slot.a0 = rec.a0;
    slot.a1 = rec.a1;
    slot.a2 = rec.a2;
    slot.a3 = rec.a3;
    slot.a4 = rec.a4;
    slot.line = rec.line;
    // The state byte goes last: it hands the slot to the render thread.
    q.setState(i, rec.state == kSlotFree ? 0 : rec.state);
    int result = 0;
    if (wait) {
        if (!waitUntilFree(q, i)) return 0;
        // The executor wrote an int32 back as a float: 2^31 and beyond clamp.
        result = toInt(slot.a0);
    }
    q.writeIndex = (i + 1) % kQueueSlots;
    return result;
}

void stopScriptThread(CommandQueue& q) {
    q.stop.store(true, std::memory_order_release);
    q.attention.store(true, std::memory_order_release);
    // A slot changed and notified wakes a waiter; the records left are dropped.
    for (int i = 0; i < kQueueSlots; ++i) q.release(i);
}

int parkedSlot(const CommandQueue& q) {
    // The state is read between two readings of the announcement. A taken slot seen
    // here was taken after the script thread's last departure from a wait on it (it
    // left that wait only once the slot was freed, and took it again after): so an
    // announcement read after it is of a wait that began after that, and lasts until
    // this thread frees the slot.
    const int p = q.parkedOn.load(std::memory_order_acquire);
    if (p <= 0 || p > kQueueSlots) return -1;
    if (q.state(p - 1) == kSlotFree) return -1;
    return q.parkedOn.load(std::memory_order_acquire) == p ? p - 1 : -1;
}

DrainResult drainQueue(CommandQueue& q, CommandExecutor exec, void* context, int limit) {
    DrainResult d;
    while (d.executed < limit) {
        int i = q.readIndex;
        uint8_t state = q.state(i);
        if (state == kSlotFree) break;
        CommandRecord& slot = q.slots[i];
        int32_t result = 0;
        bool hold = false;
        // A print of an expression has no name; other records without one are skipped.
        if (slot.name[0] != 0 || state == kClassPrint) {
            CommandRecord rec = slot;
            rec.state = state;
            CommandResult r = exec(context, rec);
            if (!r.recognised) {
                printf("script error\nunrecognized command: <%s>\n    %s\n", slot.name,
                       unrecognisedReason(rec).c_str());
                fflush(stdout);
                d.failed = true;
                return d;
            }
            result = r.result;
            hold = r.hold;
        }
        slot.a0 = static_cast<float>(result);
        q.release(i);
        q.readIndex = (i + 1) % kQueueSlots;
        ++d.executed;
        if (hold) {
            d.held = true;
            break;
        }
    }
    return d;
}

int pendingRecords(const CommandQueue& q) {
    int n = 0;
    while (n < kQueueSlots && q.state((q.readIndex + n) % kQueueSlots) != kSlotFree) ++n;
    return n;
}

bool waitForFullRing(const CommandQueue& q, int idleMicroseconds) {
    using Clock = std::chrono::steady_clock;
    int seen = pendingRecords(q);
    auto idleUntil = Clock::now() + std::chrono::microseconds(idleMicroseconds);
    while (seen < kQueueSlots) {
        platform::sleepMs(0);   // yields
        int now = pendingRecords(q);
        if (now > seen) {
            seen = now;
            idleUntil = Clock::now() + std::chrono::microseconds(idleMicroseconds);
        } else if (Clock::now() >= idleUntil) {
            break;
        }
    }
    return seen > 0;
}
