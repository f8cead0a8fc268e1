// Object rendering on a real context: what reaches the pixels for colours, blending,
// placement modes, culling, textures and environment maps, the bump path's need for
// a light, the two scene passes, the debug overlays, and the GL state every draw
// leaves behind.
#include "gl_fixture.h"

#include <GL/glext.h>
#include <GL/glu.h>

#include <utility>

#include "app/gl_context.h"
#include "core/gl_capabilities.h"
#include "scene/camera.h"
#include "scene/projection.h"
#include "scene/scene_render.h"
#include "core/gl_entry.h"
#include "assets/texture_table.h"
#include "scene/light.h"
#include "scene/object.h"
#include "scene/object_render.h"
#include "app/dispatcher.h"
#include "tests/support/box_object.h"
#include "tests/support/test_images.h"
#include "tests/support/commands.h"

namespace {

constexpr Rgb kBlue{0, 0, 255};
constexpr Rgb kRed{255, 0, 0};

class ObjectRender : public GlTest {
  protected:
    void SetUp() override {
        GlTest::SetUp();
        if (HasFatalFailure()) return;
        setClearColour(*e, 0, 0, 1, 0);
        // Without a font the first texture would take slot 0, which means "none".
        if (!e->textures[0].inUse) e->textures[0].inUse = 1;
    }

    // A red box of half size 10 in slot `slot`, its centre at (x, y, z) in OpenGL terms.
    cObject& box(int slot, float x, float y, float z, std::array<float, 4> colour = {1, 0, 0, 1},
                 float half = 10) {
        cObject& o = testobj::place(*e, slot, {testobj::boxShape(half)}, {x, y, z});
        testobj::setDiffuse(o, colour);
        return o;
    }
    void object(int slot, const char* name, float a1 = 0, float a2 = 0, float a3 = 0, float a4 = 0) {
        ASSERT_TRUE(executeCommand(*e, cmd(kClassObject, name, float(slot), a1, a2, a3, a4)).recognised)
            << name;
    }
    Rgb centre() { return pixel(600, 400); }
    // One frame; the centre pixel before the swap.
    Rgb frameCentre() {
        EXPECT_TRUE(drawFrame());
        Rgb c = centre();
        finishFrame();
        return c;
    }
    int16_t solidTexture(const char* name, Rgba c, int bpp = 24) {
        EXPECT_TRUE(saveSolid((data / (std::string(name) + ".png")).string(), 64, 64, c, bpp));
        int16_t id = loadTexture(*e, name, GL_REPEAT);
        EXPECT_GT(id, 0) << name;
        return id;
    }
    // A 1 × 1 cube map of one colour in a texture slot of its own.
    int cubeMap(Rgba c) {
        int slot = 0;
        while (e->textures[slot].inUse) ++slot;
        GLuint name;
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_CUBE_MAP, name);
        glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        const uint8_t texel[3] = {c.r, c.g, c.b};
        for (int f = 0; f < 6; ++f)
            glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f, 0, GL_RGB, 1, 1, 0, GL_RGB, GL_UNSIGNED_BYTE,
                         texel);
        e->textures[slot].glName = name;
        e->textures[slot].inUse = 1;
        return slot;
    }
    int newActiveLight(float x, float y, float z) {
        int l = executeCommand(*e, cmd(kClassNew, "cLight", -1)).result;
        executeCommand(*e, cmd(kClassLight, "position", float(l), x, y, z));
        executeCommand(*e, cmd(kClassLight, "active", float(l), 1));
        return l;
    }
    GLint integer(GLenum what) {
        GLint v = 0;
        glGetIntegerv(what, &v);
        return v;
    }
};

TEST_F(ObjectRender, DiffuseColourCoversTheCentreAndInactiveObjectsDrawNothing) {
    cObject& o = box(0, 0, 0, -50);
    ASSERT_TRUE(drawFrame());
    EXPECT_TRUE(near(centre(), kRed)) << centre();
    EXPECT_TRUE(near(pixel(5, 5), kBlue));
    EXPECT_EQ(e->triangleCount, 12);
    finishFrame();

    object(0, "active", 0);
    ASSERT_TRUE(drawFrame());
    EXPECT_TRUE(near(centre(), kBlue)) << centre();
    const GLint depth = integer(GL_MODELVIEW_STACK_DEPTH);
    EXPECT_EQ(drawObject(*e, o, 0), 0);
    EXPECT_EQ(drawObjectFlat(*e, o, 0), 0);
    EXPECT_EQ(integer(GL_MODELVIEW_STACK_DEPTH), depth);
    EXPECT_EQ(e->triangleCount, 0);
    finishFrame();
}

