// Lights (up to eight fixed-function lights that may follow objects), the
// selection under the view centre, the scripted camera orbit and camera collision.
#pragma once

#include <array>
#include <cstdint>

#include "script/command.h"

struct Engine;

struct cLight {
    std::array<float, 3> position{};        // OpenGL convention
    bool active = false;
    int32_t object = -1;                    // followed object slot, -1 = free light
    std::array<float, 4> diffuse{1, 1, 1, 1};
    std::array<float, 4> ambient{1, 1, 1, 1};
    std::array<float, 4> specular{1, 1, 1, 1};
    uint32_t glLight = 0;
    std::array<float, 4> glPosition{1, 1, 1, 1};
};

int newLight(Engine& e, int object);
// The cLight command handler (slot already checked).
CommandResult lightCommand(Engine& e, cLight& light, const CommandRecord& rec);
void deleteLight(Engine& e, int slot);
void setLightPosition(Engine& e, cLight& light, float x, float y, float z);
void placeLights(Engine& e);
int pickCentre(Engine& e);
void spinCamera(Engine& e, float dyaw, float dpitch);
void setSpin(Engine& e, float yaw, float pitch);
int collideCamera(Engine& e, std::array<float, 3>& newT, const std::array<float, 3>& oldT);
