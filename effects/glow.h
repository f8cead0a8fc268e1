// Glow: before the frame, every object is drawn flat with its glow texture (the
// "_LITE" companion; everything else black) into a small square working texture,
// which is blurred; after the scene the blurred image is added over the frame. One at
// most, in the engine's glow slot.
#pragma once

#include <array>
#include <cstdint>

#include "core/gl_buffers.h"
#include "script/command.h"

struct Engine;

struct cGlow {
    int32_t workTexture = 0;                     // texture slot; 0 none yet
    std::array<float, 4> colour{1, 1, 1, 0.3f};  // only the fourth value is used: the copy weight
    bool active = false;
    int32_t textureSize = 512;                   // edge of the working texture when it is made
    int32_t passes = 4;                          // shifted copies per blur direction
    int32_t passOffset = 2;                      // their spacing factor
    ScratchTarget scratch;                       // where the glow pass and the blur draw
};

// 1 when made, 0 when a glow exists.
int32_t newGlow(Engine& e);
// Switches it off and gives its working texture back.
void deleteGlow(Engine& e, int slot);
CommandResult glowCommand(Engine& e, cGlow& g, const CommandRecord& rec);
// Before the clear: the glow pass into the working texture, blurred.
void prepareGlow(Engine& e);
// After the scene: the working texture added over the window.
void overlayGlow(Engine& e);
