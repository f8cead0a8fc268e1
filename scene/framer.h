// Keyframe animators: an object or the camera follows keys with Hermite curves.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

struct Engine;

struct FramerKey {
    int16_t frame = 0;
    std::array<float, 3> position{};        // script coordinates
    std::array<float, 3> rotation{};        // degrees
    std::array<float, 3> positionTangent{};
    std::array<float, 3> rotationTangent{};
};

struct cFramer {
    bool active = false;
    bool loop = false;
    int32_t interval = 10;
    int32_t target = -1;                    // object slot; negative = the camera
    Engine* engine = nullptr;
    int32_t nextDue = 0;
    std::vector<FramerKey> keys;
    bool freeAngle = false;
    float positionTension = 0.7f;
    float rotationTension = 0.7f;
    int16_t keyCount = 0;
    int16_t lastFrame = 0;
    bool prepared = false;
    int32_t currentFrame = 0;
};

int newFramer(Engine& e, int target);
void deleteFramer(Engine& e, int slot);
