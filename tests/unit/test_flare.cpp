// Lens flares without GL: the commands on the record, the texture cycle, the fade
// levels and clock, the chain's intensity, rims and element tables.
#include <gtest/gtest.h>

#include "app/dispatcher.h"
#include "app/engine.h"
#include "effects/flare.h"
#include "tests/support/commands.h"

namespace {

class Flares : public ::testing::Test {
  protected:
    Engine e;
    cFlare* f = nullptr;

    void SetUp() override {
        ASSERT_EQ(executeCommand(e, cmd(kClassNew, "cFlare", -1)).result, 0);
        f = e.flares.at(0);
    }
    CommandResult run(const char* name, float a1 = 0, float a2 = 0, float a3 = 0, float a4 = 0) {
        return executeCommand(e, cmd(kClassFlare, name, 0, a1, a2, a3, a4));
    }
};

TEST_F(Flares, NewFlareHasItsDefaults) {
    EXPECT_FALSE(f->active);
    EXPECT_EQ(f->size, 0);
    EXPECT_EQ(f->lensStrength, 0);
    EXPECT_EQ(f->glare, 1.0f);
    EXPECT_EQ(f->segments, 6);
    EXPECT_EQ(f->fadeStep, 25);
    EXPECT_EQ(f->fadeInterval, 10);
    EXPECT_EQ(f->textureInterval, 10);
    EXPECT_EQ(f->testMode, kFlareTestOcclusion);
    EXPECT_EQ(f->nextFadeStep, tickAdd(e.frameTick, 10));
    EXPECT_EQ(f->colour, (std::array<float, 4>{1, 1, 1, 1}));
    // Without the engine's occlusion test new flares use the depth test.
    e.flareOcclusion = false;
    ASSERT_EQ(executeCommand(e, cmd(kClassNew, "cFlare", 2)).result, 1);
    EXPECT_EQ(e.flares.at(1)->testMode, kFlareTestDepth);
    EXPECT_EQ(e.flares.at(1)->objectIndex, 2);
    run("active", 1);
    EXPECT_EQ(executeCommand(e, cmd(kClassStatus, "cFlare", 0)).result, 1);
    EXPECT_EQ(executeCommand(e, cmd(kClassDelete, "cFlare", 0)).result, 1);
    EXPECT_EQ(e.flares.at(0), nullptr);
    EXPECT_EQ(e.flares.count, 2);
}

TEST_F(Flares, CommandsStoreTheirValues) {
    run("position", 1, 2, 3);
    EXPECT_EQ(f->position, (Vec3{1, 2, -3}));
    run("color", 0.1f, 0.2f, 0.3f, 0.4f);
    EXPECT_EQ(f->colour, (std::array<float, 4>{0.1f, 0.2f, 0.3f, 0.4f}));
    run("size", 4.5f);
    EXPECT_EQ(f->size, 4.5f);
    run("lens", 0.8f, 0.3f, 12.7f, 0.5f);
    EXPECT_EQ(f->lensStrength, 0.8f);
    EXPECT_EQ(f->glare, 0.3f);
    EXPECT_EQ(f->segments, 12);
    EXPECT_TRUE(f->filled);
    run("set", 3.9f);
    EXPECT_EQ(f->lensType, 3);
    run("change", 500);
    EXPECT_EQ(f->textureInterval, 500);
    run("speed", 20);
    EXPECT_EQ(f->fadeInterval, 20);
    EXPECT_EQ(f->fadeStep, 12);
    // An interval of 0 (or less) is 1 ms: no division by zero, the fade is instant.
    for (float v : {0.0f, 0.9f, -4.0f}) {
        run("speed", v);
        EXPECT_EQ(f->fadeInterval, 1) << v;
        EXPECT_EQ(f->fadeStep, 255) << v;
    }
    // Long intervals still move the fade.
    run("speed", 1000);
    EXPECT_EQ(f->fadeStep, 1);
    run("test", 0);
    EXPECT_EQ(f->testMode, kFlareTestNone);
    run("test", 5);   // not a mode
    EXPECT_EQ(f->testMode, kFlareTestNone);
    run("test", 2);
    EXPECT_EQ(f->testMode, kFlareTestOcclusion);
    e.flareOcclusion = false;
    run("test", 2);
    EXPECT_EQ(f->testMode, kFlareTestDepth);
    EXPECT_FALSE(run("colour").recognised);
    // "offset" is matched before "set".
    run("add", 0, 0, 0);
    run("offset", 0, 1, 1, 1);
    EXPECT_EQ(f->lensType, 3);
}

TEST_F(Flares, TexturesAttachmentsAndOffsets) {
    run("texture", 3);
    run("texture", 4);
    EXPECT_EQ(f->textures, (std::vector<int16_t>{3, 4}));
    f->currentTexture = 1;
    run("texture", 5);   // restarts the cycle
    EXPECT_EQ(f->currentTexture, 0);
    for (int i = 0; i < 1100; ++i) run("texture", 1);
    EXPECT_EQ(f->textures.size(), size_t(kFlareListLimit));

    run("add", 2, 1, 9);
    EXPECT_EQ(f->objectIndex, 2);
    run("offset", 0, 1.7f, -2.9f, 70000);
    EXPECT_EQ(f->attachments[0].offset, (Vec3{1, -2, 4464}));
    run("offset", 999, 1, 1, 1);
    for (int i = 0; i < 1100; ++i) run("add", 2, 0, i);
    EXPECT_EQ(f->attachments.size(), size_t(kFlareListLimit));
}

TEST_F(Flares, TextureCycleFollowsTheFrameTick) {
    // Without textures the cycle has nothing to wrap at and stays at 0.
    f->nextTextureSwitch = 0;
    advanceTextureCycle(*f, 100);
    EXPECT_EQ(f->currentTexture, 0);
    EXPECT_EQ(f->nextTextureSwitch, 110);

    run("texture", 1);
    run("texture", 2);
    run("change", 500);
    int32_t t = 1000;
    f->nextTextureSwitch = t - 1;
    std::vector<int> shown;
    for (int step = 0; step < 8; ++step, t += 250) {
        advanceTextureCycle(*f, t);
        shown.push_back(f->currentTexture);
    }
    // Half a second per texture (the switch comes once its moment has passed).
    EXPECT_EQ(shown, (std::vector<int>{1, 1, 1, 0, 0, 0, 1, 1}));
    // change 0: the sprite keeps the texture it shows.
    run("change", 0);
    advanceTextureCycle(*f, t + 10000);
    EXPECT_EQ(f->currentTexture, 1);
}

TEST_F(Flares, FadeLevelsStepAndTheClockGatesThem) {
    // Default speed: eleven steps of 25 reach 275, eleven take it back to 0.
    int16_t level = 0;
    int steps = 0;
    while (level < 255) level = moveFadeLevel(level, true, 25), ++steps;
    EXPECT_EQ(steps, 11);
    EXPECT_EQ(level, 275);
    EXPECT_EQ(moveFadeLevel(level, true, 25), 275);
    steps = 0;
    while (level > 0) level = moveFadeLevel(level, false, 25), ++steps;
    EXPECT_EQ(steps, 11);
    EXPECT_EQ(moveFadeLevel(10, false, 25), 0);   // never below 0

    run("speed", 20);
    f->nextFadeStep = 1000;
    EXPECT_FALSE(takeFadeStep(*f, 1000));
    EXPECT_TRUE(takeFadeStep(*f, 1001));
    EXPECT_EQ(f->nextFadeStep, 1021);
    EXPECT_FALSE(takeFadeStep(*f, 1015));
    EXPECT_TRUE(takeFadeStep(*f, 1022));
    EXPECT_EQ(moveFadeLevel(0, true, f->fadeStep), 12);
}

TEST(FlareChain, IntensityRimsAndElementTables) {
    EXPECT_FLOAT_EQ(chainIntensity(0, 0, 1, 1), 1.2f);
    EXPECT_FLOAT_EQ(chainIntensity(0, 0, 0.5f, 2), 1.2f);
    EXPECT_LE(chainIntensity(1.2f, 0, 1, 1), 0);
    EXPECT_LE(chainIntensity(0.9f, 0.9f, 1, 1), 0);
    EXPECT_GT(chainIntensity(0.5f, 0.5f, 1, 1), 0);

    // Six segments close the hexagon with a seventh vertex; 4 and 16 leave the last
    // wedge open; no segments, no rim.
    EXPECT_EQ(rimVertexCount(6), 7);
    EXPECT_EQ(rimVertexCount(4), 4);
    EXPECT_EQ(rimVertexCount(16), 16);
    EXPECT_EQ(rimVertexCount(1), 1);
    EXPECT_EQ(rimVertexCount(0), 0);
    EXPECT_EQ(rimVertexCount(-3), 0);

    const int expected[7] = {15, 8, 9, 7, 7, 10, 0};
    for (int type = 0; type <= 6; ++type) {
        ChainLayout l[2];
        const int n = chainLayouts(type, l);
        int elements = 0;
        for (int i = 0; i < n; ++i) elements += l[i].count;
        EXPECT_EQ(elements, expected[type]) << type;
    }
    ChainLayout l[2];
    ASSERT_EQ(chainLayouts(0, l), 2);
    EXPECT_TRUE(l[0].useFlareColour);
    EXPECT_FLOAT_EQ(l[1].elements[7].k, 1.8f);
    ASSERT_EQ(chainLayouts(5, l), 1);
    EXPECT_EQ(l[0].elements[2].filled, 1);
    EXPECT_FLOAT_EQ(l[0].elements[2].colour[2], 1.0f);
}

}  // namespace
