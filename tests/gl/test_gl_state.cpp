// The GL state cache: after real frames of objects with every pass the copy agrees
// with what GL reports, a repeated request costs no call, and a resync after code
// that went behind its back makes the next request reach GL again.
#include "gl_fixture.h"

#include "app/dispatcher.h"
#include "core/gl_state.h"
#include "scene/projection.h"
#include "tests/support/box_object.h"
#include "tests/support/commands.h"

namespace {

class GlState : public GlTest {};

TEST_F(GlState, AgreesWithGlAfterFramesOfOpaqueBlendedAndUnlitObjects) {
    setClearColour(*e, 0, 0, 1, 0);
    cObject& a = testobj::place(*e, 0, {testobj::boxShape(10)}, {-15, 0, -100});
    testobj::setDiffuse(a, {1, 0, 0, 1});
    cObject& b = testobj::place(*e, 1, {testobj::boxShape(10)}, {15, 0, -100});
    testobj::setDiffuse(b, {0, 1, 0, 0.5f});
    b.meshes[0].materials[0].transparent = true;
    b.hasTransparency = true;
    b.unlit = false;
    b.alphaTest = true;
    b.frontFace = 2;   // both sides
    e->alphaRef = 0.25f;
    e->geometryMode = 1;
    e->overlay = true;
    for (int frame = 0; frame < 3; ++frame) {
        ASSERT_TRUE(drawFrame());
        EXPECT_TRUE(glStateAgrees(e->gl)) << "frame " << frame;
        finishFrame();
        EXPECT_TRUE(glStateAgrees(e->gl)) << "after the swap of frame " << frame;
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GlState, RepeatedRequestsAreSkippedAndResyncIssuesAgain) {
    GlStateCache& s = e->gl;
    setSwitch(s, kGlBlend, true);
    setBlendFunc(s, GL_ONE, GL_ONE);
    const uint32_t issued = s.issued;
    setSwitch(s, kGlBlend, true);
    setBlendFunc(s, GL_ONE, GL_ONE);
    EXPECT_EQ(s.issued, issued);

    // Changed behind the cache's back: the cache no longer agrees until resynced.
    glDisable(GL_BLEND);
    EXPECT_FALSE(glStateAgrees(s));
    resyncGlState(s);
    EXPECT_TRUE(glStateAgrees(s));
    setSwitch(s, kGlBlend, true);
    EXPECT_EQ(s.issued, issued + 1);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
}

TEST_F(GlState, PerUnitStatesAreKeptForEachUnit) {
    GlStateCache& s = e->gl;
    setActiveTexture(s, 1);
    setUnitSwitch(s, kGlTexture2D, true);
    setTexEnvMode(s, GL_ADD);
    setActiveTexture(s, 0);
    setUnitSwitch(s, kGlTexture2D, false);
    setTexEnvMode(s, GL_MODULATE);
    EXPECT_TRUE(glStateAgrees(s));
    const uint32_t issued = s.issued;
    setActiveTexture(s, 1);
    setUnitSwitch(s, kGlTexture2D, true);   // unit 1 kept its own copy
    setTexEnvMode(s, GL_ADD);
    EXPECT_EQ(s.issued, issued + 1);        // only the unit change
    setActiveTexture(s, 0);
}

}  // namespace
