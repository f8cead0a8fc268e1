// Effects through the engine's real frame (beginFrame, renderScene, endFrame with its
// swap), scene by scene, for comparison with Irrlicht 1.8 (bench_effects_irrlicht,
// scenes 0–2 of effect_scenes.h) and with a minimal GL program doing the screen
// passes (bench_screen_passes_floor, scenes 3–7: the 100 tori of object_scenes.h
// alone, with the blur, the glow, the scene bloom and the full-screen bloom).
//   bench_effects_peer [seconds] [scene] [screenshot prefix]
// A negative number of seconds runs exactly that many frames (callgrind).
#define VALDRIN_ENGINE_SIDE
#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/dispatcher.h"
#include "app/frame_loop.h"
#include "assets/cube_map.h"
#include "assets/screenshot.h"
#include "effect_scenes.h"
#include "effects/particle.h"
#include "effects/skybox.h"
#include "scene/camera.h"
#include "effects/water.h"
#include "engine_scene.h"
#include "scene/object.h"
#include "scene/projection.h"
#include "scene/scene_render.h"
#include "screen_pass_scenes.h"
#include "tests/support/commands.h"

namespace {

// The slot is a float because slot numbers come back from executeCommand as float results.
void command(Engine& e, uint8_t cls, float slot, const char* word, float a1 = 0, float a2 = 0, float a3 = 0) {
    executeCommand(e, cmd(cls, word, slot, a1, a2, a3));
}

// Writes packed pixels with 3 or 4 channels as a PNG and returns FreeImage_Save's result. For
// example, with 3 channels and w = 64, pixel (2, 1) starts at byte 3·66 = 198.
bool writeRgba(const std::filesystem::path& path, const std::vector<uint8_t>& p, int w, int h, int channels) {
    FIBITMAP* dib = FreeImage_Allocate(w, h, 8 * channels);
    for (int y = 0; y < h; ++y) {
        BYTE* row = FreeImage_GetScanLine(dib, y);   // bottom-up, as GL rows
        for (int x = 0; x < w; ++x) {
            const uint8_t* s = &p[size_t(channels) * (size_t(y) * w + x)];
            row[channels * x + FI_RGBA_RED] = s[0];
            row[channels * x + FI_RGBA_GREEN] = s[1];
            row[channels * x + FI_RGBA_BLUE] = s[2];
            if (channels == 4) row[channels * x + FI_RGBA_ALPHA] = s[3];
        }
    }
    const bool ok = FreeImage_Save(FIF_PNG, dib, path.c_str(), 0);
    FreeImage_Unload(dib);
    return ok;
}

// Sets yaw and pitch with no roll, and marks everything dirty so the next frame uses the new view.
void turnCamera(Engine& e, const float turn[2]) {
    e.camRot = {turn[0], turn[1], 0};
    markAllDirty(e);
}

void particleScene(bench::BenchEngine& b) {
    Engine& e = *b.e;
    writeRgba(b.data / "puff.png", bench::puffPixels(), 64, 64, 4);
    const int16_t puff = loadTexture(e, "puff", GL_REPEAT);
    for (int k = 0; k < bench::kEmitters; ++k) {
        // The new emitter's slot number comes back as the command's result.
        const float p = float(executeCommand(e, cmd(kClassNew, "cParticle", -1)).result);
        float at[3];
        bench::emitterPosition(k, at);
        // The z of the shared emitter position is negated here.
        command(e, kClassParticle, p, "position", at[0], at[1], -at[2]);
        command(e, kClassParticle, p, "total", bench::kParticlesEach);
        command(e, kClassParticle, p, "volume", bench::kParticleBox, bench::kParticleBox, bench::kParticleBox);
        command(e, kClassParticle, p, "size", bench::kParticleSize);
        const float* c = bench::kParticleColour;
        command(e, kClassParticle, p, "rgb1", c[0], c[1], c[2]);
        // Start and end colours are the same, so a particle's colour never changes.
        command(e, kClassParticle, p, "rgb2", c[0], c[1], c[2]);
        command(e, kClassParticle, p, "dead", 0);    // immortal and still: a picture the peer can match
        command(e, kClassParticle, p, "texture", puff);
        command(e, kClassParticle, p, "speed", 0);   // a tick every frame
        command(e, kClassParticle, p, "active", 1);
        // With the ramp count at the pool size, the whole pool is born in the first frame,
        // matching the peer's one-time handover.
        e.particles.at(int(p))->rampCount = bench::kParticlesEach;   // the whole pool is born at once
    }
    // The births of the first frame draw from this seed (bench::particlePositions).
    std::srand(bench::kParticleSeed);
}

// The births must be where the peer puts its particles.
void checkParticles(Engine& e) {
    // Walks the emitters in slot order and compares each coordinate exactly with the list. Any
    // coordinate past the list's end counts as wrong. The result is only reported, and the run
    // goes on.
    const std::vector<float> want = bench::particlePositions();
    size_t i = 0, wrong = 0;
    for (int k = 0; k < e.particles.count; ++k)
        if (const cParticle* p = e.particles.at(k))
            for (const Particle& q : p->particles)
                for (int c = 0; c < 3; ++c, ++i) wrong += i >= want.size() || q.position[c] != want[i];
    if (wrong) fprintf(stderr, "engine: %zu particle coordinates differ from the peer's\n", wrong);
}

void skyboxScene(bench::BenchEngine& b) {
    Engine& e = *b.e;
    // Face files are named "sky" followed by each suffix, with 3 channels at the shared edge.
    for (int k = 0; k < kSkyFaces; ++k)
        writeRgba(b.data / (std::string("sky") + kSkyboxSuffixes[k] + ".png"), bench::skyPixels(k), bench::kSkyEdge,
                  bench::kSkyEdge, 3);
    // Creates the sky box, loads its faces with the "sky" command, then turns it on.
    executeCommand(e, cmd(kClassNew, "cSkybox"));
    executeCommand(e, cmd(kClassSkybox, "sky"));
    executeCommand(e, cmd(kClassSkybox, "active", 1));
    turnCamera(e, bench::kSkyTurn);
}

// Builds a one-mesh object from the water grid in object slot 0, textured with the checker, then
// puts water on that object.
void waterScene(bench::BenchEngine& b) {
    Engine& e = *b.e;
    const bench::Grid g = bench::waterGrid();
    auto o = std::make_unique<cObject>();
    o->active = true;
    o->primitive = GL_TRIANGLES;
    o->meshCount = 1;
    o->meshes = std::make_unique<cMesh[]>(1);
    cMesh& m = o->meshes[0];
    // Each vertex has three floats. For example, a 64 × 64 grid gives 4096 vertices from 12,288
    // floats, and every index fits in uint16_t.
    m.vertexCount = m.texCoordCount = int32_t(g.v.size() / 3);
    m.vertices = std::make_unique<float[]>(g.v.size());
    m.normals = std::make_unique<float[]>(g.n.size());
    m.texCoords = std::make_unique<float[]>(g.uv.size());
    std::copy(g.v.begin(), g.v.end(), m.vertices.get());
    std::copy(g.n.begin(), g.n.end(), m.normals.get());
    std::copy(g.uv.begin(), g.uv.end(), m.texCoords.get());
    m.materialCount = 1;
    m.materials = std::make_unique<cMaterial[]>(1);
    cMaterial& mat = m.materials[0];
    mat.faceCount = int32_t(g.idx.size() / 3);
    mat.indices = std::make_unique<uint16_t[]>(g.idx.size());
    std::copy(g.idx.begin(), g.idx.end(), mat.indices.get());
    mat.diffuse = {1, 1, 1, 1};
    mat.texture[kTexBase] = b.texture;
    o->position = {bench::kWaterCentre[0], bench::kWaterCentre[1], bench::kWaterCentre[2]};
    computeBounds(*o);
    updateMatrix(*o);
    e.objects.slot[0] = adopt(std::move(o));
    // The count is raised to the high-water mark so that slot 0 is counted.
    e.objects.count = e.objects.highWater();
    const float w = float(executeCommand(e, cmd(kClassNew, "cWater", 0)).result);
    command(e, kClassWater, w, "wave", 0, bench::kWaterWave, 0.02f);
    command(e, kClassWater, w, "speed", 10, 50);
    command(e, kClassWater, w, "active", 1);
    // Reseeds rand, so each run of this scene starts from the same sequence.
    std::srand(bench::kParticleSeed);
    turnCamera(e, bench::kWaterTurn);
}

// Empties the scene and resets the view before each scene is built.
void clearScene(Engine& e) {
    executeCommand(e, cmd(kClassScene, "cleanup"));
    e.camRot = {0, 0, 0};
    markAllDirty(e);
    // The cleanup released every texture slot, the checker's and slot 0's hold too.
    e.textures[0].inUse = 1;
}

}  // namespace

