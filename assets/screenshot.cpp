#include "assets/screenshot.h"

#include <FreeImage.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdio>
#include <memory>

#include "core/engine.h"

int saveScreenshot(Engine& e) {
    // Reading the front buffer after a swap gives black on some drivers (Mesa under
    // Xvfb); the back buffer of the next completed frame is what the viewer sees.
    ++e.pendingScreenshots;
    return 1;
}

void writePendingScreenshots(Engine& e) {
    for (; e.pendingScreenshots > 0; --e.pendingScreenshots) writeScreenshot(e);
}

std::string writeScreenshot(Engine& e) {
    char path[1024];
    for (int n = 1;; ++n) {
        snprintf(path, sizeof path, "%sscreen%d.%s", e.dataFolder.c_str(), n, "png");
        FILE* f = fopen(path, "r");
        if (!f) break;
        fclose(f);
    }
    GLint vp[4];
    glGetIntegerv(GL_VIEWPORT, vp);
    int w = vp[2], h = vp[3];
    if (w <= 0 || h <= 0) return "";
    int pitch = (3 * w + 3) & ~3;   // glReadPixels pads rows to 4 bytes by default
    std::unique_ptr<uint8_t[]> pixels(new uint8_t[size_t(pitch) * h]);
    glReadBuffer(GL_BACK);
    glFinish();
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, w, h, GL_BGR, GL_UNSIGNED_BYTE, pixels.get());
    FIBITMAP* image = FreeImage_ConvertFromRawBits(pixels.get(), w, h, pitch, 24, 0xFF0000, 0x00FF00,
                                                   0x0000FF, FALSE);
    if (!image) return "";
    bool ok = FreeImage_Save(FIF_PNG, image, path, PNG_Z_BEST_COMPRESSION);
    FreeImage_Unload(image);
    return ok ? std::string(path) : std::string();
}
