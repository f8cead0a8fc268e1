// Blur, glow, bloom and texture graphics without a GL context: their commands, life
// cycles and the texture cycle and scrolling of texture graphics on the clock.
#include <gtest/gtest.h>

#include <vector>

#include "app/dispatcher.h"
#include "app/engine.h"
#include "effects/bloom.h"
#include "effects/blur.h"
#include "effects/glow.h"
#include "effects/texgfx.h"
#include "tests/support/box_object.h"
#include "tests/support/commands.h"

namespace {

// Builds a record of the given class and word, with unused arguments set to 0, and runs it through
// the dispatcher. The result carries both whether the word was recognised and the command's value.
CommandResult run(Engine& e, uint8_t cls, const char* name, float a0 = 0, float a1 = 0, float a2 = 0, float a3 = 0,
                  float a4 = 0) {
    return executeCommand(e, cmd(cls, name, a0, a1, a2, a3, a4));
}

}  // namespace

// For each single-instance effect: status gives 0 before it exists, and delete gives 1 even then.
// The first new gives 1, and a second new gives 0 because one already exists.
TEST(ScreenEffectLife, SingletonsAreMadeOnceDeletedAlwaysAndReportTheirSwitch) {
    for (const char* word : {"cBlur", "cGlow", "cBloom"}) {
        Engine e;
        EXPECT_EQ(run(e, kClassStatus, word).result, 0) << word;
        EXPECT_EQ(run(e, kClassDelete, word).result, 1) << word << ": deleting nothing still yields 1";
        EXPECT_EQ(run(e, kClassNew, word).result, 1) << word;
        EXPECT_EQ(run(e, kClassNew, word).result, 0) << word;
        EXPECT_EQ(run(e, kClassStatus, word).result, 0) << word << " starts switched off";
        EXPECT_EQ(run(e, kClassDelete, word).result, 1) << word;
        EXPECT_EQ(run(e, kClassNew, word).result, 1) << word << " can be made again";
    }
}

// Even an unknown word is reported as recognised and yields 0 while the effect has not been made.
TEST(ScreenEffectLife, CommandsToAMissingEffectAreIgnored) {
    Engine e;
    for (uint8_t cls : {kClassBlur, kClassGlow, kClassBloom, kClassTexgfx}) {
        CommandResult r = run(e, cls, "nonsense", 0, 1);
        EXPECT_TRUE(r.recognised) << int(cls);
        EXPECT_EQ(r.result, 0);
    }
}

// These are the defaults of a fresh blur: interval 0, no capture texture, and a mid-grey opaque
// tint.
TEST(BlurCommands, WordsSetTheirFields) {
    Engine e;
    run(e, kClassNew, "cBlur");
    cBlur& b = *e.blur.at(0);
    EXPECT_EQ(b.interval, 0);
    EXPECT_EQ(b.captureTexture, -1);
    EXPECT_EQ(b.tint, (std::array<float, 4>{0.5f, 0.5f, 0.5f, 1.0f}));
    // The element index (a0) is ignored: there is one blur.
    EXPECT_TRUE(run(e, kClassBlur, "active", 7, 0.5f).recognised);
    EXPECT_TRUE(b.active) << "the effects' switches are any value other than 0";
    EXPECT_EQ(run(e, kClassStatus, "cBlur").result, 1);
    run(e, kClassBlur, "color", 0, 0.1f, 0.2f, 0.3f, 0.4f);
    EXPECT_EQ(b.tint, (std::array<float, 4>{0.1f, 0.2f, 0.3f, 0.4f}));
    // The 5.9 is truncated, not rounded, to 5.
    run(e, kClassBlur, "duration", 0, 5.9f);
    EXPECT_EQ(b.interval, 5);
    run(e, kClassBlur, "myscale", 0, 0.5f, 0.25f);
    EXPECT_EQ(b.halfWidth, 0.5f);
    EXPECT_EQ(b.halfHeight, 0.25f);
    // Only the spelling "color" is a blur word.
    EXPECT_FALSE(run(e, kClassBlur, "colour", 0, 1).recognised);
    run(e, kClassBlur, "active", 0, 0);
    EXPECT_FALSE(b.active);
}

