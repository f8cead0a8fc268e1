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

struct FrameHook {
    FramePhase phase;
    void (*run)(Engine&);
};

// Runs every hook of a phase, in row order.
void runPhase(Engine& e, FramePhase phase);
