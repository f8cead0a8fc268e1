#include "assets/screenshot.h"

#include <FreeImage.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "core/engine.h"
#include "platform/platform.h"

int saveScreenshot(Engine& e) {
    // Reading the front buffer after a swap gives black on some drivers (Mesa under
    // Xvfb); the back buffer of the next completed frame is what the viewer sees.
    ++e.pendingScreenshots;
    return 1;
}

void writePendingScreenshots(Engine& e) {
    for (; e.pendingScreenshots > 0; --e.pendingScreenshots) writeScreenshot(e);
}

int freeScreenshotNumber(const std::string& folder, int limit, std::string& path, std::string& why) {
    // Names are built whole: a name cut to a fixed buffer would always "exist".
    for (int n = 1; n <= limit; ++n) {
        path = folder + "screen" + std::to_string(n) + ".png";
        // Looked at, not opened: a FIFO under the name would block an open.
        errno = 0;
        if (platform::fileStamp(path).exists) continue;
        if (errno == ENOENT) return n;
        // Present but not readable by us: taken all the same.
        if (errno == EACCES || errno == EISDIR) continue;
        why = path + ": " + strerror(errno);
        return -1;
    }
    why = "every number from 1 to " + std::to_string(limit) + " is taken in " + folder;
    return -1;
}

std::string writeScreenshot(Engine& e) {
    std::string path, why;
    if (freeScreenshotNumber(e.dataFolder, kMaxScreenshotNumber, path, why) < 0) {
        debugPrint("screenshot not saved: %s", why.c_str());
        return "";
    }
    if (writeBackBufferPng(path, false, why)) return path;
    debugPrint("screenshot not saved: cannot write %s: %s", path.c_str(), why.c_str());
    return "";
}

bool writeBackBufferPng(const std::string& path, bool fast, std::string& why) {
    GLint vp[4];
    glGetIntegerv(GL_VIEWPORT, vp);
    int w = vp[2], h = vp[3];
    if (w <= 0 || h <= 0) {
        why = "the viewport is empty";
        return false;
    }
    int pitch = (3 * w + 3) & ~3;   // glReadPixels pads rows to 4 bytes by default
    std::unique_ptr<uint8_t[]> pixels(new (std::nothrow) uint8_t[size_t(pitch) * h]);
    if (!pixels) {
        why = "not enough memory for the picture";
        return false;
    }
    glReadBuffer(GL_BACK);
    glFinish();
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, w, h, GL_BGR, GL_UNSIGNED_BYTE, pixels.get());
    return writePngFile(path, pixels.get(), w, h, pitch, fast, why);
}

bool writePngFile(const std::string& path, const uint8_t* bgr, int width, int height, int pitch, bool fast,
                  std::string& why) {
    FIBITMAP* image = FreeImage_ConvertFromRawBits(const_cast<BYTE*>(bgr), width, height, pitch, 24, 0xFF0000,
                                                   0x00FF00, 0x0000FF, FALSE);
    if (!image) {
        why = "not enough memory for the picture";
        return false;
    }
    FIMEMORY* encoded = FreeImage_OpenMemory();
    const bool made = encoded && FreeImage_SaveToMemory(FIF_PNG, image, encoded,
                                                        fast ? PNG_Z_BEST_SPEED : PNG_Z_BEST_COMPRESSION);
    FreeImage_Unload(image);
    BYTE* bytes = nullptr;
    DWORD size = 0;
    bool ok = made && FreeImage_AcquireMemory(encoded, &bytes, &size);
    if (!ok) why = "the picture cannot be encoded as PNG";
    // Beside the old file first, then in its place: a failed write leaves it whole.
    if (ok) ok = platform::replaceFile(path, bytes, size, why);
    if (encoded) FreeImage_CloseMemory(encoded);
    return ok;
}
