// Program entry: valdrin [--stats] [--monitor SECONDS] [DIR] | --check [DIR]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/check.h"
#include "app/engine.h"
#include "app/frame_loop.h"
#include "app/frame_stats.h"
#include "platform/platform.h"

namespace {

constexpr int kStartFailed = 1;

const char* kUsage =
    "usage: valdrin [--stats] [--monitor SECONDS] [DIR]\n"
    "       valdrin --check [DIR]\n"
    "  DIR       data folder holding script.txt and its assets (default: Data/ beside the program)\n"
    "  --stats   print frame-time statistics to standard error at shutdown\n"
    "  --monitor SECONDS\n"
    "            every SECONDS seconds print frame times and the GL objects alive\n"
    "  --check   check the script and the files it loads without opening a window;\n"
    "            exit 0 when clean, 1 when something was reported\n"
    "  --help    show this help\n"
    "  --version show the version\n";

}  // namespace

int main(int argc, char** argv) {
    StartOptions options;
    bool withStats = false;
    bool check = false;
    int monitorSeconds = 0;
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
        if (strcmp(a, "--check") == 0) {
            check = true;
            continue;
        }
        if (strcmp(a, "--stats") == 0) {
            withStats = true;
            continue;
        }
        if (strcmp(a, "--monitor") == 0) {
            char* end = nullptr;
            long n = i + 1 < argc ? strtol(argv[i + 1], &end, 10) : 0;
            if (i + 1 >= argc || *end != 0 || n <= 0 || n > 86400) {
                fprintf(stderr, "valdrin: --monitor needs a number of seconds (1 to 86400)\n%s", kUsage);
                return 2;
            }
            monitorSeconds = static_cast<int>(n);
            ++i;
            continue;
        }
        if (a[0] == '-' || !options.dataFolder.empty()) {
            fprintf(stderr, "valdrin: unexpected argument '%s'\n%s", a, kUsage);
            return 2;
        }
        options.dataFolder = a;
    }
    if (check) {
        std::string folder = options.dataFolder, exe;
        if (folder.empty()) resolveFolders(exe, folder);
        return checkDataFolder(folder);
    }
    if (!options.dataFolder.empty()) {
        if (!platform::isDirectory(options.dataFolder.c_str())) {
            fprintf(stderr, "valdrin: data folder '%s' not found\n", options.dataFolder.c_str());
            return 2;
        }
    }

    platform::installQuitSignals();
    enableFrameStats(withStats);
    enableMonitor(monitorSeconds);
    // A start that failed (no display, no OpenGL context, no script thread) ends the
    // program with kStartFailed, so whoever started it does not take it for success.
    bool started = startEngine(options);
    if (started) runMainLoop(*gEngine);
    releaseEngine();
    if (withStats) printFrameStats();
    return started ? 0 : kStartFailed;
}
