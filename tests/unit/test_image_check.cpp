// Pictures are judged by their headers before anything is decoded: the accepted
// formats with their real sizes, headers that claim too much (also in thumbnails
// and later frames), formats that are not accepted, and hostile files loaded for
// real under a memory and time limit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/engine.h"
#include "assets/image_check.h"
#include "assets/texture_table.h"
#include "tests/support/child_run.h"
#include "tests/support/test_images.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

// Low byte first.
void put16le(Bytes& b, uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
// Two 16-bit halves, low half first, give the four bytes in little-endian order.
void put32le(Bytes& b, uint32_t v) {
    put16le(b, v & 0xFFFF);
    put16le(b, v >> 16);
}
// High byte first, as PNG, JPEG, SGI and PSD headers store numbers.
void put16be(Bytes& b, uint32_t v) {
    b.push_back(uint8_t(v >> 8));
    b.push_back(uint8_t(v));
}
void put32be(Bytes& b, uint32_t v) {
    put16be(b, v >> 16);
    put16be(b, v & 0xFFFF);
}
// Copies the characters only, with no terminating zero.
void putText(Bytes& b, const std::string& s) { b.insert(b.end(), s.begin(), s.end()); }

// The reflected CRC-32 (polynomial 0xEDB88320, start and final value all ones) that PNG uses for
// its chunks, worked bit by bit without a table.
uint32_t crc32(const uint8_t* p, size_t n) {
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        c ^= p[i];
        // 0u - (c & 1) is all ones when the low bit is set and zero otherwise, so the polynomial
        // is XORed in only on a set bit, without a branch.
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
    }
    return ~c;
}

// ---- headers of each format claiming a size (with a little data after them) ----

Bytes png(uint32_t w, uint32_t h) {
    Bytes b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // IHDR data is 13 bytes: width 4, height 4, then bit depth, colour type, compression, filter
    // and interlace at one byte each.
    put32be(b, 13);
    // The chunk CRC covers the type and data but not the length, so its start is taken just before
    // "IHDR".
    size_t typeAt = b.size();
    putText(b, "IHDR");
    put32be(b, w);
    put32be(b, h);
    // Bit depth 8 and colour type 2 (truecolour), then zero compression, filter and interlace.
    for (uint8_t v : {8, 2, 0, 0, 0}) b.push_back(v);
    put32be(b, crc32(b.data() + typeAt, b.size() - typeAt));
    // Trailing zeros keep the file from ending right after the header, which is reported as cut
    // short.
    b.resize(b.size() + 64, 0);
    return b;
}

// A JPEG frame header (baseline) with `extra` segments before it.
Bytes jpeg(uint32_t w, uint32_t h, int components = 3, const Bytes& extra = {}) {
    Bytes b = {0xFF, 0xD8};
    b.insert(b.end(), extra.begin(), extra.end());
    for (uint8_t v : {0xFF, 0xC0}) b.push_back(v);
    // The length counts itself: 2 length + 1 precision + 2 height + 2 width + 1 count is 8, plus 3
    // per component, e.g. 17 for three.
    put16be(b, uint32_t(8 + 3 * components));
    b.push_back(8);
    // The frame header stores height before width.
    put16be(b, h);
    put16be(b, w);
    b.push_back(uint8_t(components));
    for (int c = 0; c < components; ++c)
        for (uint8_t v : {uint8_t(c + 1), uint8_t(0x11), uint8_t(0)}) b.push_back(v);
    for (uint8_t v : {0xFF, 0xD9}) b.push_back(v);
    return b;
}

Bytes segment(uint8_t marker, const Bytes& payload) {
    Bytes b = {0xFF, marker};
    // The length counts its own two bytes but not the marker: a 20-byte payload gives 22.
    put16be(b, uint32_t(payload.size() + 2));
    b.insert(b.end(), payload.begin(), payload.end());
    return b;
}

