// Header readers of the accepted picture formats. Each reads the size the decoder
// will allocate, from the same fields and in the same order, so what is checked
// here is what gets decoded (the decoder is then told the format found here).
#include "assets/image_check.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}
uint16_t be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
uint32_t be32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
           static_cast<uint32_t>(p[2]) << 8 | static_cast<uint32_t>(p[3]);
}

ImageCheck refuse(std::string why) {
    ImageCheck c;
    c.why = std::move(why);
    return c;
}

// The size check every format ends with.
ImageCheck claim(ImageFormat f, uint64_t w, uint64_t h) {
    if (w == 0 || h == 0) return refuse(std::string(imageFormatName(f)) + " header claims an empty picture");
    // Row tables grow with the height alone: a side is bounded too.
    if (w * h > kMaxImagePixels || w > kMaxImageSide || h > kMaxImageSide)
        return refuse(std::string(imageFormatName(f)) + " header claims " + std::to_string(w) + " x " +
                      std::to_string(h) + " pixels, more than the " + std::to_string(kMaxImagePixels) +
                      " (8192 x 8192) or the side of " + std::to_string(kMaxImageSide) + " accepted");
    ImageCheck c;
    c.format = f;
    c.width = static_cast<uint32_t>(w);
    c.height = static_cast<uint32_t>(h);
    return c;
}

ImageCheck shortHeader(ImageFormat f) {
    return refuse(std::string(imageFormatName(f)) + " header is cut short");
}

// ---- PNG: the first chunk is IHDR ----

ImageCheck checkPng(const ImageBytes& b) {
    uint8_t h[24];
    if (!b.read(0, h, sizeof h)) return shortHeader(ImageFormat::Png);
    if (memcmp(h + 12, "IHDR", 4) != 0) return refuse("PNG does not start with its IHDR header");
    return claim(ImageFormat::Png, be32(h + 16), be32(h + 20));
}

// ---- BMP: file header, then an information header whose size says its kind ----

ImageCheck checkBmp(const ImageBytes& b) {
    uint8_t h[26];
    if (!b.read(0, h, sizeof h)) return shortHeader(ImageFormat::Bmp);
    if (h[1] != 'M') return refuse("OS/2 bitmap arrays are not accepted");
    uint32_t info = le32(h + 14);
    if (info == 12) return claim(ImageFormat::Bmp, le16(h + 18), le16(h + 20));
    if (info != 40 && info != 52 && info != 56 && info != 64 && info != 108 && info != 124)
        return refuse("BMP information header of unknown size " + std::to_string(info));
    int32_t w = static_cast<int32_t>(le32(h + 18)), hh = static_cast<int32_t>(le32(h + 22));
    // A negative height only means rows from the top.
    if (w <= 0 || hh == INT32_MIN) return refuse("BMP header claims a negative width");
    return claim(ImageFormat::Bmp, uint64_t(w), uint64_t(hh < 0 ? -int64_t(hh) : hh));
}

// ---- GIF: every block up to the trailer, as the decoder walks them first ----

ImageCheck checkGif(const ImageBytes& b) {
    uint8_t h[13];
    if (!b.read(0, h, sizeof h)) return shortHeader(ImageFormat::Gif);
    if (uint64_t(le16(h + 6)) * le16(h + 8) > kMaxImagePixels) return claim(ImageFormat::Gif, le16(h + 6), le16(h + 8));
    uint64_t p = 13;
    if (h[10] & 0x80) p += 3u * (2u << (h[10] & 7));
    ImageCheck first;
    bool haveFrame = false;
    for (;;) {
        uint8_t block;
        if (!b.read(p++, &block, 1)) return refuse("GIF ends before its trailer");
        if (block == 0x3B) break;
        if (block == 0x2C) {
            uint8_t d[9];
            if (!b.read(p, d, sizeof d)) return refuse("GIF ends inside a frame header");
            uint16_t fw = le16(d + 4), fh = le16(d + 6);
            if (!haveFrame) {
                // The first frame is the one decoded.
                first = claim(ImageFormat::Gif, fw, fh);
                if (first.format == ImageFormat::None) return first;
            } else if (uint64_t(fw) * fh > kMaxImagePixels) {
                return claim(ImageFormat::Gif, fw, fh);
            }
            haveFrame = true;
            p += 9;
            if (d[8] & 0x80) p += 3u * (2u << (d[8] & 7));
            p += 1;   // LZW minimum code size
        } else if (block == 0x21) {
            p += 1;   // extension label
        } else {
            return refuse("GIF block of unknown type " + std::to_string(block));
        }
        // Data sub-blocks, each led by its length, up to an empty one.
        for (;;) {
            uint8_t len;
            if (!b.read(p++, &len, 1)) return refuse("GIF ends before its trailer");
            if (len == 0) break;
            p += len;
        }
    }
    if (!haveFrame) return refuse("GIF holds no picture");
    return first;
}

