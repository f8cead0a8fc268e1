// The bitmap font's descriptor ("font.fnt"), little-endian: a 4-byte header that is
// not interpreted, then blocks of a type byte, an int32 size counting its own four
// bytes, and the payload. Type 4 holds 18-byte glyph records, type 5 6-byte kerning
// records; every other type is read past.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>


constexpr size_t kFontHeaderSize = 4;
constexpr size_t kGlyphRecordSize = 18;
constexpr size_t kKerningRecordSize = 6;

struct Glyph {
    uint16_t code, x, y, w, h;
    int16_t xoff, yoff, advance;
};
struct Kerning {
    uint16_t first, second;
    int16_t amount;
};

// The font's tables, owned by the engine record while a font is loaded.
struct FontTables {
    std::unique_ptr<Glyph[]> glyphs;
    int32_t glyphCount = 0;
    std::unique_ptr<Kerning[]> kerning;
    int32_t kerningCount = 0;
};

// Reads the tables from the whole descriptor in bytes[0, size). Blocks are taken
// while they fit: the first block whose header or payload runs past the end (or
// whose size is below 4) ends the reading, keeping the tables of earlier blocks.
// A later block of type 4 or 5 replaces the table of an earlier one. True when a
// glyph table with at least one record was read.
bool parseFontDescriptor(const uint8_t* bytes, size_t size, FontTables& out);
