// Blur, glow and bloom on a real context: what reaches the pixels frame by frame, the
// sizes of their textures as the window changes, and every texture slot given back.
#include "effect_fixture.h"

#include "effects/bloom.h"
#include "effects/blur.h"
#include "effects/glow.h"
#include "effects/screen_pass.h"

namespace {

constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kRed{255, 0, 0};

// Fixture that creates one blur through the command interface and keeps a pointer to it; each test
// switches it on itself with the "active" command.
class Blur : public EffectTest {
protected:
    // Taken from the first blur entry after creation; a test that deletes and recreates the blur
    // reads the entry again instead of using this pointer.
    cBlur* blur = nullptr;
    void SetUp() override {
        EffectTest::SetUp();
        // An assertion in the base SetUp returns only from that function, so this check keeps the
        // fixture from running commands on a context that failed to set up.
        if (HasFatalFailure()) return;
        // A result of 1 means the blur was created; asserting it keeps every test from reading a
        // missing entry.
        ASSERT_EQ(run(kClassNew, "cBlur").result, 1);
        blur = e->blur.at(0);
    }
    // A red square over the whole view (slot 0), drawn or not.
    cObject& cover(std::array<float, 4> colour = {1, 0, 0, 1}) { return square(0, 100, {0, 0, -50}, colour); }
};

// Traces the replay: with the blur off red shows and nothing is captured; once it is on, the first
// frame has nothing to replay, so hiding the square leaves black; the next frame captures red, and
// the one after replays it at half brightness, 255 to about 128.
TEST_F(Blur, TheFirstFrameAfterActivationHasNoReplayTheNextHas) {
    cObject& red = cover();
    EXPECT_TRUE(near(frameAt(600, 400), kRed)) << "blur off: nothing captured";
    run(kClassBlur, "active", 0, 1);
    red.active = false;
    EXPECT_TRUE(near(frameAt(600, 400), kBlack)) << "no capture yet: no replay";
    red.active = true;
    EXPECT_TRUE(near(frameAt(600, 400), kRed));
    red.active = false;
    EXPECT_TRUE(near(frameAt(600, 400), Rgb{128, 0, 0})) << "the last frame at half brightness";
}

// Frame k colours the square k × 20 red, so a capture's red value shows which frame it holds. For
// duration 5, k / 5 * 5 gives 0 for k 1 to 4 (no capture yet), 5 for k 5 to 9 (red 100) and 10 for
// k 10 and 11 (red 200).
TEST_F(Blur, DurationCapturesEveryNthFrame) {
    for (int duration : {0, 1, 5}) {
        SCOPED_TRACE(duration);
        // Deleting and recreating gives each duration a blur with no capture from the previous
        // one.
        run(kClassDelete, "cBlur");
        run(kClassNew, "cBlur");
        run(kClassBlur, "active", 0, 1);
        run(kClassBlur, "duration", 0, float(duration));
        cObject& o = cover();
        for (int k = 1; k <= 11; ++k) {
            testobj::setDiffuse(o, {k * 20 / 255.0f, 0, 0, 1});
            frame();
            const cBlur& b = *e->blur.at(0);
            // The frame captured last: every frame, or the multiples of 5.
            const int captured = duration <= 1 ? k : k / 5 * 5;
            // A capture texture of -1 is what the blur holds before its first capture.
            if (captured == 0) {
                EXPECT_EQ(b.captureTexture, -1) << k;
                continue;
            }
            // Asserted, so no texel is read from an invalid slot.
            ASSERT_GT(b.captureTexture, 0) << k;
            EXPECT_TRUE(near(texel(b.captureTexture, 600, 400), Rgb{captured * 20, 0, 0}, 2))
                << "frame " << k << ": " << texel(b.captureTexture, 600, 400);
        }
    }
}

// The red square sits left of centre and the green one right of it; at half scale the replay is
// the 1200 × 800 frame shrunk into the centre 600 × 400.
TEST_F(Blur, ScaleHalfReplaysThePreviousFrameSmallInTheMiddle) {
    cObject& left = square(0, 50, {-50, 0, -50}, {1, 0, 0, 1});
    cObject& right = square(1, 50, {50, 0, -50}, {0, 1, 0, 1});
    run(kClassBlur, "active", 0, 1);
    run(kClassBlur, "scale", 0, 0.5f, 0.5f);
    frame();
    left.active = right.active = false;
    // The frame is built step by step so pixels can be read before swap ends it.
    begin();
    overlays();
    // The replay spans x 300..900 and y 200..600 and shows the whole previous frame.
    EXPECT_TRUE(near(pixel(360, 400), Rgb{128, 0, 0})) << pixel(360, 400);
    EXPECT_TRUE(near(pixel(840, 400), Rgb{0, 128, 0})) << pixel(840, 400);
    EXPECT_TRUE(near(pixel(120, 400), kBlack)) << pixel(120, 400);
    EXPECT_TRUE(near(pixel(600, 100), kBlack)) << pixel(600, 100);
    EXPECT_TRUE(near(pixel(600, 700), kBlack)) << pixel(600, 700);
    swap();
}

// Each frame replays the previous one times the tint: at 0.5, red goes 255 to 128 in the frame
// after the square goes, then 64, then 32 in the frame read second.
TEST_F(Blur, TintDecidesHowTrailsFade) {
    struct {
        float tint;
        Rgb second, fourth;   // the centre one and three frames after the square went
    } cases[] = {{0, kBlack, kBlack}, {0.5f, {128, 0, 0}, {32, 0, 0}}, {1, kRed, kRed}};
    for (auto c : cases) {
        SCOPED_TRACE(c.tint);
        run(kClassBlur, "color", 0, c.tint, c.tint, c.tint, 1);
        run(kClassBlur, "active", 0, 1);
        cObject& red = cover();
        frame();
        red.active = false;
        const Rgb second = frameAt(600, 400);
        EXPECT_TRUE(near(second, c.second, 3)) << second;
        frame();
        const Rgb fourth = frameAt(600, 400);
        EXPECT_TRUE(near(fourth, c.fourth, 3)) << fourth;
        // Ends this case's trail with the blur off before the next tint is set.
        run(kClassBlur, "active", 0, 0);
        frame();
    }
}

// The capture texture grows to cover the window: 512 × 512 for 400 × 300, then 2048 × 1024 for
// 1200 × 800, with only one extra slot in use at each size.
TEST_F(Blur, TheCaptureGrowsWithTheWindowAndKeepsItsSizeWhenItShrinks) {
    const int before = slotsInUse();
    run(kClassBlur, "active", 0, 1);
    cObject& red = cover();
    run(kClassScene, "size", 400, 300);
    frame();
    const int first = blur->captureTexture;
    ASSERT_GT(first, 0);
    EXPECT_EQ(e->textures[first].width, 512);
    EXPECT_EQ(e->textures[first].height, 512);

    run(kClassScene, "size", 1200, 800);
    frame();
    EXPECT_EQ(textureWidth(*e, blur->captureTexture), 2048);
    EXPECT_EQ(textureHeight(*e, blur->captureTexture), 1024);
    EXPECT_EQ(slotsInUse(), before + 1) << "the old capture was given back";

    run(kClassScene, "size", 400, 300);
    frame();
    EXPECT_EQ(textureWidth(*e, blur->captureTexture), 2048) << "kept when the window shrinks";
    red.active = false;
    begin();
    overlays();
    // Only the captured corner is replayed, so it fills the smaller window exactly.
    for (auto [x, y] : {std::pair{200, 150}, {5, 5}, {395, 295}})
        EXPECT_TRUE(near(pixel(x, y), Rgb{128, 0, 0})) << x << "," << y << " " << pixel(x, y);
    swap();
}

// A 5000-wide render size fits no texture, so the blur reports itself off, holds no capture and
// uses no render slot.
TEST_F(Blur, ARenderSizeNoTextureCoversSwitchesItOff) {
    run(kClassBlur, "active", 0, 1);
    run(kClassScene, "size", 5000, 100);
    frame();
    EXPECT_EQ(run(kClassStatus, "cBlur").result, 0);
    EXPECT_EQ(blur->captureTexture, -1);
    EXPECT_EQ(renderSlotsInUse(), 0);
}

// In stereo the replay covers both halves of the window, one sample per eye.
TEST_F(Blur, StereoReplaysTheWholeWindow) {
    cObject& red = cover();
    e->stereo = true;
    run(kClassBlur, "active", 0, 1);
    frame();
    red.active = false;
    begin();
    overlays();
    EXPECT_TRUE(near(pixel(300, 400), Rgb{128, 0, 0})) << pixel(300, 400);
    EXPECT_TRUE(near(pixel(900, 400), Rgb{128, 0, 0})) << pixel(900, 400);
    swap();
}

// A square whose glow texture ("_LITE" slot) is orange; the full draw shows it too
// (lightmap unit modulating the white diffuse colour).
class Glow : public EffectTest {
protected:
    // Draws a white square whose lightmap is the orange texture, so the plain square shows 200,
    // 100, 0, then creates and activates the glow.
    void SetUp() override {
        EffectTest::SetUp();
        if (HasFatalFailure()) return;
        cObject& o = square(0, 10, {0, 0, -50}, {1, 1, 1, 1});
        o.meshes[0].materials[0].texture[kTexLightmap] = solidTexture("glowing", {200, 100, 0, 255});
        ASSERT_EQ(run(kClassNew, "cGlow").result, 1);
        run(kClassGlow, "active", 0, 1);
    }
};

// The added glow is the flat image times the weight squared: weight 0.3 adds 9 percent, so 200 ×
// 1.09 = 218 and 100 × 1.09 = 109; weight 0.6 adds 36 percent, 100 × 1.36 = 136, and red clamps at
// 255.
TEST_F(Glow, PassesAndWeightDecideWhatIsAdded) {
    const Rgb plain{200, 100, 0};
    struct {
        int passes;
        std::array<float, 4> colour;
        Rgb centre;
    } cases[] = {
        {0, {1, 1, 1, 0.3f}, plain},                // black blur: nothing added
        {1, {1, 1, 1, 0.3f}, {218, 109, 0}},        // the flat image × 0.3 × 0.3
        {1, {0, 0, 0, 0.3f}, {218, 109, 0}},        // the colour's first three values do nothing
        {1, {5, 5, 5, 0.6f}, {255, 136, 0}},        // the fourth is the weight: × 0.36
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.passes);
        run(kClassGlow, "numelems", 0, float(c.passes));
        run(kClassGlow, "color", 0, c.colour[0], c.colour[1], c.colour[2], c.colour[3]);
        const Rgb centre = frameAt(600, 400);
        EXPECT_TRUE(near(centre, c.centre, 4)) << centre;
        // Only what glows is added: the background stays black.
        begin();
        overlays();
        EXPECT_TRUE(near(pixel(20, 20), kBlack)) << pixel(20, 20);
        swap();
    }
}

