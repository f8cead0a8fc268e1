// Engine shell logic that needs no context: projection rules, frame counting and
// pacing, capability decisions, diagnostics and the platform's file helpers.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "core/diagnostics.h"
#include "app/engine.h"
#include "app/frame_loop.h"
#include "app/gl_context.h"
#include "core/gl_capabilities.h"
#include "scene/camera.h"
#include "scene/projection.h"
#include "scene/scene_render.h"
#include "core/gl_entry.h"
#include "platform/platform.h"

namespace fs = std::filesystem;

// setProjection raises a near plane under 1 to 1 and reads a field of view of 0 as 60; the far
// plane is kept as given and the call marks the view changed.
TEST(Projection, NearBelowOneBecomesOneAndZeroFieldOfViewIs60) {
    Engine e;
    setProjection(e, 0.25f, 500.0f, 0.0f);
    EXPECT_FLOAT_EQ(e.nearPlane, 1.0f);
    EXPECT_FLOAT_EQ(e.farPlane, 500.0f);
    EXPECT_FLOAT_EQ(e.fov, 60.0f);
    setProjection(e, 2.0f, 90.0f, 45.0f);
    EXPECT_FLOAT_EQ(e.nearPlane, 2.0f);
    EXPECT_FLOAT_EQ(e.fov, 45.0f);
    EXPECT_TRUE(e.viewChanged);
}

TEST(Defaults, StartUpValues) {
    // Table counts of 0, a focus and dot3 program of -1 and running false are the start-up state
    // other code compares against.
    Engine e;
    EXPECT_EQ(e.wantedFrameRate, 1000);
    EXPECT_EQ(e.filterMode, 6);
    EXPECT_EQ(e.focus, -1);
    EXPECT_FLOAT_EQ(e.orbitYaw, 90.0f);
    EXPECT_FLOAT_EQ(e.farPlane, 80000.0f);
    EXPECT_EQ(e.defaultPrimitive, 4);
    // The default bindings hold the same virtual-key values that virtualKey produces, such as 27
    // for the key code 256.
    EXPECT_EQ(e.keys[kKeyQuit], 27);
    EXPECT_EQ(e.keys[kKeyOverlay], 70);
    EXPECT_EQ(e.dot3Program, -1);
    for (int c : {e.objects.count, e.lights.count, e.deformers.count, e.framers.count, e.shadows.count,
                  e.particles.count, e.flares.count})
        EXPECT_EQ(c, 0);
    EXPECT_FALSE(e.running);
}

// governFrameRate compares the time since lastFrameTick with the wanted frame interval and moves
// frameDelay by one millisecond per call: up when frames arrive faster, down when slower.
TEST(Governor, ClimbsOneMillisecondPerFrameTowardThirty) {
    Engine e;
    e.wantedFrameRate = 30;
    e.lastFrameTick = 0;
    // Frames arrive every 5 ms (200 fps): the delay grows by one each frame.
    for (int i = 1; i <= 10; ++i) {
        e.frameTick = i * 5;
        // Each call stores frameTick as lastFrameTick, so the next interval is measured from this
        // frame.
        governFrameRate(e);
        EXPECT_EQ(e.frameDelay, i);
        EXPECT_EQ(e.lastFrameTick, i * 5);
    }
    // Slower than wanted (50 ms = 20 fps): it comes down again.
    e.frameTick += 50;
    // 50 ms is longer than the roughly 33 ms interval of 30 frames per second, so the delay drops
    // from 10 to 9.
    governFrameRate(e);
    EXPECT_EQ(e.frameDelay, 9);
    // Exactly on target: unchanged. A zero interval changes nothing either.
    e.frameTick += 33;
    governFrameRate(e);
    EXPECT_EQ(e.frameDelay, 9);
    governFrameRate(e);
    EXPECT_EQ(e.frameDelay, 9);
}

// At a wanted rate of 100 or more pacing is off: frameDelay becomes 0 from any earlier value.
TEST(Governor, StaysZeroAtHundredOrMore) {
    Engine e;
    for (int wanted : {100, 1000}) {
        e.wantedFrameRate = wanted;
        e.frameDelay = 5;
        e.lastFrameTick = 0;
        e.frameTick = 1;
        governFrameRate(e);
        EXPECT_EQ(e.frameDelay, 0);
    }
}

// countFrame counts frames and, once more than a second has passed since lastSecondTick, publishes
// the count as frameRate, resets it and restarts the second at the current tick; at tick 1000
// exactly 1000 ms have passed and the second stays open.
TEST(FrameRate, CountsTheFramesCompletedInThePreviousSecond) {
    Engine e;
    e.lastSecondTick = 0;
    // 50 frames at 20 ms: the frame at tick 1020 closes the second.
    int tick = 0;
    for (int i = 0; i < 52; ++i) {
        tick += 20;
        e.frameTick = tick;
        countFrame(e);
        if (tick == 1020) {
            EXPECT_EQ(e.frameRate, 50);
            EXPECT_EQ(e.framesThisSecond, 0);
            EXPECT_EQ(e.lastSecondTick, 1020);
        }
    }
    // The frame at 1040 is the first counted in the new second; the closing frame at 1020 starts
    // the count at 0.
    EXPECT_EQ(e.framesThisSecond, 1);
}