TEST_F(ObjectRender, AnObjectActivatedLaterIsDrawn) {
    box(0, 0, 0, -50);
    object(0, "active", 0);
    EXPECT_TRUE(near(frameCentre(), kBlue));
    EXPECT_TRUE(near(frameCentre(), kBlue));
    object(0, "active", 1);
    EXPECT_TRUE(near(frameCentre(), kRed));
}

TEST_F(ObjectRender, PositionCommandPlacesTheObjectWithTheScriptZ) {
    box(0, 0, 0, 0);
    object(0, "position", 15, 0, 50);
    EXPECT_EQ(e->objects.at(0)->position, (Vec3{15, 0, -50}));
    ASSERT_TRUE(drawFrame());
    EXPECT_TRUE(near(at(15, 0, -40), kRed)) << at(15, 0, -40);
    EXPECT_TRUE(near(centre(), kBlue)) << centre();
    EXPECT_TRUE(near(at(-15, 0, -40), kBlue));
    finishFrame();
}

TEST_F(ObjectRender, BlendMixesWithTheBackgroundAndStaysInTheTransparentPass) {
    cObject& o = box(0, 0, 0, -50);
    object(0, "blend", 0.5f);
    ASSERT_TRUE(drawFrame());
    EXPECT_TRUE(near(centre(), {128, 0, 128}, 10)) << centre();
    const int before = e->triangleCount;
    EXPECT_EQ(drawObject(*e, o, 0), 1);  // submitted, but no group is opaque
    EXPECT_EQ(e->triangleCount, before);
    drawObject(*e, o, 1);
    EXPECT_EQ(e->triangleCount, before + 12);
    finishFrame();

    object(0, "blend", 1);
    ASSERT_TRUE(drawFrame());
    EXPECT_TRUE(near(centre(), kRed)) << centre();
    EXPECT_EQ(e->triangleCount, 12);  // from the transparent pass alone
    const int drawn = e->triangleCount;
    drawObject(*e, o, 0);
    EXPECT_EQ(e->triangleCount, drawn);
    finishFrame();
}

TEST_F(ObjectRender, ZeroAlphaGroupIsSkippedByTheFullDrawButNotByTheFlatDraw) {
    cObject& o = box(0, 0, 0, -50, {1, 0, 0, 0});
    ASSERT_TRUE(drawFrame());
    EXPECT_TRUE(near(centre(), kBlue)) << centre();
    EXPECT_EQ(e->triangleCount, 0);
    EXPECT_EQ(drawObjectFlat(*e, o, 0), 1);
    EXPECT_EQ(e->triangleCount, 12);
    EXPECT_TRUE(near(centre(), {0, 0, 0})) << centre();
    finishFrame();
}

TEST_F(ObjectRender, FlatDrawTakesTheSlotOfItsMode) {
    cObject& o = box(0, 0, 0, -50, {1, 1, 1, 1});
    cMaterial& g = o.meshes[0].materials[0];
    g.texture[kTexLightmap] = solidTexture("glow", {0, 255, 0, 255});
    g.texture[kTexBase] = solidTexture("base", {255, 255, 0, 255});
    struct {
        int mode;
        Rgb expected;
    } cases[] = {{2, {0, 255, 0}}, {0, {255, 255, 0}}, {1, {0, 0, 0}}, {4, {0, 0, 0}}};
    for (auto c : cases) {
        ASSERT_TRUE(drawFrame());
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        drawObjectFlat(*e, o, c.mode);
        // The diffuse colour (white) modulates the chosen texture; a missing slot is black.
        EXPECT_TRUE(near(centre(), c.expected)) << c.mode << " " << centre();
        finishFrame();
    }
}

TEST_F(ObjectRender, AdditiveModeSixAndRefusedModeNine) {
    box(0, 0, 0, -50, {0.5f, 0, 0, 1});
    struct {
        float mode;
        Rgb expected;
    } steps[] = {{6, {128, 0, 255}}, {9, {128, 0, 255}}, {0, {128, 0, 0}}, {5, {128, 0, 255}}};
    for (auto s : steps) {
        object(0, "tmode", -1, s.mode);
        EXPECT_TRUE(near(frameCentre(), s.expected, 10)) << s.mode;
    }
}