TEST_F(Glow, ABackgroundColourDoesNotGlow) {
    // The glow pass and the blur work on black, not on the scene's background.
    setClearColour(*e, 0, 0, 0.5f, 0);
    frame();
    const Rgb corner = frameAt(20, 20);
    EXPECT_TRUE(near(corner, Rgb{0, 0, 128}, 2)) << corner;
    const Rgb centre = frameAt(600, 400);
    // 1.44 added gives 100 × 2.44 = 244 green; red clamps at 255, and the blue clear colour does
    // not reach the centre.
    EXPECT_TRUE(near(centre, Rgb{255, 244, 0}, 4)) << "four copies each way add 1.44 times: " << centre;
}

// With the square ending near x 738, a point 20 pixels further out is lit by the halo alone; blue
// 0 shows no background colour is mixed in.
TEST_F(Glow, TheHaloSpreadsBeyondTheObject) {
    run(kClassGlow, "settings", 0, 512, 8, 8);
    begin();
    overlays();
    // The square spans about 462..738 across; 8 copies 4 texels apart reach further.
    EXPECT_TRUE(near(pixel(300, 400), kBlack));
    const Rgb halo = pixel(735 + 20, 400);
    EXPECT_GT(halo.r, 20) << halo;
    EXPECT_EQ(halo.b, 0);
    swap();
}

