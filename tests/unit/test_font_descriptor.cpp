// The font descriptor reader on descriptors built in the test: record decoding,
// block skipping, and every way a block can run past what the file holds.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "assets/font_descriptor.h"
#include "tests/support/font_bytes.h"

namespace {

using Bytes = FontBytes;

// Runs the reader over every byte the builder holds, checks its return value against `expected`,
// and hands back the tables so a case can inspect counts even after a refused read.
FontTables parse(const Bytes& b, bool expected) {
    FontTables t;
    EXPECT_EQ(parseFontDescriptor(b.v.data(), b.v.size(), t), expected);
    return t;
}

}  // namespace

// Blocks of types 1, 2, 3 and 9 carry no records the reader keeps; type 4 holds 18-byte glyph
// records and type 5 holds 6-byte kerning pairs, interleaved here to show that skipping never
// loses the reader's place.
TEST(FontDescriptor, ReadsGlyphAndKerningRecordsAndSkipsOtherBlocks) {
    Bytes b;
    b.block(1, 5).u8(1).u8(2).u8(3).u8(4).u8(5);
    b.block(2, 0);
    b.block(3, 9).u32(0xFFFFFFFF).u32(0).u8(0);   // a skipped payload may hold anything
    // The second glyph holds the extremes: 0xFFFF and 65535 show unsigned 16-bit code and position
    // fields, and 32767 and -32768 show signed 16-bit offsets.
    b.block(4, 2 * 18).glyph('A', 1, 2, 3, 4, -5, -6, 7).glyph(0xFFFF, 65535, 0, 0, 0, 32767, -32768, -1);
    b.block(9, 3).u8(4).u8(4).u8(4);             // unknown type: read past
    // An amount of 300 does not fit in a byte, so the kerning amount must be read wider than eight
    // bits.
    b.block(5, 2 * 6).pair('A', 'B', -3).pair('B', 'A', 300);
    FontTables t = parse(b, true);
    // ASSERT stops the test before glyphs[0] is indexed when the count is wrong.
    ASSERT_EQ(t.glyphCount, 2);
    const Glyph& g = t.glyphs[0];
    EXPECT_EQ(g.code, 'A');
    EXPECT_EQ(g.x, 1);
    EXPECT_EQ(g.y, 2);
    EXPECT_EQ(g.w, 3);
    EXPECT_EQ(g.h, 4);
    EXPECT_EQ(g.xoff, -5);
    EXPECT_EQ(g.yoff, -6);
    EXPECT_EQ(g.advance, 7);
    EXPECT_EQ(t.glyphs[1].code, 0xFFFF);
    EXPECT_EQ(t.glyphs[1].x, 65535);
    EXPECT_EQ(t.glyphs[1].xoff, 32767);
    EXPECT_EQ(t.glyphs[1].yoff, -32768);
    ASSERT_EQ(t.kerningCount, 2);
    EXPECT_EQ(t.kerning[0].first, 'A');
    EXPECT_EQ(t.kerning[0].second, 'B');
    EXPECT_EQ(t.kerning[0].amount, -3);
    EXPECT_EQ(t.kerning[1].amount, 300);
}

TEST(FontDescriptor, BadInputEndsTheReadingCleanly) {
    // Puts one valid glyph block ahead of a case's bytes, so the rows can show what later bytes do
    // to a table already read.
    auto glyphs = [](Bytes b) { return b.block(4, 18).glyph('Z', 0, 0, 8, 8, 0, 0, 9); };
    struct Case {
        const char* what;
        Bytes bytes;
        bool ok;
        int glyphCount, kerningCount;
    };
    Bytes shortHeader;
    // Keeps only the first three bytes of what a default builder holds.
    shortHeader.v.resize(3);
    // A block header is a type byte and a four-byte size: rows cut it at each point, then give
    // sizes below four, with the top bit set, or near 2^31. A 20-byte glyph block holds one record
    // and two spare bytes, and a kerning block claiming 12 bytes with only 6 present keeps neither
    // pair.
    Case cases[] = {
        {"header cut short", shortHeader, false, 0, 0},
        {"header only", Bytes{}, false, 0, 0},
        {"type byte without a size", Bytes{}.u8(4), false, 0, 0},
        {"size cut short", Bytes{}.u8(4).u16(22), false, 0, 0},
        {"glyph payload past the end", Bytes{}.block(4, 36).glyph('A', 0, 0, 1, 1, 0, 0, 1), false, 0, 0},
        {"size below four", Bytes{}.u8(4).u32(3).glyph('A', 0, 0, 1, 1, 0, 0, 1), false, 0, 0},
        {"negative size", Bytes{}.u8(4).u32(0x80000000u).glyph('A', 0, 0, 1, 1, 0, 0, 1), false, 0, 0},
        {"huge size", Bytes{}.u8(4).u32(0x7FFFFFFFu).glyph('A', 0, 0, 1, 1, 0, 0, 1), false, 0, 0},
        {"no glyph block", Bytes{}.block(5, 6).pair('A', 'B', 1), false, 0, 1},
        {"empty glyph block", Bytes{}.block(4, 0), false, 0, 0},
        {"partial record ignored", Bytes{}.block(4, 20).glyph('A', 0, 0, 1, 1, 0, 0, 1).u16(7), true, 1, 0},
        {"kerning cut short keeps glyphs", glyphs(Bytes{}).block(5, 12).pair('A', 'B', 1), true, 1, 0},
        {"stray trailing bytes", glyphs(Bytes{}).u8(5).u8(1), true, 1, 0},
        {"later glyph block replaces", glyphs(Bytes{}).block(4, 36).glyph('A', 0, 0, 1, 1, 0, 0, 1)
                                           .glyph('B', 0, 0, 1, 1, 0, 0, 1), true, 2, 0},
        {"later empty block clears", glyphs(Bytes{}).block(4, 0), false, 0, 0},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        FontTables t = parse(c.bytes, c.ok);
        EXPECT_EQ(t.glyphCount, c.glyphCount);
        EXPECT_EQ(t.kerningCount, c.kerningCount);
        // The glyph pointer is set exactly when a glyph was kept, so refused or emptied reads
        // leave no table behind.
        EXPECT_EQ(t.glyphs != nullptr, c.glyphCount > 0);
    }
    FontTables t;
    // A null buffer of length zero is refused.
    EXPECT_FALSE(parseFontDescriptor(nullptr, 0, t));
}
