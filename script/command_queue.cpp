#include "script/command_queue.h"

#include <cstdio>
#include <cstring>

#include "platform/platform.h"

void CommandQueue::reset() {
    writeIndex = readIndex = 0;
    for (int i = 0; i < kQueueSlots; ++i) {
        CommandRecord& r = slots[i];
        memset(r.name, 0, sizeof r.name);
        r.a0 = r.a1 = r.a2 = r.a3 = r.a4 = 0;
        setState(i, kSlotFree);
    }
}

int postCommand(CommandQueue& q, const CommandRecord& rec, bool wait) {
    int i = q.writeIndex;
    while (q.state(i) != kSlotFree) platform::sleepMs(10);
    CommandRecord& slot = q.slots[i];
    memcpy(slot.name, rec.name, sizeof slot.name);
    slot.name[sizeof slot.name - 1] = 0;
    slot.a0 = rec.a0;
    slot.a1 = rec.a1;
    slot.a2 = rec.a2;
    slot.a3 = rec.a3;
    slot.a4 = rec.a4;
    // The state byte goes last: it hands the slot to the render thread.
    q.setState(i, rec.state == kSlotFree ? 0 : rec.state);
    int result = 0;
    if (wait) {
        while (q.state(i) != kSlotFree) platform::sleepMs(10);
        // The executor wrote an int32 back as a float: 2^31 and beyond clamp.
        result = toInt(slot.a0);
    }
    q.writeIndex = (i + 1) % kQueueSlots;
    return result;
}

bool drainQueue(CommandQueue& q, CommandExecutor exec, void* context) {
    for (;;) {
        int i = q.readIndex;
        uint8_t state = q.state(i);
        if (state == kSlotFree) return true;
        CommandRecord& slot = q.slots[i];
        int32_t result = 0;
        bool hold = false;
        if (slot.name[0] != 0) {
            CommandRecord rec = slot;
            rec.state = state;
            CommandResult r = exec(context, rec);
            if (!r.recognised) {
                printf("script error\nunrecognized command: <%s>\n", slot.name);
                fflush(stdout);
                return false;
            }
            result = r.result;
            hold = r.hold;
        }
        slot.a0 = static_cast<float>(result);
        q.setState(i, kSlotFree);
        q.readIndex = (i + 1) % kQueueSlots;
        if (hold) return true;
    }
}
