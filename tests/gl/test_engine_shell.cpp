// The engine shell on a real context: window, clear colour, projection, viewport,
// fog, fade, capability flags, screenshots and start-up.
#include <FreeImage.h>

#include <cstring>

#include "app/gl_context.h"
#include "core/gl_capabilities.h"
#include "scene/camera.h"
#include "scene/projection.h"
#include "scene/scene_render.h"
#include "assets/screenshot.h"
#include "gl_fixture.h"

using ShellTest = GlTest;

// The engine's own size, its viewport record and GL's viewport all agree on the 1200 by 800
// window, and start-up has left the engine running.
TEST_F(ShellTest, WindowAndRenderSizeAre1200By800) {
    EXPECT_EQ(e->width, 1200);
    EXPECT_EQ(e->height, 800);
    GLint vp[4];
    glGetIntegerv(GL_VIEWPORT, vp);
    EXPECT_EQ(vp[2], 1200);
    EXPECT_EQ(vp[3], 800);
    EXPECT_EQ(e->viewport[2], 1200);
    EXPECT_TRUE(e->running);
}

// Green 0.5 lands near 128 of 255, hence the tolerance of 2; checking the corner as well as the
// centre shows the clear fills the whole window.
TEST_F(ShellTest, ClearColourReachesThePixels) {
    setClearColour(*e, 1.0f, 0.5f, 0.0f, 0);
    ASSERT_TRUE(drawFrame());
    Rgb c = pixel(600, 400);
    EXPECT_TRUE(near(c, {255, 128, 0}, 2)) << c;
    EXPECT_TRUE(near(pixel(0, 0), {255, 128, 0}, 2));
    finishFrame();
}

// An explicit size is taken as given, but a negative width makes the viewport fall back to the
// full client area, so the height argument of 50 is not kept either.
TEST_F(ShellTest, ResizeViewportTakesTheClientAreaForNegativeSizes) {
    resizeViewport(*e, 0, 300, 200);
    EXPECT_EQ(e->width, 300);
    EXPECT_EQ(e->viewport[3], 200);
    resizeViewport(*e, 0, -1, 50);
    EXPECT_EQ(e->width, 1200);
    EXPECT_EQ(e->height, 800);
}

TEST_F(ShellTest, SizeDrawsIntoTheLowerLeftPart) {
    setClearColour(*e, 0, 0, 1, 0);
    ASSERT_TRUE(drawFrame());
    finishFrame();
    // The first frame cleared to blue at full size; from here the viewport is only the lower-left
    // 100 by 100 pixels.
    resizeViewport(*e, 0, 100, 100);
    setClearColour(*e, 0, 1, 0, 0);
    // The clear covers the whole buffer; a viewport-sized quad shows where drawing lands.
    ASSERT_TRUE(drawFrame());
    // Identity matrices make glRectf(-1,-1,1,1) cover exactly the viewport, and with depth test,
    // texturing and culling off the quad shows as flat red, so red at (50,50) and not at (150,150)
    // marks where drawing lands.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_CULL_FACE);
    glColor3f(1, 0, 0);
    glRectf(-1, -1, 1, 1);
    EXPECT_TRUE(near(pixel(50, 50), {255, 0, 0}));
    EXPECT_FALSE(near(pixel(150, 150), {255, 0, 0}));
    finishFrame();
}

// Fog is switched on only while the end lies beyond the start; with start and end both 10 the
// range is empty, so the flag and GL_FOG both go off.
TEST_F(ShellTest, FogFollowsTheRange) {
    e->fogStart = 10;
    e->fogEnd = 100;
    applyFogAndClear(*e);
    EXPECT_TRUE(e->fogActive);
    EXPECT_TRUE(glIsEnabled(GL_FOG));
    GLfloat end = 0;
    glGetFloatv(GL_FOG_END, &end);
    EXPECT_FLOAT_EQ(end, 100);
    e->fogEnd = 10;
    applyFogAndClear(*e);
    EXPECT_FALSE(e->fogActive);
    EXPECT_FALSE(glIsEnabled(GL_FOG));
}

