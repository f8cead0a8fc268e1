// Program entry: valdrin [--stats] [DIR]
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "app/engine.h"
#include "app/frame_loop.h"
#include "platform/platform.h"

namespace {

constexpr int kStartFailed = 1;

const char* kUsage =
    "usage: valdrin [--stats] [DIR]\n"
    "  DIR       data folder holding script.txt and its assets (default: Data/ beside the program)\n"
    "  --stats   print frame-time statistics to standard error at shutdown\n"
    "  --help    show this help\n"
    "  --version show the version\n";

}  // namespace

int main(int argc, char** argv) {
    StartOptions options;
    bool withStats = false;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (strcmp(a, "--help") == 0 || strcmp(a, "-h") == 0) {
            fputs(kUsage, stdout);
            return 0;
        }
        if (strcmp(a, "--version") == 0) {
            puts("Valdrin 2.11");
            return 0;
        }
        if (strcmp(a, "--stats") == 0) {
            withStats = true;
            continue;
        }
        if (a[0] == '-' || !options.dataFolder.empty()) {
            fprintf(stderr, "valdrin: unexpected argument '%s'\n%s", a, kUsage);
            return 2;
        }
        options.dataFolder = a;
    }
    if (!options.dataFolder.empty()) {
        struct stat st;
        if (stat(options.dataFolder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            fprintf(stderr, "valdrin: data folder '%s' not found\n", options.dataFolder.c_str());
            return 2;
        }
    }

    platform::installQuitSignals();
    enableFrameStats(withStats);
    // A start that failed (no display, no OpenGL context, no script thread) ends the
    // program with kStartFailed, so whoever started it does not take it for success.
    bool started = startEngine(options);
    if (started) runMainLoop(*gEngine);
    releaseEngine();
    if (withStats) printFrameStats();
    return started ? 0 : kStartFailed;
}
