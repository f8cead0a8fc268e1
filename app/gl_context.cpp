/*
 * Opens the window or offscreen surface through the platform layer, records what was actually
 * granted (size, samples, headless), then sets the fixed GL state, reads the extensions and makes
 * the engine's texture table, font and built-in programs for the new context. The GL calls only
 * run after platform::openWindow succeeds, and destroyWindowAndContext undoes the context and
 * window.
 */
#include "app/gl_context.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

#include <cstring>

#include "assets/font.h"
#include "assets/programs.h"
#include "assets/texture_table.h"
#include "core/engine.h"
#include "core/gl_capabilities.h"
#include "core/gl_entry.h"
#include "platform/platform.h"
#include "scene/projection.h"



namespace {

// The "%s" format keeps any percent sign in the window system's text from being read as a format
// directive.
void reportWindowSystem(const char* text) { debugPrint("%s", text); }

}  // namespace

bool createWindowAndContext(Engine& e, int left, int top, int width, int height, bool visible,
                            platform::Surface surface) {
    platform::WindowRequest request;
    request.surface = surface;
    request.left = left;
    request.top = top;
    request.width = width;
    request.height = height;
    // No multisampling asked for: 0 samples, whatever sampleCount holds.
    request.samples = e.multisample ? e.sampleCount : 0;
    request.visible = visible;
    request.report = reportWindowSystem;
    platform::WindowResult win = platform::openWindow(request);
    // Set on failure too: start-up then names the surface that could not be made.
    e.headless = win.headless;
    if (!win.ok) return false;
    e.hasContext = true;
    // int16_t holds sizes up to kMaxSurfaceSide (8192).
    e.width = static_cast<int16_t>(width);
    e.height = static_cast<int16_t>(height);
    e.windowLeft = static_cast<int16_t>(left);
    e.windowTop = static_cast<int16_t>(top);
    // Later code then treats the surface as single-sampled even though multisampling was
    // requested.
    if (!win.multisample) e.multisample = false;
    // Drivers may round the request up (llvmpipe gives 4 for 2): keep what we got.
    e.sampleCount = win.samples;

    glFrontFace(GL_CW);
    glEnable(GL_CULL_FACE);
    glPolygonMode(GL_FRONT, GL_FILL);
    glCullFace(GL_BACK);
    glClearColor(0, 0, 0, 1);
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_ALPHA_TEST);
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glClearDepth(1.0);
    glClearStencil(0);
    glShadeModel(GL_FLAT);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glDisable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_AUTO_NORMAL);
    glEnable(GL_NORMALIZE);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glLineWidth(1.0f);

    // Fills ext, which the swap-control branch below reads.
    loadExtensions(e);
    // Everything above was set directly.
    resyncGlState(e.gl);

    if (ext.swapControl) {
        // The swapInterval switch becomes interval 1 (swap on refresh) or 0.
        int interval = e.swapInterval ? 1 : 0;
        platform::setSwapInterval(interval);
        debugPrint("swap control: %s, interval %d", ext.swapControlExtension, interval);
    } else {
        debugPrint("swap control: none offered, buffer swaps are not synchronised");
    }

    applyFogAndClear(e);
    resizeViewport(e, 0, -1, -1);

    deleteAllTextures(e);
    loadFont(e);
    createBuiltinPrograms(e);

    // The pacing governor and frame counter start over for the new context.
    e.frameDelay = 0;
    e.framesThisSecond = 0;
    e.frameRate = 0;
    platform::showWindow();
    return true;
}

void destroyWindowAndContext(Engine& e) {
    platform::releaseContext();
    platform::closeWindow();
    // With hasContext false, advanceFrame draws no more frames and releaseEngine skips GL work.
    e.hasContext = false;
    e.headless = false;
}
