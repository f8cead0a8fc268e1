// Stencil shadows on a real context: a cube casting onto a floor, open meshes,
// the volume inspection mode, two lights, the volume length, refused activation,
// the darkening colour after deletion, and volumes rebuilt when things move.
#include "effects/shadow.h"
#include "scene/light.h"
#include "stencil_fixture.h"
#include "tests/support/capacity.h"

namespace {

using stencil::darkened;
using stencil::floorShape;

constexpr std::array<float, 4> kFloorColour{0.8f, 0.8f, 0.8f, 1};
constexpr Rgb kFloor{204, 204, 204};
constexpr std::array<float, 4> kShadowColour{0, 0, 0, 0.6f};

class ShadowTest : public stencil::StencilTest {
protected:
    // The camera looks down -z from the origin at a floor 30 below it and a cube of
    // half size 10 at 80 in front.
    void cubeOverFloor() {
        solid(0, floorShape(100), {0, -30, -80}, kFloorColour);
        solid(1, testobj::boxShape(10), {0, 0, -80}, {1, 0, 0, 1});
    }
};

}  // namespace

TEST_F(ShadowTest, CubeLitFromOneSideShadowsTheFloorBelow) {
    cubeOverFloor();
    light(-40, 100, -80);
    const int s = run(kClassNew, "cShadow", 1, -1);
    ASSERT_EQ(s, 0);
    // A still scene: nothing is dirty any more when the shadow is switched on.
    frame({});
    frame({});
    run(kClassShadow, "active", float(s), 1);
    EXPECT_EQ(run(kClassStatus, "cShadow", float(s)), 1);
    // From the light above on the left, through the cube, the shadow falls right of it.
    const std::vector<Rgb> c = frame({{14, -30, -80}, {-45, -30, -80}, {30, -30, -60}}, "shadow-cube");
    EXPECT_TRUE(near(c[0], darkened(kFloor, kShadowColour), 3)) << c[0];
    EXPECT_TRUE(near(c[1], kFloor, 1)) << c[1];
    EXPECT_TRUE(near(c[2], kFloor, 1)) << c[2];
}
TEST_F(ShadowTest, OpenMeshCastsFromItsBorder) {
    solid(0, floorShape(100), {0, -30, -80}, kFloorColour);
    // A lone square: every lit edge is open, so its whole border extrudes.
    solid(1, floorShape(10), {0, 0, -80}, {1, 0, 0, 1});
    light(-40, 100, -80);
    const int s = run(kClassNew, "cShadow", 1, 1);
    run(kClassShadow, "active", float(s), 1);
    std::vector<float> quads;
    EXPECT_EQ(silhouetteQuads(*e, *e->shadows.at(s), quads), 4);
    const std::vector<Rgb> c = frame({{14, -30, -80}, {-45, -30, -80}}, "shadow-open");
    EXPECT_TRUE(near(c[0], darkened(kFloor, kShadowColour), 3)) << c[0];
    EXPECT_TRUE(near(c[1], kFloor, 1)) << c[1];
}

TEST_F(ShadowTest, VolumeModeShowsTheVolumeAndZeroRestores) {
    cubeOverFloor();
    light(-40, 100, -80);
    const int s = run(kClassNew, "cShadow", 1, 1);
    run(kClassShadow, "active", float(s), 1);
    // Lit floor seen through the volume between the cube and its shadow.
    const std::array<double, 3> through{20, -30, -120}, shadowed{14, -30, -80};
    std::vector<Rgb> c = frame({through, shadowed}, "shadow-volume0");
    EXPECT_TRUE(near(c[0], kFloor, 1)) << c[0];
    run(kClassShadow, "volume", float(s), 1);
    c = frame({through, shadowed}, "shadow-volume1");
    EXPECT_TRUE(near(c[0], darkened(kFloor, kShadowColour), 3)) << c[0];
    EXPECT_TRUE(near(c[1], darkened(kFloor, kShadowColour), 3)) << c[1];
    run(kClassShadow, "volume", float(s), 0);
    c = frame({through, shadowed});
    EXPECT_TRUE(near(c[0], kFloor, 1)) << c[0];
    EXPECT_TRUE(near(c[1], darkened(kFloor, kShadowColour), 3)) << c[1];
}

