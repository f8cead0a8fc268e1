// Keyframe animators: an object or the camera follows keys with Hermite curves
// whose tangents are central differences scaled by a tension.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "script/command.h"

struct Engine;

using Pose3 = std::array<float, 3>;

struct FramerKey {
    int16_t frame = 0;
    Pose3 position{};          // script coordinates
    Pose3 rotation{};          // degrees
    Pose3 positionTangent{};
    Pose3 rotationTangent{};
};

struct cFramer {
    bool active = false;
    bool loop = false;
    int32_t interval = 10;     // milliseconds per frame step
    int32_t target = -1;       // object slot; negative = the camera
    int32_t nextDue = 0;
    std::vector<FramerKey> keys;
    bool freeAngle = false;    // only positions are animated
    float positionTension = 0.7f;
    float rotationTension = 0.7f;
    int16_t keyCount = 0;
    int16_t lastFrame = 0;
    bool prepared = false;     // tangents computed and the closing key appended
    int32_t currentFrame = 0;
};

int newFramer(Engine& e, int target);
void deleteFramer(Engine& e, int slot);
CommandResult framerCommand(Engine& e, cFramer& f, const CommandRecord& rec);
void appendKey(cFramer& f, int step, const Pose3& position, const Pose3& rotation);
void prepareFramer(cFramer& f);
// Advances playback when a step is due; true when a new pose was produced.
bool stepFramer(cFramer& f, int32_t frameTick, Pose3& position, Pose3& rotation);
// Steps every animator and applies new poses to the camera or the objects.
void updateFramers(Engine& e);
