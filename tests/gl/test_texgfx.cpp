// Texture graphics on a real context: the texture cycle and the scrolling as they
// reach the screen, the 2D pass into a texture slot from a camera of its own (with
// an object that only that camera sees), and the cube-map pass around an object.
#include "effect_fixture.h"

#include "assets/cube_map.h"
#include "effects/screen_pass.h"
#include "effects/texgfx.h"
#include "scene/camera.h"
#include "tests/support/capacity.h"

namespace {

constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kGreen{0, 255, 0};

class Texgfx : public EffectTest {
protected:
    int element = -1;
    void makeElement(int object) {
        element = run(kClassNew, "cTexgfx").result;
        ASSERT_GE(element, 0);
        run(kClassTexgfx, "defobj", float(element), float(object), 0, 0);
        run(kClassTexgfx, "active", float(element), 1);
    }
    CommandResult texgfx(const char* word, float a1 = 0, float a2 = 0, float a3 = 0) {
        return run(kClassTexgfx, word, float(element), a1, a2, a3);
    }
};

TEST_F(Texgfx, TheCycleAlternatesTwoTexturesEveryHalfSecond) {
    // Slots 1..6 after the font: 5 is red, 6 green.
    int16_t ids[6];
    const Rgba colours[6] = {{90, 90, 90, 255}, {1, 1, 1, 255}, {2, 2, 2, 255},
                             {3, 3, 3, 255},    {255, 0, 0, 255}, {0, 255, 0, 255}};
    for (int i = 0; i < 6; ++i) ids[i] = solidTexture(("t" + std::to_string(i)).c_str(), colours[i]);
    ASSERT_EQ(ids[4], 5);
    ASSERT_EQ(ids[5], 6);
    cObject& o = square(0, 10, {0, 0, -50}, {1, 1, 1, 1});
    o.meshes[0].materials[0].texture[kTexBase] = ids[0];
    makeElement(0);
    EXPECT_TRUE(texgfx("addtex", 5).recognised);
    texgfx("addtex", 6);
    texgfx("change", 500);
    // Frames every 20 ms from 20 ms after the element was made.
    std::vector<Rgb> seen;
    for (int f = 0; f < 80; ++f) seen.push_back(frameAt(600, 400));
    // Frame f runs at 20 (f + 1) ms: the first change after 10 ms, then every 500 ms.
    for (int f = 0; f < 80; ++f) {
        const int ms = 20 * (f + 1);
        const Rgb want = (ms - 20) / 520 % 2 == 0 ? kRed : kGreen;
        EXPECT_TRUE(near(seen[f], want)) << "at " << ms << " ms: " << seen[f];
    }
}

TEST_F(Texgfx, ShiftScrollsTheUCoordinatesOnly) {
    // Quadrants: left/right by u, bottom/top by v (image rows count from the top).
    ASSERT_TRUE(saveImage((data / "quads.png").string(), 64, 64, 24, [](int x, int y) {
        const bool right = x >= 32, top = y < 32;
        return top ? (right ? Rgba{255, 255, 255, 255} : Rgba{0, 0, 255, 255})
                   : (right ? Rgba{0, 255, 0, 255} : Rgba{255, 0, 0, 255});
    }));
    run(kClassScene, "tfilter", 0);
    const int16_t quads = loadTexture(*e, "quads", GL_REPEAT);
    ASSERT_GT(quads, 0);
    cObject& o = square(0, 20, {0, 0, -50}, {1, 1, 1, 1});
    o.meshes[0].materials[0].texture[kTexBase] = quads;
    makeElement(0);
    texgfx("shift", 0.01f, 0, 20);
    // The square spans 600 ± 277 pixels: u = 0.375 and v = 0.25 / 0.75.
    const int x = 600 - 69, low = 400 - 138, high = 400 + 138;
    begin();
    overlays();
    EXPECT_TRUE(near(pixel(x, low), kRed)) << pixel(x, low);
    EXPECT_TRUE(near(pixel(x, high), Rgb{0, 0, 255})) << pixel(x, high);
    swap();
    // 25 steps of 0.01; a step waits until more than 20 ms have passed.
    while (o.meshes[0].texCoords[0] < 0.245f) frame();
    EXPECT_NEAR(o.meshes[0].texCoords[0], 0.25f, 1e-4f);
    EXPECT_EQ(o.meshes[0].texCoords[1], 0.0f);
    begin();
    overlays();
    EXPECT_TRUE(near(pixel(x, low), kGreen)) << pixel(x, low);
    EXPECT_TRUE(near(pixel(x, high), Rgb{255, 255, 255})) << pixel(x, high);
    swap();
}

// A monitor in front of the camera shows texture slot 3; a red box stands behind the
// camera, where the main view cannot see it.
class Monitor : public Texgfx {
protected:
    cObject* monitor = nullptr;
    cObject* hidden = nullptr;
    void SetUp() override {
        Texgfx::SetUp();
        if (HasFatalFailure()) return;
        solidTexture("one", {1, 1, 1, 255});
        solidTexture("two", {2, 2, 2, 255});
        ASSERT_EQ(solidTexture("screen", {90, 90, 90, 255}, 256), 3);
        monitor = &square(0, 10, {0, 0, -50}, {1, 1, 1, 1});
        monitor->meshes[0].materials[0].texture[kTexBase] = 3;
        hidden = &box(1, 10, {0, 0, 100}, {1, 0, 0, 1});
        makeElement(0);
        texgfx("target", 1003);
        texgfx("position", 0, 0, 0);
        texgfx("angle", 0, 180, 0);   // looking back along +z
    }
};

TEST_F(Monitor, TheViewGoesIntoSlot3WithWhatOnlyItsCameraSees) {
    ASSERT_EQ(e->texgfxs.at(element)->target, 1003);
    frame();   // the monitor's visibility is known from this frame on
    const Rgb before = texel(3, 128, 128);
    EXPECT_TRUE(near(before, Rgb{90, 90, 90})) << "not rendered while the monitor was never seen";
    frame();
    EXPECT_TRUE(near(texel(3, 128, 128), kRed)) << texel(3, 128, 128);
    EXPECT_TRUE(near(texel(3, 5, 5), Rgb{0, 0, 0})) << texel(3, 5, 5);
    EXPECT_EQ(std::string(e->textures[3].name), "screen");
    EXPECT_EQ(textureWidth(*e, 3), 256) << "it fits the window: not rebuilt";
    // On screen: the monitor shows the box; the main view is back as it was.
    const Rgb centre = frameAt(600, 400);
    EXPECT_TRUE(near(centre, kRed)) << centre;
    EXPECT_EQ(hidden->visible, 0) << "the main view still culls what is behind it";
    EXPECT_EQ(e->camPos, (std::array<float, 3>{0, 0, 0}));
    EXPECT_EQ(e->camRot, (std::array<float, 3>{0, 0, 0}));
    EXPECT_EQ(e->width, 1200);
    EXPECT_EQ(e->fov, 60.0f);
    EXPECT_FALSE(e->auxiliaryPass);
}

// Seen small, the monitor is drawn from the texture's smaller levels: the pass must
// leave its picture sampled from level 0 (a loaded image has mipmaps of the old
// picture), also when the texture was the one bound as the pass began.
TEST_F(Monitor, SeenSmallItShowsTheRenderNotTheOldMipmaps) {
    monitor->position = {0, 0, -400};
    updateMatrix(*monitor);
    frame();
    frame();
    frame();
    EXPECT_TRUE(near(texel(3, 128, 128), kRed)) << texel(3, 128, 128);
    glBindTexture(GL_TEXTURE_2D, e->textures[3].glName);
    GLint minFilter = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    EXPECT_EQ(minFilter, GL_LINEAR);
    const Rgb centre = frameAt(600, 400);
    EXPECT_TRUE(near(centre, kRed, 40)) << centre;
}

TEST_F(Monitor, TheMainViewIsRestoredForWhatFollowsThePass) {
    frame();
    const auto mainFrustum = e->frustum;
    const auto mainViewport = e->viewport;
    e->frameTick = tick + 20;
    renderTexgfxs(*e);
    EXPECT_EQ(e->frustum, mainFrustum);
    EXPECT_EQ(e->viewport, mainViewport);
    EXPECT_EQ(monitor->visible, 1) << "visibility is the main view's again";
    EXPECT_EQ(hidden->visible, 0);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 1200);
    EXPECT_EQ(viewport[3], 800);
    expectClean("after the pass");
    EXPECT_TRUE(glStateAgrees(e->gl));
}