int main(int argc, char** argv) {
    // A negative seconds value runs that many frames (see measureFrames). Scene indices past
    // kEffectScenes pick screen-pass configurations.
    const double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
    const int only = argc > 2 ? std::atoi(argv[2]) : -1;
    const std::string shot = argc > 3 ? argv[3] : "";
    bench::BenchEngine b;
    if (!bench::startBenchEngine(b)) return 1;
    Engine& e = *b.e;
    for (int k = 0; k < bench::kEffectScenes + bench::kScreenPassScenes; ++k) {
        if (only >= 0 && k != only) continue;
        clearScene(e);
        // The checker is reloaded for each scene, because the cleanup released its slot.
        b.texture = loadTexture(e, "checker", GL_REPEAT);
        std::string name;
        if (k == 0) particleScene(b);
        if (k == 1) skyboxScene(b);
        if (k == 2) waterScene(b);
        if (k < bench::kEffectScenes) name = bench::kEffectSceneNames[k];
        if (k >= bench::kEffectScenes) {
            const int config = k - bench::kEffectScenes;
            name = bench::kScreenPassNames[config];
            bench::screenPassScene(b, config);
        }
        auto frame = [&] { bench::engineFrame(e); };
        const bench::FrameTimes t = bench::measureFrames(frame, seconds);
        // Runs after the timed frames, once the first frame's births have happened.
        if (k == 0) checkParticles(e);
        if (!shot.empty()) {
            // The picture after the post-render passes, as the viewer gets it.
            e.frameCapturePath = shot + std::to_string(k) + ".png";
            bench::engineFrame(e);
        }
        // The sample count is the one the engine reports.
        printf("engine  %-24s %8.2f ms/frame  %7.2f ms cpu  %7.2f ms all-cpu  (%d samples)\n", name.c_str(), t.wall,
               t.cpu, t.all, e.sampleCount);
        fflush(stdout);
    }
    bench::stopBenchEngine(b);
    return 0;
}
