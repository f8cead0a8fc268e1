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