// ---- TGA: no signature; the decoder knows it by a footer or a plausible header ----

bool looksLikeTga(const ImageBytes& b) {
    uint8_t foot[18];
    if (b.size >= 44 && b.read(b.size - 18, foot, sizeof foot) && memcmp(foot, "TRUEVISION-XFILE.", 18) == 0)
        return true;
    uint8_t h[18];
    if (!b.read(0, h, sizeof h)) return false;
    if (h[1] > 1) return false;
    if (h[1] == 1 && (le16(h + 3) >= le16(h + 5) || h[7] == 0 || h[7] > 32)) return false;
    if (le16(h + 12) == 0 || le16(h + 14) == 0) return false;
    switch (h[2]) {
        case 1: case 2: case 3: case 9: case 10: case 11: break;
        default: return false;
    }
    return h[16] == 8 || h[16] == 16 || h[16] == 24 || h[16] == 32;
}

ImageCheck checkTga(const ImageBytes& b) {
    uint8_t h[18];
    if (!b.read(0, h, sizeof h)) return shortHeader(ImageFormat::Tga);
    return claim(ImageFormat::Tga, le16(h + 12), le16(h + 14));
}

// ---- DDS: magic, then the surface description (height before width) ----

ImageCheck checkDds(const ImageBytes& b) {
    uint8_t h[20];
    if (!b.read(0, h, sizeof h)) return shortHeader(ImageFormat::Dds);
    return claim(ImageFormat::Dds, le32(h + 16), le32(h + 12));
}

// ---- SGI: big-endian header; fewer dimensions mean one row or one channel ----

ImageCheck checkSgi(const ImageBytes& b) {
    uint8_t h[12];
    if (!b.read(0, h, sizeof h)) return shortHeader(ImageFormat::Sgi);
    if (h[3] != 1) return refuse("SGI pictures of more than 8 bits per channel are not accepted");
    uint16_t dimension = be16(h + 4);
    uint64_t height = dimension < 2 ? 1 : be16(h + 8);
    unsigned channels = dimension < 3 ? 1 : be16(h + 10);
    // The run-length tables are sized by rows × channels before the channels are checked.
    if (channels == 0 || channels > 4) return refuse("SGI picture with " + std::to_string(channels) + " channels");
    return claim(ImageFormat::Sgi, be16(h + 6), height);
}

// ---- PFM: "PF" or "Pf", then width and height as decimal numbers ----

// The next number of a PFM header as its decoder reads it: anything before the
// digits is skipped, a '#' skips to the end of its line. False past 9 digits (the
// decoder's int would overflow) or at the end of the bytes.
bool pfmNumber(const ImageBytes& b, uint64_t& p, uint32_t& value) {
    uint8_t c;
    for (;;) {
        if (!b.read(p++, &c, 1)) return false;
        if (c == '#') {
            do {
                if (!b.read(p++, &c, 1)) return false;
            } while (c != '\n');
            continue;
        }
        if (c >= '0' && c <= '9') break;
    }
    value = 0;
    for (int digits = 0; c >= '0' && c <= '9'; ++digits) {
        if (digits == 9) return false;
        value = value * 10 + (c - '0');
        if (!b.read(p++, &c, 1)) return false;
    }
    return true;
}

