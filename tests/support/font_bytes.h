// Font descriptors built byte by byte in tests (little-endian, 4-byte header).
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

// Builds a font descriptor in memory after a fixed four-byte header. Each writer appends
// little-endian bytes and returns the builder, so calls chain; block, glyph and pair are made only
// of u8, u16 and u32 calls, and save writes the finished bytes to a file.
struct FontBytes {
    std::vector<uint8_t> v{'V', 'D', 'F', 1};

    FontBytes& u8(int x) {
        v.push_back(static_cast<uint8_t>(x));
        return *this;
    }
    FontBytes& u16(int x) { return u8(x & 0xFF).u8((x >> 8) & 0xFF); }
    // Low half first: u32(0x01020304) gives u16(0x0304) then u16(0x0102), so the bytes are 04 03
    // 02 01.
    FontBytes& u32(uint32_t x) { return u16(int(x & 0xFFFF)).u16(int(x >> 16)); }
    // A block header whose size field says payloadBytes + 4.
    FontBytes& block(int type, uint32_t payloadBytes) { return u8(type).u32(payloadBytes + 4); }
    FontBytes& glyph(int code, int x, int y, int w, int h, int xoff, int yoff, int advance) {
        // Eighteen bytes per glyph; u16 keeps only the low 16 bits of each value.
        return u16(code).u16(x).u16(y).u16(w).u16(h).u16(xoff).u16(yoff).u16(advance).u16(0);
    }
    FontBytes& pair(int first, int second, int amount) { return u16(first).u16(second).u16(amount); }

    bool save(const std::string& path) const {
        std::ofstream f(path, std::ios::binary);
        f.write(reinterpret_cast<const char*>(v.data()), static_cast<std::streamsize>(v.size()));
        return static_cast<bool>(f);
    }
};