TEST_F(ObjectRender, FixedModesAgainstAMovedCamera) {
    cObject& o = box(0, 0, 0, -50);
    // Camera 500 units to the right of the object, turned away from it.
    executeCommand(*e, cmd(kClassScene, "position", 500, 0, 0));
    struct {
        float rotationY;
        int fixed;
        bool atCentre;
    } cases[] = {
        {0, 0, false},                   // a world object is left behind
        {0, 1, true},                    // the camera's translation is cancelled
        {90, 1, false},                  // ... but not its rotation
        {90, 2, true},                   // eye space: the camera does not matter
        {0, 2, true},   {-1, -1, true},  // below zero acts as 1
    };
    for (auto c : cases) {
        executeCommand(*e, cmd(kClassScene, "rotation", 0, c.rotationY < 0 ? 0 : c.rotationY, 0));
        object(0, "fixed", float(c.fixed));
        Rgb got = frameCentre();
        EXPECT_EQ(near(got, kRed), c.atCentre)
            << "fixed " << c.fixed << " turn " << c.rotationY << " " << got;
    }
    EXPECT_EQ(o.fixed, -1);
}

TEST_F(ObjectRender, FrustumTestDecidesWhetherAnObjectBehindIsSubmitted) {
    cObject& o = box(0, 0, 0, 50);
    for (bool test : {true, false}) {
        object(0, "test", test ? 1 : 0);
        ASSERT_TRUE(drawFrame());
        EXPECT_EQ(o.visible, test ? 0 : 1);
        EXPECT_EQ(e->triangleCount, test ? 0 : 12) << test;
        EXPECT_TRUE(near(centre(), kBlue));
        const GLint depth = integer(GL_MODELVIEW_STACK_DEPTH);
        EXPECT_EQ(drawObject(*e, o, 0), test ? 0 : 1);
        EXPECT_EQ(integer(GL_MODELVIEW_STACK_DEPTH), depth);
        finishFrame();
    }
}

TEST_F(ObjectRender, MeshesAreCulledOnTheirOwn) {
    cObject& o = testobj::place(*e, 0, {testobj::boxShape(10), testobj::boxShape(10)}, {0, 0, -50});
    // Move the second mesh's vertices far to the left, out of view.
    cMesh& far = o.meshes[1];
    for (int v = 0; v < far.vertexCount; ++v) far.vertices[3 * v] -= 500;
    testobj::finish(o);
    ASSERT_TRUE(drawFrame());
    EXPECT_EQ(o.visible, 1);
    EXPECT_EQ(o.meshes[0].visible, 1);
    EXPECT_EQ(o.meshes[1].visible, 0);
    EXPECT_EQ(e->triangleCount, 12);
    finishFrame();
}

TEST_F(ObjectRender, MatrixScaleDoublesTheFootprintOnly) {
    cObject& o = box(0, 0, 0, -100);
    const float v0 = o.meshes[0].vertices[0];
    ASSERT_TRUE(drawFrame());
    EXPECT_TRUE(near(at(15, 0, -90), kBlue));
    finishFrame();
    object(0, "matrix", 1, 2, 2, 2);
    ASSERT_TRUE(drawFrame());
    EXPECT_TRUE(near(at(15, 0, -80), kRed)) << at(15, 0, -80);
    EXPECT_TRUE(near(at(25, 0, -80), kBlue));
    finishFrame();
    EXPECT_EQ(o.meshes[0].vertices[0], v0);
    EXPECT_EQ(o.localCorners[1], (Vec3{10, 10, 10}));
    EXPECT_EQ(o.worldCorners[1], (Vec3{10, 10, -90}));
}