TEST_F(ShadowTest, TwoLightsCastTwoShadowsInOneColour) {
    cubeOverFloor();
    light(-40, 100, -80);
    light(40, 100, -80);
    const int s = run(kClassNew, "cShadow", 1, 1);
    run(kClassShadow, "color", float(s), 0.2f, 0, 0, 0.5f);
    run(kClassShadow, "active", float(s), 1);
    // Right of the cube from the left light, left of it from the right one, and the
    // overlap under it: all darkened once, with the one colour.
    const std::vector<Rgb> c = frame({{22, -30, -80}, {-22, -30, -80}, {0, -30, -75}, {60, -30, -80}},
                                     "shadow-two-lights");
    const Rgb dark = darkened(kFloor, {0.2f, 0, 0, 0.5f});
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(near(c[i], dark, 3)) << i << " " << c[i];
    EXPECT_TRUE(near(c[3], kFloor, 1)) << c[3];
}

TEST_F(ShadowTest, ShortVolumeLeavesAFarReceiverUnshadowed) {
    // A light 10 above the cube's top: with setlen 10 the volume ends 100 below the
    // top, above a floor 130 below it.
    solid(0, floorShape(200), {0, -60, -300}, kFloorColour);
    solid(1, testobj::boxShape(10), {0, 60, -300}, {1, 0, 0, 1});
    light(0, 80, -300);
    const int s = run(kClassNew, "cShadow", 1, 1);
    run(kClassShadow, "active", float(s), 1);
    const std::array<double, 3> under{60, -60, -300};
    EXPECT_TRUE(near(frame({under}, "shadow-long")[0], darkened(kFloor, kShadowColour), 3));
    // Takes effect at the next build: moving the camera rebuilds every volume.
    run(kClassShadow, "setlen", float(s), 10);
    EXPECT_TRUE(near(frame({under})[0], darkened(kFloor, kShadowColour), 3));
    run(kClassScene, "position", 0, 0, 0);
    EXPECT_TRUE(near(frame({under}, "shadow-short")[0], kFloor, 1));
    run(kClassShadow, "setlen", float(s), 20);
    run(kClassScene, "position", 0, 0, 0);
    EXPECT_TRUE(near(frame({under})[0], darkened(kFloor, kShadowColour), 3));
}

TEST_F(ShadowTest, ActivationWithoutLightOrCasterChangesNothing) {
    VALDRIN_NEEDS_SLOTS(7, kTableSlots, "object");
    struct Case {
        const char* what;
        float object, caster;
        bool light, enable;
    } cases[] = {
        {"no light", 1, 1, false, true},
        {"caster slot empty", 1, 5, true, true},
        {"caster beyond the object count", 1, 999, true, true},
        {"shadows switched off", 1, 1, true, false},
    };
    cubeOverFloor();
    solid(6, testobj::boxShape(1), {0, 0, -500}, {1, 0, 0, 1});   // object count 7: slot 5 is empty
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        if (k.light) light(-40, 100, -80);
        e->shadowCsgEnable = k.enable;
        const int s = run(kClassNew, "cShadow", k.object, k.caster);
        run(kClassShadow, "active", float(s), 1);
        EXPECT_EQ(run(kClassStatus, "cShadow", float(s)), 0);
        e->shadowCsgEnable = true;
        EXPECT_TRUE(near(frame({{14, -30, -80}})[0], kFloor, 1));
        run(kClassDelete, "all");
        cubeOverFloor();
        solid(6, testobj::boxShape(1), {0, 0, -500}, {1, 0, 0, 1});
    }
}

TEST_F(ShadowTest, DeletingTheHighestShadowHandsTheColourDown) {
    VALDRIN_NEEDS_SLOTS(3, kTableSlots, "object");
    solid(0, floorShape(100), {0, -30, -80}, kFloorColour);
    solid(1, testobj::boxShape(5), {-30, 0, -80}, {1, 0, 0, 1});
    solid(2, testobj::boxShape(5), {30, 0, -80}, {1, 0, 0, 1});
    light(0, 100, -80);
    const int left = run(kClassNew, "cShadow", 1, 1);
    const int right = run(kClassNew, "cShadow", 2, 2);
    ASSERT_EQ(right, left + 1);
    run(kClassShadow, "color", float(left), 1, 0, 0, 0.5f);
    run(kClassShadow, "color", float(right), 0, 0, 1, 0.5f);
    run(kClassShadow, "active", float(left), 1);
    run(kClassShadow, "active", float(right), 1);
    const std::array<double, 3> underLeft{-36, -30, -80}, underRight{36, -30, -80};
    std::vector<Rgb> c = frame({underLeft, underRight}, "shadow-colours");
    // One darkening for all shadows, in the colour of the highest slot.
    EXPECT_TRUE(near(c[0], darkened(kFloor, {0, 0, 1, 0.5f}), 3)) << c[0];
    EXPECT_TRUE(near(c[1], darkened(kFloor, {0, 0, 1, 0.5f}), 3)) << c[1];
    EXPECT_EQ(run(kClassDelete, "cShadow", float(right)), 1);
    EXPECT_EQ(e->shadows.count, 1);
    c = frame({underLeft, underRight});
    EXPECT_TRUE(near(c[0], darkened(kFloor, {1, 0, 0, 0.5f}), 3)) << c[0];
    EXPECT_TRUE(near(c[1], kFloor, 1)) << c[1];
}

