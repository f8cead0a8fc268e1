// What an image file claims, read from its header before anything is decoded.
//
// A picture is decoded whole before it is scaled down, and a few bytes of header
// can claim gigabytes. So the engine accepts only formats whose size it reads
// itself, in the order the decoder will, and refuses every file that claims more
// than kMaxImagePixels (also in the thumbnails the decoder would unpack with it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Pictures of more than 2^26 pixels (8192 × 8192), or with a side longer than
// 65535, are refused unread.
constexpr uint64_t kMaxImagePixels = uint64_t(1) << 26;
constexpr uint64_t kMaxImageSide = 65535;

// The accepted formats, found by their contents (not by the file name).
enum class ImageFormat : uint8_t { None, Png, Jpeg, Bmp, Gif, Tga, Dds, Sgi, Pfm, Hdr };
const char* imageFormatName(ImageFormat f);

// Bytes of an image, in memory or in an open file read on demand.
struct ImageBytes {
    const uint8_t* data = nullptr;
    FILE* file = nullptr;
    uint64_t size = 0;
    // n bytes at offset; false when they are not all there.
    bool read(uint64_t offset, void* out, size_t n) const;
    // The bytes from offset on that can be looked at in place (at least one unless
    // offset is at the end); out points at them.
    size_t view(uint64_t offset, const uint8_t*& out) const;

    static constexpr size_t kWindowBytes = 65536;
    mutable std::vector<uint8_t> window;   // a file's bytes from windowStart
    mutable uint64_t windowStart = 0;
};
ImageBytes memoryBytes(const uint8_t* data, size_t size);
// The file from its current start; its size is measured by seeking.
ImageBytes fileBytes(FILE* file);

struct ImageCheck {
    ImageFormat format = ImageFormat::None;   // None: refused
    uint32_t width = 0, height = 0;           // as the header claims them
    std::string why;                          // the reason of a refusal
};
// The format and claimed size of a picture, or the reason it is refused: not one of
// the accepted formats, a header that is cut short or inconsistent, or a picture (or
// an embedded thumbnail) of more than kMaxImagePixels.
ImageCheck checkImage(const ImageBytes& bytes);