ImageCheck checkPfm(const ImageBytes& b) {
    uint64_t p = 2;
    uint32_t w, h;
    if (!pfmNumber(b, p, w) || !pfmNumber(b, p, h)) return shortHeader(ImageFormat::Pfm);
    return claim(ImageFormat::Pfm, w, h);
}

// ---- HDR (Radiance): text lines up to an empty one, then the resolution line ----

// One header line as its decoder reads it: up to and including a line feed. The
// decoder's buffer holds 256 bytes and is terminated only when the line is shorter,
// so a longer line is refused (reading on would leave the decoder's lines behind).
bool hdrLine(const ImageBytes& b, uint64_t& p, char (&line)[256]) {
    size_t n = 0;
    for (;;) {
        uint8_t c;
        if (n == sizeof line - 1 || !b.read(p, &c, 1)) return false;
        ++p;
        line[n++] = static_cast<char>(c);
        if (c == '\n') break;
    }
    line[n] = 0;
    return true;
}

ImageCheck checkHdr(const ImageBytes& b) {
    uint64_t p = 0;
    char line[256];
    const ImageCheck bad = refuse("HDR header ends early or has a line of 255 bytes or more");
    if (!hdrLine(b, p, line)) return bad;
    bool format = false;
    for (;;) {
        if (!hdrLine(b, p, line)) return bad;
        if (line[0] == 0 || line[0] == '\n') break;
        if (strcmp(line, "FORMAT=32-bit_rle_rgbe\n") == 0) format = true;
    }
    if (!format) return refuse("HDR header without its FORMAT line");
    if (!hdrLine(b, p, line)) return bad;
    int w = 0, h = 0;
    if (sscanf(line, "-Y %d +X %d", &h, &w) < 2 && sscanf(line, "+X %d -Y %d", &h, &w) < 2)
        return refuse("HDR header without its size line");
    // The decoder takes both as unsigned.
    return claim(ImageFormat::Hdr, static_cast<uint32_t>(w), static_cast<uint32_t>(h));
}

// ---- JPEG: every marker up to the end, with the thumbnails the decoder unpacks ----

constexpr int kMaxThumbnailDepth = 2;

ImageCheck checkJpegAt(const ImageBytes& b, int depth);

// The next marker at or after p the way the JPEG library finds it: other bytes and
// 0xFF fill bytes are skipped, 0xFF 0x00 is data. -1 at the end of the bytes.
int nextMarker(const ImageBytes& b, uint64_t& p) {
    for (;;) {
        const uint8_t* v;
        size_t n = b.view(p, v);
        if (n == 0) return -1;
        const void* ff = memchr(v, 0xFF, n);
        if (!ff) {
            p += n;
            continue;
        }
        p += static_cast<const uint8_t*>(ff) - v + 1;
        uint8_t c = 0xFF;
        while (c == 0xFF)
            if (!b.read(p++, &c, 1)) return -1;
        if (c != 0) return c;
    }
}

