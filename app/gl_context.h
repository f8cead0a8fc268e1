// The window and its OpenGL context: creation with the engine's default GL state,
// the capabilities and the font and built-in programs, and release at shutdown.
#pragma once

struct Engine;

bool createWindowAndContext(Engine& e, int left, int top, int width, int height, bool visible = true);
// Releases the context and closes the window (last step of shutdown).
void destroyWindowAndContext(Engine& e);
