// The skybox: a textured cube around the eye, drawn first with depth testing and
// depth writes off, turning with the camera but never moving with it, so it stays
// behind everything as if infinitely far away. At most one exists.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "assets/mesh.h"
#include "script/command.h"

struct Engine;

struct cSkybox {
    bool active = false;
    Vec3 rotation{};                   // degrees, after the camera's rotation
    int16_t faceTexture = 0;           // slot of the top face; the other five follow it
    int32_t halfSize = 0;              // half edge: the far plane at creation, halved
    std::array<float, 4> colour{1, 1, 1, 1};
    std::string faceName;              // base name of the faces it loaded
};

// Face order in the six consecutive slots.
enum SkyboxFace : int { kSkyTop, kSkyBottom, kSkyLeft, kSkyRight, kSkyBack, kSkyFront, kSkyFaces };

// new: 1 when created, 0 when a skybox exists.
int32_t newSkybox(Engine& e);
// Deletes the skybox and gives its face textures back.
void deleteSkybox(Engine& e, int slot);
// Its words, or a face base name; a base name whose faces do not load is an
// unrecognised command.
CommandResult skyboxCommand(Engine& e, cSkybox& s, const CommandRecord& rec);
// The Sky hook.
void drawSkybox(Engine& e);
