// Small image files written by tests through FreeImage (which the engine record
// initialises: keep an Engine alive while using these).
#pragma once

#include <FreeImage.h>

#include <cstdint>
#include <functional>
#include <string>

struct Rgba {
    uint8_t r, g, b, a;
};

// A 24- or 32-bit picture; colour(x, y) gives the texel, y counted from the top.
inline bool saveImage(const std::string& path, int w, int h, int bpp, const std::function<Rgba(int, int)>& colour,
                      FREE_IMAGE_FORMAT fif = FIF_PNG) {
    FIBITMAP* dib = FreeImage_Allocate(w, h, bpp);
    if (!dib) return false;
    int step = bpp / 8;
    for (int y = 0; y < h; ++y) {
        BYTE* row = FreeImage_GetScanLine(dib, h - 1 - y);
        for (int x = 0; x < w; ++x) {
            Rgba c = colour(x, y);
            row[x * step + FI_RGBA_RED] = c.r;
            row[x * step + FI_RGBA_GREEN] = c.g;
            row[x * step + FI_RGBA_BLUE] = c.b;
            if (step == 4) row[x * step + FI_RGBA_ALPHA] = c.a;
        }
    }
    bool ok = FreeImage_Save(fif, dib, path.c_str(), 0);
    FreeImage_Unload(dib);
    return ok;
}

inline bool saveSolid(const std::string& path, int w, int h, Rgba c, int bpp = 24) {
    return saveImage(path, w, h, bpp, [c](int, int) { return c; });
}

// An 8-bit palettised picture whose index at (x, y) is index(x, y); palette entry
// i is (255 - i, i, 0), so indices and colours differ.
inline bool savePalettised(const std::string& path, int w, int h, const std::function<uint8_t(int, int)>& index) {
    FIBITMAP* dib = FreeImage_Allocate(w, h, 8);
    if (!dib) return false;
    RGBQUAD* pal = FreeImage_GetPalette(dib);
    for (int i = 0; i < 256; ++i) {
        pal[i].rgbRed = static_cast<BYTE>(255 - i);
        pal[i].rgbGreen = static_cast<BYTE>(i);
        pal[i].rgbBlue = 0;
    }
    for (int y = 0; y < h; ++y) {
        BYTE* row = FreeImage_GetScanLine(dib, h - 1 - y);
        for (int x = 0; x < w; ++x) row[x] = index(x, y);
    }
    bool ok = FreeImage_Save(FIF_PNG, dib, path.c_str(), 0);
    FreeImage_Unload(dib);
    return ok;
}
