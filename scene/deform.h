// Mesh deformers: at a fixed interval they grow an object's geometry, fade its
// materials, spin it and move it by constant increments.
#pragma once

#include <array>
#include <cstdint>

#include "script/command.h"

struct Engine;

struct cDeform {
    bool active = false;
    int16_t object = -1;
    int16_t interval = 10;                       // milliseconds between steps
    int32_t nextDue = 0;
    std::array<float, 3> scaleFactors{1, 1, 1};
    bool scaleOn = false;
    float scaleIncrement = 0.0f;                 // added to every non-zero factor each step
    int16_t colourOn = 0;
    std::array<float, 4> colourIncrements{1, 1, 1, 1};
    bool spinOn = false;
    bool moveOn = false;
    std::array<float, 3> spinIncrements{};
    std::array<float, 3> moveIncrements{};
};

int newDeformer(Engine& e, int object);
void deleteDeformer(Engine& e, int slot);
CommandResult deformCommand(Engine& e, cDeform& d, const CommandRecord& rec);
void stepDeformer(Engine& e, cDeform& d);
// Every deformer, once per frame.
void stepDeformers(Engine& e);