TEST_F(Monitor, ItsOwnFieldOfViewAndIntervalAreUsed) {
    texgfx("reflect", 100, 0, 20);   // a narrow view every 100 ms
    frame();
    frame();
    // At 20 degrees the box (10 units at 100) fills more than the middle third.
    EXPECT_TRUE(near(texel(3, 128, 60), kRed)) << texel(3, 128, 60);
    EXPECT_EQ(e->fov, 60.0f);
    hidden->active = false;
    frame();   // 20 ms after the pass: not due
    EXPECT_TRUE(near(texel(3, 128, 128), kRed));
    for (int i = 0; i < 5; ++i) frame();
    EXPECT_TRUE(near(texel(3, 128, 128), Rgb{0, 0, 0})) << texel(3, 128, 128);
}

TEST_F(Monitor, AnOversizedDestinationIsRebuiltToFitTheWindow) {
    run(kClassScene, "size", 400, 300);
    frame();
    frame();
    EXPECT_EQ(textureWidth(*e, 3), 256) << "256 fits 400 × 300";
    run(kClassScene, "size", 200, 150);
    frame();
    frame();
    EXPECT_EQ(textureWidth(*e, 3), 128);
    EXPECT_EQ(textureHeight(*e, 3), 128);
    EXPECT_EQ(std::string(e->textures[3].name), "screen") << "found by its name as before";
    EXPECT_TRUE(near(texel(3, 64, 64), kRed)) << texel(3, 64, 64);
}