// An Exif block (after "Exif\0\0"): the thumbnail its second directory points at is
// decoded as a JPEG of its own.
ImageCheck checkExifThumbnail(const uint8_t* tiff, uint64_t length, int depth) {
    ImageCheck ok;
    ok.format = ImageFormat::Jpeg;
    if (length < 8) return ok;
    bool motorola;
    if (memcmp(tiff, "II*\0", 4) == 0)
        motorola = false;
    else if (memcmp(tiff, "MM\0*", 4) == 0)
        motorola = true;
    else
        return ok;   // not read by the decoder
    auto u16 = [&](uint64_t at) { return motorola ? be16(tiff + at) : le16(tiff + at); };
    auto u32 = [&](uint64_t at) { return motorola ? be32(tiff + at) : le32(tiff + at); };
    // The decoder trusts these offsets further than they may go: a file that would
    // make it read outside the block is refused.
    const ImageCheck outside = refuse("JPEG Exif directory points outside its block");
    uint64_t ifd0 = u32(4);
    if (ifd0 > length) return ok;
    if (ifd0 + 2 > length) return outside;
    uint64_t nextAt = ifd0 + 2 + 12 * uint64_t(u16(ifd0));
    if (nextAt + 4 > length) return outside;
    uint64_t ifd1 = u32(nextAt);
    if (ifd1 == 0 || ifd1 >= length) return ok;
    if (ifd1 + 2 > length) return outside;
    uint32_t entries = u16(ifd1), offset = 0, size = 0;
    for (uint32_t i = 0; i < entries; ++i) {
        uint64_t at = ifd1 + 2 + 12 * uint64_t(i);
        if (at + 12 >= length) return ok;   // the decoder gives up on such a directory
        uint16_t tag = u16(at);
        if (tag == 0x201) offset = u32(at + 8);
        if (tag == 0x202) size = u32(at + 8);
    }
    if (offset == 0 || size == 0) return ok;
    // The decoder adds the two in 32 bits.
    if (uint32_t(offset + size) > length) return ok;
    if (uint64_t(offset) + size > length) return outside;
    return checkJpegAt(memoryBytes(tiff + offset, size), depth + 1);
}

ImageCheck checkJpegAt(const ImageBytes& b, int depth) {
    uint8_t soi[2];
    bool nested = depth > 0;
    if (!b.read(0, soi, 2) || soi[0] != 0xFF || soi[1] != 0xD8) {
        // A thumbnail that is no JPEG is refused by the decoder at once.
        if (nested) {
            ImageCheck ok;
            ok.format = ImageFormat::Jpeg;
            return ok;
        }
        return refuse("not a JPEG");
    }
    if (depth > kMaxThumbnailDepth) return refuse("JPEG thumbnails nested more than two deep");
    ImageCheck frame;
    bool haveFrame = false;
    uint64_t p = 2;
    for (int m; (m = nextMarker(b, p)) >= 0;) {
        if (m == 0xD9) break;                                   // end of image
        if (m == 0x01 || m == 0xD8 || (m >= 0xD0 && m <= 0xD7)) continue;   // no length
        uint8_t len[2];
        if (!b.read(p, len, 2)) break;
        uint64_t length = be16(len);
        if (length < 2) break;
        // A segment cut short by the end of the file is read as far as it goes.
        uint64_t payload = std::min<uint64_t>(length - 2, b.size > p + 2 ? b.size - (p + 2) : 0);
        uint64_t start = p + 2;
        p += length;
        bool sof = m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
        if (sof) {
            uint8_t s[6];
            if (!b.read(start, s, sizeof s)) return shortHeader(ImageFormat::Jpeg);
            ImageCheck c = claim(ImageFormat::Jpeg, be16(s + 3), be16(s + 1));
            if (c.format == ImageFormat::None) return c;
            // The decoder keeps a whole-picture buffer per component (progressive files).
            if (s[5] != 1 && s[5] != 3 && s[5] != 4)
                return refuse("JPEG with " + std::to_string(s[5]) + " colour components");
            if (!haveFrame) frame = c;
            haveFrame = true;
        } else if ((m == 0xE0 || m == 0xE1) && payload >= 6) {
            std::vector<uint8_t> data(payload);
            if (!b.read(start, data.data(), data.size())) break;
            ImageCheck t;
            t.format = ImageFormat::Jpeg;
            if (m == 0xE0 && memcmp(data.data(), "JFXX\0", 5) == 0 && data[5] == 0x10)
                t = checkJpegAt(memoryBytes(data.data() + 6, data.size() - 6), depth + 1);
            else if (m == 0xE1 && memcmp(data.data(), "Exif\0\0", 6) == 0)
                t = checkExifThumbnail(data.data() + 6, data.size() - 6, depth);
            if (t.format == ImageFormat::None) return nested ? t : refuse("JPEG thumbnail: " + t.why);
        }
    }
    if (nested) {
        ImageCheck ok;
        ok.format = ImageFormat::Jpeg;
        return ok;
    }
    if (!haveFrame) return refuse("JPEG without a frame header");
    return frame;
}

}  // namespace