TEST(FrameRate, SurvivesTheTickWrap) {
    Engine e;
    // The new tick is negative as an int32 yet 1001 ms later, so the elapsed time must be taken in
    // a way the wrap cancels out for the second to close.
    e.lastSecondTick = 0x7FFFFF00;   // the next second straddles the int32 wrap
    e.frameTick = static_cast<int32_t>(0x7FFFFF00u + 1001u);
    countFrame(e);
    EXPECT_EQ(e.lastSecondTick, e.frameTick);
}

// applyCapabilities reads the GL and platform extension strings: programs need both the vertex and
// fragment program extensions, multisampling is found from the GL string alone, and
// anisotropyLevel is 2 wherever anisotropic filtering is on in these cases.
TEST(Capabilities, FollowTheExtensionStrings) {
    struct Case {
        const char* gl;
        const char* platform;
        bool arb, multisample, aniso, normal;
        const char* swap;   // the swap-control extension used, null for none
        int level;
    } cases[] = {
        {"GL_ARB_vertex_program GL_ARB_fragment_program GL_ARB_multisample GL_EXT_texture_filter_anisotropic "
         "GL_ARB_texture_env_combine GL_ARB_texture_env_dot3 GL_EXT_secondary_color",
         "GLX_EXT_swap_control", true, true, true, true, "GLX_EXT_swap_control", 2},
        {"GL_ARB_vertex_program", "", false, false, false, false, nullptr, 0},
        {"GL_ARB_vertex_program GL_ARB_fragment_program GL_ARB_texture_env_combine GL_ARB_texture_env_dot3",
         "GLX_SGI_swap_control", true, false, false, false, "GLX_SGI_swap_control", 0},
        {"GL_ARB_texture_env_combine GL_ARB_texture_env_dot3 GL_EXT_secondary_color GL_ARB_multisample",
         "GLX_ARB_multisample GLX_MESA_swap_control", false, true, false, false, "GLX_MESA_swap_control", 0},
        // Several offered: the one the platform's call uses first.
        {"", "GLX_SGI_swap_control GLX_MESA_swap_control", false, false, false, false, "GLX_MESA_swap_control", 0},
        {"", "GLX_MESA_swap_control GLX_EXT_swap_control_tear GLX_EXT_swap_control", false, false, false, false,
         "GLX_EXT_swap_control", 0},
    };
    for (const Case& c : cases) {
        Engine e;
        // 2048 is the driver's texture size limit; maxTextureSize starts at 0 and the limit only
        // lowers it, so it stays 0.
        applyCapabilities(e, c.gl, c.platform, 2048);
        SCOPED_TRACE(std::string(c.gl) + " | " + c.platform);
        EXPECT_EQ(e.arbPrograms, c.arb);
        EXPECT_EQ(e.multisample, c.multisample);
        EXPECT_EQ(e.anisotropic, c.aniso);
        EXPECT_EQ(e.anisotropyLevel, c.level);
        EXPECT_EQ(e.normalMapEnable, c.normal);
        // Among several swap-control extensions the choice here does not follow string order: MESA
        // over SGI, EXT over MESA and EXT tear.
        EXPECT_EQ(ext.swapControl, c.swap != nullptr);
        EXPECT_STREQ(ext.swapControlExtension, c.swap);
        EXPECT_EQ(e.maxTextureSize, 0);
    }
}

// llvmpipe's anisotropic sampler before Mesa 25.1 can stall a frame for minutes on a
// degenerate footprint: the filtering stays off there, as if the driver lacked it.
TEST(Capabilities, AnisotropicFilteringStaysOffWhereTheSamplerStalls) {
    struct Case {
        const char *renderer, *version;
        bool stalls;
    } cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", "4.5 (Compatibility Profile) Mesa 22.3.6", true},
        {"llvmpipe (LLVM 17.0.6, 256 bits)", "4.5 (Compatibility Profile) Mesa 24.3.4", true},
        {"llvmpipe (LLVM 19.1.7, 256 bits)", "4.5 (Compatibility Profile) Mesa 25.1.0", false},
        {"llvmpipe (LLVM 19.1.7, 256 bits)", "4.5 (Compatibility Profile) Mesa 26.0.1", false},
        {"llvmpipe (LLVM 15.0.6, 256 bits)", "4.5", true},   // no Mesa version: the old sampler
        {"AMD Radeon RX 6600 (radeonsi, navi23)", "4.6 (Compatibility Profile) Mesa 22.3.6", false},
        {"", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.renderer) + " | " + c.version);
        // anisotropyStalls decides from the renderer and version strings alone, and
        // applyCapabilities, given them as two extra arguments, leaves filtering off at level 0
        // whenever it reports a stall.
        EXPECT_EQ(anisotropyStalls(c.renderer, c.version), c.stalls);
        Engine e;
        applyCapabilities(e, "GL_EXT_texture_filter_anisotropic", "", 2048, c.renderer, c.version);
        EXPECT_EQ(e.anisotropic, !c.stalls);
        EXPECT_EQ(e.anisotropyLevel, c.stalls ? 0 : 2);
    }
}

