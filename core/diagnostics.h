// The engine's one diagnostic printer.
#pragma once

#include <string>
#include <unordered_set>

// "Valdrin 2.11 - <text>" on the debugger output (standard error), formatted into
// at most 1024 characters including the trailing line feed.
void debugPrint(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Names already reported: a refused or failing asset is named once per run, however
// often a script or its meshes ask for it again.
struct ReportedNames {
    std::unordered_set<std::string> names;
};
// True the first time a name is seen (the caller then prints its line).
bool firstReport(ReportedNames& reported, const std::string& name);
