// Bitmap-font text on a real context: glyphs land where the descriptor puts them,
// kerning joins adjacent characters only, the font loads at start-up into slot 0
// and reloads cleanly, and the statistics overlay draws its lines.
#include "gl_fixture.h"

#include <GL/glu.h>

#include <cstring>
#include <vector>

#include "app/gl_context.h"
#include "core/gl_capabilities.h"
#include "scene/camera.h"
#include "scene/projection.h"
#include "scene/scene_render.h"
#include "assets/font.h"
#include "assets/font_descriptor.h"
#include "assets/texture_table.h"
#include "tests/support/font_bytes.h"
#include "tests/support/test_images.h"

namespace {
// Table sizes of the loaded font; 0 without one.
int glyphCount(const Engine& e) { return e.font ? e.font->glyphCount : 0; }
int kerningCount(const Engine& e) { return e.font ? e.font->kerningCount : 0; }
}  // namespace

namespace {

// A 16 × 16 glyph "A" whose top half is opaque, and fully opaque 16 × 16 glyphs
// "B" and "C"; the rest of the picture is transparent. A is followed by B with a
// kerning of +30.
class TextTest : public GlTest {
protected:
    void writeFont(int pictureW = 64, int pictureH = 64, int glyphX = 0, bool kerning = true) {
        ASSERT_TRUE(saveImage((data / "font.png").string(), pictureW, pictureH, 32, [=](int x, int y) {
            bool a = x >= glyphX && x < glyphX + 16 && y < 8;
            bool bc = x >= glyphX + 16 && x < glyphX + 48 && y < 16;
            return Rgba{255, 255, 255, uint8_t(a || bc ? 255 : 0)};
        }));
        FontBytes f;
        f.block(4, 3 * 18)
            .glyph('A', glyphX, 0, 16, 16, 0, 0, 20)
            .glyph('B', glyphX + 16, 0, 16, 16, 0, 0, 20)
            .glyph('C', glyphX + 32, 0, 16, 16, 0, 0, 20);
        if (kerning) f.block(5, 6).pair('A', 'B', 30);
        ASSERT_TRUE(f.save((data / "font.fnt").string()));
    }

