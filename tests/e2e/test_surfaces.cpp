// Water and fluid surfaces played by the real program from a script: a flat grid
// below the eye, then lifted by a drop or an oscillator above the horizon.
#include "e2e_util.h"

namespace {

// A 16 × 16 grid, 4 units apart, rows towards -z, triangles in file order all
// (1, 1, 1) so that only the surface's own sorting makes them drawable.
std::string gridObj() {
    std::string s;
    char line[64];
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            snprintf(line, sizeof line, "v %d 0 %d\n", 4 * x, -4 * y);
            s += line;
        }
    for (int f = 0; f < 2 * 15 * 15; ++f) s += "f 1 1 1\n";
    return s;
}

class SurfaceRun : public ProgramRun {
  protected:
    // Red pixels in the middle column band above the middle row.
    static int redAbove(const fs::path& png) {
        FIBITMAP* img = FreeImage_Load(FIF_PNG, png.c_str(), 0);
        if (!img) return -1;
        const int h = static_cast<int>(FreeImage_GetHeight(img));
        int n = 0;
        for (int y = 100; y < 400; ++y)
            for (int x = 570; x <= 630; ++x) {
                RGBQUAD q;
                if (FreeImage_GetPixelColor(img, x, h - 1 - y, &q)) n += q.rgbRed > 200 && q.rgbBlue < 60;
            }
        FreeImage_Unload(img);
        return n;
    }
};

}  // namespace

TEST_F(SurfaceRun, WaterDropAndFluidOscillatorLiftTheirGrids) {
    writeFile("grid.obj", gridObj());
    script(
        "scene color(0, 0, 1);\n"
        "scene wantfps(50);\n"
        "g = load(\"grid\");\n"
        "object g position(-30, -10, 30);\n"
        "object g diffuse(1, 0, 0);\n"
        "object g active 1;\n"
        "w = new cWater(g);\n"
        "water w sorttriangles;\n"
        "water w wave(0, 30, 0.05);\n"
        "water w coord(7, 7);\n"
        "water w speed(30000, 30000);\n"
        "water w active 1;\n"
        "sleep 300;\n"
        "scene save;\n"                 // 1: flat
        "water w speed(0, 0);\n"
        "sleep 300;\n"
        "scene save;\n"                 // 2: lifted
        "water w active 0;\n"
        "if (status cWater(w) == 0) { if (delete cWater(w) == 1) object g position(-30, -10, 30); }\n"
        "h = load(\"grid\");\n"
        "object h position(-30, -10, 30);\n"
        "object h diffuse(1, 0, 0);\n"
        "object h active 1;\n"
        "object g active 0;\n"
        "f = new cFluide(h);\n"
        "fluide f sortfaces;\n"
        // A slow phase (0.0001 a frame) and a tall drive: 1000 × sin(100 × phase) is
        // 20 or more from the 2nd frame to the 312th, and the wave equation hardly
        // pulls it back, however fast the frames come.
        "fluide f wavetime 0.0001;\n"
        "fluide f addimpulse(8, 8, 1000, 100);\n"
        "fluide f speed 0;\n"
        "fluide f active 1;\n"
        "if (status cFluide(f) == 1) scene color(0, 1, 0);\n"
        "sleep 500;\n"
        "scene save;\n"                 // 3: the oscillator's cell up, green background
        "scene stop;\n");
    RunResult r = runScript();
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(r.out.find("script error"), std::string::npos) << r.out;
    // The flat grid: red below the middle, nothing red above it.
    EXPECT_TRUE(near(pngPixel(data / "screen1.png", 600, 500), {255, 0, 0}, 3));
    EXPECT_EQ(redAbove(data / "screen1.png"), 0);
    EXPECT_GT(redAbove(data / "screen2.png"), 200);
    EXPECT_TRUE(near(pngPixel(data / "screen3.png", 10, 10), {0, 255, 0}, 3));
    EXPECT_GT(redAbove(data / "screen3.png"), 100);
}
