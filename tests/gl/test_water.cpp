// Water and fluid surfaces on a real context: a flat red grid below the eye fills
// only the lower half of the picture; once the surface steps, the lifted part
// reaches above the horizon, and later frames show a different shape again.
#include "gl_fixture.h"

#include <chrono>
#include <thread>
#include <vector>

#include "app/dispatcher.h"
#include "effects/fluid.h"
#include "effects/water.h"
#include "scene/object.h"
#include "scene/projection.h"
#include "tests/support/box_object.h"
#include "tests/support/commands.h"

namespace {

constexpr int W = 16;

class Surfaces : public GlTest {
  protected:
    cObject* surface = nullptr;

    void SetUp() override {
        GlTest::SetUp();
        if (HasFatalFailure()) return;
        setClearColour(*e, 0, 0, 1, 0);
        // 60 × 60 units, 10 below the eye, from 30 to 90 in front of it.
        surface = &testobj::place(*e, 0, {testobj::gridShape(W, W, 4.0f)}, {-30, -10, -30});
        testobj::setDiffuse(*surface, {1, 0, 0, 1});
    }

    void run(uint8_t cls, const char* word, float a1 = 0, float a2 = 0, float a3 = 0, float a4 = 0) {
        ASSERT_TRUE(executeCommand(*e, cmd(cls, word, 0, a1, a2, a3, a4)).recognised) << word;
    }

    // Red pixels of a band around the middle column, above the middle row, and the
    // whole band's colours: what one frame shows.
    struct Picture {
        int redAbove = 0;
        Rgb below{};   // a point of the flat surface
        std::vector<unsigned char> band;
    };
    Picture frame() {
        Picture p;
        EXPECT_TRUE(drawFrame());
        p.band.resize(81 * 800 * 4);
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(560, 0, 81, 800, GL_RGBA, GL_UNSIGNED_BYTE, p.band.data());
        for (int y = 401; y < 800; ++y)
            for (int x = 0; x < 81; ++x) {
                const unsigned char* c = &p.band[4 * (y * 81 + x)];
                if (c[0] > 200 && c[2] < 60) ++p.redAbove;
            }
        p.below = pixel(600, 300);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        EXPECT_TRUE(glStateAgrees(e->gl));
        finishFrame();
        return p;
    }

    static void later() { std::this_thread::sleep_for(std::chrono::milliseconds(3)); }
};

TEST_F(Surfaces, WaterDropRisesAboveTheHorizonAndTheRippleMovesOn) {
    ASSERT_EQ(executeCommand(*e, cmd(kClassNew, "cWater", 0)).result, 0);
    run(kClassWater, "wave", 0, 30, 0.05f);
    run(kClassWater, "coord", 7, 7);
    run(kClassWater, "speed", 30000, 30000);
    run(kClassWater, "active", 1);
    const Picture flat = frame();
    EXPECT_EQ(flat.redAbove, 0);
    EXPECT_TRUE(near(flat.below, {255, 0, 0})) << flat.below;

    run(kClassWater, "speed", 0, 30000);   // step every frame, the next drop far away
    e->waters.at(0)->nextDrop = e->frameTick;   // ... but one now
    later();
    const Picture lifted = frame();
    EXPECT_GT(lifted.redAbove, 50);
    later();
    const Picture moved = frame();
    EXPECT_NE(moved.band, lifted.band);
}

TEST_F(Surfaces, FluidOscillatorLiftsItsCellAndKeepsChangingTheShape) {
    ASSERT_EQ(executeCommand(*e, cmd(kClassNew, "cFluide", 0)).result, 0);
    run(kClassFluid, "addimpulse", 8, 8, 25, 100);
    run(kClassFluid, "speed", 100000);
    run(kClassFluid, "active", 1);
    const Picture flat = frame();
    EXPECT_EQ(flat.redAbove, 0);
    EXPECT_TRUE(near(flat.below, {255, 0, 0})) << flat.below;

    run(kClassFluid, "speed", 0);
    later();
    const Picture lifted = frame();   // phase 0.008: sin(0.8) × 25 ≈ 18 up
    EXPECT_GT(lifted.redAbove, 10);
    later();
    const Picture moved = frame();
    EXPECT_NE(moved.band, lifted.band);
}

}  // namespace
