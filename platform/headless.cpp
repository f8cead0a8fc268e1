// The offscreen surface on EGL (Mesa's surfaceless platform): a pbuffer with the
// window's pixel format. A pbuffer rather than a framebuffer object on a
// surfaceless context: it is the context's own default framebuffer, so GL_BACK,
// glReadPixels, glCopyTexSubImage2D and the effects that bind framebuffer 0 back
// work on it exactly as on the window, and Mesa gives it samples and stencil.
// EGL is loaded when a headless surface is asked for, so a machine without it
// still runs windows, and its absence is a clear start-up failure, not a loader error.
#include "platform/headless.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstring>

namespace platform::headless {
namespace {

// Holds the EGL entry points, resolved by name from the library at run time rather than linked.
// All but getPlatformDisplay are filled by loadEgl. getPlatformDisplay is an extension call,
// fetched through eglGetProcAddress in open.
struct EglCalls {
    PFNEGLGETPROCADDRESSPROC getProcAddress = nullptr;
    PFNEGLQUERYSTRINGPROC queryString = nullptr;
    PFNEGLGETERRORPROC getError = nullptr;
    PFNEGLINITIALIZEPROC initialize = nullptr;
    PFNEGLTERMINATEPROC terminate = nullptr;
    PFNEGLCHOOSECONFIGPROC chooseConfig = nullptr;
    PFNEGLGETCONFIGATTRIBPROC getConfigAttrib = nullptr;
    PFNEGLBINDAPIPROC bindApi = nullptr;
    PFNEGLCREATECONTEXTPROC createContext = nullptr;
    PFNEGLDESTROYCONTEXTPROC destroyContext = nullptr;
    PFNEGLCREATEPBUFFERSURFACEPROC createPbufferSurface = nullptr;
    PFNEGLDESTROYSURFACEPROC destroySurface = nullptr;
    PFNEGLMAKECURRENTPROC makeCurrent = nullptr;
    PFNEGLGETCURRENTCONTEXTPROC getCurrentContext = nullptr;
    PFNEGLSWAPBUFFERSPROC swapBuffers = nullptr;
    PFNEGLRELEASETHREADPROC releaseThread = nullptr;
    PFNEGLGETPLATFORMDISPLAYEXTPROC getPlatformDisplay = nullptr;
};

// The library stays loaded once opened: drivers keep process-wide state that an
// unload would pull from under them.
void* library = nullptr;
// One display, context and surface per process. open refuses to run again while the display is
// set, and closeDisplay puts all three handles back to their empty values.
EglCalls egl;
EGLDisplay display = EGL_NO_DISPLAY;
EGLContext context = EGL_NO_CONTEXT;
EGLSurface surface = EGL_NO_SURFACE;
int surfaceWidth = 0, surfaceHeight = 0;

// Formats at most two string arguments into a 512-byte line, so longer messages are cut short. It
// prints nothing when no report callback was given. A format with fewer %s slots simply ignores
// the extra arguments.
void say(void (*report)(const char*), const char* fmt, const char* a = "", const char* b = "") {
    if (!report) return;
    char line[512];
    snprintf(line, sizeof line, fmt, a, b);
    report(line);
}

// Renders an EGL error code as four hex digits, e.g. 12288 becomes "0x3000". The static buffer is
// overwritten by each call, so the text must be used before errorText is called again.
const char* errorText(EGLint code) {
    static char text[16];
    snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(code));
    return text;
}

// Stores the dlsym result even when it is null, so a failed lookup leaves that member null as well
// as returning false.
template <class F>
bool symbol(F& fn, const char* name) {
    fn = reinterpret_cast<F>(dlsym(library, name));
    return fn != nullptr;
}

// Returns true at once when the library is already open, so repeated opens share one load. A
// missing library is reported with dlerror's text when there is any.
bool loadEgl(void (*report)(const char*)) {
    if (library) return true;
    library = dlopen("libEGL.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* why = dlerror();
        say(report, "headless: cannot load EGL (%s)", why ? why : "libEGL.so.1 not found");
        return false;
    }
    // The && chain stops at the first missing symbol, leaving the members after it unset. The
    // failure branch below therefore resets the whole table rather than trusting any entry.
    const bool all = symbol(egl.getProcAddress, "eglGetProcAddress") && symbol(egl.queryString, "eglQueryString") &&
                     symbol(egl.getError, "eglGetError") && symbol(egl.initialize, "eglInitialize") &&
                     symbol(egl.terminate, "eglTerminate") && symbol(egl.chooseConfig, "eglChooseConfig") &&
                     symbol(egl.getConfigAttrib, "eglGetConfigAttrib") && symbol(egl.bindApi, "eglBindAPI") &&
                     symbol(egl.createContext, "eglCreateContext") &&
                     symbol(egl.destroyContext, "eglDestroyContext") &&
                     symbol(egl.createPbufferSurface, "eglCreatePbufferSurface") &&
                     symbol(egl.destroySurface, "eglDestroySurface") && symbol(egl.makeCurrent, "eglMakeCurrent") &&
                     symbol(egl.getCurrentContext, "eglGetCurrentContext") &&
                     symbol(egl.swapBuffers, "eglSwapBuffers") && symbol(egl.releaseThread, "eglReleaseThread");
    if (!all) {
        say(report, "headless: the EGL library lacks calls the engine needs");
        dlclose(library);
        library = nullptr;
        egl = EglCalls{};
        return false;
    }
    return true;
}

// Matches word only as a whole space-separated entry. In "X_ext EGL_MESA_platform_surfaceless_y"
// the match is rejected because the next character is '_', and the search resumes n characters
// later. A null list returns false.
bool hasWord(const char* list, const char* word) {
    const size_t n = strlen(word);
    for (const char* p = list; p && (p = strstr(p, word)); p += n)
        if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == 0)) return true;
    return false;
}

