// Builds the engine's bitmap font from a TrueType font: the printable ASCII glyphs
// rasterised into font.png (a square power-of-two picture, white, alpha = coverage,
// so text is added to the scene) and their rectangles, offsets, advances and
// kerning pairs written to font.fnt in the engine's descriptor format.
//
//   font_builder FONT.ttf PIXEL_SIZE OUT_DIR
#include <FreeImage.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Both ends are included, so codes 32 to 126 give at most 95 glyphs; any character FreeType fails
// to load is dropped.
constexpr int kFirst = 32, kLast = 126;
constexpr int kPadding = 2;   // texels between glyphs, so filtering does not bleed

// One rendered character: coverage holds w*h bytes of 0 to 255, stored row by row from the top.
struct Glyph {
    int code = 0;
    int x = 0, y = 0;          // top-left in the picture, y from the top
    int w = 0, h = 0;
    int left = 0, top = 0;     // bitmap origin relative to the pen, top upwards
    int advance = 0;
    std::vector<uint8_t> coverage;
};

// Pair of character codes and a horizontal adjustment in whole pixels.
struct Kerning {
    int first, second, amount;
};

// Shelf packing in code order; false when the glyphs do not fit a side × side picture.
bool pack(std::vector<Glyph>& glyphs, int side) {
    // Each shelf is as tall as its tallest glyph. Every position is rewritten on each call, so
    // retrying with a larger side is fine. Empty glyphs such as the space get 0,0 and use no room.
    int x = kPadding, y = kPadding, shelf = 0;
    for (Glyph& g : glyphs) {
        if (g.w == 0 || g.h == 0) {
            g.x = g.y = 0;
            continue;
        }
        // Wraps to a new shelf when the glyph plus trailing padding would pass the right edge:
        // with side 64, x=50 and w=14, 50+14+2 > 64.
        if (x + g.w + kPadding > side) {
            x = kPadding;
            y += shelf + kPadding;
            shelf = 0;
        }
        // Fails if the glyph is too wide for any shelf or its bottom passes the picture.
        if (g.w + 2 * kPadding > side || y + g.h + kPadding > side) return false;
        g.x = x;
        g.y = y;
        x += g.w + kPadding;
        if (g.h > shelf) shelf = g.h;
    }
    return true;
}

// Little-endian low 16 bits; a negative value such as left=-1 becomes 0xFFFF.
void put16(std::vector<uint8_t>& out, int v) {
    out.push_back(static_cast<uint8_t>(v & 0xFF));
    out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}

// Type byte, then a 4-byte little-endian size equal to payload plus 4: a 5-byte payload gives 9.
void putBlock(std::vector<uint8_t>& out, uint8_t type, const std::vector<uint8_t>& payload) {
    uint32_t size = static_cast<uint32_t>(payload.size() + 4);
    out.push_back(type);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(size >> (8 * i)));
    out.insert(out.end(), payload.begin(), payload.end());
}

bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose runs even after a short write, and either failure yields false.
    return fclose(f) == 0 && ok;
}

