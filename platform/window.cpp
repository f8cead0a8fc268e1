// Window, context and message queue on GLFW (X11/GLX); the calls go to the
// offscreen surface (platform/headless.cpp) while that is the one open.
#include "platform/platform.h"
#include "platform/headless.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <GL/gl.h>
#include <GL/glx.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <deque>
#include <string>

namespace platform {
namespace {

// Null while the offscreen surface is in use or nothing is open.
GLFWwindow* window = nullptr;
// Set only by a successful glfwInit, so glfwTerminate runs once and the next openWindow starts
// GLFW again.
bool glfwReady = false;
std::string openedTitle;
// Filled by the GLFW callbacks, which run inside glfwPollEvents on the polling thread, and by
// postMessage.
std::deque<Message> queue;
// Kept here because GLFW offers no way to read the interval back.
int currentInterval = 0;
// The signal handler writes only this flag; the queue itself is touched in nextMessage.
volatile sig_atomic_t quitSignalled = 0;

void onQuitSignal(int) { quitSignalled = 1; }

void push(const Message& m) { queue.push_back(m); }

void onSize(GLFWwindow*, int w, int h) {
    Message m{MessageType::Size};
    m.width = w;
    m.height = h;
    push(m);
}

void onClose(GLFWwindow* w) {
    // The engine decides when the window goes away (at shutdown).
    glfwSetWindowShouldClose(w, GLFW_FALSE);
    push(Message{MessageType::Close});
}

// GLFW_REPEAT is also turned into KeyDown, so a held key sends repeated KeyDowns.
void onKey(GLFWwindow*, int key, int, int action, int) {
    int vk = virtualKey(key);
    if (vk == 0) return;
    Message m{action == GLFW_RELEASE ? MessageType::KeyUp : MessageType::KeyDown};
    m.key = vk;
    push(m);
}

void onChar(GLFWwindow*, unsigned int codepoint) {
    Message m{MessageType::Char};
    m.key = static_cast<int>(codepoint);
    push(m);
}

// Truncates toward zero inside the range: -3.7 gives -3, and 40000.5 gives 32767.
int16_t clamp16(double v) {
    if (v > 32767) return 32767;
    if (v < -32768) return -32768;
    return static_cast<int16_t>(v);
}

void onCursor(GLFWwindow*, double x, double y) {
    Message m{MessageType::MouseMove};
    m.x = clamp16(x);
    m.y = clamp16(y);
    push(m);
}

// GLFW passes no position with a button, so the cursor position is read now. Buttons other than
// left and right are ignored.
void onButton(GLFWwindow* w, int button, int action, int) {
    MessageType t;
    if (button == GLFW_MOUSE_BUTTON_LEFT)
        t = action == GLFW_PRESS ? MessageType::LeftDown : MessageType::LeftUp;
    else if (button == GLFW_MOUSE_BUTTON_RIGHT)
        t = action == GLFW_PRESS ? MessageType::RightDown : MessageType::RightUp;
    else
        return;
    double x, y;
    glfwGetCursorPos(w, &x, &y);
    Message m{t};
    m.x = clamp16(x);
    m.y = clamp16(y);
    push(m);
}

// Vertical only: 1.0 gives 120 and 0.5 gives 60; a step under 1/120 truncates to 0 and is dropped.
void onScroll(GLFWwindow*, double, double dy) {
    int delta = static_cast<int>(dy * 120.0);
    if (delta == 0) return;
    Message m{MessageType::Wheel};
    m.delta = delta;
    push(m);
}

void (*reportTo)(const char*) = nullptr;

void report(const char* text) {
    if (reportTo) reportTo(text);
}

// While GLFW starts for a surface that may fall back to the offscreen one, its
// complaint is kept: it says why no display was reachable.
bool holdErrors = false;
std::string heldError;

// While held, only the raw text of the latest error is kept, without the code.
void onError(int code, const char* text) {
    char line[512];
    snprintf(line, sizeof line, "window system error %d: %s", code, text);
    if (holdErrors) {
        heldError = text ? text : "";
        return;
    }
    report(line);
}

// colorBits is split evenly, so 24 gives 8 bits per channel. The window is always created hidden,
// so it can be placed before it is shown.
GLFWwindow* tryOpen(const WindowRequest& request, int samples) {
    glfwDefaultWindowHints();
    glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_API);
    glfwWindowHint(GLFW_RED_BITS, request.colorBits / 3);
    glfwWindowHint(GLFW_GREEN_BITS, request.colorBits / 3);
    glfwWindowHint(GLFW_BLUE_BITS, request.colorBits / 3);
    glfwWindowHint(GLFW_ALPHA_BITS, request.alphaBits);
    glfwWindowHint(GLFW_DEPTH_BITS, request.depthBits);
    glfwWindowHint(GLFW_STENCIL_BITS, request.stencilBits);
    glfwWindowHint(GLFW_DOUBLEBUFFER, GLFW_TRUE);
    glfwWindowHint(GLFW_SAMPLES, samples);
    glfwWindowHint(GLFW_RESIZABLE, GLFW_TRUE);
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    glfwWindowHint(GLFW_FOCUS_ON_SHOW, GLFW_TRUE);
    return glfwCreateWindow(request.width, request.height, request.title, nullptr, nullptr);
}

}  // namespace

