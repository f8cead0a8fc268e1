// The screen effects' cost on the demo scene: the real engine plays the demo script,
// then frames are timed with every effect off (the base) and with one effect on at a
// time — blur, glow, scene bloom, full-screen bloom, the monitor's texture-graphics
// pass — in rounds that alternate the configurations, so a busy machine weighs on
// all alike. Prints the median frame time of each and what it adds to the base.
//   bench_screen_effects [data folder] [seconds] [rounds] [extra copies] [one configuration]
// Extra copies of the demo's objects make a heavier scene; one configuration (its
// index in kConfigs) runs alone, for a profiler.
#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/dispatcher.h"
#include "app/engine.h"
#include "app/frame_loop.h"
#include "app/script_runner.h"
#include "core/engine.h"
#include "effects/bloom.h"
#include "effects/blur.h"
#include "effects/glow.h"
#include "effects/texgfx.h"
#include "scene/object.h"
#include "scene/scene_render.h"

namespace {

struct Config {
    const char* name;
    bool blur, glow, bloom, fullscreen, texgfx;
};

constexpr Config kConfigs[] = {
    {"base (no effect)", false, false, false, false, false},
    {"blur", true, false, false, false, false},
    {"glow", false, true, false, false, false},
    {"bloom, scene", false, false, true, false, false},
    {"bloom, full-screen", false, false, true, true, false},
    {"texture graphics, 2D", false, false, false, false, true},
};

void frame(Engine& e) {
    e.lastFrameTick = 0;
    e.frameDelay = 0;
    if (beginFrame(e)) {
        renderScene(e);
        endFrame(e);
    }
}

CommandRecord command(uint8_t cls, const char* name, float a0 = 0, float a1 = 0) {
    CommandRecord r;
    r.state = cls;
    setCommandName(r, name);
    r.a0 = a0;
    r.a1 = a1;
    return r;
}

// Makes the singletons when the script did not, then switches each as asked.
void apply(Engine& e, const Config& c) {
    for (const char* word : {"cBlur", "cGlow", "cBloom"}) executeCommand(e, command(kClassNew, word));
    executeCommand(e, command(kClassBlur, "active", 0, c.blur));
    executeCommand(e, command(kClassGlow, "active", 0, c.glow));
    executeCommand(e, command(kClassBloom, "fullscreen", 0, c.fullscreen));
    executeCommand(e, command(kClassBloom, "active", 0, c.bloom));
    for (int i = 0; i < e.texgfxs.count; ++i)
        if (cTexgfx* t = e.texgfxs.at(i)) t->active = c.texgfx;
}

// A heavier scene for the same effects: `copies` more of every object but the first
// (the floor), each further back and to the side, with the source's look.
void addCopies(Engine& e, int copies) {
    const int count = e.objects.count;
    for (int k = 1; k <= copies; ++k)
        for (int i = 1; i < count; ++i) {
            const cObject* src = e.objects.at(i);
            if (!src || !src->active) continue;
            const int slot = loadObject(e, src->name);
            if (slot < 0) return;
            cObject& o = *e.objects.at(slot);
            for (int m = 0; m < o.meshCount && m < src->meshCount; ++m)
                for (int g = 0; g < o.meshes[m].materialCount && g < src->meshes[m].materialCount; ++g) {
                    o.meshes[m].materials[g].texture = src->meshes[m].materials[g].texture;
                    o.meshes[m].materials[g].diffuse = src->meshes[m].materials[g].diffuse;
                    o.meshes[m].materials[g].transparent = src->meshes[m].materials[g].transparent;
                }
            o.hasTransparency = src->hasTransparency;
            o.unlit = src->unlit;
            o.frontFace = src->frontFace;
            o.rotation = src->rotation;
            o.position = src->position;
            o.position[0] += (k % 2 ? -1.0f : 1.0f) * 40.0f * float((k + 1) / 2);
            o.position[2] -= 60.0f * float(k);
            updateMatrix(o);
            o.active = true;
            o.dirty = true;
        }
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

// Median wall time per frame, and the median processor time of every thread of the
// process per frame (the rasteriser's threads included): the work itself, which a
// busy machine stretches less than the wall time.
struct FrameCost {
    double wall, cpu;
};

template <class Frame>
FrameCost measure(Frame frame, double seconds) {
    using clock = std::chrono::steady_clock;
    for (int i = 0; i < 5; ++i) frame();
    std::vector<double> wall, cpu;
    const auto start = clock::now();
    auto last = start;
    double lastCpu = processCpuMs();
    while (std::chrono::duration<double>(last - start).count() < seconds || wall.size() < 5) {
        frame();
        const auto now = clock::now();
        const double c = processCpuMs();
        wall.push_back(std::chrono::duration<double, std::milli>(now - last).count());
        cpu.push_back(c - lastCpu);
        last = now;
        lastCpu = c;
    }
    return {median(wall), median(cpu)};
}


}  // namespace

int main(int argc, char** argv) {
    const std::string data = argc > 1 ? argv[1] : VALDRIN_DEMO_DATA;
    const double seconds = argc > 2 ? std::atof(argv[2]) : 2.0;
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 5;
    const int copies = argc > 4 ? std::atoi(argv[4]) : 0;
    StartOptions o;
    o.dataFolder = data.back() == '/' ? data : data + "/";
    if (!startEngine(o)) return 1;
    Engine& e = *gEngine;
    // The script sets the scene up (each load waits for a frame); the blur comes last.
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(90) &&
           !(e.blur.at(0) && e.texgfxs.count > 0))
        frame(e);
    // The demo then turns night and day every 12 s: the script stops here, so only
    // the configurations below switch the effects.
    if (e.runner) stopScript(*e.runner);
    addCopies(e, copies);
    for (int i = 0; i < 5; ++i) frame(e);
    if (e.texgfxs.count == 0) fprintf(stderr, "the script made no texture graphics: that line measures nothing\n");
    // The monitor's pass runs at every frame, as with its default interval.
    for (int i = 0; i < e.texgfxs.count; ++i)
        if (cTexgfx* t = e.texgfxs.at(i)) t->renderInterval = 0;

