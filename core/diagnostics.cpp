/*
 * Formats a diagnostic into a fixed buffer, prefixes the engine title and hands the line to the
 * platform output; firstReport keeps names in a set so each name is reported once.
 */
#include "core/diagnostics.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/platform.h"

void debugPrint(const char* fmt, ...) {
    char text[1024];
    va_list args;
    va_start(args, fmt);
    vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    char line[1024];
    // Leave room for the line feed: the whole line stays within 1024 characters.
    int n = snprintf(line, sizeof line - 1, "%s - %s", "Valdrin 2.11", text);
    if (n < 0) return;
    size_t len = strlen(line);
    line[len] = '\n';
    line[len + 1] = 0;
    platform::debugOutput(line);
}

bool firstReport(ReportedNames& reported, const std::string& name) {
    return reported.names.insert(name).second;
}
