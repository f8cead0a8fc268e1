// Small asset files as bytes, for the end-to-end runs that hand the engine assets it
// must refuse: gfx meshes and a GIF whose headers claim more than they hold.
#pragma once

#include <bit>
#include <cstdint>
#include <string>

namespace assetbytes {

inline void put32(std::string& b, uint32_t v) {
    for (int k = 0; k < 4; ++k) b += char(v >> 8 * k);
}
inline void putText(std::string& b, const std::string& s) {
    b += char(s.size());
    b += s;
}

// A version-2 gfx file up to its one mesh's vertex count: the mesh "tri".
inline std::string gfxStart(uint8_t reserved = 0) {
    std::string b;
    putText(b, "IX86 ValdrinEngine <****kelvu****>");
    b += char(2);
    b += char(reserved);
    put32(b, 1);
    put32(b, 0);
    putText(b, "tri");
    return b;
}

// A whole version-2 gfx file: one triangle whose group names `texture`.
inline std::string gfxNaming(const std::string& texture, uint8_t reserved = 0) {
    std::string b = gfxStart(reserved);
    put32(b, 3);
    const float v[18] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 1, 0, 0, 1};
    for (float f : v) put32(b, std::bit_cast<uint32_t>(f));
    put32(b, 0);
    put32(b, 1);
    putText(b, texture);
    put32(b, 1);
    for (uint8_t i : {0, 0, 1, 0, 2, 0}) b += char(i);
    for (float f : {0.f, 0.f, 1.f}) put32(b, std::bit_cast<uint32_t>(f));
    put32(b, 0);
    for (int k = 0; k < 12; ++k) put32(b, std::bit_cast<uint32_t>(k % 4 == 3 ? 1.0f : 0.5f));
    return b;
}

// A gfx file whose mesh claims `vertices` vertices, followed by `tail` zero bytes.
inline std::string gfxClaiming(uint32_t vertices, size_t tail) {
    std::string b = gfxStart();
    put32(b, vertices);
    return b + std::string(tail, '\0');
}

// An 800-byte GIF that claims 65535 × 65535 pixels.
inline std::string hugeGif() {
    std::string b = {'G', 'I', 'F', '8', '9', 'a', '\xFF', '\xFF', '\xFF', '\xFF', '\x80', 0, 0, 0, 0, 0, '\xFF', '\xFF',
                     '\xFF', 0x2C, 0, 0, 0, 0, '\xFF', '\xFF', '\xFF', '\xFF', 0, 8};
    for (int k = 0; k < 3; ++k) b += '\xFF' + std::string(255, 0x55);
    return b + std::string{0, 0x3B};
}

}  // namespace assetbytes
