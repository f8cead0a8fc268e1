// An entry of the texture table the engine record owns (the operations on it are
// assets/texture_table.h's). Everything refers to a texture by its slot index;
// 0 means no texture.
#pragma once

#include <cstdint>

#include "core/capacity.h"

struct TextureSlot {
    uint32_t glName = 0;       // OpenGL texture object; 0 = none
    char name[255] = {};       // lookup name, without folder or extension
    uint8_t components = 0;    // bytes per uploaded pixel: 1, 3 or 4
    uint8_t inUse = 0;
    uint8_t cube = 0;          // a cube map (six faces), not a 2D texture
    int16_t height = 0;
    int16_t width = 0;
};