// The first config of EGL's order (smallest depth, fewest samples that satisfy the
// request) whose colour and alpha are exactly what was asked, as the window's
// closest-match rule picks; any satisfying one when none is exact.
bool chooseConfig(const WindowRequest& r, int samples, EGLConfig& chosen) {
    // The requested colour depth is split evenly over red, green and blue with truncation: 24 bits
    // asks for 8 per channel, 16 asks for 5.
    const EGLint channel = r.colorBits / 3;
    const EGLint attributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT,
                                 EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                 EGL_RED_SIZE, channel,
                                 EGL_GREEN_SIZE, channel,
                                 EGL_BLUE_SIZE, channel,
                                 EGL_ALPHA_SIZE, r.alphaBits,
                                 EGL_DEPTH_SIZE, r.depthBits,
                                 EGL_STENCIL_SIZE, r.stencilBits,
                                 EGL_SAMPLE_BUFFERS, samples > 0 ? 1 : 0,
                                 EGL_SAMPLES, samples,
                                 EGL_NONE};
    // Only the first 64 matches are examined; EGL fills at most that many.
    EGLConfig configs[64];
    EGLint count = 0;
    if (!egl.chooseConfig(display, attributes, configs, 64, &count) || count <= 0) return false;
    // Falls back to EGL's first match when no config has exactly the requested channel sizes. EGL
    // treats colour sizes as minimums, so the first match may be wider than asked.
    chosen = configs[0];
    for (int i = 0; i < count; ++i) {
        EGLint red = 0, green = 0, blue = 0, alpha = 0;
        egl.getConfigAttrib(display, configs[i], EGL_RED_SIZE, &red);
        egl.getConfigAttrib(display, configs[i], EGL_GREEN_SIZE, &green);
        egl.getConfigAttrib(display, configs[i], EGL_BLUE_SIZE, &blue);
        egl.getConfigAttrib(display, configs[i], EGL_ALPHA_SIZE, &alpha);
        if (red == channel && green == channel && blue == channel && alpha == r.alphaBits) {
            chosen = configs[i];
            break;
        }
    }
    return true;
}

// Unbinds the context before destroying the surface and context, then terminates the display and
// drops this thread's EGL state. Resetting the handles makes isOpen false and lets open run again.
void closeDisplay() {
    if (display == EGL_NO_DISPLAY) return;
    egl.makeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (surface != EGL_NO_SURFACE) egl.destroySurface(display, surface);
    if (context != EGL_NO_CONTEXT) egl.destroyContext(display, context);
    egl.terminate(display);
    egl.releaseThread();
    display = EGL_NO_DISPLAY;
    context = EGL_NO_CONTEXT;
    surface = EGL_NO_SURFACE;
}

}  // namespace