TEST_F(ObjectRender, CullSwitchSequence) {
    // A square facing the camera, and one turned away from it.
    testobj::place(*e, 0, {testobj::squareShape(10)}, {-15, 0, -50});
    testobj::place(*e, 1, {testobj::squareShape(10)}, {15, 0, -50});
    object(1, "rotation", 0, 180, 0);
    testobj::setDiffuse(*e->objects.at(0), {1, 0, 0, 1});
    testobj::setDiffuse(*e->objects.at(1), {1, 0, 0, 1});
    struct {
        int slot;
        int cull;  // -1: no command
        bool shown;
    } steps[] = {
        {0, -1, true}, {1, -1, false},  // fresh: counter-clockwise fronts, back faces culled
        {0, 1, false},                  // turned inside out
        {0, 1, true},                   // the same winding again: culling off
        {0, 0, true},                   // counter-clockwise again
        {1, 0, true},                   // on a fresh object 0 turns culling off
    };
    for (auto s : steps) {
        if (s.cull >= 0) object(s.slot, "cull", float(s.cull));
        ASSERT_TRUE(drawFrame());
        const float x = s.slot == 0 ? -15 : 15;
        EXPECT_EQ(near(at(x, 0, -50), kRed), s.shown) << "slot " << s.slot << " cull " << s.cull;
        finishFrame();
    }
}

TEST_F(ObjectRender, TextureModulatedByTheDiffuseColour) {
    box(0, 0, 0, -50, {1, 0.5f, 1, 1});
    const int16_t grass = solidTexture("grass", {0, 255, 0, 255});
    object(0, "texture", grass + 1);  // not loaded: nothing changes
    EXPECT_TRUE(near(frameCentre(), {255, 128, 255})) << "untextured";
    object(0, "texture", grass);
    EXPECT_TRUE(near(frameCentre(), {0, 128, 0})) << "textured";
}

TEST_F(ObjectRender, LightmapUnitAddsUnlessItModulates) {
    cObject& o = box(0, 0, 0, -50);
    testobj::setDiffuse(o, {1, 1, 1, 1});
    cMaterial& g = o.meshes[0].materials[0];
    g.texture[kTexBase] = solidTexture("wall", {128, 128, 128, 255});
    g.texture[kTexLightmap] = solidTexture("wall_LITE", {64, 64, 64, 255});
    EXPECT_TRUE(near(frameCentre(), {192, 192, 192})) << "added";
    object(0, "lmmode", 1);
    EXPECT_TRUE(near(frameCentre(), {32, 32, 32})) << "modulated";
    e->lightmapEnable = false;
    EXPECT_TRUE(near(frameCentre(), {128, 128, 128})) << "off";
}

TEST_F(ObjectRender, CubeMapWinsOverTheEnvironmentTexture) {
    cObject& o = box(0, 0, 0, -50, {1, 1, 1, 1});
    o.meshes[0].materials[0].texture[kTexEnvironment] = solidTexture("chrome", {255, 0, 255, 255});
    const int cube = cubeMap({255, 255, 0, 255});
    EXPECT_TRUE(near(frameCentre(), {255, 0, 255})) << "sphere map";
    e->cubeMapTexture = cube;
    EXPECT_TRUE(near(frameCentre(), {255, 255, 0})) << "global cube map";
    e->cubeMapTexture = 0;
    o.cubeMap = cube;
    EXPECT_TRUE(near(frameCentre(), {255, 255, 0})) << "own cube map";
    e->envMapEnable = false;
    EXPECT_TRUE(near(frameCentre(), {255, 255, 255})) << "environment maps off";
}

TEST_F(ObjectRender, BumpPathDrawsOnlyWithTheFirstLight) {
    if (!e->normalMapEnable || e->dot3Program < 0) GTEST_SKIP() << "no dot3 support on this driver";
    cObject& o = box(0, 0, 0, -50, {1, 1, 1, 1});
    object(0, "texture", solidTexture("white", {255, 255, 255, 255}));
    // A flat normal map: every texel points out of the face.
    object(0, "deftex", solidTexture("flat_NORMAL", {128, 128, 255, 255}), 4);
    ASSERT_TRUE(o.bump);
    ASSERT_TRUE(drawFrame());
    EXPECT_TRUE(near(centre(), kBlue)) << centre();
    EXPECT_EQ(e->triangleCount, 0);
    finishFrame();

    // A light that exists but is off draws nothing either.
    int l = executeCommand(*e, cmd(kClassNew, "cLight", -1)).result;
    ASSERT_EQ(l, 0);
    EXPECT_TRUE(near(frameCentre(), kBlue));

    // Lit from the camera: the face toward it is bright.
    executeCommand(*e, cmd(kClassLight, "position", 0, 0, 0, 0));
    executeCommand(*e, cmd(kClassLight, "active", 0, 1));
    ASSERT_TRUE(drawFrame());
    Rgb c = centre();
    EXPECT_GT(c.r, 200) << c;
    EXPECT_GT(c.g, 200) << c;
    EXPECT_EQ(e->triangleCount, 12);
    finishFrame();
}