// A second call while something is open returns a result that is not ok. Errors are held only
// around glfwInit, and only when a fallback exists.
WindowResult openWindow(const WindowRequest& request) {
    WindowResult result;
    if (window || headless::isOpen()) return result;
    reportTo = request.report;
    if (request.surface == Surface::Headless) {
        result = headless::open(request, reportTo);
        result.headless = true;
        return result;
    }
    glfwSetErrorCallback(onError);
    if (!glfwReady) {
        holdErrors = request.surface == Surface::WindowElseHeadless;
        heldError.clear();
        glfwReady = glfwInit() == GLFW_TRUE;
        holdErrors = false;
        if (!glfwReady && request.surface == Surface::WindowElseHeadless) {
            std::string line = "no display reachable (" + (heldError.empty() ? "GLFW cannot start" : heldError) +
                               "): rendering headless";
            report(line.c_str());
            result = headless::open(request, reportTo);
            result.headless = true;
            return result;
        }
        // A plain Window request whose GLFW start failed ends here; the error was already reported
        // through onError.
        if (!glfwReady) return result;
    }
    window = tryOpen(request, request.samples);
    result.multisample = request.samples > 0;
    if (!window && request.samples > 0) {
        report("multisample: requested format refused, retrying without samples");
        window = tryOpen(request, 0);
        result.multisample = false;
    }
    if (!window) return result;
    openedTitle = request.title ? request.title : "";

    glfwSetWindowPos(window, request.left, request.top);
    glfwSetFramebufferSizeCallback(window, onSize);
    glfwSetWindowCloseCallback(window, onClose);
    glfwSetKeyCallback(window, onKey);
    glfwSetCharCallback(window, onChar);
    glfwSetCursorPosCallback(window, onCursor);
    glfwSetMouseButtonCallback(window, onButton);
    glfwSetScrollCallback(window, onScroll);
    glfwMakeContextCurrent(window);
    if (request.visible) showWindow();

    // GL_SAMPLES is read from the context now current; it can differ from the request, and 0
    // clears multisample.
    GLint samples = 0;
    glGetIntegerv(GL_SAMPLES, &samples);
    result.samples = samples;
    if (samples == 0) result.multisample = false;
    result.ok = true;
    return result;
}

// The context is released before the window is destroyed. Queued messages are dropped so none
// reach a later window.
void closeWindow() {
    headless::close();
    if (window) {
        glfwMakeContextCurrent(nullptr);
        glfwDestroyWindow(window);
        window = nullptr;
    }
    queue.clear();
    if (glfwReady) {
        glfwTerminate();
        glfwReady = false;
    }
}

bool windowExists() { return window != nullptr || headless::isOpen(); }

// Skips the call when the window's context is already current on this thread.
void makeContextCurrent() {
    if (headless::isOpen())
        headless::makeCurrent();
    else if (window && glfwGetCurrentContext() != window)
        glfwMakeContextCurrent(window);
}

void releaseContext() {
    if (headless::isOpen())
        headless::release();
    else if (glfwReady)
        glfwMakeContextCurrent(nullptr);
}

void swapBuffers() {
    if (headless::isOpen())
        headless::swap();
    else if (window)
        glfwSwapBuffers(window);
}

void clientSize(int& width, int& height) {
    width = height = 0;
    if (headless::isOpen())
        headless::size(width, height);
    else if (window)
        glfwGetFramebufferSize(window, &width, &height);
}

void showWindow() {
    if (!window) return;
    glfwShowWindow(window);
    glfwFocusWindow(window);
}

void setWindowTitle(const char* title) {
    if (window) glfwSetWindowTitle(window, title ? title : openedTitle.c_str());
}

void* glProc(const char* name) {
    if (headless::isOpen()) return headless::proc(name);
    if (!glfwReady) return nullptr;
    return reinterpret_cast<void*>(glfwGetProcAddress(name));
}

// glXGetCurrentDisplay depends on a current context, hence the call before it. An empty string
// stands in for a null result.
const char* platformExtensions() {
    if (headless::isOpen()) return headless::extensions();
    if (!window) return "";
    makeContextCurrent();
    Display* display = glXGetCurrentDisplay();
    if (!display) return "";
    const char* s = glXQueryExtensionsString(display, DefaultScreen(display));
    return s ? s : "";
}

// glfwSwapInterval acts on the current context. Without a window, the cached interval stays
// unchanged.
void setSwapInterval(int interval) {
    if (!window) return;
    glfwSwapInterval(interval);
    currentInterval = interval;
}

int swapInterval() { return currentInterval; }

// The signal flag becomes a Close message here, since the handler cannot touch the queue. The
// window system is polled only when the queue is empty, so queued messages come out first.
bool nextMessage(Message& msg) {
    if (quitSignalled) {
        quitSignalled = 0;
        push(Message{MessageType::Close});
    }
    if (queue.empty() && glfwReady) glfwPollEvents();
    if (queue.empty()) return false;
    msg = queue.front();
    queue.pop_front();
    return true;
}

void postMessage(const Message& msg) { push(msg); }

bool quitRequested(int quitKey) {
    if (quitSignalled) return true;
    // Polling costs a round trip to the X server; long loops call this often.
    static std::chrono::steady_clock::time_point lastPoll;
    auto now = std::chrono::steady_clock::now();
    if (glfwReady && now - lastPoll >= std::chrono::milliseconds(20)) {
        lastPoll = now;
        glfwPollEvents();
    }
    for (const Message& m : queue)
        if (m.type == MessageType::Close || (m.type == MessageType::KeyDown && m.key == quitKey)) return true;
    // Checked again because a signal may arrive during polling. The flag is left set, so a later
    // nextMessage still turns it into Close.
    return quitSignalled != 0;
}

// No SA_RESETHAND, so a second Ctrl+C only sets the flag again. No SA_RESTART either, so blocking
// calls fail with EINTR, which sleepMs and replaceFile retry.
void installQuitSignals() {
    struct sigaction sa {};
    sa.sa_handler = onQuitSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

}  // namespace platform
