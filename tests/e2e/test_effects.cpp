// A script with a skybox, a flare and a particle emitter run by the real program:
// the screenshot shows the sky's front face, the sprite added over it and the
// particle; a face set that does not load stops the script with the usual message.
#include <cmath>

#include "e2e_util.h"
#include "tests/support/test_images.h"

namespace {

class EffectsRun : public ProgramRun {
  protected:
    void faces(Rgba front) {
        FreeImage_Initialise(FALSE);
        for (const char* f : {"top", "bottom", "left", "right", "back"})
            ASSERT_TRUE(saveSolid((data / (std::string("sky_") + f + ".png")).string(), 64, 64, {90, 90, 90, 255}));
        ASSERT_TRUE(saveSolid((data / "sky_front.png").string(), 64, 64, front));
        FreeImage_DeInitialise();
    }
};

TEST_F(EffectsRun, SkyFlareAndParticlesReachTheScreenshot) {
    faces({0, 0, 200, 255});
    script(R"(new cSkybox;
skybox("sky");
skybox active 1;
f = new cFlare;
flare f position(0, 0, 100);
flare f color(1, 1, 0, 1);
flare f size 5;
flare f test 1;
flare f active 1;
p = new cParticle;
particle p position(30, 0, 100);
particle p rgb1(1, 0, 0);
particle p rgb2(1, 0, 0);
particle p blend 0;
particle p size 4;
particle p active 1;
if (status cFlare(f) + status cParticle(p) + status cSkybox(0) == 3) scene save;
scene stop;
)");
    RunResult r = runScript();
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    const fs::path png = data / "screen1.png";
    ASSERT_TRUE(fs::exists(png)) << r.out;
    EXPECT_TRUE(near(pngPixel(png, 20, 20), {0, 0, 200}, 3)) << pngPixel(png, 20, 20);
    // Yellow added to the blue face.
    EXPECT_TRUE(near(pngPixel(png, 600, 400), {255, 255, 200}, 3)) << pngPixel(png, 600, 400);
    // The particle, script x = 30 at distance 100, with normal blending.
    const int x = 600 + int(30 / (100 * std::tan(30 * M_PI / 180) * 1.5) * 600);
    EXPECT_TRUE(near(pngPixel(png, x, 400), {255, 0, 0}, 3)) << pngPixel(png, x, 400);
}

TEST_F(EffectsRun, AFaceSetThatDoesNotLoadIsAnUnrecognisedCommand) {
    script(R"(new cSkybox;
skybox("nosky");
scene stop;
)");
    RunResult r = runScript();
    EXPECT_NE(r.out.find("script error\nunrecognized command: <nosky>\n"), std::string::npos) << r.out;
    // Nothing after it runs (not the stop): a headless run ends with the error's code.
    EXPECT_EQ(r.exitCode, 3);
}

}  // namespace