TEST_F(ObjectRender, EveryDrawLeavesTheSharedStateAsItFoundIt) {
    newActiveLight(0, 0, 0);
    const int16_t base = solidTexture("stone", {200, 200, 200, 255});
    const int16_t lite = solidTexture("stone_LITE", {100, 100, 100, 255});
    const int16_t env = solidTexture("stone_ENV", {50, 50, 50, 255});
    const int16_t bump = loadEmbossPair(*e, "stone");
    const int16_t normal = solidTexture("stone_NORMAL", {128, 128, 255, 255});
    const int cube = cubeMap({0, 255, 0, 255});

    // Each variant switches on a different set of passes and states.
    auto variants = [&](cObject& o, int v) {
        cMaterial& g = o.meshes[0].materials[0];
        g.texture[kTexBase] = base;
        switch (v) {
            case 0:
                break;
            case 1:
                g.texture[kTexLightmap] = lite;
                g.texture[kTexEnvironment] = env;
                o.cubeMap = cube;
                o.alphaTest = true;
                o.depthWrite = false;
                break;
            case 2:
                g.texture[kTexEmboss] = bump;
                g.texture[kTexInverseEmboss] = bump + 1;
                o.vertexProgram = e->dot3Program;
                break;
            case 3:
                g.texture[kTexNormal] = g.texture[kTexSpecular] = normal;
                o.bump = true;
                computeTangents(o);
                o.meshes[0].blendMode = 6;
                break;
            case 4:
                g.texture[kTexLightmap] = lite;
                g.lightmapCoords = std::make_unique<int32_t[]>(4 * 3 * g.faceCount);
                for (int k = 0; k < 3 * g.faceCount; ++k) g.lightmapCoords[4 * k + 3] = 1;
                g.transparent = o.hasTransparency = true;
                g.diffuse[3] = 0.5f;
                break;
            case 5:
                g.transparent = o.hasTransparency = true;
                o.meshes[0].blendMode = 3;
                o.fixed = 2;
                o.frontFace = 2;
                break;
        }
    };
    auto expectRestored = [&](GLint depth, bool blend) {
        EXPECT_EQ(glIsEnabled(GL_BLEND), blend);
        EXPECT_EQ(integer(GL_BLEND_SRC), GL_SRC_ALPHA);
        EXPECT_EQ(integer(GL_BLEND_DST), GL_ONE_MINUS_SRC_ALPHA);
        EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));
        GLboolean mask = GL_FALSE;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
        EXPECT_TRUE(mask);
        EXPECT_FALSE(glIsEnabled(GL_VERTEX_PROGRAM_ARB));
        EXPECT_FALSE(glIsEnabled(GL_FRAGMENT_PROGRAM_ARB));
        EXPECT_EQ(integer(GL_CURRENT_PROGRAM), 0);
        EXPECT_EQ(integer(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
        EXPECT_EQ(integer(GL_CLIENT_ACTIVE_TEXTURE), GL_TEXTURE0);
        EXPECT_EQ(integer(GL_MODELVIEW_STACK_DEPTH), depth);
        EXPECT_EQ(integer(GL_MATRIX_MODE), GL_MODELVIEW);
        EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
        EXPECT_TRUE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
        GLint mode = 0;
        glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
        EXPECT_EQ(mode, GL_MODULATE);
        for (GLenum unit : {GL_TEXTURE1, GL_TEXTURE2}) {
            ext.glActiveTextureARB(unit);
            ext.glClientActiveTextureARB(unit);
            EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D)) << unit;
            EXPECT_FALSE(glIsEnabled(GL_TEXTURE_CUBE_MAP)) << unit;
            EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_S)) << unit;
            EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY)) << unit;
            EXPECT_EQ(integer(GL_TEXTURE_STACK_DEPTH), 1) << unit;
            glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
            EXPECT_EQ(mode, GL_MODULATE) << unit;
        }
        ext.glActiveTextureARB(GL_TEXTURE0);
        ext.glClientActiveTextureARB(GL_TEXTURE0);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    };
    for (bool emboss : {true, false}) {
        // Both emboss paths: the program and the immediate one.
        const int program = e->embossProgram;
        if (!emboss) e->embossProgram = -1;
        // Each variant takes its own slot while the table has room (the stress
        // build's two slots are reused), and is drawn in a frame of the scene so far.
        for (int v = 0; v < 6; ++v) {
            cObject& o = box(v % kTableSlots, -40.0f + 16 * v, 0, -80, {1, 1, 1, 1}, 6);
            variants(o, v);
            while (glGetError() != GL_NO_ERROR) {
            }  // set-up calls above are not under test
            ASSERT_TRUE(drawFrame());
            EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
            const GLint depth = integer(GL_MODELVIEW_STACK_DEPTH);
            for (int pass : {0, 1}) {
                SCOPED_TRACE(testing::Message() << "variant " << v << " pass " << pass);
                setSwitch(e->gl, kGlBlend, false);   // what the frame left does not matter
                drawObject(*e, o, pass);
                expectRestored(depth, false);
                drawObjectFlat(*e, o, v % 5);
                expectRestored(depth, true);  // the flat draw leaves blending on
                EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
            }
            finishFrame();
        }
        e->embossProgram = program;
    }
}