// An Exif block whose second directory points at `thumbnail` (little-endian TIFF).
Bytes exifWithThumbnail(const Bytes& thumbnail) {
    // Offsets below are measured from this TIFF header, not from the Exif prefix before it.
    Bytes t = {'I', 'I', '*', 0};
    put32le(t, 8);           // IFD0
    put16le(t, 0);           // no entries
    // IFD0 at 8 takes 2 bytes of count and 4 of next pointer, so the second directory starts at 8
    // + 2 + 4 = 14.
    put32le(t, 14);          // IFD1 right after
    // Two 12-byte entries of type 4 (LONG): tag 0x201 gives the thumbnail's offset and 0x202 its
    // length.
    put16le(t, 2);
    put16le(t, 0x201);
    put16le(t, 4);
    put32le(t, 1);
    // 14 + 2 count bytes + 24 entry bytes + 4 next-pointer bytes = 44, where the thumbnail bytes
    // begin.
    put32le(t, 14 + 2 + 24 + 4);   // the thumbnail follows the directory
    put16le(t, 0x202);
    put16le(t, 4);
    put32le(t, 1);
    put32le(t, uint32_t(thumbnail.size()));
    put32le(t, 0);           // no further directory
    t.insert(t.end(), thumbnail.begin(), thumbnail.end());
    Bytes p;
    // Built with an explicit length so the two zero bytes survive; a C string would stop at the
    // first.
    putText(p, std::string("Exif\0\0", 6));
    p.insert(p.end(), t.begin(), t.end());
    return segment(0xE1, p);
}

Bytes jfxxWithThumbnail(const Bytes& thumbnail) {
    Bytes p;
    putText(p, std::string("JFXX\0", 5));
    // Extension code 0x10 marks a thumbnail coded as JPEG, so the JPEG rules apply to it again.
    p.push_back(0x10);
    p.insert(p.end(), thumbnail.begin(), thumbnail.end());
    return segment(0xE0, p);
}

// A GIF: frames of the given sizes, each with a little LZW data, then the trailer.
Bytes gif(uint32_t w, uint32_t h, std::vector<std::pair<uint32_t, uint32_t>> frames = {}) {
    // With no frames given, a single frame covers the whole logical screen.
    if (frames.empty()) frames = {{w, h}};
    Bytes b;
    putText(b, "GIF89a");
    put16le(b, w);
    put16le(b, h);
    // 0x80 sets the global colour table flag with size field 0, which means two entries of three
    // bytes each.
    for (uint8_t v : {0x80, 0, 0}) b.push_back(v);   // a global table of two colours
    for (uint8_t v : {0, 0, 0, 255, 255, 255}) b.push_back(v);
    for (auto [fw, fh] : frames) {
        // Image descriptor: separator, left and top at zero, the frame's own width and height,
        // then no local table.
        b.push_back(0x2C);
        put16le(b, 0);
        put16le(b, 0);
        put16le(b, fw);
        put16le(b, fh);
        b.push_back(0);
        b.push_back(2);                                    // LZW minimum code size
        for (uint8_t v : {2, 0x4C, 0x01, 0}) b.push_back(v);   // clear, 0, end
    }
    // Dropping this trailer byte gives the case refused as ending before its trailer.
    b.push_back(0x3B);
    return b;
}

Bytes tga(uint32_t w, uint32_t h) {
    // Image type 2 is uncompressed truecolour; the zeros up to offset 12 cover the colour map
    // fields and origin.
    Bytes b = {0, 0, 2};
    b.resize(12, 0);
    put16le(b, w);
    put16le(b, h);
    b.push_back(24);
    // Descriptor 0x20 puts the origin at the top left.
    b.push_back(0x20);
    // Pixel data is capped at 64 × 64, so a 65535 × 65535 claim stays a small file; the product is
    // formed in 64 bits to avoid overflow.
    b.resize(b.size() + size_t(std::min<uint64_t>(uint64_t(w) * h, 64 * 64)) * 3, 0x80);
    return b;
}

