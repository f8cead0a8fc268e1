// The window procedure: resize and close, the built-in keyboard controls, mouse
// dragging and the wheel, and the key state that scripts read with `keystate`.
#pragma once

#include "platform/platform.h"

struct Engine;

void windowProc(Engine& e, const platform::Message& msg);
void handleKey(Engine& e, int key);
void handleMouseDrag(Engine& e);