TEST_F(ObjectRender, TransparentPassFollowsTheOpaquePassWhateverTheSlots) {
    // Slot 0: a half-transparent red box in front; slot 1: an opaque green box behind it.
    box(0, 0, 0, -50, {1, 0, 0, 0.5f});
    object(0, "blend", 0.5f);
    box(1, 0, 0, -100, {0, 1, 0, 1}, 30);
    EXPECT_TRUE(near(frameCentre(), {128, 128, 0}, 10));
    // A CSG operand is left out of the opaque pass.
    e->objects.at(1)->csgOperand = true;
    EXPECT_TRUE(near(frameCentre(), {128, 0, 128}, 10));
}

class ObjectOverlay : public ObjectRender {
  protected:
    void prepareData() override {
        copyBuildData("font.png");
        copyBuildData("font.fnt");
    }
    // Brightest green and yellow around a window point.
    int countNear(int x, int y, int radius, bool (*want)(const Rgb&)) {
        int n = 0;
        for (int dy = -radius; dy <= radius; ++dy)
            for (int dx = -radius; dx <= radius; ++dx) n += want(pixel(x + dx, y + dy));
        return n;
    }
    std::pair<int, int> windowOf(double x, double y, double z) {
        GLdouble mv[16], pr[16], wx, wy, wz;
        GLint vp[4];
        glGetDoublev(GL_MODELVIEW_MATRIX, mv);
        glGetDoublev(GL_PROJECTION_MATRIX, pr);
        glGetIntegerv(GL_VIEWPORT, vp);
        gluProject(x, y, z, mv, pr, vp, &wx, &wy, &wz);
        return {int(wx), int(wy)};
    }
};

TEST_F(ObjectOverlay, BoxesAndLabelsPerMode) {
    box(0, 0, 0, -50, {0.2f, 0.2f, 0.2f, 1});
    auto yellow = [](const Rgb& c) { return c.r > 180 && c.g > 180 && c.b < 100; };
    auto greenish = [](const Rgb& c) { return c.g > c.r + 40 && c.g > 60; };
    // Boxes cover inactive objects too; labels need meshes found visible by a draw.
    struct {
        int mode;
        bool active, box, vertexLabel;
    } cases[] = {
        {0, true, false, false}, {1, false, true, false}, {2, true, false, true}, {3, true, false, false}};
    for (auto c : cases) {
        e->geometryMode = c.mode;
        object(0, "active", c.active);
        ASSERT_TRUE(drawFrame());
        // endFrame's own step, before the swap, so the picture can be read.
        const auto [tx, ty] = windowOf(0, 10, -40);     // middle of the front top edge
        const auto [vx, vy] = windowOf(-10, -10, -40);  // vertex 0 of the box
        if (c.mode != 0) drawGeometryView(*e);
        EXPECT_EQ(countNear(tx, ty, 2, +yellow) > 0, c.box) << "mode " << c.mode;
        // Vertex labels start at the vertex and run to the right.
        EXPECT_EQ(countNear(vx + 12, vy - 6, 10, +greenish) > 0, c.vertexLabel) << "mode " << c.mode;
        finishFrame();
    }
}

}  // namespace
