// Stencil shadows through the engine: the scenes of shadow_scenes.h (999 lit cubes
// shadowing each other, one 100,000-triangle object casting on a wall) drawn by the real
// frame, median ms per frame with a still camera and light, and with the light
// moving every frame (every volume rebuilt). Also the edge-adjacency build time.
// Compare with bench_shadow_irrlicht on the same machine (bench/README.md).
//   bench_shadow_volumes [seconds] [scene 0|2] [--pairwise]
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdlib>
#include <cstring>

#include "app/dispatcher.h"
#include "effects/shadow.h"
#include "engine_scene.h"
#include "scene/light.h"
#include "shadow_scenes.h"
#include "tests/support/commands.h"

namespace {

using Clock = std::chrono::steady_clock;

// Builds a command record and runs it at once; unused arguments default to 0, so each call passes
// only the ones its command reads.
CommandResult command(Engine& e, uint8_t cls, const char* name, float a0 = 0, float a1 = 0, float a2 = 0,
                      float a3 = 0) {
    return executeCommand(e, cmd(cls, name, a0, a1, a2, a3));
}

// Milliseconds since t, measured on the steady clock, which clock adjustments cannot move.
double msSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// Median of five builds of every material's adjacency of the object.
double adjacencyMs(cObject& o) {
    std::vector<double> t;
    for (int i = 0; i < 5; ++i) {
        const auto start = Clock::now();
        buildAdjacency(o);
        t.push_back(msSince(start));
    }
    std::sort(t.begin(), t.end());
    // After sorting the five timings, index 2 is the middle one, so one slow or fast outlier does
    // not shift the result.
    return t[2];
}

// The search the adjacency replaces, over one material: every pair of faces.
double pairwiseMs(const cMesh& m, const cMaterial& g) {
    // Four slots per face, of which this search writes the first three, one per edge; -1 marks an
    // edge with no neighbour found.
    std::vector<int32_t> adj(4 * size_t(g.faceCount), -1);
    const float* p = m.vertices.get();
    // Vertices match on the exact bytes of their three coordinates, so separate indices at the
    // same position count as one corner.
    auto same = [&](int a, int b) { return !memcmp(p + 3 * a, p + 3 * b, 3 * sizeof(float)); };
    const auto start = Clock::now();
    // Every pair of faces times nine edge pairs: for 20,000 faces that is about 2×10⁸ face pairs
    // and 1.8×10⁹ edge checks, which is why this runs only on request.
    for (int k = 0; k < g.faceCount; ++k)
        for (int n = k + 1; n < g.faceCount; ++n)
            for (int o = 0; o < 3; ++o)
                for (int w = 0; w < 3; ++w) {
                    const int a1 = g.indices[3 * k + o], a2 = g.indices[3 * k + (o + 1) % 3];
                    const int b1 = g.indices[3 * n + w], b2 = g.indices[3 * n + (w + 1) % 3];
                    // Either orientation matches, since a neighbouring face usually walks the
                    // shared edge the other way; a later match overwrites an earlier one.
                    if ((same(a1, b1) && same(a2, b2)) || (same(a1, b2) && same(a2, b1))) {
                        adj[4 * k + o] = n;
                        adj[4 * n + w] = k;
                    }
                }
    return msSince(start);
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
    const int only = argc > 2 ? std::atoi(argv[2]) : -1;
    // The flag is read only as the third argument, so the scene argument must come first, e.g. "3
    // -1 --pairwise" runs both scenes and then the search.
    const bool pairwise = argc > 3 && !strcmp(argv[3], "--pairwise");
    bench::BenchEngine bench;
    if (!bench::startBenchEngine(bench)) return 1;
    Engine& e = *bench.e;
    const int16_t texture = bench.texture;
    GLint samples = 0;
    glGetIntegerv(GL_SAMPLES, &samples);
    printf("engine  samples %d, stencil shadows by depth pass, volumes rebuilt when something moves\n", samples);

    const std::vector<bench::Scene> scenes = bench::makeScenes();
    const bench::Mesh wallMesh = bench::wall();
    for (int k : bench::kShadowScenes) {
        if (only >= 0 && k != only) continue;
        const bench::Scene& s = scenes[k];
        clearScene(e, false);
        const int n = int(s.objects.size());
        for (int i = 0; i < n; ++i) {
            // The result of addObject is switched to lit, so the light added below shades the
            // object.
            bench::addObject(e, i, s.objects[i], texture).unlit = false;
            // One cShadow is made per object here, but every one is switched on later, so the
            // activation can be timed on its own.
            command(e, kClassNew, "cShadow", float(i), float(i));
        }
        // The wall takes slot n, after the casters, and gets no cShadow of its own.
        if (bench::hasWall(k))
            bench::addObject(e, n, {{&wallMesh}, {0, 0, bench::kWallZ}, {0, 0}}, texture).unlit = false;
        const float* L = bench::kShadowLight;
        command(e, kClassNew, "cLight", -1);
        command(e, kClassLight, "ambient", 0, 0.2f, 0.2f, 0.2f);
        command(e, kClassLight, "position", 0, L[0], L[1], -L[2]);   // script z
        command(e, kClassLight, "active", 0, 1);
        const auto activation = Clock::now();
        for (int i = 0; i < n; ++i) command(e, kClassShadow, "active", float(i), 1);
        const double activateMs = msSince(activation);
        const auto first = Clock::now();
        // The first frame is timed apart, so its one-off cost stays out of the still figures.
        bench::engineFrame(e);
        const double firstMs = msSince(first);

        const bench::FrameTimes still = bench::measureFrames([&] { bench::engineFrame(e); }, seconds);
        // One more frame with the light still, so the triangle count comes from a finished frame
        // of the still scene.
        bench::engineFrame(e);
        const int triangles = e.triangleCount;
        int step = 0;
        const bench::FrameTimes moving = bench::measureFrames(
            [&] {
                // A light that moves marks every object dirty: every volume is rebuilt.
                command(e, kClassLight, "position", 0, L[0] + float(++step % 2), L[1], -L[2]);
                bench::engineFrame(e);
            },
            seconds);
        printf("engine  %-24s %8.2f ms/frame  %7.2f ms cpu  still  (%d triangles drawn, volumes included)\n",
               s.name, still.wall, still.cpu, triangles);
        printf("engine  %-24s %8.2f ms/frame  %7.2f ms cpu  light moving every frame\n", s.name, moving.wall,
               moving.cpu);
        printf("engine  %-24s switching %d shadows on (volumes built) %.2f ms, first frame %.2f ms\n", s.name, n,
               activateMs, firstMs);
        // Scene 2's large object sits in slot 0; only its first mesh's first material is shown as
        // the face count.
        if (k == 2) {
            cObject& big = *e.objects.at(0);
            printf("adjacency  %d materials of %d faces: %.2f ms\n", big.meshCount,
                   big.meshes[0].materials[0].faceCount, adjacencyMs(big));
        }
    }

    // One material of 20,000 faces.
    clearScene(e, false);
    // The sphere is stored in a local Scene, which stays alive until the end of main.
    bench::Scene one;
    one.meshes.push_back(bench::sphere(10, 100, 100));
    cObject& ball = bench::addObject(e, 0, {{&one.meshes[0]}, {0, 0, -100}, {0, 0}}, texture);
    const cMaterial& g = ball.meshes[0].materials[0];
    printf("adjacency  1 material of %d faces: %.2f ms\n", g.faceCount, adjacencyMs(ball));
    // The search runs on the same material as the adjacency above, so the two timings can be
    // compared.
    if (pairwise) printf("pairwise search, same material: %.0f ms\n", pairwiseMs(ball.meshes[0], g));
    bench::stopBenchEngine(bench);
    return 0;
}