// Each failure path reports why, undoes what was set up and returns the result as constructed.
// Success is only marked at the end, after the context is current.
WindowResult open(const WindowRequest& request, void (*report)(const char*)) {
    WindowResult result;
    // A second open while a display exists returns at once without touching the open surface.
    if (display != EGL_NO_DISPLAY || !loadEgl(report)) return result;
    // Client extensions are queried without a display. Null or an empty string here means no
    // driver answered, which the message at 307 adds.
    const char* client = egl.queryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    egl.getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(egl.getProcAddress("eglGetPlatformDisplayEXT"));
    if (!hasWord(client, "EGL_MESA_platform_surfaceless") || !egl.getPlatformDisplay) {
        say(report, "headless: EGL offers no surfaceless platform (EGL_MESA_platform_surfaceless is missing%s)",
            client && *client ? "" : "; no EGL driver was found");
        return result;
    }
    display = egl.getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    // A display that failed to initialize is only forgotten, not terminated, since closeDisplay
    // would call terminate and makeCurrent on it.
    if (display == EGL_NO_DISPLAY || !egl.initialize(display, &major, &minor)) {
        say(report, "headless: the surfaceless EGL display cannot be opened (EGL error %s)", errorText(egl.getError()));
        display = EGL_NO_DISPLAY;
        return result;
    }
    if (!egl.bindApi(EGL_OPENGL_API)) {
        say(report, "headless: this EGL does not offer desktop OpenGL");
        closeDisplay();
        return result;
    }
    EGLConfig config = nullptr;
    // Multisampling is first assumed from the request. It is cleared when the retry drops samples,
    // and again at 370 if the context reports none.
    result.multisample = request.samples > 0;
    bool found = chooseConfig(request, request.samples, config);
    if (!found && request.samples > 0) {
        say(report, "multisample: requested format refused, retrying without samples");
        found = chooseConfig(request, 0, config);
        result.multisample = false;
    }
    if (!found) {
        char want[96];
        snprintf(want, sizeof want, "%d colour, %d alpha, %d depth and %d stencil bits", request.colorBits,
                 request.alphaBits, request.depthBits, request.stencilBits);
        say(report, "headless: no EGL pbuffer format with %s", want);
        closeDisplay();
        return result;
    }
    // No attributes: a compatibility-profile context, as the window's.
    context = egl.createContext(display, config, EGL_NO_CONTEXT, nullptr);
    if (context == EGL_NO_CONTEXT) {
        say(report, "headless: no OpenGL context (EGL error %s)", errorText(egl.getError()));
        closeDisplay();
        return result;
    }
    // The pbuffer takes the requested window size; these dimensions are what size() later returns.
    const EGLint size[] = {EGL_WIDTH, request.width, EGL_HEIGHT, request.height, EGL_NONE};
    surface = egl.createPbufferSurface(display, config, size);
    if (surface == EGL_NO_SURFACE) {
        char dims[32];
        snprintf(dims, sizeof dims, "%dx%d", request.width, request.height);
        say(report, "headless: no %s offscreen surface (EGL error %s)", dims, errorText(egl.getError()));
        closeDisplay();
        return result;
    }
    // The context must be current before the GL query at 368, which reads from the current
    // context.
    if (!egl.makeCurrent(display, surface, surface, context)) {
        say(report, "headless: the context cannot be made current (EGL error %s)", errorText(egl.getError()));
        closeDisplay();
        return result;
    }
    // The size is recorded only once everything succeeded, so a failed open leaves size() at 0x0.
    surfaceWidth = request.width;
    surfaceHeight = request.height;
    char line[160];
    snprintf(line, sizeof line, "headless: %dx%d offscreen surface, EGL %d.%d (%s) on the surfaceless platform",
             request.width, request.height, major, minor, egl.queryString(display, EGL_VENDOR));
    if (report) report(line);

    GLint samples = 0;
    glGetIntegerv(GL_SAMPLES, &samples);
    result.samples = samples;
    // A config asked for with samples can still yield a surface without them; the GL answer
    // overrides the flag.
    if (samples == 0) result.multisample = false;
    result.ok = true;
    return result;
}

// Also zeroes the recorded size, so size() after close gives 0x0.
void close() {
    closeDisplay();
    surfaceWidth = surfaceHeight = 0;
}

// Only a fully opened pbuffer counts: a display with no surface yet is not open.
bool isOpen() { return surface != EGL_NO_SURFACE; }

// Rebinds only when another context, or none, is current on this thread, avoiding a redundant EGL
// call each time.
void makeCurrent() {
    if (isOpen() && egl.getCurrentContext() != context) egl.makeCurrent(display, surface, surface, context);
}

// Detaches the context from the thread but keeps display, surface and context alive, so
// makeCurrent can bind them again.
void release() {
    if (display != EGL_NO_DISPLAY) egl.makeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

void swap() {
    if (!isOpen()) return;
    // A pbuffer has nothing to present, and its swap does not even flush: without
    // the finish, frames would only queue their commands and take no time, and a
    // run would spin through thousands of them a second unlike any window.
    glFinish();
    egl.swapBuffers(display, surface);
}

void size(int& width, int& height) {
    width = surfaceWidth;
    height = surfaceHeight;
}

// Null before EGL is loaded. Afterwards eglGetProcAddress answers for GL and EGL names alike.
void* proc(const char* name) {
    if (!library) return nullptr;
    return reinterpret_cast<void*>(egl.getProcAddress(name));
}

// These are the display's extensions, not the client list read in open. It gives an empty string
// rather than null when no display is open or EGL returns none.
const char* extensions() {
    if (display == EGL_NO_DISPLAY) return "";
    const char* s = egl.queryString(display, EGL_EXTENSIONS);
    return s ? s : "";
}

}  // namespace platform::headless
