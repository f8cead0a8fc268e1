// How the effects draw: the skybox and particle pictures as they were before the
// effects set their own states (blending off and one sample per pixel for the sky,
// fragments of alpha 0 dropped for particles), streamed vertex data drawn alike from
// buffer objects and from client arrays, glow and bloom alike in their framebuffer
// object and in the back buffer, and what each leaves behind.
#include "effect_fixture.h"

#include <FreeImage.h>

#include "assets/cube_map.h"
#include "bench/effect_scenes.h"
#include "effects/bloom.h"
#include "effects/glow.h"
#include "effects/particle.h"
#include "effects/skybox.h"
#include "effects/water.h"
#include "scene/camera.h"
#include "platform/platform.h"
#include "tests/support/capacity.h"

namespace {

using Picture = std::vector<uint8_t>;   // RGB rows, bottom-up

bool isBuffer(GLuint name) {
    static auto query = reinterpret_cast<PFNGLISBUFFERARBPROC>(platform::glProc("glIsBufferARB"));
    return query && query(name);
}

bool saveImage(const fs::path& path, const std::vector<uint8_t>& p, int w, int h, int channels) {
    FIBITMAP* dib = FreeImage_Allocate(w, h, 8 * channels);
    for (int y = 0; y < h; ++y) {
        BYTE* row = FreeImage_GetScanLine(dib, y);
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

// A reference picture: the engine's frame as it was, box-averaged by 4 each way.
Picture loadReference(const char* name, int& w, int& h) {
    const std::string path = std::string(VALDRIN_TEST_PICTURES) + name;
    FIBITMAP* dib = FreeImage_Load(FIF_PNG, path.c_str(), 0);
    if (!dib) return {};
    w = int(FreeImage_GetWidth(dib));
    h = int(FreeImage_GetHeight(dib));
    Picture p(size_t(w) * h * 3);
    for (int y = 0; y < h; ++y) {
        const BYTE* row = FreeImage_GetScanLine(dib, y);
        for (int x = 0; x < w; ++x) {
            uint8_t* t = &p[3 * (size_t(y) * w + x)];
            t[0] = row[3 * x + FI_RGBA_RED];
            t[1] = row[3 * x + FI_RGBA_GREEN];
            t[2] = row[3 * x + FI_RGBA_BLUE];
        }
    }
    FreeImage_Unload(dib);
    return p;
}

class EffectStates : public EffectTest {
  protected:
    void SetUp() override {
        EffectTest::SetUp();
        if (HasFatalFailure()) return;
        // The scenes are the benchmark's, which keeps slot 0 for "no texture".
        setClearColour(*e, 0, 0, 0, 1);
    }

    Picture window() {
        Picture p(size_t(e->width) * e->height * 3);
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, e->width, e->height, GL_RGB, GL_UNSIGNED_BYTE, p.data());
        return p;
    }
    // The finished picture of the next frame.
    Picture framePicture() {
        begin();
        overlays();
        Picture p = window();
        swap();
        return p;
    }
    static Picture shrink(const Picture& p, int w, int h) {
        Picture out(size_t(w / 4) * (h / 4) * 3);
        for (int y = 0; y < h / 4; ++y)
            for (int x = 0; x < w / 4; ++x)
                for (int c = 0; c < 3; ++c) {
                    int sum = 0;
                    for (int dy = 0; dy < 4; ++dy)
                        for (int dx = 0; dx < 4; ++dx) sum += p[3 * (size_t(4 * y + dy) * w + 4 * x + dx) + c];
                    out[3 * (size_t(y) * (w / 4) + x) + c] = uint8_t((sum + 8) / 16);
                }
        return out;
    }
    // Cells whose colour differs by more than `tolerance` in a channel.
    static int differing(const Picture& a, const Picture& b, int tolerance, int* worst = nullptr) {
        int n = 0, most = 0;
        for (size_t i = 0; i + 2 < a.size() && i + 2 < b.size(); i += 3) {
            int d = 0;
            for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(int(a[i + c]) - int(b[i + c])));
            most = std::max(most, d);
            n += d > tolerance;
        }
        if (worst) *worst = most;
        return n;
    }
    void expectLikeReference(const char* name) {
        int w = 0, h = 0;
        const Picture want = loadReference(name, w, h);
        ASSERT_FALSE(want.empty()) << name;
        ASSERT_EQ(w, e->width / 4);
        const Picture got = shrink(framePicture(), e->width, e->height);
        int worst = 0;
        // A few cells along the sky's seams may differ: there one sample per pixel
        // takes one face where four took both.
        EXPECT_LE(differing(got, want, 6, &worst), w * h / 500) << name << ", worst difference " << worst;
    }

    void particleScene(int emitters) {
        saveImage(data / "puff.png", bench::puffPixels(), 64, 64, 4);
        const int16_t puff = loadTexture(*e, "puff", GL_REPEAT);
        ASSERT_GT(puff, 0);
        for (int k = 0; k < emitters; ++k) {
            const int p = run(kClassNew, "cParticle", -1).result;
            ASSERT_GE(p, 0);
            float at[3];
            bench::emitterPosition(k, at);
            const float b = bench::kParticleBox, *c = bench::kParticleColour;
            for (auto [w, a1, a2, a3] :
                 {std::tuple{"position", at[0], at[1], -at[2]}, {"total", float(bench::kParticlesEach), 0.f, 0.f},
                  {"volume", b, b, b}, {"size", bench::kParticleSize, 0.f, 0.f}, {"rgb1", c[0], c[1], c[2]},
                  {"rgb2", c[0], c[1], c[2]}, {"dead", 0.f, 0.f, 0.f}, {"texture", float(puff), 0.f, 0.f},
                  {"speed", 0.f, 0.f, 0.f}, {"active", 1.f, 0.f, 0.f}})
                ASSERT_TRUE(run(kClassParticle, w, float(p), a1, a2, a3).recognised) << w;
            e->particles.at(p)->rampCount = bench::kParticlesEach;
        }
        std::srand(bench::kParticleSeed);
    }
    void skyScene() {
        for (int k = 0; k < kSkyFaces; ++k)
            saveImage(data / (std::string("sky") + kSkyboxSuffixes[k] + ".png"), bench::skyPixels(k),
                      bench::kSkyEdge, bench::kSkyEdge, 3);
        ASSERT_EQ(run(kClassNew, "cSkybox").result, 1);
        ASSERT_TRUE(run(kClassSkybox, "sky").recognised);
        run(kClassSkybox, "active", 1);
        e->camRot = {bench::kSkyTurn[0], bench::kSkyTurn[1], 0};
        markAllDirty(*e);
    }
    // The grid of the water benchmark with the slot's texture, simulated.
    void waterScene(int16_t texture) {
        const bench::Grid g = bench::waterGrid();
        testobj::Shape shape;
        shape.v = g.v;
        shape.uv = g.uv;
        shape.idx = g.idx;
        cObject& o = testobj::place(*e, 0, {shape}, {bench::kWaterCentre[0], bench::kWaterCentre[1],
                                                     bench::kWaterCentre[2]});
        o.meshes[0].materials[0].texture[kTexBase] = texture;
        const float w = float(run(kClassNew, "cWater", 0).result);
        run(kClassWater, "wave", w, 0, 3, 0.02f);
        run(kClassWater, "coord", w, 20, 20);
        run(kClassWater, "active", w, 1);
        e->camRot = {bench::kWaterTurn[0], bench::kWaterTurn[1], 0};
        markAllDirty(*e);
    }
};

TEST_F(EffectStates, SkyAndParticlePicturesAreTheOnesBeforeTheEffectsSetTheirStates) {
    VALDRIN_NEEDS_SLOTS(bench::kEmitters, kTableSlots, "particle emitter");
    e->textures[0].inUse = 1;
    particleScene(bench::kEmitters);
    frame();
    expectLikeReference("particles.png");
    // The same pool draws through the alpha test: no fragment of alpha 0 is blended.
    begin();
    GLint func = 0;
    glGetIntegerv(GL_ALPHA_TEST_FUNC, &func);
    EXPECT_EQ(func, GL_GREATER);
    overlays();
    swap();

    for (int i = 0; i < e->particles.count; ++i) run(kClassDelete, "cParticle", float(i));
    skyScene();
    expectLikeReference("sky.png");
    // The last frame's effects left blending on; the sky still draws opaque and gives
    // multisampling back to the objects after it.
    setSwitch(e->gl, kGlBlend, true);
    expectLikeReference("sky.png");
    EXPECT_TRUE(switchIsOn(e->gl, kGlMultisample) == e->multisample);
}

// Faces without alpha are drawn opaque; a face image with alpha still lets the
// background colour through, as under the blending the scene effects leave on.
TEST_F(EffectStates, SkyFacesWithAlphaLetTheBackgroundThrough) {
    setClearColour(*e, 1, 0, 0, 1);
    ASSERT_EQ(run(kClassNew, "cSkybox").result, 1);
    run(kClassSkybox, "active", 1);
    struct Case {
        const char* name;
        int channels;
        int red, blue;   // expected at the centre
    } cases[] = {{"opaque", 3, 0, 255}, {"veiled", 4, 127, 128}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> pixels = c.channels == 3 ? std::vector<uint8_t>(16 * 16 * 3, 0)
                                                            : std::vector<uint8_t>(16 * 16 * 4, 0);
        std::vector<uint8_t> face = pixels;
        for (size_t i = 0; i < face.size(); i += size_t(c.channels)) {
            face[i + 2] = 255;
            if (c.channels == 4) face[i + 3] = 128;
        }
        for (int k = 0; k < kSkyFaces; ++k)
            saveImage(data / (std::string(c.name) + kSkyboxSuffixes[k] + ".png"), face, 16, 16, c.channels);
        ASSERT_TRUE(run(kClassSkybox, c.name).recognised);
        // The last frame's effects left blending on in the over mode.
        setSwitch(e->gl, kGlBlend, true);
        setBlendFunc(e->gl, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        const Picture p = framePicture();
        const size_t centre = 3 * (size_t(e->height / 2) * e->width + e->width / 2);
        EXPECT_NEAR(p[centre], c.red, 3);
        EXPECT_NEAR(p[centre + 2], c.blue, 3);
    }
}

// A pass before the scene that leaves multisampling off (a working texture's, the
// last frame's screen passes) does not reach the viewer's pass: the particles drawn
// in it are smoothed as the context allows.
TEST_F(EffectStates, TheScenePassIsMultisampledWhateverRanBefore) {
    if (!e->multisample) GTEST_SKIP() << "the context has no samples";
    VALDRIN_NEEDS_SLOTS(1, kTableSlots, "particle emitter");
    e->textures[0].inUse = 1;
    particleScene(1);
    setSwitch(e->gl, kGlMultisample, false);
    begin();
    EXPECT_EQ(glIsEnabled(GL_MULTISAMPLE), GL_TRUE);
    overlays();
    swap();
}

TEST_F(EffectStates, StreamedVerticesDrawAlikeFromBufferObjectsAndClientArrays) {
    VALDRIN_NEEDS_SLOTS(2, kTableSlots, "particle emitter");
    if (!e->bufferObjects) GTEST_SKIP() << "the context has no buffer objects";
    e->textures[0].inUse = 1;
    const int16_t checker = solidTexture("plain", Rgba{200, 160, 90, 255});
    waterScene(checker);
    // A fluid on a second grid beside the water: still, but rewritten every step.
    const bench::Grid g = bench::waterGrid();
    testobj::Shape grid;
    grid.v = g.v;
    grid.uv = g.uv;
    grid.idx = g.idx;
    cObject& pool = testobj::place(*e, 1, {grid}, {bench::kWaterCentre[0] + 70, bench::kWaterCentre[1],
                                                   bench::kWaterCentre[2] - 60});
    pool.meshes[0].materials[0].texture[kTexBase] = checker;
    const float fluid = float(run(kClassNew, "cFluide", 1).result);
    ASSERT_GE(fluid, 0);
    run(kClassFluid, "active", fluid, 1);
    particleScene(2);
    // Both paths run the same frames from the same seed; the second takes the pictures.
    auto pictures = [&](bool buffers) {
        e->bufferObjects = buffers;
        std::srand(bench::kParticleSeed);
        frame();
        return framePicture();
    };
    const Picture buffered = pictures(true);
    const cParticle& p = *e->particles.at(0);
    ASSERT_NE(p.stream.name, 0u);
    EXPECT_TRUE(isBuffer(p.stream.name));
    const cMesh& water = e->objects.at(0)->meshes[0];
    ASSERT_NE(water.stream.name, 0u);
    const cMesh& fluidMesh = e->objects.at(1)->meshes[0];
    ASSERT_NE(fluidMesh.stream.name, 0u);
    // Reset the simulations so the client-array frames see the same heights.
    for (int i = 0; i < e->particles.count; ++i) run(kClassParticle, "total", float(i), float(bench::kParticlesEach));
    const Picture client = pictures(false);
    EXPECT_EQ(differing(buffered, client, 0), 0);
    // Lit where the water and the particles are.
    EXPECT_GT(differing(buffered, Picture(buffered.size(), 0), 20), e->width * e->height / 10);

    // A pool that grows lays its buffer out anew; the picture follows it.
    e->bufferObjects = true;
    run(kClassParticle, "total", 0, 3000);
    e->particles.at(0)->rampCount = 3000;
    framePicture();
    EXPECT_GE(p.stream.capacity, size_t(3000) * 36 * sizeof(float));
    // Deleting gives the buffers back.
    const GLuint particleBuffer = p.stream.name, waterBuffer = water.stream.name;
    run(kClassDelete, "cParticle", 0);
    run(kClassScene, "cleanup");
    EXPECT_FALSE(isBuffer(particleBuffer));
    EXPECT_FALSE(isBuffer(waterBuffer));
    expectClean("after the deletes");
}

TEST_F(EffectStates, GlowAndBloomAlikeInTheirFramebufferAndInTheBackBuffer) {
    if (!e->framebufferObjects) GTEST_SKIP() << "the context has no framebuffer objects";
    const int16_t lite = solidTexture("lite", Rgba{255, 200, 60, 255});
    const int16_t base = solidTexture("base", Rgba{220, 220, 220, 255});
    cObject& o = box(0, 10, {0, 0, -60}, {1, 1, 1, 1});
    o.meshes[0].materials[0].texture[kTexBase] = base;
    o.meshes[0].materials[0].texture[kTexLightmap] = lite;
    e->lightmapEnable = false;
    struct Case {
        const char* word;
        uint8_t cls;
        bool fullscreen;
    } cases[] = {{"cGlow", kClassGlow, false}, {"cBloom", kClassBloom, false}, {"cBloom", kClassBloom, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.word) + (c.fullscreen ? " full-screen" : ""));
        ASSERT_EQ(run(kClassNew, c.word).result, 1);
        if (c.fullscreen) run(kClassBloom, "fullscreen", 0, 1);
        run(c.cls, "active", 0, 1);
        auto pictures = [&](bool framebuffers) {
            e->framebufferObjects = framebuffers;
            frame();
            frame();
            return framePicture();
        };
        const Picture inTarget = pictures(true);
        const Picture inBackBuffer = pictures(false);
        int worst = 0;
        EXPECT_LE(differing(inTarget, inBackBuffer, 2, &worst), e->width * e->height / 1000) << worst;
        // The effect shows: it lifts the box's grey (220) towards white.
        const size_t centre = 3 * (size_t(e->height / 2) * e->width + e->width / 2);
        EXPECT_GT(inTarget[centre + 2], 235);
        e->framebufferObjects = true;
        run(kClassDelete, c.word);
        expectClean("after the delete");
    }
}

}  // namespace