// Glow defaults are a 512 texture, 4 passes, offset 2 and alpha 0.3. "settings" truncates each
// argument: 256.7, 3.2 and 5.9 become 256, 3 and 5.
TEST(GlowCommands, WordsSetTheirFields) {
    Engine e;
    run(e, kClassNew, "cGlow");
    cGlow& g = *e.glow.at(0);
    EXPECT_EQ(g.textureSize, 512);
    EXPECT_EQ(g.passes, 4);
    EXPECT_EQ(g.passOffset, 2);
    EXPECT_EQ(g.colour[3], 0.3f);
    run(e, kClassGlow, "color", 0, 0.1f, 0.2f, 0.3f, 0.6f);
    EXPECT_EQ(g.colour[3], 0.6f);
    run(e, kClassGlow, "settings", 0, 256.7f, 3.2f, 5.9f);
    EXPECT_EQ(g.textureSize, 256);
    EXPECT_EQ(g.passes, 3);
    EXPECT_EQ(g.passOffset, 5);
    // "numelems" and "offset" set the pass count and offset alone. -2.5 truncates toward zero to
    // -2.
    run(e, kClassGlow, "numelems", 0, 1.5f);
    run(e, kClassGlow, "offset", 0, -2.5f);
    EXPECT_EQ(g.passes, 1);
    EXPECT_EQ(g.passOffset, -2);
    run(e, kClassGlow, "active", 0, 1);
    EXPECT_EQ(run(e, kClassStatus, "cGlow").result, 1);
    // "fullscreen" is a bloom word, so glow does not know it.
    EXPECT_FALSE(run(e, kClassGlow, "fullscreen", 0, 1).recognised);
}

TEST(BloomCommands, WordsSetTheirFieldsAndActiveNeedsTheCombiner) {
    Engine e;
    run(e, kClassNew, "cBloom");
    cBloom& b = *e.bloom.at(0);
    EXPECT_EQ(b.threshold, (std::array<float, 4>{0.5f, 0.5f, 0.5f, 1.0f}));
    EXPECT_EQ(b.passAlpha, 0.3f);
    run(e, kClassBloom, "color", 0, 1, 1, 1, 1);
    EXPECT_EQ(b.threshold, (std::array<float, 4>{1, 1, 1, 1}));
    run(e, kClassBloom, "fullscreen", 0, 1);
    EXPECT_TRUE(b.fullscreen);
    // Unlike glow, bloom is given whole numbers here, so the values are stored as they are.
    run(e, kClassBloom, "settings", 0, 128, 2, 1);
    EXPECT_EQ(b.textureSize, 128);
    EXPECT_EQ(b.passes, 2);
    EXPECT_EQ(b.passOffset, 1);
    run(e, kClassBloom, "numelems", 0, 6);
    run(e, kClassBloom, "offset", 0, 3);
    EXPECT_EQ(b.passes, 6);
    EXPECT_EQ(b.passOffset, 3);
    // Without a context there is no extension string, so no combiner: it stays off.
    run(e, kClassBloom, "active", 0, 1);
    EXPECT_FALSE(b.active);
    EXPECT_EQ(run(e, kClassStatus, "cBloom").result, 0);
}

// New returns the slot it filled, 0 then 1. Its a0 becomes the mode: 300 keeps its low byte, 44.
TEST(TexgfxLife, TableSlotsAndTheStatusSpelling) {
    Engine e;
    EXPECT_EQ(run(e, kClassNew, "cTexgfx", 300).result, 0);
    EXPECT_EQ(run(e, kClassNew, "cTexgfx").result, 1);
    EXPECT_EQ(e.texgfxs.at(0)->mode, 300 % 256) << "the mode byte keeps the low 8 bits";
    EXPECT_EQ(e.texgfxs.count, 2);
    // Here a0 picks the table slot, so this switches on slot 1 only, as the two status checks
    // show.
    run(e, kClassTexgfx, "active", 1, 1);
    EXPECT_EQ(run(e, kClassStatus, "cTextgfx", 1).result, 1);
    EXPECT_EQ(run(e, kClassStatus, "cTextgfx", 0).result, 0);
    EXPECT_FALSE(run(e, kClassStatus, "cTexgfx", 1).recognised) << "status spells it cTextgfx";
    EXPECT_EQ(run(e, kClassDelete, "cTexgfx", 1).result, 1);
    EXPECT_EQ(e.texgfxs.count, 1);
    // Deleting slot 1 left it free, so the next new takes it again. An index far past the table
    // deletes nothing and gives 0.
    EXPECT_EQ(run(e, kClassNew, "cTexgfx").result, 1) << "the lowest free slot again";
    EXPECT_EQ(run(e, kClassDelete, "cTexgfx", 5000).result, 0);
}

