#include "core/frame_phase.h"

#include "core/engine.h"

void runPhase(Engine& e, FramePhase phase) {
    for (const FrameHook& h : e.frameHooks)
        if (h.phase == phase) h.run(e);
}
