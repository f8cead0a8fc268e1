// Mesh deformers: timed growth, fading, spinning and drifting of one object.
#pragma once

#include <array>
#include <cstdint>

struct Engine;

struct cDeform {
    bool active = false;
    Engine* engine = nullptr;
    int16_t object = -1;
    int16_t interval = 10;
    int32_t nextDue = 0;
    std::array<float, 3> scaleFactors{1, 1, 1};
    bool scaleOn = false;
    float scaleIncrement = 0.0f;
    int16_t colourOn = 0;
    std::array<float, 4> colourIncrements{1, 1, 1, 1};
    bool spinOn = false;
    bool moveOn = false;
    std::array<float, 3> spinIncrements{};
    std::array<float, 3> moveIncrements{};
};

int newDeformer(Engine& e, int object);
void deleteDeformer(Engine& e, int slot);