TEST_F(ShadowTest, VolumeFollowsItsObjectAndAnotherCaster) {
    VALDRIN_NEEDS_SLOTS(3, kTableSlots, "object");
    cubeOverFloor();
    // A small cube casts for the big one (a simpler mesh standing in for a detailed one).
    solid(2, testobj::boxShape(3), {0, 0, -500}, {0, 1, 0, 1});
    light(0, 100, -80);
    const int s = run(kClassNew, "cShadow", 1, 1);
    run(kClassShadow, "active", float(s), 1);
    const std::array<double, 3> under{0, -30, -72}, edge{11, -30, -80}, moved{-40, -30, -80};
    std::vector<Rgb> c = frame({under, edge, moved});
    EXPECT_TRUE(near(c[0], darkened(kFloor, kShadowColour), 3)) << c[0];
    EXPECT_TRUE(near(c[1], darkened(kFloor, kShadowColour), 3)) << c[1];
    EXPECT_TRUE(near(c[2], kFloor, 1)) << c[2];
    // Moving the object marks it dirty: its volume is rebuilt where it went.
    run(kClassObject, "position", 1, -40, 0, 80);
    c = frame({under, moved}, "shadow-moved");
    EXPECT_TRUE(near(c[0], kFloor, 1)) << c[0];
    EXPECT_TRUE(near(c[1], darkened(kFloor, kShadowColour), 3)) << c[1];
    // defobj while active: the small cube's silhouette, placed with object 1.
    run(kClassShadow, "defobj", float(s), 1, 2);
    c = frame({moved, {-52, -30, -80}}, "shadow-defobj");
    EXPECT_TRUE(near(c[0], kFloor, 1)) << c[0];
    EXPECT_TRUE(near(c[1], darkened(kFloor, kShadowColour), 3)) << c[1];
}

TEST_F(ShadowTest, OneShadowAtATimeCountsAsTheFrameStepDoes) {
    VALDRIN_NEEDS_SLOTS(3, kTableSlots, "object");
    // Overlapping shadows of two cubes, one in volume mode: the frame step counts all
    // front faces, then all back faces; drawVolumes counts one shadow at a time.
    solid(0, floorShape(100), {0, -30, -80}, kFloorColour);
    solid(1, testobj::boxShape(8), {-8, 0, -80}, {1, 0, 0, 1});
    solid(2, testobj::boxShape(8), {12, 5, -90}, {1, 0, 0, 1});
    light(-40, 100, -60);
    light(30, 120, -80);
    const int a = run(kClassNew, "cShadow", 1, 1), b = run(kClassNew, "cShadow", 2, 2);
    run(kClassShadow, "active", float(a), 1);
    run(kClassShadow, "active", float(b), 1);
    run(kClassShadow, "volume", float(b), 1);
    const std::vector<std::array<double, 3>> probes = {
        {4, -30, -80}, {20, -30, -80}, {-30, -30, -80}, {30, -30, -100}, {0, 20, -200}, {-20, -30, -60}};
    const std::vector<Rgb> step = frame(probes, "shadow-step");
    // The same frame with the shadows counted one by one, then darkened.
    cShadow& sa = *e->shadows.at(a);
    cShadow& sb = *e->shadows.at(b);
    sa.active = sb.active = false;
    ASSERT_TRUE(drawFrame());
    sa.active = sb.active = true;
    // Untextured, as the frame step draws them.
    setActiveTexture(e->gl, 0);
    setUnitSwitch(e->gl, kGlTexture2D, false);
    setDepthMask(e->gl, false);
    drawVolumes(*e, sa);
    drawVolumes(*e, sb);
    darken(*e, sb);
    setDepthMask(e->gl, true);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_TRUE(glStateAgrees(e->gl));
    for (size_t i = 0; i < probes.size(); ++i) {
        const Rgb c = at(probes[i][0], probes[i][1], probes[i][2]);
        EXPECT_TRUE(near(c, step[i], 1)) << i << " " << c << " " << step[i];
    }
    save("shadow-one-by-one");
    finishFrame();
    // Not every probe is lit: the comparison covers shadowed pixels.
    int dark = 0;
    for (const Rgb& c : step) dark += c.r < 150;
    EXPECT_GE(dark, 2);
}
