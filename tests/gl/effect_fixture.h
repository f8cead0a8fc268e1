// Frames on a clock the test sets, for the screen effects and texture graphics: each
// frame runs the engine's phases as the main loop does, checks that no GL error is
// left and that the state cache agrees with GL, and can be read before its swap.
#pragma once

// The fixture brings GL/gl.h, which glext.h needs first.
#include "gl_fixture.h"

#include <GL/glext.h>

#include <string>
#include <vector>

#include "app/dispatcher.h"
#include "assets/texture_table.h"
#include "core/frame_phase.h"
#include "core/gl_state.h"
#include "scene/projection.h"
#include "tests/support/box_object.h"
#include "tests/support/commands.h"
#include "tests/support/test_images.h"

class EffectTest : public GlTest {
protected:
    int32_t tick = 100000;   // advanced 20 ms per frame unless a test sets it

    // The font takes slot 0, as in a real data folder.
    void prepareData() override {
        copyBuildData("font.png");
        copyBuildData("font.fnt");
    }

    void SetUp() override {
        GlTest::SetUp();
        if (HasFatalFailure()) return;
        setClearColour(*e, 0, 0, 0, 0);
        e->frameTick = tick;
    }

    CommandResult run(uint8_t cls, const char* name, float a0 = 0, float a1 = 0, float a2 = 0, float a3 = 0,
                      float a4 = 0) {
        return executeCommand(*e, cmd(cls, name, a0, a1, a2, a3, a4));
    }

    static void expectClean(const char* where) {
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << where;
    }

    // beginFrame and renderScene at the test's tick (no command drain, no pacing).
    void begin() {
        tick += 20;
        e->frameTick = tick;
        if (!e->stereo) glViewport(0, 0, e->width, e->height);
        updateElements(*e);
        runPhase(*e, FramePhase::PreRender);
        expectClean("before the clear");
        glDrawBuffer(GL_BACK);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        runPhase(*e, FramePhase::AfterClear);
        if (e->stereo) {
            applyEyeCamera(*e, Eye::Right);
            renderScene(*e);
            applyEyeCamera(*e, Eye::Left);
            renderScene(*e);
        } else {
            renderScene(*e);
        }
        expectClean("after the scene");
    }
    // endFrame up to the swap; the picture is in the back buffer afterwards.
    void overlays() {
        runPhase(*e, FramePhase::PostRender);
        glViewport(0, 0, e->width, e->height);
        expectClean("after the overlays");
    }
    void swap() {
        // endFrame runs the post-render phase again: only what follows it here.
        glFinish();
        runPhase(*e, FramePhase::AfterSwap);
        expectClean("after the swap");
        EXPECT_TRUE(glStateAgrees(e->gl));
    }
    // One whole frame.
    void frame() {
        begin();
        overlays();
        swap();
    }
    // A frame whose finished picture (before the swap) is returned at a point.
    Rgb frameAt(int x, int y) {
        begin();
        overlays();
        Rgb c = pixel(x, y);
        swap();
        return c;
    }

    cObject& square(int slot, float half, std::array<float, 3> at, std::array<float, 4> colour) {
        cObject& o = testobj::place(*e, slot, {testobj::squareShape(half)}, at);
        testobj::setDiffuse(o, colour);
        return o;
    }
    cObject& box(int slot, float half, std::array<float, 3> at, std::array<float, 4> colour) {
        cObject& o = testobj::place(*e, slot, {testobj::boxShape(half)}, at);
        testobj::setDiffuse(o, colour);
        return o;
    }
    int16_t solidTexture(const char* name, Rgba c, int size = 64) {
        EXPECT_TRUE(saveSolid((data / (std::string(name) + ".png")).string(), size, size, c));
        int16_t id = loadTexture(*e, name, GL_REPEAT);
        EXPECT_GT(id, 0) << name;
        return id;
    }

    // Texel (x, y) of a 2D texture slot or of a cube face, RGB.
    Rgb texel(int slot, int x, int y, GLenum target = GL_TEXTURE_2D) {
        const GLenum bind = target == GL_TEXTURE_2D ? GL_TEXTURE_2D : GL_TEXTURE_CUBE_MAP;
        glBindTexture(bind, e->textures[slot].glName);
        GLint w = 0, h = 0;
        glGetTexLevelParameteriv(target, 0, GL_TEXTURE_WIDTH, &w);
        glGetTexLevelParameteriv(target, 0, GL_TEXTURE_HEIGHT, &h);
        std::vector<uint8_t> pixels(size_t(w) * h * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(target, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        const uint8_t* p = &pixels[(size_t(y) * w + x) * 4];
        return {p[0], p[1], p[2]};
    }

    int slotsInUse() const {
        int n = 0;
        for (const TextureSlot& t : e->textures) n += t.inUse;
        return n;
    }
    int renderSlotsInUse() const {
        int n = 0;
        for (const TextureSlot& t : e->textures) n += t.inUse && std::string(t.name).rfind("BUF", 0) == 0;
        return n;
    }
};