TEST_F(Monitor, NoDestinationNoPass) {
    // A free slot, a slot beyond the table and a material texture that is not set
    // (the lightmap: slot 0) are not rendered into.
    const int lastSlot = kTextureSlots - 1;
    for (float target : {1000.0f + lastSlot, 1000.0f + kTextureSlots, 2.0f}) {
        texgfx("target", target);
        frame();
        frame();
    }
    EXPECT_TRUE(near(texel(3, 128, 128), Rgb{90, 90, 90}));
    EXPECT_FALSE(e->textures[lastSlot].inUse);
}

TEST_F(Monitor, ACubeMapIsNotA2DDestination) {
    for (const char* face : {"_right", "_left", "_top", "_bottom", "_back", "_front"})
        ASSERT_TRUE(saveSolid((data / (std::string("room") + face + ".png")).string(), 64, 64, {7, 7, 7, 255}));
    const int cube = loadCubeMap(*e, "room", false);
    ASSERT_GT(cube, 0);
    texgfx("target", 1000.0f + cube);
    frame();
    frame();   // no GL error: the fixture checks every frame
    EXPECT_TRUE(near(texel(cube, 32, 32, GL_TEXTURE_CUBE_MAP_POSITIVE_X), Rgb{7, 7, 7}));
    EXPECT_TRUE(near(texel(3, 128, 128), Rgb{90, 90, 90})) << "nor into what was bound before";
}

