// Executes command records on the render thread: routes them by class to the scene
// commands, the element handlers and the load, delete, new and status tables.
#pragma once

#include <cstdint>

#include "script/command_queue.h"

struct Engine;

// The one matching rule every handler uses: a name selects the first word, in table
// order, that it contains (case-sensitive). "fogrange2" acts as "fogrange"; "colour"
// is not "color". Returns the word's index, or -1.
bool containsWord(const char* name, const char* word);
template <class Item, class WordOf>
int firstMatch(const char* name, const Item* items, int count, WordOf wordOf) {
    for (int i = 0; i < count; ++i)
        if (containsWord(name, wordOf(items[i]))) return i;
    return -1;
}
int matchCommand(const char* name, const char* const* words, int count);
template <int N>
int matchCommand(const char* name, const char* const (&words)[N]) {
    return matchCommand(name, words, N);
}

// Command tables as rows of a word and what it does.
template <class Target>
struct CommandRow {
    const char* word;
    void (*run)(Target&, const CommandRecord&);
};
template <class Target>
struct ValueRow {
    const char* word;
    int32_t (*run)(Target&, const CommandRecord&);
};
template <class Row, int N>
int matchRow(const char* name, const Row (&rows)[N]) {
    return firstMatch(name, rows, N, [](const Row& r) { return r.word; });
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
