// The engine's one diagnostic printer.
#pragma once

// "Valdrin 2.11 - <text>" on the debugger output (standard error), formatted into
// at most 1024 characters including the trailing line feed.
void debugPrint(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