    if (argc > 5) {
        // One configuration only, for a profiler.
        const Config& c = kConfigs[std::atoi(argv[5]) % (sizeof kConfigs / sizeof kConfigs[0])];
        apply(e, c);
        const FrameCost t = measure([&] { frame(e); }, seconds);
        printf("%s: %.2f ms/frame, %.2f ms of processor time\n", c.name, t.wall, t.cpu);
        releaseEngine();
        return 0;
    }
    apply(e, kConfigs[0]);
    frame(e);
    const int triangles = e.triangleCount;
    const int n = int(sizeof kConfigs / sizeof kConfigs[0]);
    std::vector<std::vector<double>> wall(n), cpu(n);
    for (int r = 0; r < rounds; ++r)
        for (int k = 0; k < n; ++k) {
            apply(e, kConfigs[k]);
            const FrameCost t = measure([&] { frame(e); }, seconds);
            wall[k].push_back(t.wall);
            cpu[k].push_back(t.cpu);
        }
    printf("%dx%d, %d objects (%d triangles a frame), %d rounds of %.1f s per configuration (medians of the rounds' medians)\n",
           e.width, e.height, e.objects.count, triangles, rounds, seconds);
    printf("%-22s %10s %10s %12s %10s\n", "", "wall ms", "added", "all-thread", "added");
    const double base = median(wall[0]), baseCpu = median(cpu[0]);
    for (int k = 0; k < n; ++k) {
        const double w = median(wall[k]), c = median(cpu[k]);
        printf("%-22s %10.2f %+10.2f %12.2f %+10.2f\n", kConfigs[k].name, w, w - base, c, c - baseCpu);
    }
    releaseEngine();
    return 0;
}
