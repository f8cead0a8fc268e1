// Image files → power-of-two RGB(A) buffers through FreeImage.
#include <FreeImage.h>

#include <cstdio>
#include <cstring>
#include <utility>

#include "assets/image_check.h"
#include "assets/texture_table.h"
#include "platform/platform.h"

namespace {

unsigned DLL_CALLCONV readProc(void* buffer, unsigned size, unsigned count, fi_handle h) {
    return static_cast<unsigned>(fread(buffer, size, count, static_cast<FILE*>(h)));
}
unsigned DLL_CALLCONV writeProc(void*, unsigned, unsigned, fi_handle) { return 0; }
int DLL_CALLCONV seekProc(fi_handle h, long offset, int origin) {
    return fseek(static_cast<FILE*>(h), offset, origin);
}
long DLL_CALLCONV tellProc(fi_handle h) { return ftell(static_cast<FILE*>(h)); }

FreeImageIO stdioReader() {
    FreeImageIO io;
    io.read_proc = readProc;
    io.write_proc = writeProc;
    io.seek_proc = seekProc;
    io.tell_proc = tellProc;
    return io;
}

// Owns one FreeImage bitmap.
struct Bitmap {
    FIBITMAP* dib = nullptr;
    explicit Bitmap(FIBITMAP* d = nullptr) : dib(d) {}
    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;
    ~Bitmap() {
        if (dib) FreeImage_Unload(dib);
    }
    void replace(FIBITMAP* d) {
        if (dib) FreeImage_Unload(dib);
        dib = d;
    }
};

// The upload knows 1, 3 and 4 bytes per pixel only. Everything else (1- and 4-bit
// palettes, 16-bit 555/565, 16-bit per channel, integer and float images) becomes
// 24-bit, or 32-bit when it carries alpha, before anything reads its bytes.
FIBITMAP* toUploadableBits(FIBITMAP* dib) {
    FREE_IMAGE_TYPE type = FreeImage_GetImageType(dib);
    unsigned bpp = FreeImage_GetBPP(dib);
    if (type == FIT_BITMAP && (bpp == 8 || bpp == 24 || bpp == 32)) return nullptr;
    bool alpha = type == FIT_RGBA16 || type == FIT_RGBAF ||
                 (type == FIT_BITMAP && FreeImage_IsTransparent(dib));
    switch (type) {
        case FIT_BITMAP:
        case FIT_RGB16:
        case FIT_RGBA16:
            return alpha ? FreeImage_ConvertTo32Bits(dib) : FreeImage_ConvertTo24Bits(dib);
        case FIT_RGBF:
        case FIT_RGBAF: {
            // High dynamic range: tone-map to 24-bit; the alpha of RGBAF is dropped by
            // the tone mapper, so it is carried over channel by channel.
            FIBITMAP* rgb = FreeImage_ToneMapping(dib, FITMO_DRAGO03);
            if (!rgb || !alpha) return rgb;
            FIBITMAP* rgba = FreeImage_ConvertTo32Bits(rgb);
            FreeImage_Unload(rgb);
            if (!rgba) return nullptr;
            unsigned w = FreeImage_GetWidth(dib), h = FreeImage_GetHeight(dib);
            for (unsigned y = 0; y < h; ++y) {
                const FIRGBAF* src = reinterpret_cast<const FIRGBAF*>(FreeImage_GetScanLine(dib, y));
                BYTE* dst = FreeImage_GetScanLine(rgba, y);
                for (unsigned x = 0; x < w; ++x) {
                    float a = src[x].alpha;
                    a = a < 0 ? 0 : a > 1 ? 1 : a;
                    dst[4 * x + FI_RGBA_ALPHA] = static_cast<BYTE>(a * 255.0f + 0.5f);
                }
            }
            return rgba;
        }
        default: {
            // Single-channel integer, float and complex images: scaled to 8-bit grey.
            FIBITMAP* grey = FreeImage_ConvertToStandardType(dib, TRUE);
            if (!grey) return nullptr;
            FIBITMAP* rgb = FreeImage_ConvertTo24Bits(grey);
            FreeImage_Unload(grey);
            return rgb;
        }
    }
}

std::string fileName(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Opens path, path.jpg or path.png, in that order; the name that opened is returned.
// Only regular files open (a folder "wood" must not hide wood.png, and a FIFO must not
// hang the load); when none opened, refused names the first that was there and why.
FILE* openImageFile(const std::string& path, std::string& opened, std::string* refused = nullptr) {
    for (const char* ext : {"", "jpg", "png"}) {
        std::string p = *ext ? path + "." + ext : path;
        std::string why;
        FILE* f = platform::openDataFile(p, "rb", &why);
        if (!f) {
            if (refused && refused->empty() && !why.empty()) *refused = fileName(p) + ": " + why;
            continue;
        }
        opened = std::move(p);
        return f;
    }
    return nullptr;
}

FREE_IMAGE_FORMAT decoderFor(ImageFormat f) {
    switch (f) {
        case ImageFormat::Png: return FIF_PNG;
        case ImageFormat::Jpeg: return FIF_JPEG;
        case ImageFormat::Bmp: return FIF_BMP;
        case ImageFormat::Gif: return FIF_GIF;
        case ImageFormat::Tga: return FIF_TARGA;
        case ImageFormat::Dds: return FIF_DDS;
        case ImageFormat::Sgi: return FIF_SGI;
        case ImageFormat::Pfm: return FIF_PFM;
        case ImageFormat::Hdr: return FIF_HDR;
        case ImageFormat::None: break;
    }
    return FIF_UNKNOWN;
}

// The decoded picture made uploadable: 8, 24 or 32 bits, power-of-two sides no
// larger than maxSize, rows tightly packed bottom-up in RGB(A) order.
template <typename Fail>
std::unique_ptr<uint8_t[]> decodedPixels(Bitmap& image, const ImageCheck& check, int maxSize, int& width, int& height,
                                         int& components, Fail& fail) {
    if (!image.dib || !FreeImage_HasPixels(image.dib))
        return fail(std::string(imageFormatName(check.format)) + " data cannot be decoded");

    if (FIBITMAP* converted = toUploadableBits(image.dib)) {
        image.replace(converted);
    } else if (FreeImage_GetImageType(image.dib) != FIT_BITMAP ||
               (FreeImage_GetBPP(image.dib) != 8 && FreeImage_GetBPP(image.dib) != 24 &&
                FreeImage_GetBPP(image.dib) != 32)) {
        return fail("pixel layout cannot be converted to 8, 24 or 32 bits");
    }

    int w = static_cast<int>(FreeImage_GetWidth(image.dib));
    int h = static_cast<int>(FreeImage_GetHeight(image.dib));
    int pw, ph;
    imageSizeFor(w, h, maxSize, pw, ph);
    bool unchanged = w == pw && h == ph && (maxSize <= 0 || (w <= maxSize && h <= maxSize));
    if (!unchanged) {
        if (FIBITMAP* scaled = FreeImage_Rescale(image.dib, pw, ph, FILTER_BICUBIC)) image.replace(scaled);
    }
    // The rescale may have turned a palette into true colour; take what is there now.
    unsigned bpp = FreeImage_GetBPP(image.dib);
    if (bpp != 8 && bpp != 24 && bpp != 32) {
        FIBITMAP* converted = toUploadableBits(image.dib);
        if (!converted) return fail("pixel layout cannot be converted to 8, 24 or 32 bits");
        image.replace(converted);
        bpp = FreeImage_GetBPP(image.dib);
    }
    w = static_cast<int>(FreeImage_GetWidth(image.dib));
    h = static_cast<int>(FreeImage_GetHeight(image.dib));
    // Only a failed rescale leaves a size outside the texture range; the table
    // records sizes in 16 bits.
    if (w <= 0 || h <= 0 || w > 4096 || h > 4096) return fail("cannot be scaled to a texture size");
    int c = static_cast<int>(bpp / 8);

    // FreeImage pads rows to 4 bytes; the buffer is tightly packed, bottom row first.
    size_t row = size_t(w) * c;
    std::unique_ptr<uint8_t[]> pixels(new (std::nothrow) uint8_t[row * h]);
    if (!pixels) return fail("out of memory");
    for (int y = 0; y < h; ++y) {
        uint8_t* dst = pixels.get() + row * y;
        memcpy(dst, FreeImage_GetScanLine(image.dib, y), row);
        if (c >= 3)
            for (int x = 0; x < w; ++x) std::swap(dst[x * c], dst[x * c + 2]);
    }
    width = w;
    height = h;
    components = c;
    return pixels;
}

}  // namespace

bool imageFileExists(const std::string& path) {
    std::string opened;
    FILE* f = openImageFile(path, opened);
    if (f) fclose(f);
    return f != nullptr;
}

void imageSizeFor(int width, int height, int maxSize, int& outWidth, int& outHeight) {
    int w = width, h = height;
    if (maxSize > 0) {
        if (w > maxSize) w = maxSize;
        if (h > maxSize) h = maxSize;
    }
    outWidth = floorPowerOfTwo(w);
    outHeight = floorPowerOfTwo(h);
}

std::unique_ptr<uint8_t[]> loadImage(const std::string& path, int maxSize, int& width, int& height,
                                     int& components, std::string* why) {
    width = height = components = 0;
    std::string opened, refused;
    FILE* f = openImageFile(path, opened, &refused);
    if (!f) {
        // Nothing there stays silent; something there that is not a file is said.
        if (why) *why = refused;
        return nullptr;
    }
    auto fail = [&](const std::string& reason) {
        if (why) *why = fileName(opened) + ": " + reason;
        return nullptr;
    };

    // The header decides, before a byte is decoded, whether the picture is accepted
    // and which decoder reads it.
    ImageCheck check = checkImage(fileBytes(f));
    FREE_IMAGE_FORMAT fif = decoderFor(check.format);
    if (fif == FIF_UNKNOWN || !FreeImage_FIFSupportsReading(fif)) {
        fclose(f);
        return fail(check.why.empty() ? "no decoder for this format" : check.why);
    }
    fseek(f, 0, SEEK_SET);
    FreeImageIO io = stdioReader();
    Bitmap image(FreeImage_LoadFromHandle(fif, &io, f, 0));
    fclose(f);
    return decodedPixels(image, check, maxSize, width, height, components, fail);
}

std::unique_ptr<uint8_t[]> loadImageBytes(const uint8_t* data, size_t size, int maxSize, int& width, int& height,
                                          int& components, std::string* why) {
    width = height = components = 0;
    auto fail = [&](const std::string& reason) {
        if (why) *why = reason;
        return nullptr;
    };
    ImageCheck check = checkImage(memoryBytes(data, size));
    FREE_IMAGE_FORMAT fif = decoderFor(check.format);
    if (fif == FIF_UNKNOWN || !FreeImage_FIFSupportsReading(fif) || size > UINT32_MAX)
        return fail(check.why.empty() ? "no decoder for this format" : check.why);
    FIMEMORY* memory = FreeImage_OpenMemory(const_cast<uint8_t*>(data), static_cast<DWORD>(size));
    if (!memory) return fail("out of memory");
    Bitmap image(FreeImage_LoadFromMemory(fif, memory, 0));
    FreeImage_CloseMemory(memory);
    return decodedPixels(image, check, maxSize, width, height, components, fail);
}
