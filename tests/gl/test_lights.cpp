// Lights and picking on a real context: shading by an active light, the light
// table filled and refusing, following lights, lighting after the last light, and
// the object under the view centre.
#include "app/gl_context.h"
#include "core/gl_capabilities.h"
#include "scene/camera.h"
#include "scene/projection.h"
#include "scene/scene_render.h"
#include "gl_fixture.h"
#include "scene/light.h"
#include "scene/object.h"
#include "app/dispatcher.h"
#include "tests/support/box_object.h"
#include "tests/support/commands.h"

namespace {

class LightTest : public GlTest {
protected:
    int run(uint8_t cls, const char* name, float a0 = 0, float a1 = 0, float a2 = 0, float a3 = 0) {
        CommandResult r = executeCommand(*e, cmd(cls, name, a0, a1, a2, a3));
        EXPECT_TRUE(r.recognised) << name;
        return r.result;
    }
    // A red box in front of the camera (which looks down -z from the origin).
    cObject& redBox(int slot, float x, bool lit) {
        cObject& o = testobj::place(*e, slot, {testobj::boxShape(10)}, {x, 0, -60});
        testobj::setDiffuse(o, {1, 0, 0, 1});
        o.unlit = !lit;
        return o;
    }
    Rgb frameAt(int x, int y) {
        EXPECT_TRUE(drawFrame());
        Rgb c = pixel(x, y);
        finishFrame();
        return c;
    }
};

}  // namespace

TEST_F(LightTest, ActiveLightShadesLitObjectsOnly) {
    redBox(0, -15, true);
    redBox(1, 15, false);
    int l = run(kClassNew, "cLight", -1);
    ASSERT_EQ(l, 0);
    run(kClassLight, "ambient", l, 0, 0, 0);
    run(kClassLight, "position", l, 0, 0, -200);   // script z: behind the camera
    run(kClassLight, "active", l, 1);
    // The lit box's front faces the light: bright. The unlit box keeps its colour.
    Rgb litFront = frameAt(455, 400);
    EXPECT_GT(litFront.r, 200) << litFront;
    EXPECT_TRUE(near(frameAt(745, 400), {255, 0, 0}, 3));
    // Light behind the boxes: the lit box's front is dark, the unlit one unchanged.
    run(kClassLight, "position", l, 0, 0, 500);
    Rgb litBack = frameAt(455, 400);
    EXPECT_LT(litBack.r, 100) << litBack;
    EXPECT_TRUE(near(frameAt(745, 400), {255, 0, 0}, 3));
    EXPECT_EQ(run(kClassStatus, "cLight", l), 1);
}

TEST_F(LightTest, FullTableRefusesAndTheLowestSlotIsReused) {
    for (int i = 0; i < kLightSlots; ++i) EXPECT_EQ(run(kClassNew, "cLight", -1), i);
    EXPECT_EQ(run(kClassNew, "cLight", -1), -1);
    EXPECT_EQ(run(kClassDelete, "cLight", 0), 1);
    EXPECT_EQ(run(kClassNew, "cLight", -1), 0);
    ASSERT_NE(e->lights.at(kLightSlots - 1), nullptr);
    EXPECT_EQ(e->lights.at(0)->glLight, static_cast<uint32_t>(GL_LIGHT0));
    EXPECT_EQ(e->lights.at(kLightSlots - 1)->glLight, static_cast<uint32_t>(GL_LIGHT0 + kLightSlots - 1));
    for (int past : {kLightSlots, kLightSlots + 1}) {
        EXPECT_EQ(run(kClassStatus, "cLight", past), 0);
        EXPECT_EQ(run(kClassDelete, "cLight", past), 0);
    }
}

TEST_F(LightTest, FreeLightNegatesZAndFollowerTakesItsObjectsPosition) {
    int free = run(kClassNew, "cLight", -1);
    run(kClassLight, "position", free, 1, 2, 3);
    const auto& p = e->lights.at(free)->position;
    EXPECT_FLOAT_EQ(p[0], 1);
    EXPECT_FLOAT_EQ(p[2], -3);

    const int last = kTableSlots - 1;   // followed through the object table's last slot
    cObject& box = redBox(last, 5, false);
    box.position = {5, 6, -70};
    updateMatrix(box);
    int follower = run(kClassNew, "cLight", last);
    run(kClassLight, "position", follower, 1, 2, 3);
    EXPECT_FLOAT_EQ(e->lights.at(follower)->position[2], 3);   // a follower's z is kept
    frameAt(600, 400);   // the object is found visible in this frame
    frameAt(600, 400);   // and the light follows it in the next
    const auto& q = e->lights.at(follower)->position;
    EXPECT_FLOAT_EQ(q[0], 5);
    EXPECT_FLOAT_EQ(q[1], 6);
    EXPECT_FLOAT_EQ(q[2], -70);
}

TEST_F(LightTest, LightingStaysOnAfterTheLastLightIsDeleted) {
    redBox(0, 0, true);
    int l = run(kClassNew, "cLight", -1);
    run(kClassLight, "active", l, 1);
    run(kClassDelete, "cLight", l);
    EXPECT_EQ(e->lights.count, 1);
    ASSERT_TRUE(drawFrame());
    // No light source is left: the lit box shows only the global ambient term.
    Rgb c = pixel(600, 400);
    EXPECT_LT(c.r, 100) << c;
    EXPECT_GT(c.r, 10) << c;
    finishFrame();
}

TEST_F(LightTest, SelectionFindsTheLowestSlotUnderTheCentre) {
    // The higher slot (the table's last) is placed first.
    const int high = kTableSlots - 1, low = high / 2;
    redBox(high, 0, false);
    redBox(low, 0, false);
    ASSERT_TRUE(drawFrame());
    EXPECT_EQ(pickCentre(*e), low);
    finishFrame();
    // Through the status query, between frames as a script would ask.
    EXPECT_EQ(run(kClassStatus, "selection"), low);
}

TEST_F(LightTest, SelectionIsMinusOneWithNothingUnderTheCentre) {
    redBox(0, 40, false);
    ASSERT_TRUE(drawFrame());
    EXPECT_EQ(pickCentre(*e), -1);
    finishFrame();
}