// The working texture is first made at the requested 512; after the second frame it is 256 × 256
// in the same slot, and the frame's centre matches one pass at weight 0.3 in the first glow test.
TEST_F(Glow, A400x300WindowRebuildsTheWorkingTextureOnTheSecondFrame) {
    run(kClassScene, "size", 400, 300);
    frame();
    const int work = e->glow.at(0)->workTexture;
    ASSERT_GT(work, 0);
    EXPECT_EQ(textureWidth(*e, work), 512) << "made at the requested size";
    run(kClassGlow, "numelems", 0, 1);
    const Rgb centre = frameAt(200, 150);
    EXPECT_EQ(e->glow.at(0)->workTexture, work) << "rebuilt in its slot";
    EXPECT_EQ(textureWidth(*e, work), 256);
    EXPECT_EQ(textureHeight(*e, work), 256);
    EXPECT_TRUE(near(centre, Rgb{218, 109, 0}, 4)) << centre;
    EXPECT_EQ(e->width, 400) << "the render size is put back";
    EXPECT_EQ(e->height, 300);
}

// A dim box: the bright pass subtracts the threshold and doubles what is left.
class Bloom : public EffectTest {
protected:
    cObject* dim = nullptr;
    // The square is dim, 60, 40, 20, and three copies at offset 0 stack on one spot, so the
    // bloom's added amount is easy to trace.
    void SetUp() override {
        EffectTest::SetUp();
        if (HasFatalFailure()) return;
        dim = &square(0, 10, {0, 0, -50}, {60 / 255.0f, 40 / 255.0f, 20 / 255.0f, 1});
        ASSERT_EQ(run(kClassNew, "cBloom").result, 1);
        run(kClassBloom, "active", 0, 1);
        ASSERT_EQ(run(kClassStatus, "cBloom").result, 1) << "the context has the texture combiner";
        // Three copies on the same spot: each direction adds 3 × 0.3 of the picture.
        run(kClassBloom, "numelems", 0, 3);
        run(kClassBloom, "offset", 0, 0);
    }
};