Bytes bmp(int32_t w, int32_t h) {
    Bytes b = {'B', 'M'};
    // The height's absolute value counts, since a negative height means top-down; a negative width
    // makes the product negative and the clamp gives 0, e.g. bmp(-5, 5) writes no pixels.
    uint32_t pixels = uint32_t(std::clamp<int64_t>(int64_t(w) * std::abs(h), 0, 64 * 64)) * 3;
    // 54 is the 14-byte file header plus the 40-byte info header, which is also the pixel offset
    // written two lines down.
    put32le(b, 54 + pixels);
    put32le(b, 0);
    put32le(b, 54);
    put32le(b, 40);
    put32le(b, uint32_t(w));
    // Written as two's complement, so -32 reads back as a top-down picture 32 rows high.
    put32le(b, uint32_t(h));
    put16le(b, 1);
    put16le(b, 24);
    for (int i = 0; i < 6; ++i) put32le(b, 0);
    b.resize(b.size() + pixels, 0x40);
    return b;
}

// Uncompressed 24-bit DDS with its rows (at most 64 × 64 of them written).
Bytes dds(uint32_t w, uint32_t h) {
    Bytes b;
    putText(b, "DDS ");
    put32le(b, 124);
    put32le(b, 0x1 | 0x2 | 0x4 | 0x1000);   // caps, height, width, pixel format
    put32le(b, h);
    put32le(b, w);
    for (int i = 0; i < 3 + 11; ++i) put32le(b, 0);   // pitch, depth, mipmaps, reserved
    // The pixel format block is 32 bytes long; 24 bits per pixel follow with red, green and blue
    // masks.
    put32le(b, 32);
    put32le(b, 0x40);                               // RGB
    put32le(b, 0);
    put32le(b, 24);
    put32le(b, 0xFF0000);
    put32le(b, 0x00FF00);
    put32le(b, 0x0000FF);
    put32le(b, 0);
    put32le(b, 0x1000);                             // caps: texture
    for (int i = 0; i < 4; ++i) put32le(b, 0);
    // Pixel data starts after the 4-byte magic and the 124-byte header.
    b.resize(b.size() + size_t(std::min<uint64_t>(uint64_t(w) * h, 64 * 64)) * 3, 0x30);
    return b;
}

// Uncompressed 8-bit SGI with `channels` planes (at most 64 × 64 written).
Bytes sgi(uint32_t w, uint32_t h, uint32_t channels = 3) {
    Bytes b;
    // SGI magic 474, then storage 0, one byte per channel and dimension 3, so zsize gives the
    // channel count.
    put16be(b, 474);
    b.push_back(0);   // verbatim
    b.push_back(1);   // one byte per channel
    put16be(b, 3);
    put16be(b, w);
    put16be(b, h);
    put16be(b, channels);
    put32be(b, 0);
    put32be(b, 255);
    // Pads the header to its fixed 512 bytes.
    b.resize(512, 0);
    // At most four planes are written, so a 65535-channel claim stays small.
    b.resize(b.size() + size_t(std::min<uint64_t>(uint64_t(w) * h, 64 * 64)) * std::min(channels, 4u), 0x60);
    return b;
}

Bytes pfm(uint32_t w, uint32_t h) {
    Bytes b;
    // "PF" marks three-channel colour and the negative scale little-endian floats; the comment
    // line tests that the reader skips it, and each pixel takes 12 bytes.
    putText(b, "PF\n# made by hand\n" + std::to_string(w) + " " + std::to_string(h) + "\n-1.0\n");
    b.resize(b.size() + size_t(std::min<uint64_t>(uint64_t(w) * h, 64 * 64)) * 12, 0);
    return b;
}