// A fresh texture graphic has field of view -1 and render interval 10.
TEST(TexgfxCommands, WordsSetTheirFields) {
    Engine e;
    run(e, kClassNew, "cTexgfx");
    cTexgfx& t = *e.texgfxs.at(0);
    EXPECT_EQ(t.fieldOfView, -1);
    EXPECT_EQ(t.renderInterval, 10);
    run(e, kClassTexgfx, "active", 0, 0.5f);
    EXPECT_FALSE(t.active) << "texture graphics truncate their switch";
    run(e, kClassTexgfx, "defobj", 0, 2, 1, 3);
    EXPECT_EQ(t.objectIndex, 2);
    EXPECT_EQ(t.meshIndex, 1);
    EXPECT_EQ(t.materialIndex, 3);
    // "shift" takes the u step, the v step and the interval in ms, and turns scrolling on.
    run(e, kClassTexgfx, "shift", 0, 0.01f, -0.5f, 20);
    EXPECT_TRUE(t.scrolling);
    EXPECT_EQ(t.scrollU, 0.01f);
    EXPECT_EQ(t.scrollV, -0.5f);
    EXPECT_EQ(t.scrollInterval, 20);
    EXPECT_TRUE(run(e, kClassTexgfx, "size", 0, 64, 64, 64).recognised);
    EXPECT_FALSE(t.rendering || t.cycling || t.textureCount != 0 || t.target != 0) << "size changes nothing";
    EXPECT_EQ(t.scrollInterval, 20);
    // Giving a camera position also turns rendering on.
    run(e, kClassTexgfx, "position", 0, 1, 2, 3);
    EXPECT_EQ(t.cameraPosition, (std::array<float, 3>{1, 2, 3}));
    EXPECT_TRUE(t.rendering);
    run(e, kClassTexgfx, "angle", 0, 10, 20, 30);
    EXPECT_EQ(t.cameraAngles, (std::array<float, 3>{10, 20, 30}));
    // 70000 does not fit 16 bits and becomes 4464 (70000 - 65536). The third argument becomes the
    // field of view.
    run(e, kClassTexgfx, "reflect", 0, 70000, 99, 45);
    EXPECT_EQ(t.renderInterval, int16_t(70000)) << "the interval is a 16-bit number";
    EXPECT_EQ(t.fieldOfView, 45);
    run(e, kClassTexgfx, "change", 0, 500);
    EXPECT_TRUE(t.cycling);
    EXPECT_EQ(t.changeInterval, 500);
    // Without a context there is no cube-map extension: every target becomes 1.
    run(e, kClassTexgfx, "target", 0, 1003);
    EXPECT_EQ(t.target, 1);
    EXPECT_FALSE(run(e, kClassTexgfx, "scroll", 0, 1).recognised);
}

// Adding 1005 textures stops the count at the cycle's capacity. Entry 998 holds 998 % 200, which
// is 198.
TEST(TexgfxCommands, AddtexKeepsAtMost999Entries) {
    Engine e;
    run(e, kClassNew, "cTexgfx");
    cTexgfx& t = *e.texgfxs.at(0);
    for (int i = 0; i < 1005; ++i) run(e, kClassTexgfx, "addtex", 0, float(i % 200));
    EXPECT_EQ(t.textureCount, kTexgfxCycleSlots);
    EXPECT_EQ(t.textures[998], 998 % 200);
}

// Object 0 is a one-mesh square, and texture graphic 0 starts switched on with the clock at 1000
// ms. Each at() moves the clock and runs one update.
class TexgfxClock : public ::testing::Test {
protected:
    Engine e;
    cObject* square = nullptr;
    cTexgfx* t = nullptr;

    void SetUp() override {
        e.frameTick = 1000;
        square = &testobj::place(e, 0, {testobj::squareShape(1)});
        run(e, kClassNew, "cTexgfx");
        t = e.texgfxs.at(0);
        run(e, kClassTexgfx, "active", 0, 1);
    }
    void at(int32_t tick) {
        e.frameTick = tick;
        updateTexgfxs(e);
    }
    int16_t texture(int kind) const { return square->meshes[0].materials[0].texture[kind]; }
};

// Each switch comes 501 ms after the one before: 1011, 1512, 2013, 2514. At 1400 the interval has
// not passed, so texture 5 stays.
TEST_F(TexgfxClock, TheCycleAlternatesEveryChangeInterval) {
    run(e, kClassTexgfx, "addtex", 0, 5);
    run(e, kClassTexgfx, "addtex", 0, 6);
    run(e, kClassTexgfx, "change", 0, 500);
    at(1010);
    EXPECT_EQ(texture(kTexBase), 0) << "not before 10 ms have passed";
    at(1011);
    EXPECT_EQ(texture(kTexBase), 5);
    at(1400);
    EXPECT_EQ(texture(kTexBase), 5);
    at(1512);
    EXPECT_EQ(texture(kTexBase), 6);
    at(2013);
    EXPECT_EQ(texture(kTexBase), 5);
    at(2514);
    EXPECT_EQ(texture(kTexBase), 6);
}

