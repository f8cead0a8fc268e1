#include "assets/screenshot.h"

#include <FreeImage.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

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
    return writeBackBufferPng(path) ? path : "";
}

bool writeBackBufferPng(const std::string& path, bool fast) {
    GLint vp[4];
    glGetIntegerv(GL_VIEWPORT, vp);
    int w = vp[2], h = vp[3];
    if (w <= 0 || h <= 0) return false;
    int pitch = (3 * w + 3) & ~3;   // glReadPixels pads rows to 4 bytes by default
    std::unique_ptr<uint8_t[]> pixels(new uint8_t[size_t(pitch) * h]);
    glReadBuffer(GL_BACK);
    glFinish();
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, w, h, GL_BGR, GL_UNSIGNED_BYTE, pixels.get());
    FIBITMAP* image = FreeImage_ConvertFromRawBits(pixels.get(), w, h, pitch, 24, 0xFF0000, 0x00FF00,
                                                   0x0000FF, FALSE);
    if (!image) return false;
    bool ok = FreeImage_Save(FIF_PNG, image, path.c_str(), fast ? PNG_Z_BEST_SPEED : PNG_Z_BEST_COMPRESSION);
    FreeImage_Unload(image);
    if (!ok) debugPrint("screenshot not saved: cannot write %s", path.c_str());
    return ok;
}
