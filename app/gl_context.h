// The window and its OpenGL context: creation with the engine's default GL state,
// the capabilities and the font and built-in programs, and release at shutdown.
#pragma once

#include "platform/platform.h"

struct Engine;

// The surface is the window, the offscreen surface (e.headless is then set, also
// when it fails), or the window when a display is reachable and the offscreen
// surface otherwise.
bool createWindowAndContext(Engine& e, int left, int top, int width, int height, bool visible = true,
                            platform::Surface surface = platform::Surface::Window);
// Releases the context and closes the window (last step of shutdown).
void destroyWindowAndContext(Engine& e);