// A small blue box that sees six coloured boxes, one along each axis, and an orange
// marker above the +x one.
class CubeTarget : public Texgfx {
protected:
    cObject* centre = nullptr;
    void SetUp() override {
        Texgfx::SetUp();
        if (HasFatalFailure()) return;
        VALDRIN_NEEDS_SLOTS(8, kTableSlots, "object");
        for (const char* face : {"_right", "_left", "_top", "_bottom", "_back", "_front"})
            ASSERT_TRUE(saveSolid((data / (std::string("CUBEMAP") + face + ".png")).string(), 64, 64,
                                  {90, 90, 90, 255}));
        run(kClassScene, "cubemap");
        ASSERT_GT(e->cubeMapTexture, 0);
        centre = &box(0, 5, {0, 0, -60}, {0, 0, 1, 1});
        centre->frontFace = 2;   // seen from inside as well, unless it is hidden
        box(1, 5, {40, 0, -60}, {1, 0, 0, 1});
        box(2, 5, {-40, 0, -60}, {0, 1, 0, 1});
        box(3, 5, {0, 40, -60}, {1, 1, 0, 1});
        box(4, 5, {0, -40, -60}, {0, 1, 1, 1});
        box(5, 5, {0, 0, -20}, {1, 0, 1, 1});
        box(6, 5, {0, 0, -100}, {1, 1, 1, 1});
        box(7, 4, {40, 20, -60}, {1, 0.5f, 0, 1});
        makeElement(0);
        texgfx("target", 999);
        texgfx("position", 0, 0, 0);
    }
};

TEST_F(CubeTarget, TheSixFacesShowTheSceneAroundTheObjectWithoutIt) {
    frame();
    frame();
    const int cube = e->cubeMapTexture;
    struct {
        GLenum face;
        Rgb colour;
    } faces[] = {{GL_TEXTURE_CUBE_MAP_POSITIVE_X, {255, 0, 0}},   {GL_TEXTURE_CUBE_MAP_NEGATIVE_X, {0, 255, 0}},
                 {GL_TEXTURE_CUBE_MAP_POSITIVE_Y, {255, 255, 0}}, {GL_TEXTURE_CUBE_MAP_NEGATIVE_Y, {0, 255, 255}},
                 {GL_TEXTURE_CUBE_MAP_POSITIVE_Z, {255, 0, 255}}, {GL_TEXTURE_CUBE_MAP_NEGATIVE_Z, {255, 255, 255}}};
    for (auto f : faces) {
        const Rgb c = texel(cube, 32, 32, f.face);
        EXPECT_TRUE(near(c, f.colour)) << std::hex << f.face << std::dec << ": " << c;
        EXPECT_FALSE(near(texel(cube, 2, 2, f.face), Rgb{0, 0, 255})) << "the object hides itself";
    }
    // Orientation: on the +x face, t runs along -y, so what is above lies at small t.
    EXPECT_TRUE(near(texel(cube, 32, 16, GL_TEXTURE_CUBE_MAP_POSITIVE_X), Rgb{255, 128, 0}, 10))
        << texel(cube, 32, 16, GL_TEXTURE_CUBE_MAP_POSITIVE_X);
    EXPECT_TRUE(near(texel(cube, 32, 48, GL_TEXTURE_CUBE_MAP_POSITIVE_X), Rgb{0, 0, 0}));
    EXPECT_TRUE(centre->active);
    EXPECT_EQ(std::string(e->textures[cube].name), "CUBEMAP" + std::to_string(cube));
}

TEST_F(CubeTarget, ScaledCameraAndTheEnvironmentSwitch) {
    // Factors on the main camera: (1, 1, 1) keeps the eye where the camera is (origin),
    // so the -z face looks along the main view and sees the magenta box first.
    texgfx("position", 1, 1, 1);
    frame();
    frame();
    EXPECT_TRUE(near(texel(e->cubeMapTexture, 32, 32, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z), Rgb{255, 0, 255}));
    // Without environment maps the pass does not run.
    glBindTexture(GL_TEXTURE_CUBE_MAP, e->textures[e->cubeMapTexture].glName);
    const uint8_t grey[3] = {7, 7, 7};
    std::vector<uint8_t> plain(64 * 64 * 3);
    for (size_t i = 0; i < plain.size(); ++i) plain[i] = grey[i % 3];
    glTexSubImage2D(GL_TEXTURE_CUBE_MAP_NEGATIVE_Z, 0, 0, 0, 64, 64, GL_RGB, GL_UNSIGNED_BYTE, plain.data());
    e->envMapEnable = false;
    frame();
    frame();
    EXPECT_TRUE(near(texel(e->cubeMapTexture, 32, 32, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z), Rgb{7, 7, 7}));
}

}  // namespace
