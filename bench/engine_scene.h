// Benchmark scenes built in the engine: the checker texture as a file the engine
// loads, and objects made in memory from the scenes' arrays (object_scenes.h).
#pragma once

#include <FreeImage.h>
#include <GL/gl.h>

#include <filesystem>
#include <string>

#include "app/engine.h"
#include "app/frame_loop.h"
#include "assets/texture_table.h"
#include "core/engine.h"
#include "object_scenes.h"
#include "scene/scene_render.h"
#include "scene/object.h"

namespace bench {

// One real frame of the engine, the pacing gate held open.
inline void engineFrame(Engine& e) {
    e.lastFrameTick = 0;
    e.frameDelay = 0;
    if (beginFrame(e)) {
        renderScene(e);
        endFrame(e);
    }
}

inline void writeTexture(const std::string& path) {
    const std::vector<uint8_t> p = texturePixels();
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

// An active object of the placed meshes in the slot, one material per mesh with the
// texture; normals as the scene gives them, bounds and placement computed.
inline cObject& addObject(Engine& e, int slot, const Placed& p, int16_t texture) {
    auto o = std::make_unique<cObject>();
    o->active = true;
    o->primitive = GL_TRIANGLES;
    o->meshCount = int32_t(p.meshes.size());
    o->meshes = std::make_unique<cMesh[]>(p.meshes.size());
    for (size_t i = 0; i < p.meshes.size(); ++i) {
        const Mesh& src = *p.meshes[i];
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
    return *e.objects.slot[slot];
}

// The engine on a temporary data folder that holds the checker texture.
struct BenchEngine {
    std::filesystem::path data;
    Engine* e = nullptr;
    int16_t texture = 0;
};

inline bool startBenchEngine(BenchEngine& b) {
    char tmpl[] = "/tmp/valdrin-bench-XXXXXX";
    if (!mkdtemp(tmpl)) return false;
    b.data = tmpl;
    StartOptions o;
    o.dataFolder = b.data.string() + "/";
    o.startScript = false;
    if (!startEngine(o)) return false;
    b.e = gEngine;
    writeTexture((b.data / "checker.png").string());
    // Slot 0 means "no texture": keep it taken so the checker gets a real id.
    b.e->textures[0].inUse = 1;
    b.texture = loadTexture(*b.e, "checker", GL_REPEAT);
    return true;
}

inline void stopBenchEngine(BenchEngine& b) {
    releaseEngine();
    std::filesystem::remove_all(b.data);
}

}  // namespace bench
