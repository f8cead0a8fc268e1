// Object drawing through the engine: the three scenes of object_scenes.h drawn by the
// real frame (beginFrame, renderScene, endFrame with its swap), median ms per frame.
// Compare with bench_object_draw_minimal on the same machine (bench/README.md).
#include <GL/gl.h>

#include <cstdlib>
#include <filesystem>

#include "app/engine.h"
#include "app/frame_loop.h"
#include "assets/texture_table.h"
#include "engine_scene.h"
#include "scene/scene_render.h"
#include "scene/object.h"

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
    const int only = argc > 2 ? std::atoi(argv[2]) : -1;  // one scene (0, 1, 2) or all
    char tmpl[] = "/tmp/valdrin-bench-XXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    const std::filesystem::path data = tmpl;
    StartOptions o;
    o.dataFolder = data.string() + "/";
    o.startScript = false;
    if (!startEngine(o)) return 1;
    Engine& e = *gEngine;
    bench::writeTexture((data / "checker.png").string());
    // Slot 0 means "no texture": keep it taken so the checker gets a real id.
    e.textures[0].inUse = 1;
    const int16_t texture = loadTexture(e, "checker", GL_REPEAT);

    const std::vector<bench::Scene> scenes = bench::makeScenes();
    for (int k = 0; k < int(scenes.size()); ++k) {
        if (only >= 0 && k != only) continue;
        const bench::Scene& s = scenes[k];
        for (int i = 0; i < e.objects.count; ++i) deleteObject(e, i);
        for (size_t i = 0; i < s.objects.size(); ++i) bench::addObject(e, int(i), s.objects[i], texture);
        auto frame = [&] {
            e.lastFrameTick = 0;
            e.frameDelay = 0;
            if (beginFrame(e)) {
                renderScene(e);
                endFrame(e);
            }
        };
        const bench::FrameTimes t = bench::measureFrames(frame, seconds);
        frame();
        printf("engine  %-24s %8.2f ms/frame  %7.2f ms cpu  (%d triangles drawn of %ld)\n", s.name, t.wall,
               t.cpu, e.triangleCount, s.triangles());
    }
    releaseEngine();
    std::filesystem::remove_all(data);
    return 0;
}
