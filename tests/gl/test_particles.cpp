// Particle emitters on a real context: quads in their colour where the emitter is,
// blending per emitter, the depth and frustum modes, an empty pool, emitters on an
// object's vertices in its space or the world's, and the GL state left behind.
#include "gl_fixture.h"

#include <tuple>

#include "app/dispatcher.h"
#include "effects/particle.h"
#include "scene/object_render.h"
#include "scene/projection.h"
#include "tests/support/box_object.h"
#include "tests/support/commands.h"

namespace {

constexpr Rgb kBlue{0, 0, 255};

class ParticleRender : public GlTest {
  protected:
    void SetUp() override {
        GlTest::SetUp();
        if (HasFatalFailure()) return;
        setClearColour(*e, 0, 0, 1, 0);
    }
    using Word = std::tuple<const char*, float, float, float>;
    // A free emitter of `total` red particles (no ageing drift: start = end colour).
    int emitter(float x, float y, float z, std::initializer_list<Word> more = {}) {
        const int p = executeCommand(*e, cmd(kClassNew, "cParticle", -1)).result;
        EXPECT_GE(p, 0);
        run(p, {{"position", x, y, z}, {"rgb1", 1, 0, 0}, {"rgb2", 1, 0, 0}, {"size", 4, 0, 0},
                {"total", 4, 0, 0}, {"active", 1, 0, 0}});
        run(p, more);
        return p;
    }
    void run(int p, std::initializer_list<Word> words) {
        for (const auto& [w, a1, a2, a3] : words)
            ASSERT_TRUE(executeCommand(*e, cmd(kClassParticle, w, float(p), a1, a2, a3)).recognised) << w;
    }
    Rgb at(double x, double y, double z) {
        auto [px, py] = windowOf(x, y, z);
        return pixel(px, py);
    }
    void endChecked() {
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        EXPECT_TRUE(glStateAgrees(e->gl));
        finishFrame();
    }
};

TEST_F(ParticleRender, QuadsShowWhereTheEmittersAreWithTheirOwnBlending) {
    // Additive red on blue is magenta; `blend 0` draws plain red; the emitter after
    // it is additive again.
    emitter(-20, 0, 100);
    const int plain = emitter(0, 0, 100, {{"blend", 0, 0, 0}});
    emitter(20, 0, 100);
    ASSERT_TRUE(drawFrame());
    EXPECT_TRUE(near(at(-20, 0, -100), Rgb{255, 0, 255})) << at(-20, 0, -100);
    EXPECT_TRUE(near(at(0, 0, -100), Rgb{255, 0, 0})) << at(0, 0, -100);
    EXPECT_TRUE(near(at(20, 0, -100), Rgb{255, 0, 255})) << at(20, 0, -100);
    EXPECT_TRUE(near(at(10, 0, -100), kBlue));
    // Two quads per particle drawn; the ramp has reached two of each pool of four.
    EXPECT_EQ(e->triangleCount, 3 * 2 * 2);
    endChecked();
    // An emptied pool draws nothing; an inactive emitter neither.
    run(plain, {{"total", 0, 0, 0}});
    executeCommand(*e, cmd(kClassParticle, "active", 0, 0));
    ASSERT_TRUE(drawFrame());
    EXPECT_TRUE(near(at(0, 0, -100), kBlue)) << at(0, 0, -100);
    EXPECT_TRUE(near(at(-20, 0, -100), kBlue));
    EXPECT_TRUE(near(at(20, 0, -100), Rgb{255, 0, 255}));
    EXPECT_EQ(drawParticle(*e, *e->particles.at(0)), 0);
    endChecked();
}

TEST_F(ParticleRender, DepthModeAndFrustumCulling) {
    // A grey box between the camera and two emitters.
    cObject& box = testobj::place(*e, 0, {testobj::boxShape(30)}, {0, 0, -60});
    testobj::setDiffuse(box, {0.5f, 0.5f, 0.5f, 1});
    const int tested = emitter(-10, 0, 200, {{"blend", 0, 0, 0}});
    const int over = emitter(10, 0, 200, {{"blend", 0, 0, 0}, {"test", 0, 0, 0}});
    // Out of view to the left: culled by the frustum in mode 0, never simulated.
    const int outside = emitter(-5000, 0, 100, {{"test", 0, 0, 0}});
    ASSERT_TRUE(drawFrame());
    EXPECT_TRUE(near(at(-10, 0, -200), Rgb{128, 128, 128})) << at(-10, 0, -200);
    EXPECT_TRUE(near(at(10, 0, -200), Rgb{255, 0, 0})) << at(10, 0, -200);
    endChecked();
    EXPECT_EQ(drawnQuads(*e->particles.at(tested)), 2);
    EXPECT_EQ(drawnQuads(*e->particles.at(over)), 2);
    EXPECT_EQ(e->particles.at(outside)->rampCount, 0);
}

TEST_F(ParticleRender, FreeEmittersTurnAboutTheOrigin) {
    // Rotation 90 about y carries a point at x = 40 to z = -40 (ahead of the camera).
    emitter(40, 0, 0, {{"rotation", 0, 90, 0}, {"blend", 0, 0, 0}});
    ASSERT_TRUE(drawFrame());
    EXPECT_TRUE(near(at(0, 0, -40), Rgb{255, 0, 0})) << at(0, 0, -40);
    endChecked();
}

TEST_F(ParticleRender, AttachedEmittersInObjectAndWorldSpace) {
    // A square of half size 10 ahead, turned 90 degrees about z: its vertex 1
    // (10, -10, 0) lies at (10, 10) in the world.
    cObject& sq = testobj::place(*e, 0, {testobj::squareShape(10)}, {0, 0, -80});
    sq.rotation = {0, 0, 90};
    updateMatrix(sq);
    testobj::setDiffuse(sq, {0, 0, 0, 0});   // drawn invisibly: only its placement matters
    const int p = executeCommand(*e, cmd(kClassNew, "cParticle", 0)).result;
    run(p, {{"add", 0, 0, 1}, {"rgb1", 0, 1, 0}, {"rgb2", 0, 1, 0}, {"size", 2, 0, 0},
            {"total", 2, 0, 0}, {"blend", 0, 0, 0}, {"active", 1, 0, 0}});
    ASSERT_TRUE(drawFrame());
    // In object space the point turns with the object.
    EXPECT_TRUE(near(at(10, 10, -80), Rgb{0, 255, 0})) << at(10, 10, -80);
    EXPECT_TRUE(near(at(10, -10, -80), kBlue));
    endChecked();
    // In world space (`space 0`) immortal particles are born at the transformed
    // point and stay there when the object moves on.
    run(p, {{"space", 0, 0, 0}, {"dead", 0, 0, 0}, {"total", 2, 0, 0}});
    ASSERT_TRUE(drawFrame());
    endChecked();
    const Vec3 born = e->particles.at(p)->particles[0].position;
    EXPECT_NEAR(born[0], 10, 1e-4);
    EXPECT_NEAR(born[1], 10, 1e-4);
    EXPECT_NEAR(born[2], -80, 1e-4);
    sq.position[0] = 30;
    updateMatrix(sq);
    sq.dirty = true;
    ASSERT_TRUE(drawFrame());
    EXPECT_TRUE(near(at(10, 10, -80), Rgb{0, 255, 0})) << at(10, 10, -80);
    EXPECT_TRUE(near(at(40, 10, -80), kBlue)) << at(40, 10, -80);
    endChecked();

    // An invisible object (here: inactive) draws and simulates nothing.
    sq.active = false;
    ASSERT_TRUE(drawFrame());
    EXPECT_TRUE(near(at(10, 10, -80), kBlue));
    endChecked();
    // A point on a mesh or vertex that does not exist is skipped.
    sq.active = true;
    run(p, {{"add", 0, 3, 0}, {"add", 0, 0, 99}});
    ASSERT_TRUE(drawFrame());
    EXPECT_EQ(e->triangleCount, 2 * 2 + 0);   // the square has no visible faces (alpha 0)
    endChecked();
}

}  // namespace
