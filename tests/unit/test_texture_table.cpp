// Texture-table rules that need no GL context: the power-of-two sizes, image
// loading into RGB(A) buffers, name confinement, filter-mode flags, the asset-kind
// probe and name swapping.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "app/engine.h"
#include "assets/texture_table.h"
#include "tests/support/test_images.h"

namespace fs = std::filesystem;

namespace {

// Fixture for the image-loading tests: each test gets its own fresh folder under /tmp, which is
// deleted with everything in it afterwards, and load() reads a named file from that folder.
class ImageTest : public ::testing::Test {
protected:
    Engine engine;   // keeps FreeImage initialised
    fs::path dir;

    void SetUp() override {
        // mkdtemp rewrites the XXXXXX in place, so the template must be a writable array and not a
        // string literal; dir is taken from the rewritten buffer.
        char tmpl[] = "/tmp/valdrin-img-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override {
        // The error_code overload keeps TearDown from throwing, for example when SetUp failed and
        // dir is still empty.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::string at(const std::string& name) const { return (dir / name).string(); }

    struct Loaded {
        std::unique_ptr<uint8_t[]> pixels;
        int w = 0, h = 0, c = 0;
    };
    // maxSize 0 is passed through unchanged; the Loaded fields start at 0, so a case can compare w
    // with 0 when nothing was loaded.
    Loaded load(const std::string& name, int maxSize = 0) {
        Loaded l;
        l.pixels = loadImage(at(name), maxSize, l.w, l.h, l.c);
        return l;
    }
};

// Saves one FreeImage bitmap and releases it.
bool saveBitmap(FIBITMAP* dib, FREE_IMAGE_FORMAT fif, const std::string& path) {
    // The function takes ownership of dib: it is unloaded whether or not the save worked. A null
    // dib from a failed allocation becomes a false result, which the ASSERT on saveBitmap then
    // reports.
    if (!dib) return false;
    bool ok = FreeImage_Save(fif, dib, path.c_str(), 0);
    FreeImage_Unload(dib);
    return ok;
}

// Fills every pixel with one value. T must match the pixel layout of type (FIRGB16 for FIT_RGB16,
// float for FIT_FLOAT and so on), because each scan line is reinterpreted as an array of T.
template <class T>
FIBITMAP* filled(FREE_IMAGE_TYPE type, int w, int h, T value) {
    FIBITMAP* dib = FreeImage_AllocateT(type, w, h);
    if (!dib) return nullptr;
    for (int y = 0; y < h; ++y) {
        T* row = reinterpret_cast<T*>(FreeImage_GetScanLine(dib, y));
        for (int x = 0; x < w; ++x) row[x] = value;
    }
    return dib;
}

// Every palette entry is cleared except the last one, which gets entry; fillByte 0xFF sets every
// bit, so each pixel indexes that last entry (index 1 at 1 bpp, 15 at 4 bpp). RGBQUAD stores blue
// first, so {0, 0, 255, 0} is red.
FIBITMAP* palettedBits(int bpp, RGBQUAD entry, BYTE fillByte) {
    FIBITMAP* dib = FreeImage_Allocate(64, 64, bpp);
    if (!dib) return nullptr;
    RGBQUAD* pal = FreeImage_GetPalette(dib);
    for (unsigned i = 0; i < FreeImage_GetColorsUsed(dib); ++i) pal[i] = RGBQUAD{0, 0, 0, 0};
    pal[FreeImage_GetColorsUsed(dib) - 1] = entry;
    for (int y = 0; y < 64; ++y) memset(FreeImage_GetScanLine(dib, y), fillByte, FreeImage_GetLine(dib));
    return dib;
}

}  // namespace

// Results stay between 64 and 4096: -5 and 0 give 64, 700 gives 512 and 100000 gives 4096.
TEST(TextureSizes, FloorPowerOfTwo) {
    struct {
        int n, expected;
    } cases[] = {{-5, 64}, {0, 64}, {63, 64}, {64, 64}, {127, 64}, {128, 128}, {200, 128},
                 {700, 512}, {1000, 512}, {4095, 2048}, {4096, 4096}, {100000, 4096}};
    for (auto c : cases) EXPECT_EQ(floorPowerOfTwo(c.n), c.expected) << c.n;
}

// size is in-out. With no maximum it rounds up to a power of two of at least 64 and fits up to
// 4096; 4097 fails and is left as it was. With maximum 256, 300 fails but becomes 256, while 5000
// fails and stays 5000.
TEST(TextureSizes, FitTextureSize) {
    struct {
        int size, maxSize;
        bool fits;
        int expected;
    } cases[] = {
        {1, 0, true, 64},       {64, 0, true, 64},          {65, 0, true, 128},
        {4096, 0, true, 4096},  {4097, 0, false, 4097},     {300, 256, false, 256},
        {256, 256, true, 256},  {5000, 256, false, 5000},
    };
    for (auto c : cases) {
        int size = c.size;
        // The call has to come before size is checked, since it rewrites size in place.
        EXPECT_EQ(fitTextureSize(size, c.maxSize), c.fits) << c.size << " max " << c.maxSize;
        EXPECT_EQ(size, c.expected) << c.size << " max " << c.maxSize;
    }
}

// Each side is floored on its own (300x200 gives 256x128, and 32 is raised to 64), then both are
// capped by the floored maximum: with maximum 300, 1000x700 gives 256x256; with maximum 100, 256
// gives 64.
TEST(TextureSizes, ImageSizeRule) {
    struct {
        int w, h, maxSize, ew, eh;
    } cases[] = {{1000, 700, 0, 512, 512}, {300, 200, 0, 256, 128}, {32, 32, 0, 64, 64},
                 {256, 256, 0, 256, 256},  {8000, 64, 0, 4096, 64},  {256, 256, 128, 128, 128},
                 {1000, 700, 300, 256, 256}, {256, 256, 100, 64, 64}};
    for (auto c : cases) {
        int w, h;
        imageSizeFor(c.w, c.h, c.maxSize, w, h);
        EXPECT_EQ(w, c.ew) << c.w << "x" << c.h << " max " << c.maxSize;
        EXPECT_EQ(h, c.eh) << c.w << "x" << c.h << " max " << c.maxSize;
    }
}

// Any "..", forward slash or backslash makes a name unconfined, even inside a name as in "a..b"; a
// single dot and the empty name pass, and null is refused.
TEST(Names, ConfinedToTheDataFolder) {
    struct {
        const char* name;
        bool confined;
    } cases[] = {{"BRICK", true},       {"wood_LITE", true},  {"a.b", true},   {"", true},
                 {"../secret", false},  {"..", false},        {"a..b", false}, {"sub/wood", false},
                 {"/etc/passwd", false}, {"c:\\x", false},    {"x\\y", false}};
    for (auto c : cases) EXPECT_EQ(isConfinedName(c.name), c.confined) << c.name;
    EXPECT_FALSE(isConfinedName(nullptr));
}

// Saved at arbitrary sizes, each picture must come back at the size imageSizeFor gives, scaled
// rather than cropped.
TEST_F(ImageTest, SizesFollowThePowerOfTwoRuleWithResampling) {
    struct {
        int w, h, ew, eh;
    } cases[] = {{1000, 700, 512, 512}, {300, 200, 256, 128}, {32, 32, 64, 64}, {256, 256, 256, 256}};
    for (auto c : cases) {
        // Left quarter red, the rest blue: resampling keeps the quarter, a crop would not.
        std::string name = "img" + std::to_string(c.w) + "x" + std::to_string(c.h) + ".png";
        ASSERT_TRUE(saveImage(at(name), c.w, c.h, 24, [&](int x, int) {
            return x < c.w / 4 ? Rgba{255, 0, 0, 255} : Rgba{0, 0, 255, 255};
        }));
        Loaded l = load(name);
        ASSERT_TRUE(l.pixels) << name;
        EXPECT_EQ(l.w, c.ew) << name;
        EXPECT_EQ(l.h, c.eh) << name;
        EXPECT_EQ(l.c, 3);
        // Offsets are (row * width + column) * 3. For 1000x700, loaded as 512x512, this samples
        // row 256 at column 64, inside the red quarter, and column 192, in the blue part. size_t
        // keeps the product from overflowing int.
        const uint8_t* inRed = &l.pixels[(size_t(l.h / 2) * l.w + l.w / 8) * 3];
        const uint8_t* inBlue = &l.pixels[(size_t(l.h / 2) * l.w + l.w * 3 / 8) * 3];
        // The margins leave room for blending from the filter used when resizing.
        EXPECT_GT(inRed[0], 200) << name;
        EXPECT_LT(inRed[2], 60) << name;
        EXPECT_LT(inBlue[0], 60) << name;
        EXPECT_GT(inBlue[2], 200) << name;
    }
}

// A 256x256 picture with maximum 128 comes back at 128 on both sides.
TEST_F(ImageTest, MaximumSizeCapsBothSides) {
    ASSERT_TRUE(saveSolid(at("big.png"), 256, 256, {10, 20, 30, 255}));
    Loaded l = load("big.png", 128);
    ASSERT_TRUE(l.pixels);
    EXPECT_EQ(l.w, 128);
    EXPECT_EQ(l.h, 128);
}

// The buffer starts with the bottom row of the picture: the picture's top row (y 0) ends up last,
// and the alpha-77 texel at y 63 ends up at byte 5 * 4 + 3 of the first row.
TEST_F(ImageTest, RowsBottomUpInRedGreenBlueOrder) {
    // Top row of the picture red, everything else green; one texel of alpha 77.
    ASSERT_TRUE(saveImage(at("rows.png"), 64, 64, 32, [](int x, int y) {
        if (y == 0) return Rgba{255, 0, 0, 255};
        return Rgba{0, 255, 0, static_cast<uint8_t>(x == 5 && y == 63 ? 77 : 255)};
    }));
    Loaded l = load("rows.png");
    ASSERT_TRUE(l.pixels);
    ASSERT_EQ(l.c, 4);
    const uint8_t* first = &l.pixels[0];                        // bottom row
    // 63 rows of 64 texels with 4 bytes each.
    const uint8_t* last = &l.pixels[size_t(63) * 64 * 4];       // top row
    EXPECT_EQ(first[0], 0);
    EXPECT_EQ(first[1], 255);
    EXPECT_EQ(first[2], 0);
    EXPECT_EQ(last[0], 255);
    EXPECT_EQ(last[1], 0);
    EXPECT_EQ(last[2], 0);
    EXPECT_EQ(l.pixels[5 * 4 + 3], 77);
}

TEST_F(ImageTest, NameResolution) {
    ASSERT_TRUE(saveSolid(at("stone.png"), 128, 128, {1, 2, 3, 255}));
    ASSERT_TRUE(saveSolid(at("both.png"), 128, 128, {1, 2, 3, 255}));
    ASSERT_TRUE(saveSolid(at("both.jpg"), 64, 64, {1, 2, 3, 255}, 24));
    ASSERT_TRUE(saveSolid(at("Upper.PNG"), 256, 256, {1, 2, 3, 255}));
    // A PNG under a JPEG name and one with no extension: the type comes from the contents.
    ASSERT_TRUE(saveSolid(at("tmp.png"), 64, 128, {1, 2, 3, 255}));
    // Written as PNG and then renamed, so the contents no longer match the extension; the 64 and
    // 128 widths tell which file was read.
    fs::rename(dir / "tmp.png", dir / "liar.jpg");
    ASSERT_TRUE(saveSolid(at("tmp.png"), 128, 64, {1, 2, 3, 255}));
    fs::rename(dir / "tmp.png", dir / "bare");
    // Text under an image name must fail to load, just like a name with no file at all.
    std::ofstream(at("junk.png"), std::ios::binary) << "not an image at all";

    struct {
        const char* name;
        int w;   // 0: no image
    } cases[] = {{"stone", 128}, {"both", 64}, {"upper", 256}, {"liar", 64}, {"bare", 128},
                 {"junk", 0},    {"nothing", 0}, {"stone.png", 128}};
    for (auto c : cases) {
        Loaded l = load(c.name);
        EXPECT_EQ(l.pixels != nullptr, c.w != 0) << c.name;
        EXPECT_EQ(l.w, c.w) << c.name;
    }
}

// A folder called wood sits next to wood.png, and the bare name must still reach the image.
TEST_F(ImageTest, FoldersDoNotHideImagesAndHugeHeadersAreRefusedUnread) {
    fs::create_directory(dir / "wood");
    ASSERT_TRUE(saveSolid(at("wood.png"), 64, 64, {1, 2, 3, 255}));
    EXPECT_EQ(load("wood").w, 64);

    // A hand-made BMP: the same header with a plausible and with a bomb-sized picture.
    auto bmp = [&](const char* name, int32_t w, int32_t h) {
        std::ofstream f(at(name), std::ios::binary);
        auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
        auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
        f.write("BM", 2);
        // The file-size field, 54 + 12288 = 12342, matches the fine file only.
        u32(54 + 64 * 64 * 3);
        u32(0);
        u32(54);
        u32(40);
        u32(uint32_t(w));
        u32(uint32_t(h));
        u16(1);
        u16(24);
        for (int i = 0; i < 6; ++i) u32(0);
        std::string pixels(64 * 64 * 3, '\x40');
        f.write(pixels.data(), static_cast<std::streamsize>(pixels.size()));
    };
    bmp("fine.bmp", 64, 64);
    // 30000 x 30000 x 3 is about 2.7 GB, far more than the 12288 bytes that follow the header.
    bmp("bomb.bmp", 30000, 30000);
    Loaded fine = load("fine.bmp");
    ASSERT_TRUE(fine.pixels);
    // Every byte is 0x40, so the first byte passes whatever the channel order.
    EXPECT_EQ(fine.pixels[0], 0x40);
    EXPECT_FALSE(load("bomb.bmp").pixels);
}

// A one-component result holds the palette indices and not their colours: pixel x in the first row
// holds x.
TEST_F(ImageTest, PalettisedImagesKeepTheirRawIndices) {
    ASSERT_TRUE(savePalettised(at("pal.png"), 64, 64, [](int x, int) { return uint8_t(x); }));
    Loaded l = load("pal.png");
    ASSERT_TRUE(l.pixels);
    EXPECT_EQ(l.c, 1);
    EXPECT_EQ(l.pixels[10], 10);
    EXPECT_EQ(l.pixels[63], 63);
}

// 16-bit channels are scaled down, and 32896 = 128 * 257 becomes 128. Grey and float images are
// only checked for the relation between their channels, since tone mapping decides their values.
TEST_F(ImageTest, OtherPixelLayoutsBecomeTwentyFourOrThirtyTwoBits) {
    struct Case {
        const char* name;
        FREE_IMAGE_FORMAT fif;
        FIBITMAP* dib;
        int components;
        int r, g, b, a;   // -1: not checked
    };
    // 0xF800 sets the five red bits of 5-6-5.
    FIBITMAP* rgb565 = FreeImage_Allocate(64, 64, 16, FI16_565_RED_MASK, FI16_565_GREEN_MASK, FI16_565_BLUE_MASK);
    for (int y = 0; rgb565 && y < 64; ++y) {
        auto* row = reinterpret_cast<uint16_t*>(FreeImage_GetScanLine(rgb565, y));
        for (int x = 0; x < 64; ++x) row[x] = 0xF800;   // pure red
    }
    Case cases[] = {
        {"bits1.png", FIF_PNG, palettedBits(1, RGBQUAD{0, 0, 255, 0}, 0xFF), 3, 255, 0, 0, -1},
        {"bits4.png", FIF_PNG, palettedBits(4, RGBQUAD{255, 0, 0, 0}, 0xFF), 3, 0, 0, 255, -1},
        {"rgb565.bmp", FIF_BMP, rgb565, 3, 255, 0, 0, -1},
        {"rgb16.png", FIF_PNG, filled(FIT_RGB16, 64, 64, FIRGB16{65535, 0, 32896}), 3, 255, 0, 128, -1},
        {"rgba16.png", FIF_PNG, filled(FIT_RGBA16, 64, 64, FIRGBA16{0, 65535, 0, 32896}), 4, 0, 255, 0, 128},
        {"grey16.png", FIF_PNG, filled(FIT_UINT16, 64, 64, uint16_t(40000)), 3, -1, -1, -1, -1},
        {"float.pfm", FIF_PFM, filled(FIT_FLOAT, 64, 64, 0.5f), 3, -1, -1, -1, -1},
        {"rgbf.pfm", FIF_PFM, filled(FIT_RGBF, 64, 64, FIRGBF{1.0f, 0.25f, 0.0f}), 3, -1, -1, -1, -1},
        {"rgbf.hdr", FIF_HDR, filled(FIT_RGBF, 64, 64, FIRGBF{1.0f, 0.25f, 0.0f}), 3, -1, -1, -1, -1},
    };
    // An ASSERT inside the loop ends the whole test at the first case that fails, so later cases
    // are then not run.
    for (Case& c : cases) {
        ASSERT_TRUE(saveBitmap(c.dib, c.fif, at(c.name))) << c.name;
        Loaded l = load(c.name);
        ASSERT_TRUE(l.pixels) << c.name;
        EXPECT_EQ(l.c, c.components) << c.name;
        EXPECT_EQ(l.w, 64) << c.name;
        const uint8_t* p = &l.pixels[0];
        if (c.r >= 0) {
            EXPECT_NEAR(p[0], c.r, 2) << c.name;
            EXPECT_NEAR(p[1], c.g, 2) << c.name;
            EXPECT_NEAR(p[2], c.b, 2) << c.name;
        } else if (strstr(c.name, "rgb")) {
            EXPECT_GT(p[0], p[1]) << c.name;   // tone-mapped, order of the channels kept
            EXPECT_GT(p[1], p[2]) << c.name;
        } else {
            EXPECT_EQ(p[0], p[1]) << c.name;   // grey
            EXPECT_EQ(p[1], p[2]) << c.name;
        }
        if (c.a >= 0) {
            EXPECT_NEAR(p[3], c.a, 2) << c.name;
        }
    }
}

// Each file holds one byte, so only the extensions decide. From the pairs, .obj wins over .png (m)
// and .png wins over .vp (n), and "tex" finds Tex.PNG.
TEST(AssetKinds, FirstExtensionThatOpensDecides) {
    char tmpl[] = "/tmp/valdrin-kind-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    fs::path dir = tmpl;
    for (const char* f : {"a.gfx", "b.3ds", "c.obj", "d.png", "e.jpg", "f.vp", "g.fp", "h.vert", "i.frag",
                          "m.obj", "m.png", "n.png", "n.vp", "Tex.PNG", "noext"})
        std::ofstream(dir / f) << "x";
    std::string folder = dir.string() + "/";
    struct {
        const char* name;
        int kind;
    } cases[] = {{"a", kAssetMesh},        {"b", kAssetMesh},        {"c", kAssetMesh},
                 {"d", kAssetImage},       {"e", kAssetImage},       {"f", kAssetArbVertex},
                 {"g", kAssetArbFragment}, {"h", kAssetGlslVertex},  {"i", kAssetGlslFragment},
                 {"m", kAssetMesh},        {"n", kAssetImage},       {"tex", kAssetImage},
                 {"noext", kAssetNone},    {"missing", kAssetNone},  {"", kAssetNone}};
    for (auto c : cases) EXPECT_EQ(detectAssetKind(folder, c.name), c.kind) << c.name;
    fs::remove_all(dir);
}

// One Engine is reused, so the order of the cases checks that every call resets both flags: mode 6
// sets both, then 9 clears them. Values outside 0..6 are stored as 2.
TEST(TextureFilter, ModesSetTheFlagsTogether) {
    struct {
        int mode, stored;
        bool anisotropic, trilinear;
    } cases[] = {{0, 0, false, false}, {1, 1, false, false}, {2, 2, false, false}, {3, 3, true, false},
                 {4, 4, true, false},  {5, 5, false, true},  {6, 6, true, true},   {9, 2, false, false},
                 {-1, 2, false, false}, {7, 2, false, false}};
    Engine e;
    // A nonzero level lets modes 3, 4 and 6 turn anisotropy on.
    e.anisotropyLevel = 2;
    for (auto c : cases) {
        setTextureFilter(e, c.mode);
        EXPECT_EQ(e.filterMode, c.stored) << c.mode;
        EXPECT_EQ(e.anisotropic, c.anisotropic) << c.mode;
        EXPECT_EQ(e.trilinear, c.trilinear) << c.mode;
    }
    // Without the extension (level 0 after GL start-up) no mode turns anisotropy on.
    e.anisotropyLevel = 0;
    for (int m : {3, 4, 6}) {
        setTextureFilter(e, m);
        EXPECT_FALSE(e.anisotropic) << m;
    }
}

// occupy gives slot s glName 100 + s and sides 64 * (s + 1): slot 3 is 256 wide with name 103,
// slot 5 is 384 wide with name 105.
TEST(TextureTable, SwapExchangesNamesAndComponentsOfOccupiedSlots) {
    Engine e;
    auto occupy = [&](int s, const char* name, int components) {
        TextureSlot& t = e.textures[s];
        t.inUse = 1;
        t.glName = 100 + s;
        t.components = static_cast<uint8_t>(components);
        t.width = t.height = static_cast<int16_t>(64 * (s + 1));
        // snprintf cuts the name to fit the slot's buffer and ends it with a null.
        snprintf(t.name, sizeof t.name, "%s", name);
    };
    occupy(3, "grass", 3);
    occupy(5, "glass", 4);
    swapTextureNames(e, 3, 5);
    EXPECT_EQ(findTexture(e, "grass"), 5);
    EXPECT_EQ(findTexture(e, "glass"), 3);
    EXPECT_EQ(loadTexture(e, "grass", 0), 5);   // found by name: no load, no context needed
    EXPECT_EQ(e.textures[5].components, 3);
    EXPECT_EQ(e.textures[3].components, 4);
    // Only names and components move: slot 3 keeps GL name 103 and slot 5 keeps width 384.
    EXPECT_EQ(e.textures[3].glName, 103u);      // GL objects and sizes stay
    EXPECT_EQ(e.textures[5].width, 384);

    // Out of range or free slots: nothing changes.
    for (auto ab : {std::pair{3, 255}, std::pair{-1, 5}, std::pair{3, 4}, std::pair{4, 5}}) {
        swapTextureNames(e, ab.first, ab.second);
        EXPECT_EQ(findTexture(e, "grass"), 5);
        EXPECT_EQ(findTexture(e, "glass"), 3);
    }
    // Lookups are case-sensitive and see occupied slots only.
    EXPECT_EQ(findTexture(e, "Grass"), -1);
    // Clearing inUse hides the slot from lookups even though its name is still stored.
    e.textures[5].inUse = 0;
    EXPECT_EQ(findTexture(e, "grass"), -1);
}

// With no context each call returns its failure value (0 or false) and no slot is left marked in
// use.
TEST(TextureTable, WithoutAContextNothingIsCreated) {
    Engine e;   // never started: no window, no context
    EXPECT_EQ(loadTexture(e, "anything", 0), 0);
    EXPECT_EQ(createRenderTexture(e, nullptr, 64, 64, 0), 0);
    int slot = 3;
    EXPECT_FALSE(rebuildRenderTexture(e, slot, false));
    for (const TextureSlot& t : e.textures) EXPECT_FALSE(t.inUse);
}
