// The screen-pass scenes that bench_effects_peer (the engine, scenes 3–7) and the
// floor program bench_screen_passes_floor both draw: the 100 tori of
// object_scenes.h, textured, alone and with one screen effect at its defaults.
// The tori glow where their glow texture ("lite") is bright.
#pragma once

#include <cstdint>
#include <vector>

#include "object_scenes.h"

namespace bench {

constexpr int kScreenPassScenes = 5;
enum ScreenPassConfig : int { kPassBase, kPassBlur, kPassGlow, kPassBloomScene, kPassBloomFull };
constexpr const char* kScreenPassNames[kScreenPassScenes] = {"tori, no effect", "tori + blur", "tori + glow",
                                                             "tori + bloom, scene", "tori + bloom, full-screen"};

// The effects' defaults.
constexpr int kWorkEdge = 512, kBlurPasses = 4, kBlurOffset = 2;
constexpr float kPassWeight = 0.3f;
constexpr float kBloomThreshold[4] = {0.5f, 0.5f, 0.5f, 1.0f};
constexpr float kBlurTint[4] = {0.5f, 0.5f, 0.5f, 1.0f};

// The glow texture: the checker's bright squares lit, the rest black.
inline std::vector<uint8_t> litePixels() {
    std::vector<uint8_t> p(256 * 256 * 3);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            uint8_t* t = &p[3 * (y * 256 + x)];
            const bool on = ((x / 32) + (y / 32)) % 2;
            t[0] = uint8_t(on ? 255 : 0);
            t[1] = uint8_t(on ? 180 : 0);
            t[2] = uint8_t(on ? 60 : 0);
        }
    return p;
}

}  // namespace bench

#ifdef VALDRIN_ENGINE_SIDE
#include "app/dispatcher.h"
#include "engine_scene.h"
#include "tests/support/commands.h"

namespace bench {

// The tori with their glow texture (the base pass ignores it: lightmaps off), and
// the configuration's effect made and switched on.
inline void screenPassScene(BenchEngine& b, int config) {
    Engine& e = *b.e;
    const std::vector<uint8_t> lite = litePixels();
    FIBITMAP* dib = FreeImage_Allocate(256, 256, 24);
    for (int y = 0; y < 256; ++y) {
        BYTE* row = FreeImage_GetScanLine(dib, y);
        for (int x = 0; x < 256; ++x) {
            row[3 * x + FI_RGBA_RED] = lite[3 * (y * 256 + x)];
            row[3 * x + FI_RGBA_GREEN] = lite[3 * (y * 256 + x) + 1];
            row[3 * x + FI_RGBA_BLUE] = lite[3 * (y * 256 + x) + 2];
        }
    }
    FreeImage_Save(FIF_PNG, dib, (b.data / "lite.png").c_str(), 0);
    FreeImage_Unload(dib);
    const int16_t liteId = loadTexture(e, "lite", GL_REPEAT);
    static const std::vector<Scene> scenes = makeScenes();
    const Scene& s = scenes[1];
    for (size_t i = 0; i < s.objects.size(); ++i) {
        cObject& o = addObject(e, int(i), s.objects[i], b.texture);
        for (int m = 0; m < o.meshCount; ++m) o.meshes[m].materials[0].texture[kTexLightmap] = liteId;
    }
    e.lightmapEnable = false;
    auto on = [&](uint8_t cls, const char* word) {
        executeCommand(e, cmd(kClassNew, word));
        executeCommand(e, cmd(cls, "active", 0, 1));
    };
    if (config == kPassBlur) on(kClassBlur, "cBlur");
    if (config == kPassGlow) on(kClassGlow, "cGlow");
    if (config == kPassBloomScene || config == kPassBloomFull) {
        executeCommand(e, cmd(kClassNew, "cBloom"));
        executeCommand(e, cmd(kClassBloom, "fullscreen", 0, config == kPassBloomFull));
        executeCommand(e, cmd(kClassBloom, "active", 0, 1));
    }
}

}  // namespace bench
#endif
