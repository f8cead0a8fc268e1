/*
 * Copies a command name into a record's fixed name field, cutting it to fit and reporting whether
 * it fit.
 */
#include <cstring>

#include "script/command_queue.h"

bool setCommandName(CommandRecord& rec, const char* name) {
    size_t n = strlen(name);
    // One byte is kept for the terminator, so a name as long as the field counts as cut.
    bool fits = n < sizeof rec.name;
    if (!fits) n = sizeof rec.name - 1;
    memcpy(rec.name, name, n);
    // Zero-fills the rest, so the name always ends in a zero and no earlier bytes remain.
    memset(rec.name + n, 0, sizeof rec.name - n);
    return fits;
}
