// Stencil CSG on a real context: the intersection shows only the common part, the
// difference carves a hole lined with the tool's inner surface, opmode and settings
// switch as the script says, deletion gives both objects back, and counts left in
// the stencil buffer by the shadows do not leak into the parity tests.
#include "effects/csg.h"
#include "stencil_fixture.h"
#include "tests/support/capacity.h"

namespace {

constexpr Rgb kRed{255, 0, 0}, kGreen{0, 255, 0}, kBackground{0, 0, 128};
constexpr std::array<float, 4> kRedColour{1, 0, 0, 1}, kGreenColour{0, 1, 0, 1};

class CsgTest : public stencil::StencilTest {
protected:
    // A (red, slot 0) and B (green, slot 1) overlapping in x, B a little deeper:
    // the common part's front is B's front face, inside A.
    void overlappingCubes() {
        solid(0, testobj::boxShape(10), {-5, 0, -60}, kRedColour);
        solid(1, testobj::boxShape(10), {5, 0, -65}, kGreenColour);
    }
    // A big red cube with a small green one poking out of its front face.
    void cubeWithTool(int a = 0, int b = 1) {
        solid(a, testobj::boxShape(10), {0, 0, -60}, kRedColour);
        solid(b, testobj::boxShape(5), {0, 0, -50}, kGreenColour);
    }
    int csg(float a, float b) {
        const int c = run(kClassNew, "cCSG", a, b);
        EXPECT_GE(c, 0);
        return c;
    }
};

}  // namespace

TEST_F(CsgTest, IntersectionShowsOnlyTheCommonPart) {
    overlappingCubes();
    const int c = csg(0, 1);
    run(kClassCsg, "active", float(c), 1);
    EXPECT_EQ(run(kClassStatus, "cCSG", float(c)), 1);
    const std::vector<Rgb> px = frame({{0, 0, -55}, {-10, 0, -50}, {10, 0, -55}}, "csg-intersection");
    EXPECT_TRUE(near(px[0], kGreen, 2)) << px[0];
    EXPECT_TRUE(near(px[1], kBackground, 2)) << px[1];
    EXPECT_TRUE(near(px[2], kBackground, 2)) << px[2];
    // B is shown only through the element: inactive after every draw.
    EXPECT_FALSE(e->objects.at(1)->active);
    EXPECT_EQ(run(kClassStatus, "cObject", 1), 0);
    EXPECT_TRUE(e->objects.at(0)->frustumTest);
    EXPECT_EQ(e->objects.at(0)->frontFace, GL_CCW);
}

TEST_F(CsgTest, DifferenceCarvesAHoleLinedWithTheToolsInside) {
    cubeWithTool();
    const int c = csg(0, 1);
    run(kClassCsg, "opmode", float(c), 0);
    // Activated in a still frame: B has never been drawn (it starts inactive here).
    e->objects.at(1)->active = false;
    frame({});
    run(kClassCsg, "active", float(c), 1);
    const std::vector<Rgb> px = frame({{0, 0, -55}, {3, 3, -55}, {8, 0, -50}, {0, 14, -50}}, "csg-difference");
    EXPECT_TRUE(near(px[0], kGreen, 2)) << px[0];
    EXPECT_TRUE(near(px[1], kGreen, 2)) << px[1];
    EXPECT_TRUE(near(px[2], kRed, 2)) << px[2];
    EXPECT_TRUE(near(px[3], kBackground, 2)) << px[3];
}

TEST_F(CsgTest, OpmodeSwitchesBetweenDifferenceAndIntersection) {
    cubeWithTool();
    const int c = csg(0, 1);
    run(kClassCsg, "active", float(c), 1);
    struct Case {
        float mode;
        Rgb hole, rim;
    } cases[] = {
        {0, kGreen, kRed},           // difference: the hole's inner wall, the rest of A
        {2, kRed, kBackground},      // intersection: A's front inside B only
        {0.5f, kRed, kBackground},   // any value other than 0 intersects
    };
    for (const Case& k : cases) {
        run(kClassCsg, "opmode", float(c), k.mode);
        const std::vector<Rgb> px = frame({{0, 0, -55}, {8, 0, -50}});
        EXPECT_TRUE(near(px[0], k.hole, 2)) << k.mode << " " << px[0];
        EXPECT_TRUE(near(px[1], k.rim, 2)) << k.mode << " " << px[1];
    }
}

