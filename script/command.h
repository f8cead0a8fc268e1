// The command vocabulary: the record the script thread hands to the render thread,
// the command classes, the one word-matching rule, the row tables every handler is
// written as, and the argument rules. Element handlers include this header and
// nothing else of the script system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

constexpr int kCommandNameSize = 23;   // at most 22 characters and the terminator

// Command classes: the scene, the element classes 1..16, and the generic commands.
enum CommandClass : uint8_t {
    kClassScene = 0, kClassObject = 1, kClassTexgfx = 2, kClassWater = 3, kClassParticle = 4,
    kClassFlare = 5, kClassLight = 6, kClassSkybox = 7, kClassFramer = 8, kClassDeform = 9,
    kClassRadio = 10, kClassBloom = 11, kClassBlur = 12, kClassShadow = 13, kClassCsg = 14,
    kClassFluid = 15, kClassGlow = 16,
    kClassLoad = 50, kClassDelete = 51, kClassNew = 52, kClassStatus = 53,
    // A print statement: a0 its value; the quoted name, or no name for an expression.
    // It travels the queue so its line comes out in script order with the command errors.
    kClassPrint = 54
};
constexpr int kElementClassCount = 17;   // scene and element classes: 0..16

struct CommandRecord {
    uint8_t state = 0;                  // class, or 99 when the slot is free
    char name[kCommandNameSize] = {};
    float a0 = 0, a1 = 0, a2 = 0, a3 = 0, a4 = 0;
    // The script line of the statement that sent it (its command word's line), for
    // the errors and the inspector; 0 when it came from elsewhere.
    int32_t line = 0;
};
static_assert(sizeof(CommandRecord) == 48, "record layout: 1 + 23 + 5 × 4 + 4 bytes");
static_assert(offsetof(CommandRecord, name) == 1 && offsetof(CommandRecord, a0) == 24 &&
              offsetof(CommandRecord, line) == 44);

// Copies a name into a record's name field. Names that do not fit are cut to
// 22 characters; returns false when that happened.
bool setCommandName(CommandRecord& rec, const char* name);

// Result of executing one record on the render thread.
struct CommandResult {
    bool recognised = true;
    int32_t result = 0;
    // The queue stops after this command and keeps the rest for the next drain
    // (a screenshot must show the scene before the commands that follow it).
    bool hold = false;
};
constexpr CommandResult kCommandDone{true, 0};
constexpr CommandResult kCommandUnrecognised{false, 0};

// What a print record writes: the value in the shortest form that reads back as the
// same float ("3", "0.1", "1e+20", "inf", "nan"), "name = value" for a quoted name,
// and for an array name (a2 set, a1 its size) "name = array of N elements".
std::string printedLine(const CommandRecord& rec);

// ---- argument rules ----

// The engine's one float-to-integer rule: truncation toward zero; values beyond the
// 32-bit range clamp to its ends and NaN gives 0 (a plain cast would be undefined).
inline int32_t toInt(float v) {
    if (v >= -2147483648.0f && v < 2147483648.0f) return static_cast<int32_t>(v);
    if (v != v) return 0;
    return v < 0 ? INT32_MIN : INT32_MAX;
}
// A switch: int(x) != 0, so 0.5 is off.
inline bool toFlag(float v) { return toInt(v) != 0; }

// ---- word matching ----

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