Bytes hdr(uint32_t w, uint32_t h) {
    Bytes b;
    // The resolution line gives height first ("-Y h +X w"); each pixel takes 4 RGBE bytes.
    putText(b, "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y " + std::to_string(h) + " +X " + std::to_string(w) + "\n");
    b.resize(b.size() + size_t(std::min<uint64_t>(uint64_t(w) * h, 64 * 64)) * 4, 0x80);
    return b;
}

// Runs the header check on the vector's bytes only, with no file involved.
ImageCheck check(const Bytes& b) { return checkImage(memoryBytes(b.data(), b.size())); }

class ImageFiles : public ::testing::Test {
protected:
    Engine engine;   // keeps FreeImage initialised
    fs::path dir;
    void SetUp() override {
        char tmpl[] = "/tmp/valdrin-imgchk-XXXXXX";
        // mkdtemp fills in the X's of tmpl in place, so dir is taken from tmpl once it succeeds.
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override {
        // The error_code overload keeps a failed removal from throwing during teardown.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::string write(const std::string& name, const Bytes& b) {
        std::ofstream(dir / name, std::ios::binary).write(reinterpret_cast<const char*>(b.data()),
                                                          static_cast<std::streamsize>(b.size()));
        // Returns the full path so a case table can use the write directly.
        return (dir / name).string();
    }
};

}  // namespace

// Reported sizes are the picture's real ones: a top-down BMP gives a positive height, a GIF gives
// its frame rather than its screen, 8192 × 8192 passes, and a small thumbnail leaves the outer 64
// × 64 alone.
TEST(ImageCheck, AcceptedFormatsReportTheirClaimedSize) {
    struct Case {
        const char* what;
        Bytes bytes;
        ImageFormat format;
        uint32_t w, h;
    } cases[] = {
        {"png", png(300, 200), ImageFormat::Png, 300, 200},
        {"jpeg", jpeg(640, 480), ImageFormat::Jpeg, 640, 480},
        {"jpeg after APP segments", jpeg(32, 16, 1, segment(0xE0, Bytes(20, 'x'))), ImageFormat::Jpeg, 32, 16},
        {"bmp", bmp(64, 32), ImageFormat::Bmp, 64, 32},
        {"bmp top-down", bmp(64, -32), ImageFormat::Bmp, 64, 32},
        {"gif", gif(100, 50), ImageFormat::Gif, 100, 50},
        {"gif frame smaller than its screen", gif(100, 50, {{10, 5}}), ImageFormat::Gif, 10, 5},
        {"tga", tga(70, 60), ImageFormat::Tga, 70, 60},
        {"dds", dds(128, 64), ImageFormat::Dds, 128, 64},
        {"sgi", sgi(64, 48), ImageFormat::Sgi, 64, 48},
        {"pfm", pfm(20, 10), ImageFormat::Pfm, 20, 10},
        {"hdr", hdr(40, 30), ImageFormat::Hdr, 40, 30},
        {"8192 x 8192 is the most", png(8192, 8192), ImageFormat::Png, 8192, 8192},
        {"a thumbnail within the limit", jpeg(64, 64, 3, exifWithThumbnail(jpeg(160, 120))), ImageFormat::Jpeg, 64, 64},
    };
    for (const Case& c : cases) {
        ImageCheck r = check(c.bytes);
        // The refusal reason is printed when a format comes back wrong.
        EXPECT_EQ(r.format, c.format) << c.what << ": " << r.why;
        EXPECT_EQ(r.width, c.w) << c.what;
        EXPECT_EQ(r.height, c.h) << c.what;
    }
}