TEST_F(CsgTest, SettingsChooseNewOperandsAndWaitForActive) {
    VALDRIN_NEEDS_SLOTS(5, kTableSlots, "object");
    solid(0, testobj::boxShape(3), {-30, 0, -60}, {1, 1, 0, 1});
    cubeWithTool(3, 4);
    const int c = csg(3, 0);
    run(kClassCsg, "active", float(c), 1);
    run(kClassCsg, "settings", float(c), 3, 4, 0);
    EXPECT_EQ(run(kClassStatus, "cCSG", float(c)), 0);
    // Off, and the objects marked so far stay out of the normal drawing; 4 is not
    // an operand yet.
    std::vector<Rgb> px = frame({{-30, 0, -57}, {8, 0, -50}, {0, 0, -45}});
    EXPECT_TRUE(near(px[0], kBackground, 2)) << px[0];
    EXPECT_TRUE(near(px[1], kBackground, 2)) << px[1];
    EXPECT_TRUE(near(px[2], kGreen, 2)) << px[2];
    run(kClassCsg, "active", float(c), 1);
    px = frame({{0, 0, -55}, {8, 0, -50}, {-30, 0, -57}}, "csg-settings");
    EXPECT_TRUE(near(px[0], kGreen, 2)) << px[0];
    EXPECT_TRUE(near(px[1], kRed, 2)) << px[1];
    EXPECT_TRUE(near(px[2], kBackground, 2)) << px[2];
    // Deleting gives back every object the element took.
    run(kClassDelete, "cCSG", float(c));
    px = frame({{-30, 0, -57}});
    EXPECT_TRUE(near(px[0], Rgb{255, 255, 0}, 2)) << px[0];
}

TEST_F(CsgTest, DeletingGivesBothObjectsBackWithTheToolInactive) {
    cubeWithTool();
    const int c = csg(0, 1);
    run(kClassCsg, "opmode", float(c), 0);
    run(kClassCsg, "active", float(c), 1);
    EXPECT_TRUE(near(frame({{0, 0, -55}})[0], kGreen, 2));
    EXPECT_EQ(run(kClassDelete, "cCSG", float(c)), 1);
    EXPECT_EQ(e->csgs.count, 0);
    EXPECT_FALSE(e->objects.at(0)->csgOperand);
    EXPECT_FALSE(e->objects.at(1)->csgOperand);
    // A whole again; B drawn only once the script switches it on.
    EXPECT_TRUE(near(frame({{0, 0, -50}})[0], kRed, 2));
    run(kClassObject, "active", 1, 1);
    EXPECT_TRUE(near(frame({{0, 0, -45}})[0], kGreen, 2));
}

TEST_F(CsgTest, ShadowCountsDoNotChangeTheResult) {
    VALDRIN_NEEDS_SLOTS(4, kTableSlots, "object");
    // A wall behind the cubes lies in the shadow of a third cube, so the stencil
    // holds 1 under the cubes when the element draws.
    solid(2, stencil::floorShape(200), {0, 0, -150}, {0.8f, 0.8f, 0.8f, 1});
    e->objects.at(2)->rotation = {90, 0, 0};
    updateMatrix(*e->objects.at(2));
    overlappingCubes();
    solid(3, testobj::boxShape(15), {23, 0, -100}, {1, 1, 1, 1});
    light(60, 0, -20);
    run(kClassShadow, "active", float(run(kClassNew, "cShadow", 3, 3)), 1);
    const int c = csg(0, 1);
    run(kClassCsg, "active", float(c), 1);
    // The common part; the wall seen past A's part outside B, in and out of the shadow.
    const std::vector<Rgb> px = frame({{0, 0, -55}, {-20, 0, -150}, {-55, 0, -150}}, "csg-shadowed");
    EXPECT_TRUE(near(px[0], kGreen, 2)) << px[0];
    EXPECT_TRUE(near(px[1], stencil::darkened({204, 204, 204}, {0, 0, 0, 0.6f}), 3)) << px[1];
    EXPECT_TRUE(near(px[2], Rgb{204, 204, 204}, 1)) << px[2];
}

TEST_F(CsgTest, AnEarlierElementsCountsDoNotLeakIntoALaterOne) {
    VALDRIN_NEEDS_SLOTS(4, kTableSlots, "object");
    // Element 0, a difference far behind: its hole keeps an odd count (A's front
    // inside B is not drawn). Element 1, an intersection in front, covers the hole.
    solid(0, testobj::boxShape(20), {0, 0, -120}, kRedColour);
    solid(1, testobj::boxShape(8), {0, 0, -100}, kGreenColour);
    solid(2, testobj::boxShape(10), {-3, 0, -60}, {1, 1, 0, 1});
    solid(3, testobj::boxShape(10), {3, 0, -63}, {0, 1, 1, 1});
    const int behind = csg(0, 1), front = csg(2, 3);
    run(kClassCsg, "opmode", float(behind), 0);
    run(kClassCsg, "active", float(behind), 1);
    run(kClassCsg, "active", float(front), 1);
    const std::vector<Rgb> px = frame({{0, 0, -53}, {-8, 0, -50}, {18, 0, -100}}, "csg-two");
    EXPECT_TRUE(near(px[0], Rgb{0, 255, 255}, 2)) << px[0];
    EXPECT_TRUE(near(px[1], kRed, 2)) << px[1];   // behind the yellow cube's cut-off part
    EXPECT_TRUE(near(px[2], kRed, 2)) << px[2];
}
