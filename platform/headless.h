// The offscreen surface: an OpenGL context on EGL's surfaceless platform (Mesa), no
// window, no input. platform/window.cpp hands every window call to it while it is
// open; nothing outside platform/ sees EGL.
#pragma once

#include "platform/platform.h"

namespace platform::headless {

// Loads EGL, opens the surfaceless display and makes the context current on a
// pbuffer of the requested size; each failure is reported (one line) and gives a
// result that is not ok. The multisampled request is retried without samples, as
// the window's is.
WindowResult open(const WindowRequest& request, void (*report)(const char* text));
void close();
bool isOpen();
void makeCurrent();
void release();
void swap();
void size(int& width, int& height);
void* proc(const char* name);
// The display's EGL extension string.
const char* extensions();

}  // namespace platform::headless
