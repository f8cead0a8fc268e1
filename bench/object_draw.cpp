// Object drawing through the engine: the three scenes of object_scenes.h drawn by the
// real frame (beginFrame, renderScene, endFrame with its swap), median ms per frame.
// Compare with bench_object_draw_minimal on the same machine (bench/README.md).
#include <GL/gl.h>

#include <cstdlib>

#include "app/frame_loop.h"
#include "assets/screenshot.h"
#include "engine_scene.h"
#include "scene/object.h"
#include "scene/scene_render.h"

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
    const int only = argc > 2 ? std::atoi(argv[2]) : -1;  // one scene (0, 1, 2) or all
    const std::string shot = argc > 3 ? argv[3] : "";     // screenshot prefix, optional
    bench::BenchEngine bench;
    if (!bench::startBenchEngine(bench)) return 1;
    Engine& e = *bench.e;
    const int16_t texture = bench.texture;

    const std::vector<bench::Scene> scenes = bench::makeScenes();
    for (int k = 0; k < int(scenes.size()); ++k) {
        if (only >= 0 && k != only) continue;
        const bench::Scene& s = scenes[k];
        for (int i = 0; i < e.objects.count; ++i) deleteObject(e, i);
        for (size_t i = 0; i < s.objects.size(); ++i) bench::addObject(e, int(i), s.objects[i], texture);
        auto frame = [&] { bench::engineFrame(e); };
        // The triangle count is the last measured frame's.
        const bench::FrameTimes t = bench::measureFrames(frame, seconds);
        if (!shot.empty() && beginFrame(e)) {
            renderScene(e);
            const std::string path = writeScreenshot(e);
            if (!path.empty()) std::filesystem::rename(path, shot + std::to_string(k) + ".png");
            endFrame(e);
        }
        printf("engine  %-24s %8.2f ms/frame  %7.2f ms cpu  %7.2f ms all-cpu  (%d triangles drawn of %ld, %d samples)\n", s.name,
               t.wall, t.cpu, t.all, e.triangleCount, s.triangles(), e.sampleCount);
    }
    bench::stopBenchEngine(bench);
    return 0;
}