// Threshold 1 leaves nothing to extract. Threshold 0 doubles the whole square and adds it × 0.81,
// that is (3 × 0.3) squared: 60 + 97 = 157, 40 + 65 = 105, 20 + 32 = 52.
TEST_F(Bloom, ThresholdDecidesWhatIsExtractedInBothVariants) {
    const Rgb plain{60, 40, 20};
    // 2 × (60, 40, 20) × 0.81 added.
    const Rgb doubled{157, 105, 52};
    struct {
        bool fullscreen;
        float threshold;
        Rgb centre;
    } cases[] = {{false, 1, plain}, {false, 0, doubled}, {true, 1, plain}, {true, 0, doubled}};
    for (auto c : cases) {
        SCOPED_TRACE(std::string(c.fullscreen ? "full-screen " : "scene ") + std::to_string(c.threshold));
        run(kClassBloom, "fullscreen", 0, c.fullscreen);
        run(kClassBloom, "color", 0, c.threshold, c.threshold, c.threshold, 1);
        // The full-screen variant shows the previous frame's bright parts.
        frame();
        frame();
        const Rgb centre = frameAt(600, 400);
        EXPECT_TRUE(near(centre, c.centre, 5)) << centre;
        begin();
        overlays();
        EXPECT_TRUE(near(pixel(20, 20), kBlack)) << pixel(20, 20);
        swap();
    }
}

