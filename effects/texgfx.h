// Texture graphics: animate the textures of one material of one mesh of an object.
// An element cycles the material's texture through a list of slots, scrolls the
// mesh's texture coordinates, and renders the scene into a texture: a 2D view from a
// camera of its own (mirrors, monitors), or the six faces of a cube map around the
// object (dynamic reflections). Up to 999, in the engine's texture-graphics table.
#pragma once

#include <array>
#include <cstdint>

#include "script/command.h"

struct Engine;

constexpr int kTexgfxCycleSlots = 999;
constexpr int kTexgfxCubeTarget = 999;       // render into the object's cube map
constexpr int kTexgfxSlotTargets = 1000;     // target 1000 + n: render into texture slot n

struct cTexgfx {
    uint8_t mode = 0;                        // the value given to `new`, kept as a byte
    int32_t objectIndex = 0;
    int32_t meshIndex = 0;
    int32_t materialIndex = 0;
    int32_t target = 0;                      // 1 env, 2 lightmap, 3 emboss, 4 normal, 999 cube, 1000+n slot n, else base
    bool active = false;
    bool cycling = false;
    int16_t textureCount = 0;
    int16_t changeInterval = 10;             // ms
    int32_t nextChange = 0;                  // frame tick of the next cycle step
    std::array<int16_t, kTexgfxCycleSlots> textures{};
    int16_t currentTexture = 0;
    bool scrolling = false;
    int16_t scrollInterval = 10;             // ms
    int32_t nextScroll = 0;
    float scrollU = 0, scrollV = 0;          // added per step
    bool rendering = false;
    std::array<float, 3> cameraPosition{};   // 2D: camera translation; cube: factors on the camera's
    std::array<float, 3> cameraAngles{};     // 2D: camera rotation, degrees
    int32_t fieldOfView = -1;                // 2D: degrees; -1 the engine's
    int32_t renderInterval = 10;             // ms
    int32_t nextRender = 0;
};

// The lowest free slot, or -1 when the table is full.
int32_t newTexgfx(Engine& e, int mode);
// Switches it off and empties the slot; the textures it wrote stay in the material.
void deleteTexgfx(Engine& e, int slot);
CommandResult texgfxCommand(Engine& e, cTexgfx& t, const CommandRecord& rec);
// Per frame, after water and fluids: the texture cycle and the scrolling.
void updateTexgfxs(Engine& e);
// Before the clear, before glow and bloom: the render passes that are due.
void renderTexgfxs(Engine& e);
