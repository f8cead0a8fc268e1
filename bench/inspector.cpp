// The inspector's cost on the demo scene: the real engine plays the demo script,
// then frames are timed with the inspector closed and open on each of its panels,
// in rounds that alternate the configurations. Prints the median wall time and
// processor time (every thread of the process) per frame of each, and what an open
// panel adds to the closed inspector. The closed inspector against an engine
// without one is bench/run-inspector-bench.sh's other half.
//   bench_inspector [data folder] [seconds] [rounds] [one configuration]
// One configuration (its index in kConfigs) runs alone; with a negative number of
// seconds it runs exactly that many frames, which under callgrind are dumped on their
// own ("measured frames"): instructions per frame, every thread.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "app/engine.h"
#include "app/frame_loop.h"
#include "app/inspector.h"
#include "app/script_runner.h"
#include "core/engine.h"
#include "scene/scene_render.h"

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_ZERO_STATS
#define CALLGRIND_DUMP_STATS_AT(name)
#endif

namespace {

struct Config {
    const char* name;
    int panel;   // -1: closed
};

constexpr Config kConfigs[] = {
    {"closed", -1},
    {"open: Scene", int(InspectorPanel::Scene)},
    {"open: Frame", int(InspectorPanel::Frame)},
    {"open: Textures", int(InspectorPanel::Textures)},
    {"open: Script", int(InspectorPanel::Script)},
};

void frame(Engine& e) {
    e.lastFrameTick = 0;
    e.frameDelay = 0;
    if (beginFrame(e)) {
        renderScene(e);
        endFrame(e);
    }
}

void apply(Engine& e, const Config& c) {
    if ((c.panel >= 0) != inspectorOpen(e)) toggleInspector(e);
    if (c.panel >= 0) showInspectorPanel(e, InspectorPanel(c.panel));
}

double median(std::vector<double> v) {
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

double processCpuMs() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

struct FrameCost {
    double wall, cpu;
    double own;   // the inspector's own render-thread time per frame
};

FrameCost measure(Engine& e, double seconds) {
    using clock = std::chrono::steady_clock;
    const size_t fixed = seconds < 0 ? size_t(-seconds) : 0;
    for (int i = 0; i < 5; ++i) frame(e);
    CALLGRIND_ZERO_STATS;
    std::vector<double> wall, cpu;
    const auto start = clock::now();
    auto last = start;
    double lastCpu = processCpuMs();
    while (fixed ? wall.size() < fixed : std::chrono::duration<double>(last - start).count() < seconds || wall.size() < 5) {
        frame(e);
        const auto now = clock::now();
        const double c = processCpuMs();
        wall.push_back(std::chrono::duration<double, std::milli>(now - last).count());
        cpu.push_back(c - lastCpu);
        last = now;
        lastCpu = c;
    }
    CALLGRIND_DUMP_STATS_AT("measured frames");
    return {median(wall), median(cpu), inspectorOpen(e) ? inspectorFrameMs(e) : 0.0};
}

}  // namespace

int main(int argc, char** argv) {
    const std::string data = argc > 1 ? argv[1] : VALDRIN_DEMO_DATA;
    const double seconds = argc > 2 ? std::atof(argv[2]) : 2.0;
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 5;
    StartOptions o;
    o.dataFolder = data.back() == '/' ? data : data + "/";
    o.surface = platform::Surface::Headless;
    if (!startEngine(o)) return 1;
    Engine& e = *gEngine;
    // The script sets the scene up (each load waits for a frame) and ends.
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(90) &&
           !(e.runner && e.runner->queue && e.runner->queue->ended.load()))
        frame(e);
    for (int i = 0; i < 20; ++i) frame(e);

    const int n = int(sizeof kConfigs / sizeof kConfigs[0]);
    if (argc > 4) {
        const Config& c = kConfigs[std::atoi(argv[4]) % n];
        apply(e, c);
        const FrameCost t = measure(e, seconds);
        printf("%s: %.2f ms/frame, %.2f ms of processor time\n", c.name, t.wall, t.cpu);
        releaseEngine();
        return 0;
    }
    std::vector<std::vector<double>> wall(n), cpu(n), own(n);
    for (int r = 0; r < rounds; ++r)
        for (int k = 0; k < n; ++k) {
            // A different configuration starts each round.
            const int c = (k + r) % n;
            apply(e, kConfigs[c]);
            const FrameCost t = measure(e, seconds);
            wall[c].push_back(t.wall);
            cpu[c].push_back(t.cpu);
            own[c].push_back(t.own);
        }
    printf("demo scene %dx%d, %d objects, %d rounds of %.1f s per configuration (medians of the rounds' medians)\n",
           e.width, e.height, e.objects.count, rounds, seconds);
    printf("%-16s %10s %10s %12s %10s %14s\n", "inspector", "wall ms", "added", "all-thread", "added", "its own ms");
    const double base = median(wall[0]), baseCpu = median(cpu[0]);
    for (int k = 0; k < n; ++k) {
        const double w = median(wall[k]), c = median(cpu[k]);
        printf("%-16s %10.2f %+10.2f %12.2f %+10.2f %14.3f\n", kConfigs[k].name, w, w - base, c, c - baseCpu,
               median(own[k]));
    }
    releaseEngine();
    return 0;
}
