// A real engine with its OpenGL context on a temporary data folder, for tests that
// render and read pixels back. The context is the offscreen one (EGL, Mesa's
// surfaceless platform): no display is needed. A fixture that needs a real window
// sets `surface` to platform::Surface::Window in its constructor (and then a display).
#pragma once

#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include "app/engine.h"
#include "app/frame_loop.h"
#include "scene/camera.h"
#include "scene/scene_render.h"

namespace fs = std::filesystem;

struct Rgb {
    int r, g, b;
};

class GlTest : public ::testing::Test {
protected:
    Engine* e = nullptr;
    fs::path data;
    platform::Surface surface = platform::Surface::Headless;

    // Files the data folder should hold before the engine starts (font, script ...).
    virtual void prepareData() {}

    void SetUp() override {
        char tmpl[] = "/tmp/valdrin-gl-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        data = tmpl;
        prepareData();
        StartOptions o;
        o.dataFolder = data.string() + "/";
        o.startScript = false;
        o.surface = surface;
        ASSERT_TRUE(startEngine(o));
        e = gEngine;
    }

    void TearDown() override {
        releaseEngine();
        std::error_code ec;
        fs::remove_all(data, ec);
    }

    void writeFile(const std::string& name, const std::string& text) {
        std::ofstream(data / name, std::ios::binary) << text;
    }

    // Copies a file the build lays out in its Data folder (font.png, font.fnt ...).
    void copyBuildData(const std::string& name) {
        fs::copy_file(fs::path(VALDRIN_DATA_DIR) / name, data / name, fs::copy_options::overwrite_existing);
    }

    // Runs the frame up to the swap so the picture can still be read from the back buffer.
    bool drawFrame() {
        e->lastFrameTick = 0;
        e->frameDelay = 0;
        if (!beginFrame(*e)) return false;
        renderScene(*e);
        return true;
    }

    void finishFrame() { endFrame(*e); }

    // A whole frame; the pixel at (x, y) before the swap. The frame must leave no GL
    // error and a state cache that agrees with GL.
    Rgb frameAt(int x = 600, int y = 400) {
        EXPECT_TRUE(drawFrame());
        Rgb c = pixel(x, y);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        EXPECT_TRUE(glStateAgrees(e->gl));
        finishFrame();
        return c;
    }

    // The colour at the window point where a world point lands (the camera is on the stack).
    Rgb at(double x, double y, double z) {
        const auto [wx, wy] = windowOf(x, y, z);
        return pixel(wx, wy);
    }

    // Window point where a world point lands under the current matrices and viewport.
    std::pair<int, int> windowOf(double x, double y, double z) {
        GLdouble mv[16], pr[16], wx = 0, wy = 0, wz = 0;
        GLint vp[4];
        glGetDoublev(GL_MODELVIEW_MATRIX, mv);
        glGetDoublev(GL_PROJECTION_MATRIX, pr);
        glGetIntegerv(GL_VIEWPORT, vp);
        gluProject(x, y, z, mv, pr, vp, &wx, &wy, &wz);
        return {int(wx), int(wy)};
    }

    Rgb pixel(int x, int y) {
        unsigned char p[4] = {};
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        return {p[0], p[1], p[2]};
    }
};

inline bool near(const Rgb& a, const Rgb& b, int tol = 8) {
    return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
}

inline std::ostream& operator<<(std::ostream& os, const Rgb& c) {
    return os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}
