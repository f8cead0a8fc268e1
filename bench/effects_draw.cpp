// Particles and flares through the engine's real frame (beginFrame, renderScene,
// endFrame with its swap): milliseconds per frame that 10 emitters of 1,000
// particles and 100 flares with the read-back occlusion test add to an empty
// frame. The scenes alternate round by round so each sees the same machine load.
// Times are wall time and the process's processor time (every thread).
//   bench_effects_draw [seconds per run] [rounds]
#include <FreeImage.h>
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <vector>

#include "app/dispatcher.h"
#include "app/engine.h"
#include "app/frame_loop.h"
#include "assets/texture_table.h"
#include "effects/flare.h"
#include "effects/particle.h"
#include "object_scenes.h"
#include "scene/scene_render.h"
#include "tests/support/commands.h"

namespace {

void writePuff(const std::string& path) {
    FIBITMAP* dib = FreeImage_Allocate(64, 64, 32);
    for (int y = 0; y < 64; ++y) {
        BYTE* row = FreeImage_GetScanLine(dib, y);
        for (int x = 0; x < 64; ++x) {
            const float d = std::hypot(x - 31.5f, y - 31.5f) / 32;
            row[4 * x + FI_RGBA_RED] = row[4 * x + FI_RGBA_GREEN] = row[4 * x + FI_RGBA_BLUE] = 255;
            row[4 * x + FI_RGBA_ALPHA] = BYTE(255 * std::max(0.0f, 1 - d));
        }
    }
    FreeImage_Save(FIF_PNG, dib, path.c_str(), 0);
    FreeImage_Unload(dib);
}

void command(Engine& e, uint8_t cls, int slot, const char* word, float a1 = 0, float a2 = 0, float a3 = 0,
             float a4 = 0) {
    executeCommand(e, cmd(cls, word, float(slot), a1, a2, a3, a4));
}

void clearEffects(Engine& e) {
    for (int i = 0; i < e.particles.count; ++i) deleteParticle(e, i);
    for (int i = 0; i < e.flares.count; ++i) deleteFlare(e, i);
}

// Ten emitters across the view, each with its whole pool of 1,000 alive.
void particleScene(Engine& e, int16_t texture) {
    for (int k = 0; k < 10; ++k) {
        const int p = newParticle(e, -1);
        command(e, kClassParticle, p, "position", -90 + 20.0f * k, -10, 150);
        command(e, kClassParticle, p, "total", 1000);
        command(e, kClassParticle, p, "volume", 8, 8, 8);
        command(e, kClassParticle, p, "radius", 0.3f);
        command(e, kClassParticle, p, "direct", 0, 0.2f, 0);
        command(e, kClassParticle, p, "life", 60);
        command(e, kClassParticle, p, "size", 1.5f);
        command(e, kClassParticle, p, "rgb1", 1, 0.6f, 0.2f);
        command(e, kClassParticle, p, "texture", texture);
        command(e, kClassParticle, p, "speed", 0);   // a tick every frame: the full simulation
        command(e, kClassParticle, p, "active", 1);
        e.particles.at(p)->rampCount = 1000;   // past the emission ramp
    }
}

// A 10 × 10 grid of sprites, each with the read-back occlusion test and its fade;
// with lens, each also draws its chain.
void flareScene(Engine& e, int16_t texture, bool lens) {
    for (int k = 0; k < 100; ++k) {
        const int f = newFlare(e, -1);
        command(e, kClassFlare, f, "position", -60 + 13.0f * (k % 10), -40 + 9.0f * (k / 10), 150);
        command(e, kClassFlare, f, "size", 3);
        command(e, kClassFlare, f, "color", 1, 0.9f, 0.7f, 1);
        command(e, kClassFlare, f, "texture", texture);
        command(e, kClassFlare, f, "test", 2);
        if (lens) command(e, kClassFlare, f, "lens", 0.05f, 0.02f, 6, 0);
        command(e, kClassFlare, f, "active", 1);
    }
}

double median(std::vector<double> v) {
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 1.5;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    char tmpl[] = "/tmp/valdrin-bench-XXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    const std::filesystem::path data = tmpl;
    StartOptions o;
    o.dataFolder = data.string() + "/";
    o.startScript = false;
    if (!startEngine(o)) return 1;
    Engine& e = *gEngine;
    writePuff((data / "puff.png").string());
    e.textures[0].inUse = 1;   // slot 0 means "no texture"
    const int16_t texture = loadTexture(e, "puff", GL_REPEAT);

    auto frame = [&] {
        e.lastFrameTick = 0;
        e.frameDelay = 0;
        if (beginFrame(e)) {
            renderScene(e);
            endFrame(e);
        }
    };
    struct Scene {
        const char* name;
        std::function<void()> build;
        std::vector<double> wall, cpu;
    } scenes[] = {
        {"empty frame", [] {}, {}, {}},
        {"10 emitters x 1,000", [&] { particleScene(e, texture); }, {}, {}},
        {"  the same untextured", [&] { particleScene(e, 0); }, {}, {}},
        {"100 flares, occlusion", [&] { flareScene(e, texture, false); }, {}, {}},
        {"100 flares + chains", [&] { flareScene(e, texture, true); }, {}, {}},
    };
    for (int r = 0; r < rounds; ++r)
        for (Scene& s : scenes) {
            clearEffects(e);
            s.build();
            const bench::FrameTimes t = bench::measureFrames(frame, seconds);
            s.wall.push_back(t.wall);
            // Every thread's time: under llvmpipe the drawing thread does a small
            // part of the work, its rasteriser threads the rest.
            s.cpu.push_back(t.all);
        }
    const double baseWall = median(scenes[0].wall), baseCpu = median(scenes[0].cpu);
    for (Scene& s : scenes) {
        const double wall = median(s.wall), cpu = median(s.cpu);
        printf("%-24s %8.2f ms/frame  %7.2f ms all-cpu   added %+7.2f ms/frame  %+7.2f ms all-cpu\n", s.name, wall, cpu,
               wall - baseWall, cpu - baseCpu);
    }
    // The simulation alone (no GL): one call over 10,000 particles with a tick.
    {
        cParticle p;
        resizePool(p, 10000);
        p.rampCount = 10000;
        p.volume = {8, 8, 8};
        p.spread = 0.3f;
        const Vec3 right{1, 0, 0}, up{0, 1, 0};
        std::vector<double> ms;
        for (int i = 0; i < 200; ++i) {
            const double c0 = bench::threadCpuMs();
            simulateParticles(p, true, right, up);
            ms.push_back(bench::threadCpuMs() - c0);
        }
        printf("%-24s %8.3f ms cpu per 10,000 particles (one call, a tick due)\n", "simulation alone", median(ms));
    }
    releaseEngine();
    std::filesystem::remove_all(data);
    return 0;
}