// Every row must come back with no format and a reason containing the given text; a ten-digit PFM
// width is refused as cut short, and nested thumbnails are checked at each depth.
TEST(ImageCheck, ClaimsBeyondTheLimitAreRefusedWithTheReason) {
    struct Case {
        const char* what;
        Bytes bytes;
        const char* reason;   // part of the refusal
    } cases[] = {
        {"png", png(65535, 65535), "claims 65535 x 65535"},
        {"png, one pixel over", png(8193, 8192), "claims 8193 x 8192"},
        {"png, a side too long", png(100000, 10), "claims 100000 x 10"},
        {"jpeg", jpeg(65535, 65535), "JPEG header claims"},
        {"bmp", bmp(30000, 30000), "BMP header claims"},
        {"bmp, negative width", bmp(-5, 5), "negative width"},
        {"gif", gif(65535, 65535), "GIF header claims"},
        {"gif frame", gif(10, 10, {{65535, 65535}}), "GIF header claims"},
        {"gif, later frame", gif(10, 10, {{10, 10}, {9000, 9000}}), "GIF header claims 9000 x 9000"},
        {"tga", tga(65535, 65535), "TGA header claims"},
        {"dds", dds(100000, 100000), "DDS header claims"},
        {"sgi", sgi(65535, 65535), "SGI header claims"},
        {"sgi, too many channels", sgi(64, 64, 65535), "65535 channels"},
        {"pfm", pfm(65535, 65535), "PFM header claims"},
        {"pfm, number too long", pfm(1234567890u, 1), "cut short"},
        {"hdr", hdr(65535, 65535), "HDR header claims"},
        {"hdr, a line too long to read", [] {
             Bytes b;
             // The 300-space comment line runs past the line length named in the expected reason.
             putText(b, "#?RADIANCE\n#" + std::string(300, ' ') + "\nFORMAT=32-bit_rle_rgbe\n\n-Y 8 +X 8\n");
             return b;
         }(), "line of 255 bytes"},
        {"empty picture", png(0, 10), "empty picture"},
        {"jpeg, Exif thumbnail", jpeg(64, 64, 3, exifWithThumbnail(jpeg(65535, 65535))), "JPEG thumbnail: JPEG header claims"},
        {"jpeg, JFXX thumbnail", jpeg(64, 64, 3, jfxxWithThumbnail(jpeg(20000, 20000))), "JPEG thumbnail"},
        {"jpeg, thumbnail in a thumbnail", jpeg(64, 64, 3, exifWithThumbnail(jpeg(32, 32, 3, exifWithThumbnail(jpeg(9000, 9000))))),
         "JPEG thumbnail"},
        {"jpeg, ten components", jpeg(64, 64, 10), "10 colour components"},
        {"jpeg, no frame", Bytes{0xFF, 0xD8, 0xFF, 0xD9}, "without a frame header"},
        {"gif without trailer", [] { Bytes g = gif(10, 10); g.pop_back(); return g; }(), "before its trailer"},
        {"png cut short", Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0}, "cut short"},
        {"not a picture", Bytes{'h', 'e', 'l', 'l', 'o'}, "not a picture in an accepted format"},
        {"tiff", Bytes{'I', 'I', '*', 0, 8, 0, 0, 0, 0, 0}, "not a picture in an accepted format"},
        {"psd", Bytes{'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0, 0, 3}, "not a picture in an accepted format"},
    };
    for (const Case& c : cases) {
        ImageCheck r = check(c.bytes);
        EXPECT_EQ(r.format, ImageFormat::None) << c.what;
        // Matched as a substring, so the reason may carry more detail than a row names.
        EXPECT_NE(r.why.find(c.reason), std::string::npos) << c.what << ": " << r.why;
    }
}

// Real files of each accepted format are read at their size by the decoder the
// header chose, whatever their names say.
TEST_F(ImageFiles, AcceptedFormatsLoad) {
    auto colour = [](int, int) { return Rgba{200, 100, 50, 255}; };
    ASSERT_TRUE(saveImage((dir / "solid.tga").string(), 64, 64, 24, colour, FIF_TARGA));
    ASSERT_TRUE(saveImage((dir / "solid.bmp").string(), 64, 64, 32, colour, FIF_BMP));
    // Saved as a PNG under the .hdr name first, then overwritten in Radiance form just below.
    ASSERT_TRUE(saveImage((dir / "solid.hdr").string(), 64, 64, 24, colour, FIF_PNG));
    {
        // HDR holds floats: the 24-bit picture converted.
        FIBITMAP* rgb = FreeImage_Load(FIF_PNG, (dir / "solid.hdr").c_str(), 0);
        // FreeImage_ConvertToRGBF gives the float RGB bitmap that the HDR writer takes.
        FIBITMAP* f = FreeImage_ConvertToRGBF(rgb);
        ASSERT_TRUE(FreeImage_Save(FIF_HDR, f, (dir / "solid.hdr").c_str(), 0));
        FreeImage_Unload(f);
        FreeImage_Unload(rgb);
    }
    FIBITMAP* pal = FreeImage_Allocate(64, 64, 8);
    // An 8-bit bitmap with a grey-ramp palette, saved as a palettised GIF.
    for (int i = 0; i < 256; ++i) FreeImage_GetPalette(pal)[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
    ASSERT_TRUE(FreeImage_Save(FIF_GIF, pal, (dir / "pal.gif").c_str(), 0));
    FreeImage_Unload(pal);
    struct Case {
        std::string path;
        // The 32-bit BMP keeps four components, and the palettised GIF comes back with one.
        int components;
    } cases[] = {
        {(dir / "solid.tga").string(), 3},   {(dir / "solid.bmp").string(), 4},
        {(dir / "solid.hdr").string(), 3},   {(dir / "pal.gif").string(), 1},
        {write("hand.dds", dds(64, 64)), 3}, {write("hand.sgi", sgi(64, 64)), 3},
        {write("hand.pfm", pfm(64, 64)), 3},
    };
    for (const Case& c : cases) {
        int w = 0, h = 0, comps = 0;
        std::string why;
        auto pixels = loadImage(c.path, 0, w, h, comps, &why);
        ASSERT_TRUE(pixels) << c.path << ": " << why;
        EXPECT_EQ(w, 64) << c.path;
        EXPECT_EQ(h, 64) << c.path;
        EXPECT_EQ(comps, c.components) << c.path;
    }
    // A TGA stored under a PNG name is read as the TGA it is.
    fs::rename(dir / "solid.tga", dir / "disguised.png");
    int w = 0, h = 0, comps = 0;
    // The name carries no extension, yet the load succeeds and gives the solid colour in red,
    // green, blue order.
    auto pixels = loadImage((dir / "disguised").string(), 0, w, h, comps);
    ASSERT_TRUE(pixels);
    EXPECT_EQ(pixels[0], 200);
    EXPECT_EQ(pixels[1], 100);
    EXPECT_EQ(pixels[2], 50);
}

TEST_F(ImageFiles, OtherFormatsAreRefusedWithTheirReason) {
    // A raw 64 x 64 RGB Photoshop file by hand (the library's own writer leaks).
    Bytes psd;
    // Signature, version 1, six reserved bytes, then channels 3, height and width 64, depth 8 and
    // colour mode 3 (RGB).
    putText(psd, "8BPS");
    put16be(psd, 1);
    psd.resize(psd.size() + 6, 0);
    put16be(psd, 3);
    put32be(psd, 64);
    put32be(psd, 64);
    put16be(psd, 8);
    put16be(psd, 3);
    // Empty colour-mode, resource and layer sections, then compression 0 for raw planes.
    for (int section = 0; section < 3; ++section) put32be(psd, 0);
    put16be(psd, 0);
    psd.resize(psd.size() + 64 * 64 * 3, 0x40);
    write("picture.psd", psd);
    for (auto [name, fif] : {std::pair{"picture.tif", FIF_TIFF}, {"picture.psd", FIF_PSD}, {"picture.exr", FIF_EXR}}) {
        if (fif != FIF_PSD) {
            // EXR takes a float bitmap, so it is allocated as RGBF; the TIFF is a plain 24-bit
            // one.
            FIBITMAP* dib = fif == FIF_EXR ? FreeImage_AllocateT(FIT_RGBF, 64, 64) : FreeImage_Allocate(64, 64, 24);
            ASSERT_TRUE(FreeImage_Save(fif, dib, (dir / name).c_str(), 0)) << name;
            FreeImage_Unload(dib);
        }
        // Left unset: only the reason is checked on a refusal.
        int w, h, c;
        std::string why;
        EXPECT_FALSE(loadImage((dir / name).string(), 0, w, h, c, &why)) << name;
        // The reason names the file and lists every accepted format.
        EXPECT_EQ(why, std::string(name) + ": not a picture in an accepted format (PNG, JPEG, BMP, GIF, TGA, DDS, SGI, PFM, HDR)");
    }
    // A missing file gives no reason: the caller decides whether that matters.
    int w, h, c;
    std::string why;
    EXPECT_FALSE(loadImage((dir / "absent").string(), 0, w, h, c, &why));
    EXPECT_EQ(why, "");
}

// Tiny files, each named ".png", each claiming a picture too large: every load comes
// back with nothing, at once, and without the memory the claim asks for. They run in
// a child process held to a memory and processor-time limit, so a load that decodes
// anyway ends the child rather than the machine.
TEST_F(ImageFiles, HostileHeadersAreRefusedBeforeDecoding) {
    // Each format claims one pixel over the 8192 limit and then 65535 per side; the last hides its
    // claim in an Exif thumbnail.
    struct Case {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"gif_over.png", gif(8193, 8193)},   {"gif_huge.png", gif(65535, 65535)},
        {"dds_over.png", dds(8193, 8193)},   {"dds_huge.png", dds(65535, 65535)},
        {"sgi_over.png", sgi(8193, 8193)},   {"sgi_huge.png", sgi(65535, 65535)},
        {"tga_over.png", tga(8193, 8193)},   {"tga_huge.png", tga(65535, 65535)},
        {"bmp_over.png", bmp(8193, 8193)},   {"bmp_huge.png", bmp(65535, 65535)},
        {"png_over.png", png(8193, 8193)},   {"png_huge.png", png(65535, 65535)},
        {"jpeg_over.png", jpeg(8193, 8193)}, {"jpeg_huge.png", jpeg(65535, 65535)},
        {"thumb_huge.png", jpeg(64, 64, 3, exifWithThumbnail(jpeg(8193, 8193)))},
    };
    // Written beforehand, so the child process only loads.
    for (const Case& c : cases) write(c.name, c.bytes);

    ChildRun run = runInChild([&] {
        std::string report;
        for (const Case& c : cases) {
            int w, h, comps;
            std::string why;
            auto pixels = loadImage((dir / c.name).string(), 0, w, h, comps, &why);
            // One line per file, so the parent can find each result by its name.
            report += std::string(c.name) + (pixels ? " LOADED " : " refused ") + why + "\n";
        }
        return report;
    }, ChildLimits{.cpuSeconds = 20, .addressSpaceMiB = 2048});
    // A child ended by a signal means a limit was hit.
    ASSERT_TRUE(run.exited) << "the loads were stopped by a limit (signal " << run.signal << ")";
    for (const Case& c : cases) {
        // The trailing space makes the match end where the name ends.
        size_t at = run.said.find(std::string(c.name) + " ");
        ASSERT_NE(at, std::string::npos) << c.name;
        std::string line = run.said.substr(at, run.said.find('\n', at) - at);
        EXPECT_NE(line.find(" refused "), std::string::npos) << line;
        EXPECT_NE(line.find("header claims"), std::string::npos) << line;
    }
    // Nothing was decoded: far less than one such picture (8193 × 8193 is 64 MiB a byte).
    EXPECT_LT(run.growthKiB, 16 * 1024);
}