// The fog colour is set after fog is applied, by the clear colour alone, so it tracks the
// background rather than being fixed when fog starts.
TEST_F(ShellTest, FogColourFollowsTheBackground) {
    e->fogStart = 10;
    e->fogEnd = 100;
    applyFogAndClear(*e);
    setClearColour(*e, 0.25f, 0.5f, 0.75f, 0);
    GLfloat c[4];
    glGetFloatv(GL_FOG_COLOR, c);
    EXPECT_FLOAT_EQ(c[0], 0.25f);
    EXPECT_FLOAT_EQ(c[2], 0.75f);
}

// White fading at -0.05 a step over a black clear: each iteration advances the tick by 25 ms, past
// the minimum step time, so every stepFade lowers alpha once. Alpha runs 1, 0.95, and reaches 1 -
// 19 * 0.05 = 0.05 at step 19; the next step reaches 0 and ends the fade, so at most 21 values are
// drawn.
TEST_F(ShellTest, FadeDrawsDecreasingAlphaAndStopsAtZero) {
    setClearColour(*e, 0, 0, 0, 0);
    startFade(*e, 1, 1, 1, 1, -0.05f);
    std::vector<float> drawn;
    int tick = 1000;
    for (int i = 0; i < 40 && e->fadeActive; ++i) {
        drawn.push_back(e->fadeColour[3]);
        // Clearing on every pass means the centre pixel holds only this step's quad, so its red
        // equals the drawn alpha times 255.
        glViewport(0, 0, e->width, e->height);
        glClear(GL_COLOR_BUFFER_BIT);
        e->frameTick = tick;
        stepFade(*e);
        // The quad is drawn with the alpha it had before this step.
        Rgb c = pixel(600, 400);
        EXPECT_NEAR(c.r, drawn.back() * 255, 2) << "step " << i;
        tick += 25;
    }
    EXPECT_FALSE(e->fadeActive);
    ASSERT_GE(drawn.size(), 20u);
    EXPECT_FLOAT_EQ(drawn[0], 1.0f);
    EXPECT_NEAR(drawn[1], 0.95f, 1e-6);
    EXPECT_NEAR(drawn[19], 0.05f, 1e-5);
    EXPECT_LE(drawn.size(), 21u);
}

// The first step after startFade runs at once (1.0 to 0.9); a call at 1005 is too early and
// changes nothing, while 1021 is late enough for the next step to 0.8.
TEST_F(ShellTest, FadeAdvancesAtMostEvery20Ms) {
    startFade(*e, 1, 1, 1, 1, -0.1f);
    e->frameTick = 1000;
    stepFade(*e);
    EXPECT_NEAR(e->fadeColour[3], 0.9f, 1e-6);
    e->frameTick = 1005;   // within 10 ms of the stored step tick (frame tick + 10)
    stepFade(*e);
    EXPECT_NEAR(e->fadeColour[3], 0.9f, 1e-6);
    e->frameTick = 1021;
    stepFade(*e);
    EXPECT_NEAR(e->fadeColour[3], 0.8f, 1e-6);
}

// Every flag is recomputed from the driver strings: programs need both ARB extensions, anisotropy
// also needs anisotropyStalls to clear the renderer and version, and multisampling needs the
// extension plus a positive sample count that matches GL_SAMPLES.
TEST_F(ShellTest, CapabilityFlagsFollowTheDriver) {
    const char* E = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    ASSERT_NE(E, nullptr);
    bool arb = strstr(E, "GL_ARB_vertex_program") && strstr(E, "GL_ARB_fragment_program");
    EXPECT_EQ(e->arbPrograms, arb);
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    EXPECT_EQ(e->anisotropic, strstr(E, "GL_EXT_texture_filter_anisotropic") != nullptr &&
                                  !anisotropyStalls(renderer, version));
    EXPECT_EQ(e->multisample, strstr(E, "GL_ARB_multisample") != nullptr && e->sampleCount > 0);
    GLint samples = 0;
    glGetIntegerv(GL_SAMPLES, &samples);
    EXPECT_EQ(e->sampleCount, samples);
    EXPECT_EQ(e->maxTextureSize, 0);
}

// While one engine runs, a second start fails and leaves the running engine, its data folder and
// its clear colour exactly as they were.
TEST_F(ShellTest, StartEngineTwiceReturnsFalseAndChangesNothing) {
    std::string folder = e->dataFolder;
    e->clearColour = {0.1f, 0.2f, 0.3f, 0};
    StartOptions o;
    o.dataFolder = "/nonexistent/";
    EXPECT_FALSE(startEngine(o));
    EXPECT_EQ(gEngine, e);
    EXPECT_EQ(e->dataFolder, folder);
    EXPECT_FLOAT_EQ(e->clearColour[1], 0.2f);
}

