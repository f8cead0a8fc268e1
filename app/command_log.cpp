/*
 * Records each executed command and each printed line in two fixed rings of kCommandLogEntries
 * slots, indexed by ever-growing totals so the newest overwrites the oldest; the held functions
 * turn an age index, 0 for the oldest kept, back into a ring slot.
 */
#include "app/command_log.h"

#include <cstdio>

#include "core/engine.h"

void logCommand(CommandLog& log, const CommandRecord& rec, const CommandResult& r, bool fromInspector,
                int32_t frameTick) {
    // The slot comes from the total before it grows, and the serial from the total after, so the
    // first command lands in slot 0 with serial 1.
    CommandLogEntry& entry = log.entries[log.total % kCommandLogEntries];
    entry.record = rec;
    entry.result = r.result;
    entry.recognised = r.recognised;
    entry.fromInspector = fromInspector;
    entry.frameTick = frameTick;
    entry.serial = ++log.total;
    // Copied out because later commands can overwrite its ring slot.
    if (!r.recognised && !fromInspector) log.stopped = entry;
}

int heldCommands(const CommandLog& log) {
    return log.total < uint64_t(kCommandLogEntries) ? static_cast<int>(log.total) : kCommandLogEntries;
}

const CommandLogEntry& heldCommand(const CommandLog& log, int i) {
    // With N slots and a total of N + 3, first is 3, so i = 0 reads slot 3, the oldest entry still
    // held.
    const uint64_t first = log.total - static_cast<uint64_t>(heldCommands(log));
    return log.entries[(first + static_cast<uint64_t>(i)) % kCommandLogEntries];
}

void logPrintedLine(void* engine, int line, const char* text) {
    Engine& e = *static_cast<Engine*>(engine);
    if (!e.commandLog) return;
    CommandLog& log = *e.commandLog;
    PrintedLine& p = log.printed[log.printedTotal++ % kCommandLogEntries];
    snprintf(p.text, sizeof p.text, "%s", text);
    p.line = line;
}

int heldPrintedLines(const CommandLog& log) {
    return log.printedTotal < uint64_t(kCommandLogEntries) ? static_cast<int>(log.printedTotal) : kCommandLogEntries;
}

const PrintedLine& heldPrintedLine(const CommandLog& log, int i) {
    const uint64_t first = log.printedTotal - static_cast<uint64_t>(heldPrintedLines(log));
    return log.printed[(first + static_cast<uint64_t>(i)) % kCommandLogEntries];
}
