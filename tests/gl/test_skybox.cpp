// The skybox on a real context: each face seen from inside in its own colour,
// turning with the camera but not moving with it, its own rotation, the tint, a
// negative size, and the face slots given back.
#include "gl_fixture.h"

#include "app/dispatcher.h"
#include "app/engine.h"
#include "assets/cube_map.h"
#include "effects/particle.h"
#include "effects/skybox.h"
#include "scene/projection.h"
#include "tests/support/box_object.h"
#include "tests/support/commands.h"
#include "tests/support/test_images.h"

namespace {

// Face colours in slot order: top, bottom, left, right, back, front.
constexpr Rgb kFace[kSkyFaces] = {{250, 250, 250}, {120, 60, 0},  {0, 200, 0},
                                  {200, 0, 0},     {200, 0, 200}, {0, 0, 220}};

class SkyboxTest : public GlTest {
  protected:
    void prepareData() override {
        copyBuildData("font.png");
        copyBuildData("font.fnt");
        for (int k = 0; k < kSkyFaces; ++k) {
            const Rgb& c = kFace[k];
            ASSERT_TRUE(saveSolid((data / (std::string("sky") + kSkyboxSuffixes[k] + ".png")).string(), 64, 64,
                                  Rgba{uint8_t(c.r), uint8_t(c.g), uint8_t(c.b), 255}));
        }
    }
    void SetUp() override {
        GlTest::SetUp();
        if (HasFatalFailure()) return;
        setClearColour(*e, 0, 0, 0, 0);
        ASSERT_EQ(executeCommand(*e, cmd(kClassNew, "cSkybox")).result, 1);
        sky("active", 1);
    }
    CommandResult sky(const char* name, float a0 = 0, float a1 = 0, float a2 = 0) {
        return executeCommand(*e, cmd(kClassSkybox, name, a0, a1, a2));
    }
    void camera(const char* word, float x, float y, float z) {
        executeCommand(*e, cmd(kClassScene, word, x, y, z));
    }
    int slotsInUse() {
        int n = 0;
        for (const TextureSlot& t : e->textures) n += t.inUse;
        return n;
    }
};

TEST_F(SkyboxTest, EveryFaceIsSeenFromInsideInItsColour) {
    ASSERT_TRUE(sky("sky").recognised);
    // Script rotations (the scene stores x negated): look ahead, right, left, back, up, down.
    struct View {
        float x, y;
        int face;
    } views[] = {{0, 0, kSkyFront}, {0, 90, kSkyRight}, {0, -90, kSkyLeft},
                 {0, 180, kSkyBack}, {90, 0, kSkyTop},   {-90, 0, kSkyBottom}};
    for (const View& v : views) {
        camera("rotation", v.x, v.y, 0);
        Rgb c = frameAt();
        EXPECT_TRUE(near(c, kFace[v.face])) << "face " << v.face << ": " << c;
    }
}

TEST_F(SkyboxTest, MovingTheCameraDoesNotMoveTheSkyTurningItsOwnRotationDoes) {
    ASSERT_TRUE(sky("sky").recognised);
    camera("rotation", 0, 30, 0);   // the front and right faces meet on screen
    auto row = [&] {
        EXPECT_TRUE(drawFrame());
        std::vector<Rgb> out;
        for (int x = 0; x < 1200; x += 50) out.push_back(pixel(x, 400));
        finishFrame();
        return out;
    };
    const std::vector<Rgb> before = row();
    EXPECT_TRUE(near(before.front(), kFace[kSkyFront]));
    EXPECT_TRUE(near(before.back(), kFace[kSkyRight]));
    camera("position", 5000, -300, 20000);
    const std::vector<Rgb> moved = row();
    for (size_t i = 0; i < before.size(); ++i) EXPECT_TRUE(near(moved[i], before[i], 2)) << i;

    // The sky's own turn follows the camera's.
    camera("rotation", 0, 0, 0);
    sky("rotation", 0, 90, 0);
    EXPECT_TRUE(near(frameAt(), kFace[kSkyRight]));
}

TEST_F(SkyboxTest, TintNegativeSizeAndDrawnBehindEverything) {
    // Without faces the cube shows its tint.
    sky("color", 0.5f, 0.25f, 1);
    EXPECT_TRUE(near(frameAt(), Rgb{128, 64, 255})) << frameAt();
    ASSERT_TRUE(sky("sky").recognised);
    sky("color", 1, 1, 1);
    sky("size", 7);
    EXPECT_TRUE(near(frameAt(), kFace[kSkyFront]));
    // A negative size mirrors the cube through the eye: the back face is ahead.
    sky("size", -7);
    EXPECT_TRUE(near(frameAt(), kFace[kSkyBack])) << frameAt();
    // Objects drawn later cover it although it is nearer (depth writes were off).
    cObject& o = testobj::place(*e, 0, {testobj::boxShape(10)}, {0, 0, -100});
    testobj::setDiffuse(o, {1, 1, 0, 1});
    EXPECT_TRUE(near(frameAt(), Rgb{255, 255, 0}));
}

TEST_F(SkyboxTest, EffectsAfterTheSkyAreNotCulledWithoutObjects) {
    ASSERT_TRUE(sky("sky").recognised);
    const int p = executeCommand(*e, cmd(kClassNew, "cParticle", -1)).result;
    for (auto [w, a1, a2, a3] : {std::tuple{"position", 0.f, 0.f, 50.f}, {"rgb1", 1.f, 1.f, 0.f},
                                 {"rgb2", 1.f, 1.f, 0.f}, {"blend", 0.f, 0.f, 0.f}, {"total", 2.f, 0.f, 0.f},
                                 {"active", 1.f, 0.f, 0.f}})
        executeCommand(*e, cmd(kClassParticle, w, float(p), a1, a2, a3));
    EXPECT_TRUE(near(frameAt(), Rgb{255, 255, 0})) << frameAt();
}

TEST_F(SkyboxTest, FaceSlotsAreGivenBack) {
    const int before = slotsInUse();
    ASSERT_TRUE(sky("sky").recognised);
    const int first = e->skybox.at(0)->faceTexture;
    EXPECT_GT(first, 0);
    EXPECT_EQ(slotsInUse(), before + 6);
    // Loading the same set again takes the same slots, not six more.
    ASSERT_TRUE(sky("sky").recognised);
    EXPECT_EQ(e->skybox.at(0)->faceTexture, first);
    EXPECT_EQ(slotsInUse(), before + 6);
    // A set that does not load fails the statement and leaves no faces.
    EXPECT_FALSE(sky("cloudy").recognised);
    EXPECT_EQ(e->skybox.at(0)->faceTexture, 0);
    EXPECT_EQ(slotsInUse(), before);

    ASSERT_TRUE(sky("sky").recognised);
    EXPECT_EQ(executeCommand(*e, cmd(kClassDelete, "cSkybox")).result, 1);
    EXPECT_EQ(slotsInUse(), before);
    executeCommand(*e, cmd(kClassNew, "cSkybox"));
    ASSERT_TRUE(sky("sky").recognised);
    executeCommand(*e, cmd(kClassScene, "cleanup"));
    EXPECT_EQ(e->skybox.at(0), nullptr);
    // Every face slot is free again; only the font stays.
    for (int s = 1; s < kTextureSlots; ++s) EXPECT_FALSE(e->textures[s].inUse) << e->textures[s].name;
    EXPECT_STREQ(e->textures[0].name, "font");
}

}  // namespace
