// A camera path played by the real program moves an object across the screen.
#include "e2e_util.h"

TEST_F(ProgramRun, CameraPathMovesTheObjectAcrossTheScreen) {
    // A 10 × 10 square facing the camera.
    writeFile("square.obj", "v -5 -5 0\nv 5 -5 0\nv 5 5 0\nv -5 5 0\nf 1 2 3\nf 1 3 4\n");
    script(
        "scene color(0, 0, 1);\n"
        "o = load(\"square\");\n"
        "object o position(0, 0, 50);\n"
        "object o diffuse(1, 1, 0);\n"
        "object o cull 0;\n"
        "object o active 1;\n"
        "f = new cFramer(-1);\n"
        "framer f total(2, 10);\n"
        "framer f position(0, -20, 0, 0);\n"
        "framer f position(1, 20, 0, 0);\n"
        // The camera starts where the path starts.
        "scene position(-20, 0, 0);\n"
        "sleep 200;\n"
        "scene save;\n"
        "framer f start;\n"
        "sleep 1500;\n"
        "scene save;\n"
        "scene stop;\n");
    RunResult r = runScript();
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    // Camera on the left: the square (20 units off the axis at distance 50, 277 pixels)
    // sits right of the centre; at the end of the path it is left of it.
    Rgb8 yellow{255, 255, 0}, blue{0, 0, 255};
    EXPECT_TRUE(near(pngPixel(data / "screen1.png", 600 + 277, 400), yellow, 3));
    EXPECT_TRUE(near(pngPixel(data / "screen1.png", 600 - 277, 400), blue, 3));
    EXPECT_TRUE(near(pngPixel(data / "screen2.png", 600 - 277, 400), yellow, 3));
    EXPECT_TRUE(near(pngPixel(data / "screen2.png", 600 + 277, 400), blue, 3));
}
