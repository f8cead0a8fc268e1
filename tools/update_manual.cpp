// Writes the command tables of the manual from the vocabulary:
//   update_manual docs/scripting.md
// Every table between the marks is made again (tools/manual_tables.h); the file is
// rewritten only when that changes it. Exit code 1 when a class's table is not
// marked or a mark names no class.
#include <cstdio>
#include <fstream>
#include <sstream>

#include "tools/manual_tables.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: update_manual docs/scripting.md\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        fprintf(stderr, "update_manual: cannot read %s\n", argv[1]);
        return 2;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::vector<std::string> unmarked, unknown;
    const std::string made = withCommandTables(text.str(), unmarked, unknown);
    for (const std::string& k : unmarked) fprintf(stderr, "update_manual: no marked table for '%s'\n", k.c_str());
    for (const std::string& k : unknown) fprintf(stderr, "update_manual: a mark names no class: '%s'\n", k.c_str());
    if (made != text.str()) {
        std::ofstream(argv[1], std::ios::binary) << made;
        printf("update_manual: %s written\n", argv[1]);
    }
    return unmarked.empty() && unknown.empty() ? 0 : 1;
}
