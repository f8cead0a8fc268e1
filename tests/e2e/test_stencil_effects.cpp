// A script with a stencil shadow and a CSG intersection run by the real program: the
// screenshot shows the cube's shadow on the floor and only the common part of two
// overlapping cubes.
#include <cmath>

#include "e2e_util.h"
#include "tests/support/capacity.h"

namespace {

class StencilRun : public ProgramRun {
protected:
    void meshes() {
        // A cube of half size 10 on eight shared corners, and a floor facing up.
        writeFile("box.obj", R"(v -10 -10 10
v 10 -10 10
v 10 10 10
v -10 10 10
v -10 -10 -10
v 10 -10 -10
v 10 10 -10
v -10 10 -10
f 1 2 3
f 1 3 4
f 6 5 8
f 6 8 7
f 2 6 7
f 2 7 3
f 5 1 4
f 5 4 8
f 4 3 7
f 4 7 8
f 5 6 2
f 5 2 1
)");
        writeFile("floor.obj", R"(v -100 0 100
v 100 0 100
v 100 0 -100
v -100 0 -100
f 1 2 3
f 1 3 4
)");
    }
};

// Where a point at script coordinates lands in the 1200 × 800 screenshot.
std::pair<int, int> screen(double x, double y, double z) {
    const double t = std::tan(30 * M_PI / 180);
    return {int(600 + x / (z * t * 1.5) * 600), int(400 - y / (z * t) * 400)};
}

TEST_F(StencilRun, ShadowOnTheFloorAndTheCommonPartOfTwoCubes) {
    VALDRIN_NEEDS_SLOTS(4, kTableSlots, "object");
    meshes();
    script(R"(scene color(0, 0, 0.5);
floor = load("floor");
object floor diffuse(0.8, 0.8, 0.8);
object floor position(0, -30, 80);
object floor active 1;
box = load("box");
object box diffuse(1, 0, 0);
object box position(0, 0, 80);
object box active 1;
l = new cLight(-1);
light l position(-40, 100, 80);
light l active 1;
s = new cShadow(box, -1);
shadow s active 1;
a = load("box");
object a diffuse(1, 0, 0);
object a position(-45, 25, 100);
object a active 1;
b = load("box");
object b diffuse(0, 1, 0);
object b position(-35, 25, 105);
object b active 1;
c = new cCSG(a, b);
csg c active 1;
if (status cShadow(s) + status cCSG(c) == 2) scene save;
scene stop;
)");
    RunResult r = runScript();
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    const fs::path png = data / "screen1.png";
    ASSERT_TRUE(fs::exists(png)) << r.out;
    auto at = [&](double x, double y, double z) {
        const auto [px, py] = screen(x, y, z);
        return pngPixel(png, px, py);
    };
    // The light is up and to the left: the shadow falls right of the cube.
    EXPECT_TRUE(near(at(14, -30, 80), {82, 82, 82}, 3)) << at(14, -30, 80);
    EXPECT_TRUE(near(at(-45, -30, 80), {204, 204, 204}, 2)) << at(-45, -30, 80);
    // Of the two cubes only their common part shows: B's front, inside A.
    EXPECT_TRUE(near(at(-40, 25, 95), {0, 255, 0}, 2)) << at(-40, 25, 95);
    EXPECT_TRUE(near(at(-52, 25, 90), {0, 0, 128}, 2)) << at(-52, 25, 90);
    EXPECT_TRUE(near(at(-28, 25, 95), {0, 0, 128}, 2)) << at(-28, 25, 95);
}

}  // namespace
