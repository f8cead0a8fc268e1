// Lens flares on a real context: the sprite in the three test modes, the read-back
// occlusion with its fade, the chain's strength across the screen and its lens
// types, flares on an object's vertices, the texture cycle, and what an auxiliary
// pass leaves out.
#include "gl_fixture.h"

#include <cmath>
#include <tuple>

#include "app/dispatcher.h"
#include "assets/texture_table.h"
#include "effects/flare.h"
#include "platform/platform.h"
#include "scene/projection.h"
#include "tests/support/box_object.h"
#include "tests/support/commands.h"
#include "tests/support/test_images.h"

namespace {

constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kGrey{128, 128, 128};

class FlareRender : public GlTest {
  protected:
    void prepareData() override {
        copyBuildData("font.png");
        copyBuildData("font.fnt");
    }
    void SetUp() override {
        GlTest::SetUp();
        if (HasFatalFailure()) return;
        setClearColour(*e, 0, 0, 0, 0);
    }
    using Word = std::tuple<const char*, float, float, float, float>;
    int flare(std::initializer_list<Word> words, int object = -1) {
        const int f = executeCommand(*e, cmd(kClassNew, "cFlare", float(object))).result;
        EXPECT_GE(f, 0);
        run(f, words);
        return f;
    }
    void run(int f, std::initializer_list<Word> words) {
        for (const auto& [w, a1, a2, a3, a4] : words)
            ASSERT_TRUE(executeCommand(*e, cmd(kClassFlare, w, float(f), a1, a2, a3, a4)).recognised) << w;
    }
    // A yellow sprite of half size 5 straight ahead, at distance 100, in a test mode.
    int yellow(float mode) {
        return flare({{"position", 0, 0, 100, 0}, {"color", 1, 1, 0, 1}, {"size", 5, 0, 0, 0},
                      {"test", mode, 0, 0, 0}, {"active", 1, 0, 0, 0}});
    }
    void greyBox() {
        cObject& box = testobj::place(*e, 0, {testobj::boxShape(20)}, {0, 0, -50});
        testobj::setDiffuse(box, {0.5f, 0.5f, 0.5f, 1});
    }
    // The next draw finds the fade clock due (or not).
    void fadeDue(cFlare& f, bool due) {
        const int32_t now = static_cast<int32_t>(platform::tickCount());
        f.nextFadeStep = due ? now - 1 : now + 100000;
    }
    // Script position of the point at normalised screen (x, y), distance 100 ahead.
    std::array<float, 3> scriptPointAt(float x, float y) {
        const float half = 100 * std::tan(30 * 3.14159265f / 180);
        return {x * half * e->width / e->height, y * half, 100};
    }
};

TEST_F(FlareRender, SpriteInTheDepthAndNoTestModes) {
    const int f = yellow(1);
    EXPECT_TRUE(near(frameAt(), Rgb{255, 255, 0})) << frameAt();
    EXPECT_TRUE(near(frameAt(700, 400), kBlack));
    // Behind a box: hidden with the depth test, drawn over it (additively) without.
    greyBox();
    EXPECT_TRUE(near(frameAt(), kGrey)) << frameAt();
    run(f, {{"test", 0, 0, 0, 0}});
    EXPECT_TRUE(near(frameAt(), Rgb{255, 255, 128})) << frameAt();
    // Without the frustum test an inactive flare still draws nothing.
    run(f, {{"active", 0, 0, 0, 0}});
    EXPECT_TRUE(near(frameAt(), kGrey));
}

TEST_F(FlareRender, OcclusionFadesInAndOutOneStepPerDueDraw) {
    cFlare& f = *e->flares.at(yellow(2));
    // Visible: eleven steps of 25 bring it in.
    std::vector<int> red;
    for (int i = 0; i < 11; ++i) {
        fadeDue(f, true);
        red.push_back(frameAt().r);
    }
    EXPECT_EQ(f.lastVisible, 1);
    EXPECT_EQ(f.fadeLevels[0], 275);
    EXPECT_NEAR(red[0], 25, 3);
    EXPECT_NEAR(red[4], 125, 3);
    EXPECT_EQ(red[10], 255);
    // The clock not due: no step.
    fadeDue(f, false);
    frameAt();
    EXPECT_EQ(f.fadeLevels[0], 275);

    // Hidden behind a box: drawn over it (no depth test) while it fades out.
    greyBox();
    fadeDue(f, true);
    Rgb c = frameAt();
    EXPECT_EQ(f.lastVisible, 0);
    EXPECT_EQ(f.fadeLevels[0], 250);
    EXPECT_EQ(c.r, 255);   // 128 + 250/255 of yellow
    for (int i = 0; i < 10; ++i) {
        fadeDue(f, true);
        c = frameAt();
    }
    EXPECT_EQ(f.fadeLevels[0], 0);
    EXPECT_TRUE(near(c, kGrey)) << c;

    // speed 20: steps of 12.
    run(0, {{"speed", 20, 0, 0, 0}});
    e->objects.at(0)->active = false;
    fadeDue(f, true);
    frameAt();
    EXPECT_EQ(f.fadeLevels[0], 12);
}

TEST_F(FlareRender, AnAuxiliaryPassDrawsTheSpriteWithoutDepthReadOrChain) {
    const int f = yellow(2);
    run(f, {{"lens", 1, 1, 6, 1}});
    e->auxiliaryPass = true;
    // Counted as the depth test: seen at once at full strength, no fade, no glare.
    fadeDue(*e->flares.at(f), true);
    EXPECT_TRUE(near(frameAt(), Rgb{255, 255, 0}));
    EXPECT_EQ(e->flares.at(f)->fadeLevels[0], 0);
    EXPECT_TRUE(near(frameAt(5, 5), kBlack));
    e->auxiliaryPass = false;
}

TEST_F(FlareRender, GlareIsStrongestAtTheCentreAndGoneFromDistance1Point2) {
    // Glare 0.5, strength 1, red: the wash has alpha 0.5 × (1.2 − d).
    const int f = flare({{"color", 1, 0, 0, 1}, {"size", 0, 0, 0, 0}, {"test", 1, 0, 0, 0},
                         {"lens", 1, 0.5f, 6, 1}, {"set", 9, 0, 0, 0}, {"active", 1, 0, 0, 0}});
    struct Case {
        float x, y;
        int red;   // at a far corner of the screen
    } cases[] = {{0, 0, 153}, {0.3f, 0, 115}, {0.6f, 0.8f, 26}, {0.95f, 0.95f, 0}, {-0.9f, -0.8f, 0}};
    for (const Case& c : cases) {
        const auto p = scriptPointAt(c.x, c.y);
        run(f, {{"position", p[0], p[1], p[2], 0}});
        const Rgb corner = frameAt(2, 797);
        EXPECT_NEAR(corner.r, c.red, 4) << c.x << ", " << c.y;
        EXPECT_EQ(corner.g, 0);
    }
}

TEST_F(FlareRender, EveryLensTypeDrawsItsElementsOtherTypesOnlyTheGlare) {
    const auto p = scriptPointAt(0.5f, 0.2f);
    const int f = flare({{"position", p[0], p[1], p[2], 0}, {"color", 1, 1, 1, 1}, {"test", 1, 0, 0, 0},
                         {"lens", 1, 0, 16, 1}, {"active", 1, 0, 0, 0}});
    auto litPixels = [&] {
        EXPECT_TRUE(drawFrame());
        std::vector<unsigned char> rgb(1200 * 800 * 3);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, 1200, 800, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
        finishFrame();
        int lit = 0;
        for (size_t i = 0; i < rgb.size(); i += 3) lit += rgb[i] + rgb[i + 1] + rgb[i + 2] > 6;
        return lit;
    };
    std::vector<int> lit;
    for (int type = 0; type <= 6; ++type) {
        run(f, {{"set", float(type), 0, 0, 0}});
        lit.push_back(litPixels());
        // Types 3 and 5 set their own styles and leave the flag cleared.
        EXPECT_EQ(e->flares.at(f)->filled, type != 3 && type != 5) << type;
        if (type == 3 || type == 5) run(f, {{"lens", 1, 0, 16, 1}});
    }
    for (int type = 0; type <= 5; ++type) EXPECT_GT(lit[type], 20000) << type;
    EXPECT_EQ(lit[6], 0);
    // Type 0 is type 4 and type 1 together.
    EXPECT_GT(lit[0], lit[4]);
    EXPECT_GT(lit[0], lit[1]);
}

TEST_F(FlareRender, FlaresOnVerticesSkipHiddenMeshes) {
    // Mesh 0 ahead; mesh 1 far to the left, out of view.
    testobj::Shape far;
    far.quad({-5010, -10, 0}, {-4990, -10, 0}, {-4990, 10, 0}, {-5010, 10, 0});
    cObject& o = testobj::place(*e, 0, {testobj::squareShape(10), far}, {0, 0, -80});
    testobj::setDiffuse(o, {0, 0, 0, 0});   // not drawn; only its placement matters
    const int f = flare({{"color", 1, 1, 1, 1}, {"size", 1.5f, 0, 0, 0}, {"test", 1, 0, 0, 0},
                         {"add", 0, 0, 0, 0}, {"add", 0, 0, 2, 0}, {"add", 0, 1, 0, 0},
                         {"offset", 2, 5010, 10, 0}, {"active", 1, 0, 0, 0}},
                        0);
    ASSERT_TRUE(drawFrame());
    const auto corner = windowOf(-10, -10, -80);
    EXPECT_TRUE(near(pixel(corner.first, corner.second), Rgb{255, 255, 255}));
    const auto other = windowOf(10, 10, -80);
    EXPECT_TRUE(near(pixel(other.first, other.second), Rgb{255, 255, 255}));
    // The third point is moved into view, but its mesh is hidden.
    EXPECT_TRUE(near(pixel(600, 400), kBlack)) << pixel(600, 400);
    EXPECT_EQ(e->triangleCount, 4);
    finishFrame();
    // Nothing while the object is inactive.
    o.active = false;
    EXPECT_TRUE(near(frameAt(corner.first, corner.second), kBlack));
    EXPECT_EQ(e->flares.at(f)->objectIndex, 0);
}

TEST_F(FlareRender, TwoTexturesAlternateAtTheirInterval) {
    ASSERT_TRUE(saveSolid((data / "red.png").string(), 64, 64, Rgba{255, 0, 0, 255}));
    ASSERT_TRUE(saveSolid((data / "green.png").string(), 64, 64, Rgba{0, 255, 0, 255}));
    const int red = loadTexture(*e, "red", GL_REPEAT), green = loadTexture(*e, "green", GL_REPEAT);
    const int f = yellow(1);
    run(f, {{"color", 1, 1, 1, 1}, {"texture", float(red), 0, 0, 0}, {"texture", float(green), 0, 0, 0},
            {"change", 500, 0, 0, 0}});
    cFlare& fl = *e->flares.at(f);
    fl.nextTextureSwitch = static_cast<int32_t>(platform::tickCount()) + 100000;
    EXPECT_TRUE(near(frameAt(), Rgb{255, 0, 0}));
    // Its moment has passed: the next texture, for another half second.
    fl.nextTextureSwitch = static_cast<int32_t>(platform::tickCount()) - 1;
    EXPECT_TRUE(near(frameAt(), Rgb{0, 255, 0}));
    EXPECT_TRUE(tickBefore(e->frameTick, fl.nextTextureSwitch));
    EXPECT_EQ(fl.nextTextureSwitch, tickAdd(e->frameTick, 500));
    fl.nextTextureSwitch = static_cast<int32_t>(platform::tickCount()) - 1;
    EXPECT_TRUE(near(frameAt(), Rgb{255, 0, 0}));
}

}  // namespace