// Buffer objects and framebuffer objects are decided independently, each by its own extension
// name.
TEST(Capabilities, BufferAndFramebufferObjectsFollowTheExtensionString) {
    struct Case {
        const char* gl;
        bool buffers, framebuffers;
    } cases[] = {{"GL_ARB_vertex_buffer_object GL_ARB_framebuffer_object", true, true},
                 {"GL_ARB_vertex_buffer_object", true, false},
                 {"GL_ARB_framebuffer_object", false, true},
                 {"", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gl);
        Engine e;
        applyCapabilities(e, c.gl, "", 2048);
        EXPECT_EQ(e.bufferObjects, c.buffers);
        EXPECT_EQ(e.framebufferObjects, c.framebuffers);
    }
}

// The driver limit is an upper bound: a larger size is cut to 2048, a smaller one is kept.
TEST(Capabilities, MaximumTextureSizeIsLoweredToTheDriverLimit) {
    Engine e;
    e.maxTextureSize = 4096;
    applyCapabilities(e, "", "", 2048);
    EXPECT_EQ(e.maxTextureSize, 2048);
    e.maxTextureSize = 1024;
    applyCapabilities(e, "", "", 2048);
    EXPECT_EQ(e.maxTextureSize, 1024);
}

// debugPrint formats like printf, writes to stderr with the program title in front and ends the
// line with a line feed.
TEST(Diagnostics, TitleFormatAndLengthLimit) {
    testing::internal::CaptureStderr();
    debugPrint("*** warning %s will be updated ***", "Data/box.gfx");
    std::string out = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, "Valdrin 2.11 - *** warning Data/box.gfx will be updated ***\n");

    std::string longText(3000, 'x');
    testing::internal::CaptureStderr();
    debugPrint("%s", longText.c_str());
    out = testing::internal::GetCapturedStderr();
    // The cut applies to the whole line, title included, not only the message.
    EXPECT_EQ(out.size(), 1023u);   // 1022 characters and the line feed
    EXPECT_EQ(out.back(), '\n');
}

class PlatformFiles : public ::testing::Test {
protected:
    fs::path dir;
    // mkdtemp replaces the six X characters to make a fresh directory per test, and TearDown
    // removes it with everything in it.
    void SetUp() override {
        char tmpl[] = "/tmp/valdrin-unit-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override { fs::remove_all(dir); }
};

TEST_F(PlatformFiles, ScriptTextTurnsCrLfIntoLf) {
    // Only CR LF pairs become LF; the lone CR before d is kept.
    std::ofstream(dir / "script.txt", std::ios::binary) << "a=1;\r\nb=2;\r\n\r\nc=3;\rd";
    std::string text;
    ASSERT_TRUE(platform::readScriptText((dir / "script.txt").string(), text));
    EXPECT_EQ(text, "a=1;\nb=2;\n\nc=3;\rd");
    EXPECT_FALSE(platform::readScriptText((dir / "missing.txt").string(), text));
}

TEST_F(PlatformFiles, DataFilesAreFoundRegardlessOfCase) {
    // The file exists only in lower case, yet a request with other capitals opens it; a different
    // extension still finds nothing.
    std::ofstream(dir / "wood_lite.png") << "x";
    FILE* f = platform::openDataFile((dir / "wood_LITE.png").string(), "rb");
    ASSERT_NE(f, nullptr);
    fclose(f);
    EXPECT_EQ(platform::openDataFile((dir / "wood_LITE.jpg").string(), "rb"), nullptr);
}

TEST(Keys, GlfwKeysTranslateToVirtualKeys) {
    struct {
        int glfw, vk;
    } cases[] = {{65, 65}, {90, 90}, {48, 48}, {256, 27}, {265, 38}, {264, 40}, {263, 37},
                 {262, 39}, {290, 112}, {32, 32}, {257, 13}, {71, 71}, {70, 70}, {-1, 0}};
    // Letters, digits and space keep their code, special keys map to their virtual codes, and
    // GLFW's unknown key -1 gives 0.
    for (auto c : cases) EXPECT_EQ(platform::virtualKey(c.glfw), c.vk) << c.glfw;
}

TEST(Ticks, AreMonotonicMilliseconds) {
    uint32_t a = platform::tickCount();
    platform::sleepMs(20);
    uint32_t b = platform::tickCount();
    // Unsigned subtraction keeps the difference right across a tick wrap, and 19 leaves one
    // millisecond for tick granularity below the 20 ms sleep.
    EXPECT_GE(b - a, 19u);
}
