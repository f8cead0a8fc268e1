/*
 * Record names, word matching and print lines of the command vocabulary.
 */
#include "script/command.h"

#include <charconv>
#include <cstring>

bool setCommandName(CommandRecord& rec, const char* name) {
    size_t n = strlen(name);
    // A 22-character name fits (22 < 23); a 23-character one is cut to 22 and the last byte is
    // zeroed as the terminator.
    bool fits = n < sizeof rec.name;
    if (!fits) n = sizeof rec.name - 1;
    memcpy(rec.name, name, n);
    memset(rec.name + n, 0, sizeof rec.name - n);
    return fits;
}

bool containsWord(const char* name, const char* word) { return strstr(name, word) != nullptr; }

int matchCommand(const char* name, const char* const* words, int count) {
    return firstMatch(name, words, count, [](const char* w) { return w; });
}

std::string printedLine(const CommandRecord& rec) {
    std::string line = rec.name;
    if (!line.empty()) line += " = ";
    if (rec.a2 != 0) return line + "array of " + std::to_string(toInt(rec.a1)) + " elements";
    char digits[32];
    auto [end, ec] = std::to_chars(digits, digits + sizeof digits, rec.a0);
    // On a conversion error nothing is appended, leaving just the name part.
    line.append(digits, ec == std::errc() ? end : digits);
    return line;
}
