// The named places of a frame where element kinds hook in. The frame loop runs
// them in this order (stereo runs the scene phases once per eye); within a phase
// the hooks run in the order of the element rows.
#pragma once

#include <cstdint>
#include <span>

struct Engine;

enum class FramePhase : uint8_t {
    Update,        // after the drain, before the pacing gate: animators, surfaces, deformers
    PreRender,     // before the clear: texture graphics, glow and bloom preparation
    AfterClear,    // the cleared back buffer: the blur's replay
    Lights,        // scene step 1: lights placed under the camera
    Sky,           // scene step 2: the skybox
    Opaque,        // scene: opaque pass of the objects
    Stencil,       // scene: shadow volumes and darkening, CSG (when enabled)
    Transparent,   // scene: transparent pass of the objects
    SceneEffects,  // scene: flares and particles in the shared additive state
    PostRender,    // glow, bloom and blur overlays, before the debug views
    DebugView,     // geometry views 1..4
    AfterSwap,     // after the swap: bloom's screen copy, objects' dirty flags cleared
};
constexpr int kFramePhaseCount = 12;

// Hook owners are the command classes of the element kinds (0..31).
constexpr int kHookOwners = 32;

struct FrameHook {
    FramePhase phase;
    void (*run)(Engine&);
    uint8_t owner = 0;   // the command class of the row the hook came from
};

// Where the render thread's time goes while someone watches (the inspector): each
// phase, each hook owner, and the stretches of the frame outside the phases. The
// engine record points at one only while it is wanted; otherwise no clock is read.
struct PhaseTimes {
    int64_t phaseNs[kFramePhaseCount] = {};
    int64_t ownerNs[kHookOwners] = {};
    int64_t commandsNs = 0;   // the drain of the script's commands
    int64_t swapNs = 0;       // the buffer swap (where a GPU's queued work often waits)
};

// Nanoseconds of a monotonic clock.
int64_t phaseClockNs();

// Adds the time from its making to its end to one stretch of PhaseTimes, when timing is on.
class TimedStretch {
public:
    TimedStretch(PhaseTimes* times, int64_t PhaseTimes::*stretch)
        : into_(times ? &(times->*stretch) : nullptr), start_(into_ ? phaseClockNs() : 0) {}
    ~TimedStretch() {
        if (into_) *into_ += phaseClockNs() - start_;
    }
    TimedStretch(const TimedStretch&) = delete;
    TimedStretch& operator=(const TimedStretch&) = delete;

private:
    int64_t* into_;
    int64_t start_;
};

// Runs every hook of a phase, in row order (timed while the engine's phaseTimes is set).
void runPhase(Engine& e, FramePhase phase);
