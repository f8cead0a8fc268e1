// Scenes for the stencil effects (shadows, CSG): commands as the script sends them,
// colours read where world points land, and the frame's GL errors and state cache.
// VALDRIN_TEST_PICTURES=dir saves each checked frame there as a PNG to look at.
#pragma once

#include <FreeImage.h>

#include <cstdlib>
#include <vector>

#include "app/dispatcher.h"
#include "gl_fixture.h"
#include "scene/object.h"
#include "tests/support/box_object.h"
#include "tests/support/commands.h"

namespace stencil {

// A horizontal square facing up (+y), counter-clockwise seen from above.
inline testobj::Shape floorShape(float h) {
    testobj::Shape s;
    s.quad({-h, 0, h}, {h, 0, h}, {h, 0, -h}, {-h, 0, -h});
    return s;
}

class StencilTest : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        if (HasFatalFailure()) return;
        glClearColor(0, 0, 0.5f, 1);
    }

    int run(uint8_t cls, const char* name, float a0 = 0, float a1 = 0, float a2 = 0, float a3 = 0, float a4 = 0) {
        CommandResult r = executeCommand(*e, cmd(cls, name, a0, a1, a2, a3, a4));
        EXPECT_TRUE(r.recognised) << name;
        return r.result;
    }

    // An unlit object of one shape in the slot, centred at the OpenGL position.
    cObject& solid(int slot, const testobj::Shape& s, std::array<float, 3> at, std::array<float, 4> colour) {
        cObject& o = testobj::place(*e, slot, {s}, at);
        testobj::setDiffuse(o, colour);
        return o;
    }

    // A free light at an OpenGL position (the script's z is negated on the way in).
    int light(float x, float y, float z) {
        int l = run(kClassNew, "cLight", -1);
        run(kClassLight, "position", float(l), x, y, -z);
        run(kClassLight, "active", float(l), 1);
        return l;
    }

    // Draws one frame and keeps it readable; the colours of the world points given.
    std::vector<Rgb> frame(std::vector<std::array<double, 3>> points, const char* picture = nullptr) {
        std::vector<Rgb> out;
        EXPECT_TRUE(drawFrame());
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        EXPECT_TRUE(glStateAgrees(e->gl));
        for (const auto& p : points) out.push_back(at(p[0], p[1], p[2]));
        if (picture) save(picture);
        finishFrame();
        return out;
    }

    void save(const char* name) {
        const char* dir = std::getenv("VALDRIN_TEST_PICTURES");
        if (!dir) return;
        const int w = e->width, h = e->height;
        std::vector<unsigned char> p(static_cast<size_t>(w) * h * 3);
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, w, h, GL_BGR, GL_UNSIGNED_BYTE, p.data());
        FIBITMAP* dib = FreeImage_ConvertFromRawBits(p.data(), w, h, w * 3, 24, FI_RGBA_RED_MASK,
                                                     FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK, false);
        FreeImage_Save(FIF_PNG, dib, (std::string(dir) + "/" + name + ".png").c_str(), 0);
        FreeImage_Unload(dib);
    }
};

// The colour a pixel gets from darkening `under` with colour c.
inline Rgb darkened(Rgb under, std::array<float, 4> c) {
    auto mix = [&](int v, float k) { return static_cast<int>(v * (1 - c[3]) + 255 * k * c[3] + 0.5f); };
    return {mix(under.r, c[0]), mix(under.g, c[1]), mix(under.b, c[2])};
}

}  // namespace stencil
