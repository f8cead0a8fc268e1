// A bake through the real program, then a second run that loads the baked floor from
// its gfx file (its OBJ removed) and draws the lightmap: bright under where the lamp
// stood, dark at the far corner.
#include <cmath>

#include "e2e_util.h"
#include "tests/support/test_images.h"

namespace {

// A 4 × 4 grid of 10-unit quads facing up, from (0, 0, 0) to (40, 0, -40).
std::string floorObj() {
    std::string s;
    char line[96];
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) {
            snprintf(line, sizeof line, "v %d 0 %d\nvt %g %g\n", 10 * x, -10 * y, x / 4.0, y / 4.0);
            s += line;
        }
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            const int k = x + 5 * y + 1;
            snprintf(line, sizeof line, "f %d/%d %d/%d %d/%d\nf %d/%d %d/%d %d/%d\n", k, k, k + 1, k + 1, k + 6,
                     k + 6, k, k, k + 6, k + 6, k + 5, k + 5);
            s += line;
        }
    return s;
}

class LightmapRun : public ProgramRun {
  protected:
    // Window pixel (from the top) of a floor point seen from (20, 60, -20) looking
    // straight down with the default 60-degree view of the 1200 × 800 window.
    static std::pair<int, int> onScreen(float x, float z) {
        const double t = std::tan(30 * M_PI / 180), ex = x - 20, ey = -(z + 20);
        return {int(600 * (1 + ex / 60 / (t * 1.5))), int(400 * (1 - ey / 60 / t))};
    }
};

TEST_F(LightmapRun, BakeThenReloadFromTheGfxFile) {
    writeFile("room.obj", floorObj());
    writeFile("lamp.obj", boxObj(2));
    FreeImage_Initialise(FALSE);
    ASSERT_TRUE(saveSolid((data / "wood.png").string(), 64, 64, {128, 128, 128, 255}));
    FreeImage_DeInitialise();
    // Commands of the class before the baker exists are ignored: no error, and the
    // lightmap keeps its default size.
    script(R"(radio lmsize(64);
radio calc;
scene color(0, 0, 0);
room = load("room");
object room texture load("wood");
object room diffuse(1, 1, 1);
object room lighted 1;
object room active 1;
lamp = load("lamp");
object lamp diffuse(1, 0.9, 0.6);
object lamp position(0, 5, 0);
object lamp active 1;
new cRad;
radio calc;
delete cRadio;
scene stop;
)");
    RunResult first = runScript(60000);
    EXPECT_EQ(first.exitCode, 0) << first.out << first.err;
    EXPECT_EQ(first.out.find("unrecognized"), std::string::npos) << first.out;
    EXPECT_NE(first.err.find("lightmaps baked: 1 groups, 96 samples"), std::string::npos) << first.err;
    ASSERT_TRUE(fs::exists(data / "room.gfx"));
    int w = 0, h = 0;
    pngPixel(data / "room_00_lite.png", 0, 0, &w, &h);
    EXPECT_EQ(w, 256);
    EXPECT_EQ(h, 256);

    // Second run: only the gfx file and the lightmap can draw the floor.
    fs::remove(data / "room.obj");
    script(R"(scene color(0, 0, 0);
room = load("room");
object room active 1;
scene position(20, 60, 20);
scene rotation(-90, 0, 0);
scene save;
scene stop;
)");
    RunResult second = runScript(20000);
    EXPECT_EQ(second.exitCode, 0) << second.out << second.err;
    EXPECT_EQ(second.err.find("baking"), std::string::npos);
    const fs::path png = data / "screen1.png";
    ASSERT_TRUE(fs::exists(png));
    auto [nx, ny] = onScreen(3, -3);
    auto [fx, fy] = onScreen(37, -37);
    const Rgb8 nearLamp = pngPixel(png, nx, ny), farCorner = pngPixel(png, fx, fy);
    EXPECT_GT(nearLamp.r, 40) << nearLamp;
    EXPECT_LT(farCorner.r + farCorner.g + farCorner.b, nearLamp.r / 2) << farCorner;
    // The floor is there at the far corner, only unlit: the background is elsewhere.
    EXPECT_TRUE(near(pngPixel(png, 20, 20), {0, 0, 0}, 2));
}

}  // namespace
