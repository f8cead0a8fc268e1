// Executes command records on the render thread: routes them by class to the scene
// commands, the element handlers and the load, delete, new and status tables.
#pragma once

#include <cstdint>

#include "script/command_queue.h"

struct Engine;

// The one matcher every handler uses: the index of the first word (in table order)
// that the name contains, or -1. "fogrange2" matches "fogrange"; "colour" does not
// match "color".
int matchCommand(const char* name, const char* const* words, int count);
template <int N>
int matchCommand(const char* name, const char* const (&words)[N]) {
    return matchCommand(name, words, N);
}

inline int toInt(float v);   // truncation toward zero, saturating
inline bool toFlag(float v) { return toInt(v) != 0; }

CommandResult executeCommand(Engine& e, const CommandRecord& rec);
CommandResult sceneCommand(Engine& e, const CommandRecord& rec);
CommandResult loadCommand(Engine& e, const CommandRecord& rec);
CommandResult deleteCommand(Engine& e, const CommandRecord& rec);
CommandResult newCommand(Engine& e, const CommandRecord& rec);
CommandResult statusCommand(Engine& e, const CommandRecord& rec);

inline int toInt(float v) {
    // Out-of-range and NaN values must not reach an undefined conversion.
    if (!(v == v)) return 0;
    if (v >= 2147483520.0f) return 2147483647;
    if (v <= -2147483648.0f) return -2147483647 - 1;
    return static_cast<int>(v);
}