    // Pixel projection with y downwards, as the overlay sets it up.
    void pixelProjection() {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, e->width, e->height, 0, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        textState();
    }
    void textState() {
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glDisable(GL_LIGHTING);
        glEnable(GL_TEXTURE_2D);
        glEnable(GL_BLEND);
    }
    // Pixel at (x, y) with y counted from the top of the window.
    Rgb top(int x, int y) { return pixel(x, e->height - 1 - y); }
    bool lit(int x, int y) { return top(x, y).r > 200; }
    int litPixels(int x0, int y0, int x1, int y1) {
        int w = x1 - x0, h = y1 - y0;
        std::vector<unsigned char> p(size_t(w) * h * 4);
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(x0, e->height - y1, w, h, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
        int n = 0;
        for (size_t i = 0; i < p.size(); i += 4) n += p[i] > 128;
        return n;
    }
};

}  // namespace

TEST_F(TextTest, GlyphsLandWhereTheDescriptorPutsThem) {
    writeFont();
    loadFont(*e);
    ASSERT_EQ(glyphCount(*e), 3);
    setClearColour(*e, 0, 0, 0.5f, 0);
    ASSERT_TRUE(drawFrame());
    pixelProjection();
    int before = e->triangleCount;
    drawText(*e, 100, 100, 0, 1, 1, "A", 1, 0, 0, 1);
    EXPECT_EQ(e->triangleCount, before + 2);
    // The opaque top half of A is up, the transparent half below it; red is added
    // to the blue background.
    EXPECT_TRUE(near(top(108, 103), {255, 0, 128})) << top(108, 103);
    EXPECT_TRUE(near(top(108, 112), {0, 0, 128})) << top(108, 112);
    EXPECT_TRUE(near(top(96, 103), {0, 0, 128})) << top(96, 103);

    // Scale 2: the same glyph covers twice the pixels.
    drawText(*e, 300, 100, 0, 2, 2, "A", 1, 1, 1, 1);
    EXPECT_TRUE(lit(328, 112));
    EXPECT_FALSE(lit(328, 120));
    finishFrame();
}

TEST_F(TextTest, KerningJoinsAdjacentCharactersOnly) {
    writeFont();
    loadFont(*e);
    ASSERT_EQ(kerningCount(*e), 1);
    ASSERT_TRUE(drawFrame());
    pixelProjection();
    // B sits at pen 20 + 30 after A; at 20 when anything comes between them, and
    // the pair does not work backwards.
    struct {
        const char* text;
        int bAt;       // left edge of B
        int glyphs;    // quads drawn
    } cases[] = {{"AB", 50, 2}, {"AXB", 20, 2}, {"A\xC1" "B", 20, 2}, {"A B", 20, 2}, {"BA", 0, 2},
                 {"ACB", 40, 3}};
    int y = 50;
    for (auto c : cases) {
        SCOPED_TRACE(c.text);
        int before = e->triangleCount;
        drawText(*e, 100, y, 0, 1, 1, c.text, 1, 1, 1, 1);
        EXPECT_EQ(e->triangleCount - before, 2 * c.glyphs);
        EXPECT_TRUE(lit(100 + c.bAt + 8, y + 12));   // B is opaque all the way down
        int wrong = c.bAt == 50 ? 20 : 50;   // where B would be with the other rule
        EXPECT_FALSE(lit(100 + wrong + 8, y + 12));
        y += 40;
    }
    finishFrame();
}

TEST_F(TextTest, NonSquareFontPicture) {
    // 128 × 64 with the glyphs in the right half: s must be measured over the width.
    writeFont(128, 64, 64, false);
    loadFont(*e);
    ASSERT_EQ(e->textures[e->fontTexture].width, 128);
    ASSERT_TRUE(drawFrame());
    pixelProjection();
    drawText(*e, 100, 100, 0, 1, 1, "B", 1, 1, 1, 1);
    EXPECT_TRUE(lit(108, 108));
    finishFrame();
}

TEST_F(TextTest, TextInTheSceneSitsAtItsPoint) {
    // Labels in 3D: the glyph must appear where its point projects, not at twice its depth.
    writeFont();
    loadFont(*e);
    ASSERT_TRUE(drawFrame());
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    textState();
    drawText(*e, 20, 0, -100, 1, 1, "B", 1, 1, 1, 1);
    GLdouble mv[16], pr[16], wx, wy, wz;
    GLint vp[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, mv);
    glGetDoublev(GL_PROJECTION_MATRIX, pr);
    glGetIntegerv(GL_VIEWPORT, vp);
    ASSERT_TRUE(gluProject(28, 8, -100, mv, pr, vp, &wx, &wy, &wz));
    EXPECT_GT(pixel(int(wx), int(wy)).r, 200);
    finishFrame();
}

TEST_F(TextTest, ReloadReleasesThePreviousFontFirst) {
    writeFont();
    loadFont(*e);
    ASSERT_EQ(e->fontTexture, 0);
    ASSERT_TRUE(e->textures[0].inUse);
    EXPECT_STREQ(e->textures[0].name, "font");
    FontBytes two;
    two.block(4, 2 * 18).glyph('A', 0, 0, 16, 16, 0, 0, 20).glyph('B', 16, 0, 16, 16, 0, 0, 20);
    ASSERT_TRUE(two.save((data / "font.fnt").string()));
    loadFont(*e);
    EXPECT_EQ(e->fontTexture, 0);
    EXPECT_FALSE(e->textures[1].inUse);   // reloaded into the same slot, not beside it
    EXPECT_EQ(glyphCount(*e), 2);
    EXPECT_EQ(kerningCount(*e), 0);

    // Without the descriptor the picture loads but no text is drawn.
    fs::remove(data / "font.fnt");
    loadFont(*e);
    EXPECT_EQ(glyphCount(*e), 0);
    EXPECT_STREQ(e->textures[e->fontTexture].name, "font");
    int before = e->triangleCount;
    drawText(*e, 0, 0, 0, 1, 1, "AB", 1, 1, 1, 1);
    EXPECT_EQ(e->triangleCount, before);
}

TEST_F(TextTest, WithoutThePictureTheBuiltInFontHoldsSlotZeroAndNothingElseTakesIt) {
    writeFont();
    fs::remove(data / "font.png");
    loadFont(*e);
    // The program's own font, with its own glyphs (the folder's descriptor is not read).
    EXPECT_EQ(glyphCount(*e), 126 - 32 + 1);
    EXPECT_EQ(e->fontTexture, 0);
    EXPECT_TRUE(e->textures[0].inUse);
    EXPECT_EQ(e->textures[0].components, 4);

    // The first texture goes beside it; reloading the font leaves it where it is.
    ASSERT_TRUE(saveSolid((data / "wall.png").string(), 64, 64, {1, 2, 3, 255}));
    ASSERT_EQ(loadTexture(*e, "wall", GL_REPEAT), 1);
    loadFont(*e);
    EXPECT_STREQ(e->textures[1].name, "wall");
    EXPECT_STREQ(e->textures[0].name, "font");
}

TEST_F(TextTest, AScriptsLoadOfTheFontPictureGetsASlotOfItsOwn) {
    writeFont();
    loadFont(*e);
    ASSERT_STREQ(e->textures[0].name, "font");
    EXPECT_EQ(findTexture(*e, "font"), -1);
    const int id = loadTexture(*e, "font", GL_REPEAT);
    EXPECT_GE(id, 1);
    EXPECT_TRUE(e->textures[id].inUse);
    EXPECT_EQ(e->textures[id].width, 64);
    EXPECT_EQ(loadTexture(*e, "font", GL_REPEAT), id);
}

// The engine with the font the build generates, as every data folder gets it.
class BuiltFontTest : public TextTest {
protected:
    void prepareData() override {
        copyBuildData("font.png");
        copyBuildData("font.fnt");
    }
};

TEST_F(BuiltFontTest, FontLoadsAtStartUpIntoSlotZero) {
    EXPECT_TRUE(e->running);   // restored after the load
    EXPECT_EQ(e->fontTexture, 0);
    EXPECT_STREQ(e->textures[0].name, "font");
    EXPECT_EQ(e->textures[0].components, 4);
    EXPECT_EQ(e->textures[0].width, e->textures[0].height);
    ASSERT_EQ(glyphCount(*e), 126 - 32 + 1);
    for (int32_t i = 0; i < glyphCount(*e); ++i) {
        const Glyph& g = e->font->glyphs[i];
        EXPECT_EQ(g.code, 32 + i);
        EXPECT_GT(g.advance, 0);
        EXPECT_LE(g.x + g.w, e->textures[0].width);
        EXPECT_LE(g.y + g.h, e->textures[0].height);
        if (g.code != ' ') {
            EXPECT_GT(g.w * g.h, 0) << char(g.code);
        }
    }
    // The next texture goes beside the font.
    ASSERT_TRUE(saveSolid((data / "wall.png").string(), 64, 64, {1, 2, 3, 255}));
    EXPECT_EQ(loadTexture(*e, "wall", GL_REPEAT), 1);
}

TEST_F(BuiltFontTest, OverlayDrawsTheCounterLineAndTheStereoLine) {
    ASSERT_TRUE(drawFrame());
    e->triangleCount = 0;
    e->frameRate = 0;
    drawOverlay(*e);
    // "0 @0": four glyphs, two triangles each.
    EXPECT_EQ(e->triangleCount, 8);
    EXPECT_GT(litPixels(10, 10, 120, 40), 40);
    EXPECT_EQ(litPixels(0, 40, 300, 90), 0);
    EXPECT_EQ(litPixels(200, 0, 600, 40), 0);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));   // state handed back to the frame
    GLint depth = 0;
    glGetIntegerv(GL_DEPTH_WRITEMASK, &depth);
    EXPECT_EQ(depth, GL_TRUE);

    e->stereo = true;
    e->triangleCount = 0;
    drawOverlay(*e);
    // "0 @0" and "Eye 0.30 Len 0.40".
    EXPECT_EQ(e->triangleCount, 2 * (4 + 17));
    EXPECT_GT(litPixels(10, 45, 300, 75), 100);
    e->stereo = false;
    finishFrame();
}

TEST_F(BuiltFontTest, EndOfFrameDrawsTheOverlayWhenItsFlagIsSet) {
    for (bool on : {false, true}) {
        e->overlay = on;
        ASSERT_TRUE(drawFrame());
        int scene = e->triangleCount;
        finishFrame();
        EXPECT_EQ(e->triangleCount > scene, on);
    }
}
