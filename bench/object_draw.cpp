// Object drawing through the engine: the three scenes of object_scenes.h drawn by the
// real frame (beginFrame, renderScene, endFrame with its swap), median ms per frame.
// Compare with bench_object_draw_minimal on the same machine (bench/README.md).
#include <FreeImage.h>
#include <GL/gl.h>

#include <cstdlib>
#include <filesystem>

#include "app/engine.h"
#include "app/frame_loop.h"
#include "assets/screenshot.h"
#include "assets/texture_table.h"
#include "scene/scene_render.h"
#include "object_scenes.h"
#include "scene/object.h"

namespace {

void writeTexture(const std::string& path) {
    const std::vector<uint8_t> p = bench::texturePixels();
    FIBITMAP* dib = FreeImage_Allocate(256, 256, 24);
    for (int y = 0; y < 256; ++y) {
        BYTE* row = FreeImage_GetScanLine(dib, y);  // bottom-up, as GL rows
        for (int x = 0; x < 256; ++x) {
            row[3 * x + FI_RGBA_RED] = p[3 * (y * 256 + x)];
            row[3 * x + FI_RGBA_GREEN] = p[3 * (y * 256 + x) + 1];
            row[3 * x + FI_RGBA_BLUE] = p[3 * (y * 256 + x) + 2];
        }
    }
    FreeImage_Save(FIF_PNG, dib, path.c_str(), 0);
    FreeImage_Unload(dib);
}

void addObject(Engine& e, int slot, const bench::Placed& p, int16_t texture) {
    auto o = std::make_unique<cObject>();
    o->active = true;
    o->primitive = GL_TRIANGLES;
    o->meshCount = int32_t(p.meshes.size());
    o->meshes = std::make_unique<cMesh[]>(p.meshes.size());
    for (size_t i = 0; i < p.meshes.size(); ++i) {
        const bench::Mesh& src = *p.meshes[i];
        cMesh& m = o->meshes[i];
        m.vertexCount = m.texCoordCount = src.vertices();
        m.vertices = std::make_unique<float[]>(src.v.size());
        m.normals = std::make_unique<float[]>(src.n.size());
        m.texCoords = std::make_unique<float[]>(src.uv.size());
        std::copy(src.v.begin(), src.v.end(), m.vertices.get());
        std::copy(src.n.begin(), src.n.end(), m.normals.get());
        std::copy(src.uv.begin(), src.uv.end(), m.texCoords.get());
        m.materialCount = 1;
        m.materials = std::make_unique<cMaterial[]>(1);
        cMaterial& g = m.materials[0];
        g.faceCount = src.triangles();
        g.indices = std::make_unique<uint16_t[]>(src.idx.size());
        std::copy(src.idx.begin(), src.idx.end(), g.indices.get());
        g.diffuse = {1, 1, 1, 1};
        g.texture[kTexBase] = texture;
    }
    o->position = {p.pos[0], p.pos[1], p.pos[2]};
    o->rotation = {p.rot[0], p.rot[1], 0};
    computeBounds(*o);
    updateMatrix(*o);
    e.objects.slot[slot] = adopt(std::move(o));
    e.objects.count = e.objects.highWater();
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
    const int only = argc > 2 ? std::atoi(argv[2]) : -1;  // one scene (0, 1, 2) or all
    const std::string shot = argc > 3 ? argv[3] : "";     // screenshot prefix, optional
    char tmpl[] = "/tmp/valdrin-bench-XXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    const std::filesystem::path data = tmpl;
    StartOptions o;
    o.dataFolder = data.string() + "/";
    o.startScript = false;
    if (!startEngine(o)) return 1;
    Engine& e = *gEngine;
    writeTexture((data / "checker.png").string());
    // Slot 0 means "no texture": keep it taken so the checker gets a real id.
    e.textures[0].inUse = 1;
    const int16_t texture = loadTexture(e, "checker", GL_REPEAT);

    const std::vector<bench::Scene> scenes = bench::makeScenes();
    for (int k = 0; k < int(scenes.size()); ++k) {
        if (only >= 0 && k != only) continue;
        const bench::Scene& s = scenes[k];
        for (int i = 0; i < e.objects.count; ++i) deleteObject(e, i);
        for (size_t i = 0; i < s.objects.size(); ++i) addObject(e, int(i), s.objects[i], texture);
        auto frame = [&] {
            e.lastFrameTick = 0;
            e.frameDelay = 0;
            if (beginFrame(e)) {
                renderScene(e);
                endFrame(e);
            }
        };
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
    releaseEngine();
    std::filesystem::remove_all(data);
    return 0;
}