// Target 3 writes two slots at once. Any target outside 0 to 4, 7 and 999 to 1003 among them,
// writes the base texture.
TEST_F(TexgfxClock, TargetsChooseTheMaterialTexture) {
    struct {
        int target;
        int kind, alsoKind;
    } cases[] = {{0, kTexBase, kTexBase},          {1, kTexEnvironment, kTexEnvironment},
                 {2, kTexLightmap, kTexLightmap},  {3, kTexEmboss, kTexInverseEmboss},
                 {4, kTexNormal, kTexNormal},      {999, kTexBase, kTexBase},
                 {1000, kTexBase, kTexBase},       {1003, kTexBase, kTexBase},
                 {7, kTexBase, kTexBase}};
    run(e, kClassTexgfx, "addtex", 0, 9);
    int32_t tick = 2000;
    for (auto c : cases) {
        // Clearing the slots keeps the previous case's 9 from being counted again.
        square->meshes[0].materials[0].texture.fill(0);
        t->target = c.target;
        // Moving 100 ms between cases makes each update due.
        at(tick += 100);
        EXPECT_EQ(texture(c.kind), 9) << c.target;
        EXPECT_EQ(texture(c.alsoKind), 9) << c.target;
        int written = 0;
        for (int16_t id : square->meshes[0].materials[0].texture) written += id == 9;
        // Counting every slot that holds 9 shows that no other slot was written.
        EXPECT_EQ(written, c.kind == c.alsoKind ? 1 : 2) << c.target;
    }
}

// Each loop applies one step at its first tick and none 20 ms later. That gives 25 steps of 0.01,
// which is 0.25 on u, while v, whose step is 0, stays.
TEST_F(TexgfxClock, ScrollingMovesUOnlyEveryInterval) {
    run(e, kClassTexgfx, "shift", 0, 0.01f, 0, 20);
    const cMesh& m = square->meshes[0];
    // The coordinates are copied as two floats, u then v, per vertex.
    std::vector<float> start(m.texCoords.get(), m.texCoords.get() + 2 * m.texCoordCount);
    int32_t tick = 1011;
    for (int step = 0; step < 25; ++step) {
        at(tick);
        at(tick + 20);   // not yet due: 20 ms after a step the next one waits one more
        tick += 21;
    }
    for (int i = 0; i < m.texCoordCount; ++i) {
        EXPECT_NEAR(m.texCoords[2 * i], start[2 * i] + 0.25f, 1e-4f) << i;
        EXPECT_EQ(m.texCoords[2 * i + 1], start[2 * i + 1]) << i;
    }
}

// With an empty list the cycle leaves the texture at 0, yet scrolling still moves u on its own.
TEST_F(TexgfxClock, NothingHappensWithoutItsObjectOrWhileOff) {
    run(e, kClassTexgfx, "change", 0, 10);   // cycling with an empty list
    run(e, kClassTexgfx, "shift", 0, 1, 1, 10);
    const float u0 = square->meshes[0].texCoords[0];
    for (int32_t tick = 1100; tick < 3000; tick += 50) at(tick);
    EXPECT_EQ(t->currentTexture, 0) << "an empty list is not cycled through";
    EXPECT_EQ(texture(kTexBase), 0);
    EXPECT_NE(square->meshes[0].texCoords[0], u0);

    struct {
        const char* word;
        float a1, a2, a3;
    } off[] = {{"defobj", 4, 0, 0}, {"defobj", 0, 1, 0}, {"defobj", 0, 0, 1}, {"active", 0, 0, 0}};
    for (auto c : off) {
        // The setup is restored before each case, so the one word that follows is the only
        // difference.
        run(e, kClassTexgfx, "defobj", 0, 0, 0, 0);
        run(e, kClassTexgfx, "active", 0, 1);
        run(e, kClassTexgfx, c.word, 0, c.a1, c.a2, c.a3);
        const float u = square->meshes[0].texCoords[0];
        // These ticks come long after the earlier updates, so a scroll would be due if nothing
        // stopped it.
        for (int32_t tick = 4000; tick < 4500; tick += 50) at(tick);
        EXPECT_EQ(square->meshes[0].texCoords[0], u) << c.word << " " << c.a1 << c.a2 << c.a3;
    }
    run(e, kClassTexgfx, "defobj", 0, 0, 0, 0);
    run(e, kClassTexgfx, "active", 0, 1);
    // Here the texture graphic itself is set up and on; only the object it points at is switched
    // off.
    square->active = false;
    const float u = square->meshes[0].texCoords[0];
    at(5000);
    EXPECT_EQ(square->meshes[0].texCoords[0], u) << "an inactive object is left alone";
}
