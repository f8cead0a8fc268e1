// Program entry: valdrin [--stats] [--monitor SECONDS] [--samples N] [--headless] [--size WxH]
//                        [--watch | --capture N [--from K] [--fps F]] [DIR]
//                valdrin --check [DIR]
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/check.h"
#include "app/engine.h"
#include "app/frame_loop.h"
#include "app/frame_stats.h"
#include "app/script_tools.h"
#include "platform/platform.h"

namespace {

constexpr int kStartFailed = 1;
// A run nobody watches (--capture, --headless) that a script error ended.
constexpr int kScriptError = 3;

const char* kUsage =
    "usage: valdrin [--stats] [--monitor SECONDS] [--samples N] [--headless] [--size WxH]\n"
    "               [--watch | --capture N [--from K] [--fps F]] [DIR]\n"
    "       valdrin --check [DIR]\n"
    "  DIR       data folder holding script.txt and its assets (default: Data/ beside the program)\n"
    "  --stats   print frame-time statistics to standard error at shutdown\n"
    "  --monitor SECONDS\n"
    "            every SECONDS seconds print frame times and the GL objects alive\n"
    "  --samples N\n"
    "            samples per pixel for smooth edges: 0 (off, fastest), 2, 4 or 8\n"
    "            (default 2; the start-up line says what the driver gave)\n"
    "  --watch   play script.txt again, in the same window, whenever it changes\n"
    "  --headless\n"
    "            render offscreen (EGL), with no window, no display and no input\n"
    "  --size WxH\n"
    "            the window's (or the offscreen surface's) size in pixels (default 1200x800)\n"
    "  --capture N\n"
    "            play on a fixed clock and write frames 1..N as capture/frame0001.png ...,\n"
    "            then end; --fps F sets the clock's rate (default 30 frames a second);\n"
    "            --from K writes frames K..N only, the same bytes as a whole capture's;\n"
    "            with no display to open a window on, the capture renders headless\n"
    "  --check   check the script, its command words and the files it loads without\n"
    "            opening a window; exit 0 when clean (warnings alone included), 1 when\n"
    "            something was reported\n"
    "  --help    show this help\n"
    "  --version show the version\n"
    "exit code: 0 a normal end, 1 start-up failed, 2 a usage error or no data folder,\n"
    "           3 a script error ended a run nobody watches (--capture, --headless)\n";

// "WxH": two whole numbers from 1 to the largest side.
bool parseSize(const char* text, int& width, int& height) {
    char* end = nullptr;
    long w = strtol(text, &end, 10);
    if (end == text || (*end != 'x' && *end != 'X')) return false;
    const char* second = end + 1;
    long h = strtol(second, &end, 10);
    if (end == second || *end != 0 || !isdigit(static_cast<unsigned char>(*text)) ||
        !isdigit(static_cast<unsigned char>(*second)))
        return false;
    if (w < 1 || h < 1 || w > kMaxSurfaceSide || h > kMaxSurfaceSide) return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    StartOptions options;
    bool withStats = false;
    bool check = false;
    bool watchScript = false;
    int monitorSeconds = 0;
    bool headless = false;
    long captureFrames = 0;
    long captureFrom = 0;   // 0: not given
    double captureFps = 30;
    bool fpsGiven = false;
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
        if (strcmp(a, "--watch") == 0) {
            watchScript = true;
            continue;
        }
        if (strcmp(a, "--headless") == 0) {
            headless = true;
            continue;
        }
        if (strcmp(a, "--size") == 0) {
            if (i + 1 >= argc || !parseSize(argv[i + 1], options.width, options.height)) {
                fprintf(stderr, "valdrin: --size needs WIDTHxHEIGHT, each 1 to %d (for example 1920x1080)\n%s",
                        kMaxSurfaceSide, kUsage);
                return 2;
            }
            ++i;
            continue;
        }
        if (strcmp(a, "--from") == 0) {
            char* end = nullptr;
            long n = i + 1 < argc ? strtol(argv[i + 1], &end, 10) : 0;
            if (i + 1 >= argc || *end != 0 || !isdigit(static_cast<unsigned char>(argv[i + 1][0])) || n < 1 ||
                n > 999999) {
                fprintf(stderr, "valdrin: --from needs the first frame to write (1 to 999999)\n%s", kUsage);
                return 2;
            }
            captureFrom = n;
            ++i;
            continue;
        }
        if (strcmp(a, "--capture") == 0 || strcmp(a, "--fps") == 0) {
            const bool frames = strcmp(a, "--capture") == 0;
            char* end = nullptr;
            const char* v = i + 1 < argc ? argv[i + 1] : "";
            double n = strtod(v, &end);
            if (!*v || *end != 0 || !(n >= 1) || n > (frames ? 999999 : 1000) || (frames && n != std::floor(n))) {
                fprintf(stderr, "valdrin: %s needs %s\n%s", a,
                        frames ? "a number of frames (1 to 999999)" : "frames a second (1 to 1000)", kUsage);
                return 2;
            }
            if (frames) {
                captureFrames = static_cast<long>(n);
            } else {
                captureFps = n;
                fpsGiven = true;
            }
            ++i;
            continue;
        }
        if (strcmp(a, "--samples") == 0) {
            const char* v = i + 1 < argc ? argv[i + 1] : "";
            if (strcmp(v, "0") != 0 && strcmp(v, "2") != 0 && strcmp(v, "4") != 0 && strcmp(v, "8") != 0) {
                fprintf(stderr, "valdrin: --samples needs 0, 2, 4 or 8\n%s", kUsage);
                return 2;
            }
            options.samples = atoi(v);
            ++i;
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
    if (fpsGiven && captureFrames == 0) {
        fprintf(stderr, "valdrin: --fps goes with --capture\n%s", kUsage);
        return 2;
    }
    if (captureFrom > 0 && captureFrames == 0) {
        fprintf(stderr, "valdrin: --from goes with --capture\n%s", kUsage);
        return 2;
    }
    if (captureFrom > captureFrames) {
        fprintf(stderr, "valdrin: --from %ld is past the last frame of --capture %ld\n%s", captureFrom, captureFrames,
                kUsage);
        return 2;
    }
    if (watchScript && captureFrames > 0) {
        fprintf(stderr, "valdrin: --watch and --capture do not go together\n%s", kUsage);
        return 2;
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
    // A capture's clock is fixed from the start: the script's first sleeps and the
    // animators' first ticks are on it too.
    if (captureFrames > 0) platform::useFixedClock(0);
    // A capture needs no one to watch it: without a display it renders offscreen.
    options.surface = headless            ? platform::Surface::Headless
                      : captureFrames > 0 ? platform::Surface::WindowElseHeadless
                                          : platform::Surface::Window;
    // Nobody watches a capture or a headless run: a script error ends it. --watch is
    // there to survive a faulty save, so it keeps running.
    options.endOnScriptError = (captureFrames > 0 || headless) && !watchScript;
    bool started = startEngine(options);
    if (started && captureFrames > 0) {
        const int from = captureFrom > 0 ? static_cast<int>(captureFrom) : 1;
        if (!runCapture(*gEngine, static_cast<int>(captureFrames), captureFps, from)) started = false;
    } else if (started) {
        runMainLoop(*gEngine, watchScript ? reloadScriptWhenChanged : nullptr);
    }
    const bool scriptError = started && gEngine->endOnScriptError && gEngine->scriptFailed;
    releaseEngine();
    if (withStats) printFrameStats();
    if (!started) return kStartFailed;
    return scriptError ? kScriptError : 0;
}