namespace {

// Returns false without touching the outputs if the file will not load; pixel (0,0) in FreeImage
// is the bottom-left one, matching the bottom row of the GL frame.
bool readPng(const std::string& path, int& w, int& h, Rgb& first) {
    FIBITMAP* img = FreeImage_Load(FIF_PNG, path.c_str(), 0);
    if (!img) return false;
    w = FreeImage_GetWidth(img);
    h = FreeImage_GetHeight(img);
    RGBQUAD q;
    FreeImage_GetPixelColor(img, 0, 0, &q);
    first = {q.rgbRed, q.rgbGreen, q.rgbBlue};
    FreeImage_Unload(img);
    return true;
}

}  // namespace

// With screen1 and screen2 present the shot becomes screen3; once screen1 is removed the next shot
// takes that gap, so numbering looks for the first free name, not the one after the highest.
TEST_F(ShellTest, ScreenshotTakesTheFirstFreeNumber) {
    writeFile("screen1.png", "x");
    writeFile("screen2.png", "x");
    setClearColour(*e, 0, 1, 0, 0);
    ASSERT_TRUE(drawFrame());
    std::string path = writeScreenshot(*e);
    EXPECT_EQ(path, (data / "screen3.png").string());
    int w, h;
    Rgb c;
    ASSERT_TRUE(readPng(path, w, h, c));
    EXPECT_EQ(w, 1200);
    EXPECT_EQ(h, 800);
    EXPECT_TRUE(near(c, {0, 255, 0}, 2)) << c;
    fs::remove(data / "screen1.png");
    EXPECT_EQ(writeScreenshot(*e), (data / "screen1.png").string());
    finishFrame();
}

TEST_F(ShellTest, OnePixelViewportIsSavedWithFourBytePitch) {
    setClearColour(*e, 0.2f, 0.4f, 0.6f, 0);
    ASSERT_TRUE(drawFrame());
    glViewport(0, 0, 1, 1);
    std::string path = writeScreenshot(*e);
    int w, h;
    Rgb c;
    ASSERT_TRUE(readPng(path, w, h, c));
    EXPECT_EQ(w, 1);
    EXPECT_EQ(h, 1);
    EXPECT_TRUE(near(c, {51, 102, 153}, 2)) << c;
}

// A save request only queues: nothing is on disk until a frame has been completed, and finishing
// that frame empties the queue.
TEST_F(ShellTest, SaveRequestIsWrittenFromTheNextCompletedFrame) {
    setClearColour(*e, 1, 1, 0, 0);
    saveScreenshot(*e);
    EXPECT_FALSE(fs::exists(data / "screen1.png"));
    ASSERT_TRUE(drawFrame());
    finishFrame();
    int w, h;
    Rgb c;
    ASSERT_TRUE(readPng((data / "screen1.png").string(), w, h, c));
    EXPECT_TRUE(near(c, {255, 255, 0}, 2)) << c;
    EXPECT_EQ(e->pendingScreenshots, 0);
}

// No frame is drawn here, yet the file still holds the blue clear colour set before the request.
TEST_F(ShellTest, PendingScreenshotIsWrittenWhenTheEngineStops) {
    setClearColour(*e, 0, 0, 1, 0);
    saveScreenshot(*e);
    e->running = false;
    flushScreenshots(*e);
    int w, h;
    Rgb c;
    ASSERT_TRUE(readPng((data / "screen1.png").string(), w, h, c));
    EXPECT_TRUE(near(c, {0, 0, 255}, 2)) << c;
}

#include "assets/texture_table.h"
#include "scene/deform.h"
#include "scene/framer.h"
#include "scene/light.h"
#include "scene/object.h"
#include "app/dispatcher.h"
#include "tests/support/box_object.h"
#include "tests/support/test_images.h"

