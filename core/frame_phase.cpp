/*
 * Runs a phase's hooks in row order. While the engine holds a PhaseTimes record, each hook's time
 * is charged to its owner and the phase's total to the phase.
 */
#include "core/frame_phase.h"

#include <chrono>

#include "core/engine.h"

int64_t phaseClockNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

namespace {

// The watched form: one clock reading per hook, so each owner gets its own share.
void runTimedPhase(Engine& e, FramePhase phase, PhaseTimes& t) {
    const int64_t start = phaseClockNs();
    int64_t mark = start;
    for (const FrameHook& h : e.frameHooks) {
        if (h.phase != phase) continue;
        h.run(e);
        const int64_t now = phaseClockNs();
        // The owner is folded modulo kHookOwners, so an owner of 33 lands in slot 1 instead of
        // past the array.
        t.ownerNs[h.owner % kHookOwners] += now - mark;
        mark = now;
    }
    // mark minus start is the sum of the owner shares above, and 0 when no hook matched.
    t.phaseNs[static_cast<int>(phase)] += mark - start;
}

}  // namespace

void runPhase(Engine& e, FramePhase phase) {
    if (e.phaseTimes) [[unlikely]] {
        runTimedPhase(e, phase, *e.phaseTimes);
        return;
    }
    for (const FrameHook& h : e.frameHooks)
        if (h.phase == phase) h.run(e);
}
