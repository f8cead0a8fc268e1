// Screenshots from scripts: each shows the scene as it stood when "save" ran, in
// script order, and numbered names work in any data folder.
#include "e2e_util.h"

namespace {

const Rgb8 kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255};

}  // namespace

// Commands after a "save" wait until its picture is taken, even when they reach the
// engine in the same breath; two saves in a row give two files of one picture.
TEST_F(ProgramRun, ScreenshotsShowTheSceneInScriptOrder) {
    script(
        "scene color(1, 0, 0);\nsleep 300;\n"
        "scene save;\nscene color(0, 1, 0);\n"
        "scene save;\nscene save;\n"
        "scene color(0, 0, 1);\nscene save;\nscene stop;\n");
    RunResult r = runScript();
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "");
    const Rgb8 expected[] = {kRed, kGreen, kGreen, kBlue};
    for (int n = 1; n <= 4; ++n) {
        fs::path png = data / ("screen" + std::to_string(n) + ".png");
        EXPECT_TRUE(near(pngPixel(png, 600, 400), expected[n - 1], 2)) << png << " " << pngPixel(png, 600, 400);
    }
    EXPECT_FALSE(fs::exists(data / "screen5.png"));
}

// A data folder of 1,016 characters: names built in a fixed 1024-byte buffer would
// all be cut to ".../screen", so the second save found every number taken.
TEST_F(ProgramRun, ScreenshotsInALongDataFolder) {
    fs::path deep = data;
    while (deep.string().size() < 1016) {
        size_t left = 1016 - deep.string().size();   // for "/" and the name
        size_t take = std::min<size_t>(200, left - 1);
        if (left - 1 - take == 1) --take;              // no room would be left for a last "/x"
        deep /= std::string(take, 'd');
    }
    ASSERT_EQ(deep.string().size(), 1016u);
    fs::create_directories(deep);
    for (const char* f : {"font.png", "font.fnt"}) fs::copy_file(data / f, deep / f);
    std::ofstream(deep / "script.txt") << "scene color(0, 0, 1);\nsleep 100;\nscene save;\nscene save;\nscene stop;\n";
    RunResult r = run({deep.string()}, 15000);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(near(pngPixel(deep / "screen1.png", 600, 400), kBlue, 2));
    EXPECT_TRUE(near(pngPixel(deep / "screen2.png", 600, 400), kBlue, 2));
}