// Placing the object in the table's last slot checks that cleanup walks every table to its end;
// newLight and newFramer with -1 pick a free slot themselves.
TEST_F(ShellTest, CleanupEmptiesEveryTableAndKeepsTheAuthorsTextures) {
    // No font in this data folder: the built-in one holds slot 0, the author's texture
    // the next.
    ASSERT_TRUE(saveSolid((data / "wood.png").string(), 64, 64, Rgba{10, 20, 30, 255}, 24));
    ASSERT_EQ(loadTexture(*e, "wood", GL_REPEAT), 1);
    // The object in the table's last slot: cleanup walks every table to its end.
    const int last = kTableSlots - 1;
    testobj::place(*e, last, {testobj::boxShape(1)});
    newLight(*e, -1);
    newFramer(*e, -1);
    newDeformer(*e, last);
    CommandRecord cleanup;
    cleanup.state = kClassScene;
    setCommandName(cleanup, "cleanup");
    EXPECT_TRUE(executeCommand(*e, cleanup).recognised);
    // All four tables must count zero after cleanup, not only the ones that held elements.
    for (int c : {e->objects.count, e->lights.count, e->deformers.count, e->framers.count}) EXPECT_EQ(c, 0);
    EXPECT_EQ(e->objects.at(last), nullptr);
    EXPECT_EQ(e->lights.at(0), nullptr);
    EXPECT_EQ(e->framers.at(0), nullptr);
    EXPECT_EQ(e->deformers.at(0), nullptr);
    EXPECT_TRUE(e->textures[1].inUse);
    EXPECT_STREQ(e->textures[1].name, "wood");
    EXPECT_STREQ(e->textures[0].name, "font");
    // The scene goes on: later commands still create elements.
    EXPECT_EQ(newLight(*e, -1), 0);
}

// Copying the font files into the data folder before start-up lets the engine load a real font
// into texture slot 0.
class ShellWithFont : public GlTest {
protected:
    void prepareData() override {
        copyBuildData("font.png");
        copyBuildData("font.fnt");
    }
};

// The cubemap command reads the six CUBEMAP face files; cleanup frees the cube's slot and resets
// cubeMapTexture to 0, yet leaves the font texture and the font loaded.
TEST_F(ShellWithFont, CleanupReleasesTheCubeMapAndKeepsTheFont) {
    ASSERT_STREQ(e->textures[0].name, "font");
    for (const char* f : {"_right", "_left", "_top", "_bottom", "_back", "_front"})
        ASSERT_TRUE(saveSolid((data / (std::string("CUBEMAP") + f + ".png")).string(), 64, 64, Rgba{1, 2, 3, 255}, 24));
    CommandRecord r;
    r.state = kClassScene;
    setCommandName(r, "cubemap");
    executeCommand(*e, r);
    int cube = e->cubeMapTexture;
    ASSERT_GT(cube, 0);
    setCommandName(r, "cleanup");
    executeCommand(*e, r);
    EXPECT_TRUE(e->textures[0].inUse);
    EXPECT_STREQ(e->textures[0].name, "font");
    EXPECT_TRUE(e->font);
    EXPECT_FALSE(e->textures[cube].inUse);
    EXPECT_EQ(e->cubeMapTexture, 0);
}

// In stereo the right eye gets the right half (x 600, width 600) and the left eye the left half;
// the same box, drawn once per eye, shows red near each half's centre while the window's centre
// keeps the black clear.
TEST_F(ShellTest, StereoDrawsEachEyeIntoItsHalf) {
    setClearColour(*e, 0, 0, 0, 0);
    cObject& box = testobj::place(*e, 0, {testobj::boxShape(5)}, {0, 0, -60});
    testobj::setDiffuse(box, {1, 0, 0, 1});
    e->stereo = true;
    e->lastFrameTick = 0;
    ASSERT_TRUE(beginFrame(*e));
    applyEyeCamera(*e, Eye::Right);
    EXPECT_EQ(e->viewport[0], 600);
    EXPECT_EQ(e->viewport[2], 600);
    renderScene(*e);
    applyEyeCamera(*e, Eye::Left);
    EXPECT_EQ(e->viewport[0], 0);
    renderScene(*e);
    // The box shows near the middle of each half, not in the middle of the window.
    EXPECT_TRUE(near(pixel(300, 400), {255, 0, 0}, 3)) << pixel(300, 400);
    EXPECT_TRUE(near(pixel(900, 400), {255, 0, 0}, 3)) << pixel(900, 400);
    EXPECT_TRUE(near(pixel(600, 400), {0, 0, 0}, 3)) << pixel(600, 400);
    endFrame(*e);
}
