// Command throughput and waiting round trips through the real engine: a producer
// thread posts like the script thread does while the render thread runs its frames.
//   bench_command_queue [commands]      (under a display; prints the figures)
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "app/engine.h"
#include "app/frame_loop.h"
#include "app/frame_stats.h"
#include "script/command_queue.h"
#include "app/script_runner.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

CommandRecord record(uint8_t cls, const char* name) {
    CommandRecord r;
    r.state = cls;
    setCommandName(r, name);
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    int count = argc > 1 ? atoi(argv[1]) : 200000;
    char tmpl[] = "/tmp/valdrin-bench-XXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    StartOptions options;
    options.dataFolder = tmpl;
    options.startScript = false;
    if (!startEngine(options)) return 1;
    Engine& e = *gEngine;
    // A runner without a script: this program plays the script thread.
    e.runner = adopt(std::make_unique<ScriptRunner>());
    e.runner->engine = &e;
    e.runner->queue = std::make_shared<CommandQueue>();
    e.runner->running = true;
    CommandQueue& q = *e.runner->queue;
    enableFrameStats(true);

    double throughput = 0;
    std::vector<double> trips;
    std::thread producer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));   // let frames settle
        CommandRecord scene = record(0, "transp");
        auto start = Clock::now();
        for (int i = 0; i < count; ++i) postCommand(q, scene, false);
        postCommand(q, record(53, "cCamPX"), true);   // returns once all of them ran
        throughput = count / (ms(Clock::now() - start) / 1000.0);
        for (int i = 0; i < 300; ++i) {
            auto t = Clock::now();
            postCommand(q, record(53, "cCamPX"), true);
            trips.push_back(ms(Clock::now() - t));
        }
        postCommand(q, record(0, "stop"), false);
    });
    runMainLoop(e);
    producer.join();
    releaseEngine();
    std::sort(trips.begin(), trips.end());
    printf("commands: %d, executed per second: %.0f (%.1f %% of 10,000)\n", count, throughput,
           throughput / 100.0);
    printf("waiting status round trip: median %.2f ms, 95th percentile %.2f ms\n", trips[trips.size() / 2],
           trips[trips.size() * 95 / 100]);
    fflush(stdout);
    printFrameStats();
    return 0;
}
