// A script with every screen effect and a monitor that shows, through texture
// graphics, a box standing behind the viewer: the screenshot shows the box on the
// monitor, and the effects' statuses answer as the script expects.
#include "e2e_util.h"
#include "tests/support/test_images.h"

namespace {

// A square (or a box) of half size h, counter-clockwise from +z, texture coordinates 0..1.
std::string squareObj(float h) {
    char text[256];
    snprintf(text, sizeof text,
             "v %g %g 0\nv %g %g 0\nv %g %g 0\nv %g %g 0\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nf 1/1 2/2 3/3\nf 1/1 3/3 4/4\n",
             -h, -h, h, -h, h, h, -h, h);
    return text;
}

std::string boxObj(float h) {
    std::string s;
    char line[96];
    for (int i = 0; i < 8; ++i) {
        snprintf(line, sizeof line, "v %g %g %g\n", i & 1 ? h : -h, i & 2 ? h : -h, i & 4 ? h : -h);
        s += line;
    }
    // Counter-clockwise seen from outside.
    s += "f 1 3 4\nf 1 4 2\nf 5 6 8\nf 5 8 7\nf 1 2 6\nf 1 6 5\nf 3 7 8\nf 3 8 4\nf 1 5 7\nf 1 7 3\nf 2 4 8\nf 2 8 6\n";
    return s;
}

TEST_F(ProgramRun, ScreenEffectsAndAMonitorOfWhatIsBehindTheViewer) {
    FreeImage_Initialise(FALSE);
    ASSERT_TRUE(saveSolid((data / "panel.png").string(), 256, 256, {90, 90, 90, 255}));
    FreeImage_DeInitialise();
    writeFile("plate.obj", squareObj(10));
    writeFile("cube.obj", boxObj(10));
    script(R"(scene color(0, 0, 0);
shot = load("panel");
m = load("plate");
object m texture shot;
object m diffuse(1, 1, 1);
object m position(0, 0, 50);
object m active 1;
b = load("cube");
object b diffuse(1, 0, 0);
object b position(0, 0, -100);
object b active 1;
t = new cTexgfx(0);
texgfx t defobj(m, 0, 0);
texgfx t target(1000 + shot);
texgfx t position(0, 0, 0);
texgfx t angle(0, 180, 0);
texgfx t size(64, 64);
texgfx t active 1;
made = new cBlur + new cGlow + new cBloom + new cBlur;
blur 0 color(0, 0, 0, 1);
blur 0 duration 2;
blur 0 active 1;
glow 0 active 1;
bloom 0 color(1, 1, 1, 1);
bloom 0 fullscreen 1;
bloom 0 active 1;
on = status cTextgfx(t) + status cBlur(0) + status cGlow(0) + status cBloom(0);
if (made != 3 || on != 4) scene color(1, 1, 1);
sleep 400;
scene save;
sleep 100;
scene stop;
)");
    RunResult r = runScript();
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out.find("error"), std::string::npos) << r.out;
    const fs::path shot = data / "screen1.png";
    ASSERT_TRUE(fs::exists(shot)) << r.out << r.err;
    int w = 0, h = 0;
    const Rgb8 centre = pngPixel(shot, 600, 400, &w, &h);
    EXPECT_EQ(w, 1200);
    EXPECT_TRUE(near(centre, {255, 0, 0}, 12)) << "the monitor shows the box behind: " << centre;
    EXPECT_TRUE(near(pngPixel(shot, 20, 20), {0, 0, 0})) << "the statuses answered: " << pngPixel(shot, 20, 20);
    // The monitor's edge shows the background around the box, not the loaded grey.
    EXPECT_TRUE(near(pngPixel(shot, 600 - 130, 400 - 130), {0, 0, 0}, 12)) << pngPixel(shot, 470, 270);
}

}  // namespace
