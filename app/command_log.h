// The last kCommandLogEntries commands the render thread executed, oldest first:
// the script's records and the inspector's edits, each with its result. Kept
// whether or not the inspector is open, so opening it shows what led up to now.
// Render thread only.
#pragma once

#include <array>
#include <cstdint>

#include "core/capacity.h"
#include "script/command.h"

struct CommandLogEntry {
    CommandRecord record;       // state holds the class
    int32_t result = 0;
    bool recognised = true;     // false: the command that stopped the script
    bool fromInspector = false;
    int32_t frameTick = 0;      // the frame it ran in
    uint64_t serial = 0;        // 1 for the first command of the run, counting on
};

// One line a print statement wrote.
struct PrintedLine {
    char text[64] = {};
    int32_t line = 0;           // its statement's script line
};

struct CommandLog {
    std::array<CommandLogEntry, kCommandLogEntries> entries{};
    uint64_t total = 0;         // entries ever added
    // What the script printed, as many lines as commands are kept, oldest first.
    std::array<PrintedLine, kCommandLogEntries> printed{};
    uint64_t printedTotal = 0;
    // The script's unrecognised command, kept apart: later edits may push it out of
    // the entries. Serial 0 while there is none.
    CommandLogEntry stopped;
};

void logCommand(CommandLog& log, const CommandRecord& rec, const CommandResult& r, bool fromInspector,
                int32_t frameTick);
// Entries held (at most kCommandLogEntries) and the i-th oldest of them.
int heldCommands(const CommandLog& log);
const CommandLogEntry& heldCommand(const CommandLog& log, int i);
// The engine's print hook (Engine::printHook, with the engine as its context).
void logPrintedLine(void* engine, int line, const char* text);
int heldPrintedLines(const CommandLog& log);
const PrintedLine& heldPrintedLine(const CommandLog& log, int i);
