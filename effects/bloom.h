// Bloom: the bright parts of the picture (above a threshold colour, extracted with a
// texture-combiner subtraction) blurred in a small square working texture and added
// over the frame. The scene variant renders the scene a second time at texture size
// before the frame; the full-screen variant works on the previous finished frame after
// the swap, one frame behind and without a second scene pass. One at most, in the
// engine's bloom slot.
#pragma once

#include <array>
#include <cstdint>

#include "core/gl_buffers.h"
#include "script/command.h"

struct Engine;

struct cBloom {
    int32_t textureSize = 512;                            // working texture edge when it is made
    std::array<float, 4> threshold{0.5f, 0.5f, 0.5f, 1.0f};  // subtracted in the bright pass
    int32_t passes = 4;
    int32_t passOffset = 2;
    float passAlpha = 0.3f;                               // weight of each shifted copy
    bool active = false;
    bool fullscreen = false;
    int32_t workTexture = 0;                              // texture slots; 0 none
    int32_t screenTexture = 0;                            // window capture, full-screen variant
    ScratchTarget scratch;                                // where the working passes draw
};

// 1 when made, 0 when a bloom exists.
int32_t newBloom(Engine& e);
// Switches it off and gives both textures back.
void deleteBloom(Engine& e, int slot);
// `active` switches on only where GL_ARB_multitexture and GL_ARB_texture_env_combine exist.
CommandResult bloomCommand(Engine& e, cBloom& b, const CommandRecord& rec);
// Draws the bound texture into the current viewport keeping what exceeds the
// threshold: clamp((texel - threshold) × 2) per colour.
void brightPass(Engine& e, const std::array<float, 4>& threshold, float s, float t);
// Before the clear (scene variant): the scene at texture size, bright pass, blur.
void prepareBloom(Engine& e);
// After the scene: the working texture added over the window; the full-screen variant
// first copies the finished frame into its screen texture.
void overlayBloom(Engine& e);
// After the swap (full-screen variant): bright pass of the screen texture, blur.
void bloomAfterSwap(Engine& e);
