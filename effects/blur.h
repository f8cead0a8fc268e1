// The frame-feedback blur: at the end of a frame the finished picture is copied into
// a texture, and right after the next frame's clear it is drawn back as the
// background, tinted (half brightness by default), so moving things leave fading
// trails. One at most, in the engine's blur slot.
#pragma once

#include <array>
#include <cstdint>

#include "script/command.h"

struct Engine;

struct cBlur {
    int32_t interval = 0;           // frames between captures ("duration"); 0 and 1: every frame
    int32_t frameCounter = 0;       // frames since the last capture
    float halfWidth = 1.0f;         // replay quad, clip units
    float halfHeight = 1.0f;
    std::array<float, 4> tint{0.5f, 0.5f, 0.5f, 1.0f};
    bool active = false;
    int32_t captureTexture = -1;    // texture slot of the capture; -1 none yet
};

// 1 when made, 0 when a blur exists.
int32_t newBlur(Engine& e);
// Switches it off and gives its capture texture back; nothing when there is none.
void deleteBlur(Engine& e, int slot);
CommandResult blurCommand(Engine& e, cBlur& b, const CommandRecord& rec);
// After the clear: the last capture as the background of the new frame.
void replayBlur(Engine& e);
// After the scene and the other overlays: the frame into the capture texture, every
// `interval` frames.
void captureBlur(Engine& e);