// The square is hidden for two frames, then switched on by command; the first frame with it shows
// no bloom, and the next shows it bloomed. The screen texture covers the 1200 × 800 window at 2048
// × 1024, while the working texture stays at 512.
TEST_F(Bloom, TheFullScreenVariantLagsOneFrame) {
    run(kClassBloom, "fullscreen", 0, 1);
    run(kClassBloom, "color", 0, 0, 0, 0, 1);
    dim->active = false;
    frame();
    frame();
    run(kClassObject, "active", 0, 1);
    const Rgb first = frameAt(600, 400);
    EXPECT_TRUE(near(first, Rgb{60, 40, 20}, 3)) << "no bloom of a frame not yet seen: " << first;
    const Rgb next = frameAt(600, 400);
    EXPECT_TRUE(near(next, Rgb{157, 105, 52}, 5)) << next;
    const cBloom& b = *e->bloom.at(0);
    EXPECT_EQ(textureWidth(*e, b.screenTexture), 2048);
    EXPECT_EQ(textureHeight(*e, b.screenTexture), 1024);
    EXPECT_EQ(textureWidth(*e, b.workTexture), 512);
}

// Unlike the blur, the bloom's freed screen texture reads 0, and its working texture keeps one
// render slot.
TEST_F(Bloom, TheFullScreenVariantSwitchesOffWhenNoTextureCoversTheWindow) {
    run(kClassBloom, "fullscreen", 0, 1);
    frame();
    EXPECT_GT(e->bloom.at(0)->screenTexture, 0);
    run(kClassScene, "size", 5000, 100);
    frame();
    EXPECT_EQ(run(kClassStatus, "cBloom").result, 0);
    EXPECT_EQ(e->bloom.at(0)->screenTexture, 0) << "the old capture was given back";
    EXPECT_EQ(renderSlotsInUse(), 1) << "the working texture stays until the bloom is deleted";
}

// The plain square is only 60 red, so a value above 100 in each eye's half shows the bloom was
// added there.
TEST_F(Bloom, WorksInStereo) {
    e->stereo = true;
    run(kClassBloom, "color", 0, 0, 0, 0, 1);
    for (bool fullscreen : {false, true}) {
        run(kClassBloom, "fullscreen", 0, fullscreen);
        frame();
        frame();
        begin();
        overlays();
        // Each eye draws the square in the middle of its half.
        for (int x : {300, 900}) EXPECT_GT(pixel(x, 400).r, 100) << x << " " << fullscreen;
        swap();
    }
}

class ScreenEffectSlots : public EffectTest {};

// Each effect is removed once by delete and once by scene cleanup, and in both cases every slot it
// took must come back.
TEST_F(ScreenEffectSlots, DeleteAndCleanupGiveEveryTextureSlotBack) {
    struct {
        const char* word;
        uint8_t cls;
        bool fullscreen;
    } variants[] = {{"cBlur", kClassBlur, false}, {"cGlow", kClassGlow, false},
                    {"cBloom", kClassBloom, false}, {"cBloom", kClassBloom, true}};
    for (auto v : variants) {
        for (bool byCleanup : {false, true}) {
            SCOPED_TRACE(std::string(v.word) + (v.fullscreen ? " full-screen" : "") +
                         (byCleanup ? ", cleanup" : ", delete"));
            const int before = slotsInUse();
            box(0, 10, {0, 0, -50}, {1, 0, 0, 1});
            ASSERT_EQ(run(kClassNew, v.word).result, 1);
            run(v.cls, "active", 0, 1);
            if (v.fullscreen) run(v.cls, "fullscreen", 0, 1);
            frame();
            frame();
            // The full-screen bloom holds a screen texture and a working texture; every other
            // variant holds one.
            EXPECT_EQ(renderSlotsInUse(), v.cls == kClassBloom && v.fullscreen ? 2 : 1);
            if (byCleanup) {
                run(kClassScene, "cleanup");
                EXPECT_EQ(slotsInUse(), before) << "the font stays";
            } else {
                EXPECT_EQ(run(kClassDelete, v.word).result, 1);
                EXPECT_EQ(slotsInUse(), before);
            }
            EXPECT_EQ(renderSlotsInUse(), 0);
            EXPECT_EQ(run(kClassStatus, v.word).result, 0);
            // Draws once more with the effect gone.
            frame();
        }
    }
}

}  // namespace