const char* imageFormatName(ImageFormat f) {
    switch (f) {
        case ImageFormat::Png: return "PNG";
        case ImageFormat::Jpeg: return "JPEG";
        case ImageFormat::Bmp: return "BMP";
        case ImageFormat::Gif: return "GIF";
        case ImageFormat::Tga: return "TGA";
        case ImageFormat::Dds: return "DDS";
        case ImageFormat::Sgi: return "SGI";
        case ImageFormat::Pfm: return "PFM";
        case ImageFormat::Hdr: return "HDR";
        case ImageFormat::None: break;
    }
    return "unknown";
}

ImageBytes memoryBytes(const uint8_t* data, size_t size) {
    ImageBytes b;
    b.data = data;
    b.size = size;
    return b;
}

ImageBytes fileBytes(FILE* file) {
    ImageBytes b;
    b.file = file;
    if (fseek(file, 0, SEEK_END) == 0) {
        long end = ftell(file);
        if (end > 0) b.size = static_cast<uint64_t>(end);
    }
    fseek(file, 0, SEEK_SET);
    return b;
}

size_t ImageBytes::view(uint64_t offset, const uint8_t*& out) const {
    if (offset >= size) return 0;
    if (data) {
        out = data + offset;
        return static_cast<size_t>(size - offset);
    }
    if (!file) return 0;
    if (offset < windowStart || offset >= windowStart + window.size()) {
        // Files are read through a window, so walking small blocks costs no seek each.
        window.resize(static_cast<size_t>(std::min<uint64_t>(kWindowBytes, size - offset)));
        if (fseek(file, static_cast<long>(offset), SEEK_SET) != 0 ||
            fread(window.data(), 1, window.size(), file) != window.size()) {
            window.clear();
            return 0;
        }
        windowStart = offset;
    }
    out = window.data() + (offset - windowStart);
    return static_cast<size_t>(windowStart + window.size() - offset);
}

bool ImageBytes::read(uint64_t offset, void* out, size_t n) const {
    if (offset > size || n > size - offset) return false;
    uint8_t* dst = static_cast<uint8_t*>(out);
    while (n > 0) {
        const uint8_t* v;
        size_t have = view(offset, v);
        if (have == 0) return false;
        size_t take = std::min(have, n);
        memcpy(dst, v, take);
        dst += take;
        offset += take;
        n -= take;
    }
    return true;
}

ImageCheck checkImage(const ImageBytes& b) {
    uint8_t h[8] = {};
    if (!b.read(0, h, std::min<uint64_t>(b.size, sizeof h))) return refuse("cannot be read");
    if (b.size >= 8 && memcmp(h, "\x89PNG\r\n\x1A\n", 8) == 0) return checkPng(b);
    if (b.size >= 2 && h[0] == 0xFF && h[1] == 0xD8) return checkJpegAt(b, 0);
    if (b.size >= 6 && (memcmp(h, "GIF87a", 6) == 0 || memcmp(h, "GIF89a", 6) == 0)) return checkGif(b);
    if (b.size >= 2 && h[0] == 'B' && (h[1] == 'M' || h[1] == 'A')) return checkBmp(b);
    if (b.size >= 4 && memcmp(h, "DDS ", 4) == 0) return checkDds(b);
    if (b.size >= 2 && be16(h) == 474) return checkSgi(b);
    if (b.size >= 2 && h[0] == 'P' && (h[1] == 'F' || h[1] == 'f')) return checkPfm(b);
    if (b.size >= 2 && h[0] == '#' && h[1] == '?') return checkHdr(b);
    if (looksLikeTga(b)) return checkTga(b);
    return refuse("not a picture in an accepted format (PNG, JPEG, BMP, GIF, TGA, DDS, SGI, PFM, HDR)");
}
