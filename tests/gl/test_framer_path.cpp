// Geometry view 4: the animators' key paths drawn over the scene.
#include "app/frame_loop.h"
#include "gl_fixture.h"
#include "scene/framer.h"

using FramerPathTest = GlTest;

TEST_F(FramerPathTest, GeometryModeFourDrawsTheKeyPath) {
    int f = newFramer(*e, -1);
    ASSERT_EQ(f, 0);
    cFramer& fr = *e->framers.at(f);
    appendKey(fr, 0, {-10, 0, 50}, {});
    appendKey(fr, 10, {10, 0, 50}, {});   // script z 50: in front of the camera

    auto yellowAcrossTheCentre = [&] {
        int hits = 0;
        for (int y = 396; y <= 404; ++y) {
            Rgb c = pixel(600, y);
            if (c.r > 80 && c.g > 80 && c.b < 40) ++hits;
        }
        return hits;
    };
    e->geometryMode = 0;
    ASSERT_TRUE(drawFrame());
    drawGeometryView(*e);
    EXPECT_EQ(yellowAcrossTheCentre(), 0);
    finishFrame();

    e->geometryMode = 4;
    ASSERT_TRUE(drawFrame());
    drawGeometryView(*e);
    EXPECT_GT(yellowAcrossTheCentre(), 0);
    // Away from the path nothing is drawn.
    Rgb off = pixel(600, 100);
    EXPECT_TRUE(near(off, {0, 0, 0}, 2)) << off;
    finishFrame();
}

class FramerLabelTest : public GlTest {
protected:
    void prepareData() override {
        copyBuildData("font.png");
        copyBuildData("font.fnt");
    }
};

// Key labels read upright: glyphs are laid out with y downwards, so a label drawn
// the right way up in a world with y up hangs below its key; one mirrored in y (upside
// down) would stand above it.
TEST_F(FramerLabelTest, KeyLabelsReadUpright) {
    int f = newFramer(*e, 0);
    ASSERT_EQ(f, 0);
    appendKey(*e->framers.at(f), 0, {0, 0, 50}, {});   // projects to the centre (600, 400)
    e->geometryMode = 4;
    ASSERT_TRUE(drawFrame());
    drawGeometryView(*e);
    std::vector<unsigned char> rgb(size_t(1200) * 800 * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, 1200, 800, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    // Rows counted from the bottom, as GL reads them.
    auto whiteIn = [&](int y0, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = 590; x < 1150; ++x) {
                const unsigned char* p = &rgb[(size_t(y) * 1200 + x) * 3];
                n += p[0] > 150 && p[1] > 150 && p[2] > 150;
            }
        return n;
    };
    EXPECT_GT(whiteIn(250, 400), 200) << "below the key";
    EXPECT_EQ(whiteIn(402, 550), 0) << "above the key";
    finishFrame();
}