// Returns 1 so main can return it directly; usage errors return 2 instead.
int fail(const char* what, const char* detail) {
    fprintf(stderr, "font_builder: %s %s\n", what, detail);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        fprintf(stderr, "usage: font_builder FONT.ttf PIXEL_SIZE OUT_DIR\n");
        return 2;
    }
    const char* fontPath = argv[1];
    // atoi gives 0 for non-numeric text, which the range check rejects.
    int pixelSize = atoi(argv[2]);
    std::string outDir = argv[3];
    // Adds the slash so outDir + "font.png" is a path; an empty outDir leaves the files in the
    // working directory.
    if (!outDir.empty() && outDir.back() != '/') outDir += '/';
    if (pixelSize < 4 || pixelSize > 256) return fail("pixel size out of range:", argv[2]);

    FT_Library library;
    if (FT_Init_FreeType(&library)) return fail("cannot start FreeType", "");
    FT_Face face;
    if (FT_New_Face(library, fontPath, 0, &face)) {
        FT_Done_FreeType(library);
        return fail("cannot open", fontPath);
    }
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize));
    // FreeType metrics are 26.6 fixed point; adding 32 before shifting rounds to the nearest
    // pixel: 1000 gives 1032>>6 = 16.
    int ascender = static_cast<int>((face->size->metrics.ascender + 32) >> 6);
    int lineHeight = static_cast<int>((face->size->metrics.height + 32) >> 6);

    std::vector<Glyph> glyphs;
    for (int c = kFirst; c <= kLast; ++c) {
        if (FT_Load_Char(face, static_cast<FT_ULong>(c), FT_LOAD_RENDER)) continue;
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bm = slot->bitmap;
        Glyph g;
        g.code = c;
        g.w = static_cast<int>(bm.width);
        g.h = static_cast<int>(bm.rows);
        g.left = slot->bitmap_left;
        g.top = slot->bitmap_top;
        g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
        g.coverage.resize(size_t(g.w) * g.h);
        for (int y = 0; y < g.h; ++y) {
            // pitch is bytes per row and may exceed the width; the cast widens before multiplying.
            const uint8_t* row = bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch;
            for (int x = 0; x < g.w; ++x) {
                // Mono bitmaps hold 8 pixels per byte, most significant bit first: x=10 reads byte
                // 1, shift 5, expanded to 0 or 255.
                uint8_t v = bm.pixel_mode == FT_PIXEL_MODE_MONO ? ((row[x / 8] >> (7 - x % 8)) & 1) * 255
                                                                : row[x];
                g.coverage[size_t(y) * g.w + x] = v;
            }
        }
        glyphs.push_back(std::move(g));
    }

    std::vector<Kerning> kerning;
    // Tries every ordered pair of loaded glyphs, up to 95*95 lookups, and keeps only nonzero
    // rounded amounts.
    if (FT_HAS_KERNING(face)) {
        for (const Glyph& a : glyphs)
            for (const Glyph& b : glyphs) {
                FT_Vector v;
                FT_UInt ia = FT_Get_Char_Index(face, static_cast<FT_ULong>(a.code));
                FT_UInt ib = FT_Get_Char_Index(face, static_cast<FT_ULong>(b.code));
                if (FT_Get_Kerning(face, ia, ib, FT_KERNING_DEFAULT, &v)) continue;
                int amount = static_cast<int>((v.x + 32) >> 6);
                if (amount != 0) kerning.push_back({a.code, b.code, amount});
            }
    }
    // Copied before FT_Done_Face releases the face that owns the name.
    std::string family = face->family_name ? face->family_name : "";
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    if (glyphs.empty()) return fail("no glyphs in", fontPath);

    // Tries sides 64, 128, up to 4096, and gives up after 4096 fails.
    int side = 64;
    while (!pack(glyphs, side)) {
        side *= 2;
        if (side > 4096) return fail("glyphs do not fit a 4096 picture:", fontPath);
    }

    FreeImage_Initialise(FALSE);
    FIBITMAP* image = FreeImage_Allocate(side, side, 32);
    if (!image) return fail("cannot allocate the picture", "");
    for (int y = 0; y < side; ++y) {
        BYTE* row = FreeImage_GetScanLine(image, y);
        for (int x = 0; x < side; ++x) {
            // Fills the picture with white at zero alpha; glyphs later write only alpha, so every
            // texel stays white.
            row[4 * x + FI_RGBA_RED] = row[4 * x + FI_RGBA_GREEN] = row[4 * x + FI_RGBA_BLUE] = 255;
            row[4 * x + FI_RGBA_ALPHA] = 0;
        }
    }
    for (const Glyph& g : glyphs)
        for (int y = 0; y < g.h; ++y) {
            // FreeImage rows run bottom-up; glyph rows are counted from the top.
            BYTE* row = FreeImage_GetScanLine(image, side - 1 - (g.y + y));
            for (int x = 0; x < g.w; ++x) row[4 * (g.x + x) + FI_RGBA_ALPHA] = g.coverage[size_t(y) * g.w + x];
        }
    std::string png = outDir + "font.png";
    bool saved = FreeImage_Save(FIF_PNG, image, png.c_str(), PNG_Z_BEST_COMPRESSION);
    FreeImage_Unload(image);
    FreeImage_DeInitialise();
    if (!saved) return fail("cannot write", png.c_str());

    // Four-byte header, then the typed blocks in order 1 to 5.
    std::vector<uint8_t> fnt = {'V', 'D', 'F', 1};
    std::vector<uint8_t> info;                       // type 1: size and family name
    put16(info, pixelSize);
    info.insert(info.end(), family.begin(), family.end());
    info.push_back(0);
    putBlock(fnt, 1, info);
    std::vector<uint8_t> common;                     // type 2: line metrics, picture size
    put16(common, lineHeight);
    put16(common, ascender);
    put16(common, side);
    put16(common, side);
    putBlock(fnt, 2, common);
    putBlock(fnt, 3, {'f', 'o', 'n', 't', '.', 'p', 'n', 'g', 0});   // type 3: picture name
    std::vector<uint8_t> records;                    // type 4: glyph records
    for (const Glyph& g : glyphs) {
        put16(records, g.code);
        put16(records, g.x);
        put16(records, g.y);
        put16(records, g.w);
        put16(records, g.h);
        put16(records, g.left);
        // top is measured upward from the baseline: ascender 12 and top 9 give 3.
        put16(records, ascender - g.top);            // y offset below the line's top
        put16(records, g.advance);
        // The last field of each record is always written as zero.
        put16(records, 0);
    }
    putBlock(fnt, 4, records);
    // Block 5 is left out entirely when the font gives no nonzero pairs.
    if (!kerning.empty()) {                          // type 5: kerning pairs
        std::vector<uint8_t> pairs;
        for (const Kerning& k : kerning) {
            put16(pairs, k.first);
            put16(pairs, k.second);
            put16(pairs, k.amount);
        }
        putBlock(fnt, 5, pairs);
    }
    std::string desc = outDir + "font.fnt";
    if (!writeFile(desc, fnt)) return fail("cannot write", desc.c_str());
    printf("font_builder: %zu glyphs, %zu kerning pairs, %dx%d picture\n", glyphs.size(), kerning.size(),
           side, side);
    return 0;
}
