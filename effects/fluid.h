// Fluid surfaces: one mesh of an object, a square grid of W × W vertices whose Y
// coordinates are heights, driven by the discrete wave equation. Each interior
// vertex accelerates by the Laplacian of the heights around it; chosen cells can be
// driven by sine oscillators for a while, or kicked once. Heights and normals are
// written into the mesh; the object draws it as usual. Grid layout as for water
// (effects/water.h).
#pragma once

#include <cstdint>
#include <memory>

#include "script/command.h"

struct Engine;

struct FluidCell {
    float velocity = 0.0f;
    float height = 0.0f;
    bool oscillator = false;        // driven by sin(frequency × phase) × amplitude
    float amplitude = 0.0f;
    float frequency = 0.0f;
};

struct cFluide {
    std::unique_ptr<FluidCell[]> cells;   // one per mesh vertex
    int32_t oscillationEnd = 0;     // frame tick at which the oscillators stop; 0 not started
    int32_t nextStep = 0;           // frame tick of the next step; 0 not started
    bool oscillating = true;
    int32_t stepInterval = 10;      // ms
    int32_t objectIndex = 0;
    int32_t meshIndex = 0;
    int32_t vertexCount = 0;
    int32_t gridSize = 0;           // W = trunc(sqrt(vertexCount))
    int32_t oscillationTime = 2000; // ms the oscillators run
    float waveWeight = 0.0002f;     // divisor of the Laplacian term; 0 turns the term off
    float phase = 0.0f;             // oscillator time, advanced by waveTime every update
    float waveTime = 0.004f;        // integration time step
    bool bound = false;             // bound once, for good
    bool active = false;
};

// A new element in the lowest empty slot, bound to mesh 0 of the object (left
// unbound when there is none). Returns the slot, or -1 when the table is full.
int newFluid(Engine& e, int object);
void deleteFluid(Engine& e, int slot);
// Binds to mesh `mesh` of object `object` when not bound yet and that mesh exists.
void bindFluid(Engine& e, cFluide& f, int object, int mesh);
CommandResult fluidCommand(Engine& e, cFluide& f, const CommandRecord& rec);
// Advances the oscillator phase, and runs one step of the wave equation when due.
void updateFluid(Engine& e, cFluide& f);
// Every fluid element, once per frame.
void updateFluids(Engine& e);
