/*
 * Turns font descriptor bytes into glyph and kerning tables. parseFontDescriptor clears the
 * output, skips the header and walks the blocks, handing type-4 payloads to readGlyphs and type-5
 * payloads to readKerning; all fields are read little-endian.
 */
#include "assets/font_descriptor.h"

#include <new>

namespace {

uint16_t u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
// The same 16 bits read as signed: bytes FF FF give -1.
int16_t s16(const uint8_t* p) { return static_cast<int16_t>(u16(p)); }
uint32_t u32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void readGlyphs(const uint8_t* p, size_t payload, FontTables& out) {
    // Trailing bytes short of a record are ignored: a payload of 40 gives 2 glyphs. A failed
    // allocation leaves the count at 0.
    size_t n = payload / kGlyphRecordSize;
    out.glyphs.reset(n ? new (std::nothrow) Glyph[n] : nullptr);
    out.glyphCount = out.glyphs ? static_cast<int32_t>(n) : 0;
    for (int32_t i = 0; i < out.glyphCount; ++i, p += kGlyphRecordSize) {
        Glyph& g = out.glyphs[i];
        g.code = u16(p);
        g.x = u16(p + 2);
        g.y = u16(p + 4);
        g.w = u16(p + 6);
        g.h = u16(p + 8);
        g.xoff = s16(p + 10);
        g.yoff = s16(p + 12);
        g.advance = s16(p + 14);
    }
}

void readKerning(const uint8_t* p, size_t payload, FontTables& out) {
    size_t n = payload / kKerningRecordSize;
    out.kerning.reset(n ? new (std::nothrow) Kerning[n] : nullptr);
    out.kerningCount = out.kerning ? static_cast<int32_t>(n) : 0;
    for (int32_t i = 0; i < out.kerningCount; ++i, p += kKerningRecordSize) {
        Kerning& k = out.kerning[i];
        k.first = u16(p);
        k.second = u16(p + 2);
        k.amount = s16(p + 4);
    }
}

}  // namespace

bool parseFontDescriptor(const uint8_t* bytes, size_t size, FontTables& out) {
    out = FontTables{};
    if (!bytes || size < kFontHeaderSize) return false;
    size_t pos = kFontHeaderSize;
    // Each block: type (1 byte) + size (4 bytes, counting themselves) + payload.
    while (size - pos >= 5) {
        uint8_t type = bytes[pos];
        // Sizes of 2^31 and above turn negative here and end the reading at the check below.
        int32_t blockSize = static_cast<int32_t>(u32(bytes + pos + 1));
        if (blockSize < 4) break;
        size_t payload = size_t(blockSize) - 4;
        size_t start = pos + 5;
        if (payload > size - start) break;
        if (type == 4) readGlyphs(bytes + start, payload, out);
        else if (type == 5) readKerning(bytes + start, payload, out);
        pos = start + payload;
    }
    return out.glyphCount > 0;
}
