// The lightmap baker's rules that need no GL: the atlas layout and its finishing
// inset, lightmap names, the light-power gain of a sample, the subdivision order and
// counts, the sample view's camera, and the cRadio commands on an engine record.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/dispatcher.h"
#include "app/engine.h"
#include "lightmap/atlas.h"
#include "lightmap/baker.h"
#include "tests/support/box_object.h"
#include "tests/support/commands.h"

namespace {

// Exercises the lightmap baker's GL-free functions and its cRadio commands. The atlas tests read
// layoutGroup's output through cornersOf, where each triangle is twelve integers, four per corner,
// and then run insetGroup over the same array. The sample tests give sampleColour, averageColour,
// subdivideTriangle and lookAlong hand-made inputs and compare the results with values worked out
// here, using two reference rotation builders for the camera. The command tests build a fresh
// Engine, place objects with testobj and drive everything through executeCommand, so they see the
// dispatcher's word matching as well as the baker's settings.
struct Corner {
    int x, y;
    bool operator==(const Corner&) const = default;
};

// Corner k of triangle t starts at 12t + 4k: x, then y, then two values the tests check on their
// own (0, and the lightmap size). Triangle 1, corner 2 reads c[20] and c[21].
std::vector<Corner> cornersOf(const std::vector<int32_t>& c, int triangle) {
    std::vector<Corner> out;
    for (int k = 0; k < 3; ++k) out.push_back({c[12 * triangle + 4 * k], c[12 * triangle + 4 * k + 1]});
    return out;
}

// Twelve integers per face, filled by layoutGroup for a lightmap of the given side.
std::vector<int32_t> layout(int faces, int size = 256) {
    std::vector<int32_t> c(12 * static_cast<size_t>(faces));
    layoutGroup(faces, size, c.data());
    return c;
}

TEST(LightmapAtlas, CellsPerSideAndCellSize) {
    struct {
        int faces, perSide, size;
    } cases[] = {{1, 2, 128}, {7, 2, 128}, {17, 4, 64}, {0, 1, 256}, {8, 3, 85}, {31, 4, 64}};
    // The cell size is 256 divided by the cells per side, with the fraction dropped: 256 / 3 gives
    // 85. With no triangles there is still one cell, of the full 256.
    for (auto c : cases) {
        AtlasCells a = atlasCells(c.faces, 256);
        EXPECT_EQ(a.perSide, c.perSide) << c.faces << " triangles";
        EXPECT_EQ(a.size, c.size) << c.faces << " triangles";
    }
}

TEST(LightmapAtlas, OneTriangleIsLaidOutAndFinishedInsideItsCell) {
    std::vector<int32_t> c = layout(1);
    // With two cells per side of 128, the single triangle spans 0 to 129 on each axis before the
    // inset, one texel past its cell.
    EXPECT_EQ(cornersOf(c, 0), (std::vector<Corner>{{0, 129}, {129, 129}, {0, 0}}));
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(c[4 * k + 2], 0);
        EXPECT_EQ(c[4 * k + 3], 256) << "the lightmap size goes with every corner";
    }
    // The inset pulls each corner inward: x 0 becomes 1 and 129 becomes 127, while y 129 becomes
    // 128 and 0 becomes 2.
    insetGroup(1, c.data());
    EXPECT_EQ(cornersOf(c, 0), (std::vector<Corner>{{1, 128}, {127, 128}, {1, 2}}));
}

TEST(LightmapAtlas, PairsShareACellAndRowsBreakWhenTheNextCellPassesTheEdge) {
    // 4 triangles: n 2, A 128; one pair per row, since 129 + 128 > 256.
    std::vector<int32_t> c = layout(4);
    // The second triangle of a pair fills the other half of the same cell: the square's corners
    // mirrored, starting at 1 rather than 0.
    EXPECT_EQ(cornersOf(c, 1), (std::vector<Corner>{{129, 1}, {1, 1}, {129, 129}}));
    // The third triangle starts the next row, 128 lower: these are the first triangle's corners
    // with y raised by 128.
    EXPECT_EQ(cornersOf(c, 2), (std::vector<Corner>{{0, 257}, {129, 257}, {0, 128}}));
    EXPECT_EQ(cornersOf(c, 3), (std::vector<Corner>{{129, 129}, {1, 129}, {129, 257}}));
    insetGroup(4, c.data());
    EXPECT_EQ(cornersOf(c, 1), (std::vector<Corner>{{128, 2}, {2, 2}, {128, 128}}));
    EXPECT_EQ(cornersOf(c, 2), (std::vector<Corner>{{1, 256}, {127, 256}, {1, 130}}));
    // 17 triangles, A 64: three pairs fill a row before the fourth would pass 256.
    std::vector<int32_t> d = layout(17);
    // Triangle 4 opens the third pair of the row at x 130, two column steps of 65 in.
    EXPECT_EQ(cornersOf(d, 4), (std::vector<Corner>{{130, 65}, {195, 65}, {130, 0}}));
    // Triangle 6 opens the second row, 64 down, because a fourth pair starting at x 195 would
    // reach 260.
    EXPECT_EQ(cornersOf(d, 6), (std::vector<Corner>{{0, 129}, {65, 129}, {0, 64}}));
}

TEST(LightmapAtlas, NamesJoinMeshAndGroupWithoutASeparator) {
    // The result is the mesh name, an underscore, the two numbers written back to back, then
    // _lite, so (0, 3) gives 03. Without a separator, (1, 12) and (11, 2) both give room_112_lite.
    EXPECT_EQ(lightmapName("room", 0, 3), "room_03_lite");
    EXPECT_EQ(lightmapName("room", 1, 12), "room_112_lite");
    EXPECT_EQ(lightmapName("room", 11, 2), "room_112_lite");
}

TEST(LightmapSamples, LightPowerRaisesOnlyViewsAboveTheDarkLevelAndClamps) {
    struct {
        float average[3];
        std::array<uint8_t, 3> expected;
    } cases[] = {{{0, 0, 1}, {0, 0, 1}},
                 {{10, 20, 30}, {40, 80, 120}},
                 {{100, 100, 100}, {255, 255, 255}},
                 {{0.5f, 1.5f, 0}, {2, 6, 0}},
                 {{0.75f, 0.25f, 1}, {0, 0, 1}}};
    for (const auto& c : cases) {
        // Dark level 1 and power 4. A view is raised as a whole or not at all: {0.5, 1.5, 0} has
        // 1.5 above the level, so every channel takes the gain (2, 6, 0). {0.75, 0.25, 1} has no
        // channel above it and keeps its values with the fraction dropped (0, 0, 1). 100 raised to
        // 400 clamps to 255.
        std::array<uint8_t, 3> got = sampleColour(c.average, 1, 4.0f);
        EXPECT_EQ(got, c.expected) << c.average[0] << ", " << c.average[1] << ", " << c.average[2];
    }
    const float dark[3] = {3, 3, 3};
    // A value equal to the level is not above it, so 3 stays 3.
    EXPECT_EQ(sampleColour(dark, 3, 4.0f), (std::array<uint8_t, 3>{3, 3, 3})) << "not above the level";
    // At level 2 the view is raised, and a NaN gain gives 0 in every channel.
    EXPECT_EQ(sampleColour(dark, 2, __builtin_nanf("")), (std::array<uint8_t, 3>{0, 0, 0}));
}

TEST(LightmapSamples, TheAverageOfAViewIsTakenPerChannel) {
    const uint8_t pixels[] = {0, 0, 0, 20, 40, 60, 5, 10, 15, 15, 30, 45};
    float average[3];
    // Four pixels of three bytes each: red is (0 + 20 + 5 + 15) / 4 = 10, and green and blue work
    // out to 20 and 30.
    averageColour(pixels, 4, average);
    EXPECT_FLOAT_EQ(average[0], 10);
    EXPECT_FLOAT_EQ(average[1], 20);
    EXPECT_FLOAT_EQ(average[2], 30);
    EXPECT_EQ(sampleColour(average, 1, 4.0f), (std::array<uint8_t, 3>{40, 80, 120}));
}

TEST(LightmapSamples, SubdivisionTakesCornersThenFourSubTriangles) {
    using P = std::array<int, 2>;
    // Midpoints are integer halves; with corners at 0 and 8, every split stays whole down to depth
    // 3.
    auto mid = [](const P& a, const P& b) { return P{(a[0] + b[0]) / 2, (a[1] + b[1]) / 2}; };
    for (int depth : {1, 2, 3}) {
        std::vector<P> seen;
        subdivideTriangle(P{0, 0}, P{8, 0}, P{0, 8}, depth, mid, [&](const P& a, const P& b, const P& c) {
            seen.insert(seen.end(), {a, b, c});
        });
        // Each depth emits its three corners and then recurses into four sub-triangles, which
        // matches 3, 3 + 4 × 3 = 15 and 3 + 4 × 15 = 63.
        EXPECT_EQ(int64_t(seen.size()), samplesPerTriangle(depth)) << "depth " << depth;
    }
    EXPECT_EQ(samplesPerTriangle(1), 3);
    EXPECT_EQ(samplesPerTriangle(2), 15);
    EXPECT_EQ(samplesPerTriangle(3), 63);
    std::vector<P> seen;
    subdivideTriangle(P{0, 0}, P{8, 0}, P{0, 8}, 2, mid,
                      [&](const P& a, const P& b, const P& c) { seen.insert(seen.end(), {a, b, c}); });
    // A, B, C; then (A, AB, AC), (B, BC, AB), (C, AC, BC), (AB, BC, AC).
    const std::vector<P> expected = {{0, 0}, {8, 0}, {0, 8}, {0, 0}, {4, 0}, {0, 4}, {8, 0}, {4, 4},
                                     {4, 0}, {0, 8}, {0, 4}, {4, 4}, {4, 0}, {4, 4}, {0, 4}};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(bakeDepth(0), 1) << "depth 0 would take more samples than its buffer holds";
    EXPECT_EQ(bakeDepth(-3), 1);
    EXPECT_EQ(bakeDepth(2), 2);
    // Depths below 1 become 1, large ones become kMaxSubdivision, and 2 passes through unchanged.
    EXPECT_EQ(bakeDepth(30), kMaxSubdivision);
}

// The rotation rows of gluLookAt(eye, eye + d, up (0, 1, 0)): side, up, -forward.
std::array<std::array<double, 3>, 3> lookAtRows(const Vec3& d) {
    double f[3] = {d[0], d[1], d[2]};
    // d need not have unit length, as the mixed test directions show, so it is normalised first.
    double n = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
    for (double& v : f) v /= n;
    double s[3] = {-f[2], 0, f[0]};   // f × (0, 1, 0)
    // For a vertical d the side vector has zero length, which is why straight up and straight down
    // are checked separately below.
    n = std::sqrt(s[0] * s[0] + s[2] * s[2]);
    for (double& v : s) v /= n;
    // u = s × f, the camera's true up direction.
    double u[3] = {s[1] * f[2] - s[2] * f[1], s[2] * f[0] - s[0] * f[2], s[0] * f[1] - s[1] * f[0]};
    return {{{s[0], s[1], s[2]}, {u[0], u[1], u[2]}, {-f[0], -f[1], -f[2]}}};
}

// Rows of Rx(a) · Ry(b), as glRotatef builds them.
std::array<std::array<double, 3>, 3> rotationRows(const Vec3& rot) {
    // Degrees to radians; rot[2] is not read.
    const double a = rot[0] * M_PI / 180, b = rot[1] * M_PI / 180;
    const double ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b);
    // This is Rx = [[1,0,0],[0,ca,-sa],[0,sa,ca]] times Ry = [[cb,0,sb],[0,1,0],[-sb,0,cb]],
    // multiplied out.
    return {{{cb, 0, sb}, {sa * sb, ca, -sa * cb}, {-ca * sb, sa, ca * cb}}};
}

TEST(LightmapSamples, TheSampleCameraLooksAsLookAtWouldAndStraightUpToo) {
    for (Vec3 d : {Vec3{0, 0, -1}, Vec3{1, 0, 0}, Vec3{-0.3f, 0.5f, 0.8f}, Vec3{0.2f, -0.9f, -0.1f}}) {
        Vec3 pos, rot;
        lookAlong({5, 6, 7}, d, pos, rot);
        // The position comes back as the eye negated.
        EXPECT_EQ(pos, (Vec3{-5, -6, -7}));
        // Both are compared as 3×3 rows to within 1e-5, so lookAlong's two angles must reproduce
        // gluLookAt's rotation.
        auto want = lookAtRows(d), got = rotationRows(rot);
        for (int i = 0; i < 3; ++i)
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[i][k], want[i][k], 1e-5) << d[0] << "," << d[1] << "," << d[2];
    }
    // Floors and ceilings: the view direction is the up vector of gluLookAt.
    for (float y : {1.0f, -1.0f}) {
        Vec3 pos, rot;
        lookAlong({0, 0, 0}, {0, y, 0}, pos, rot);
        auto r = rotationRows(rot);
        // The third row is minus the forward direction.
        EXPECT_NEAR(r[2][1], -y, 1e-6);
        EXPECT_NEAR(r[2][0], 0, 1e-6);
        EXPECT_NEAR(r[2][2], 0, 1e-6);
    }
}

// ---- the commands on an engine record (no GL context) ----

CommandResult radio(Engine& e, const char* word, float a0 = 0, float a1 = 0) {
    // Both values default to 0 for words that take fewer.
    return executeCommand(e, cmd(kClassRadio, word, a0, a1));
}

TEST(LightmapCommands, CommandsBeforeNewAreIgnoredWithoutAnError) {
    Engine e;
    for (const char* w : {"calc", "lmsize", "texreset", "nonsense"}) {
        CommandResult r = radio(e, w, 64);
        // Before new there is no baker, and any word, even an unknown one, is accepted and answers
        // 0.
        EXPECT_TRUE(r.recognised) << w;
        EXPECT_EQ(r.result, 0) << w;
    }
    EXPECT_EQ(e.radio.at(0), nullptr);
    // delete without a baker still answers 1.
    EXPECT_EQ(executeCommand(e, cmd(kClassDelete, "cRadio")).result, 1);
}

TEST(LightmapCommands, NewMakesOneBakerWithItsDefaultsAndReplacesAnExistingOne) {
    Engine e;
    cObject& o = testobj::place(e, 0, {testobj::squareShape(1)});
    o.lightmapViewAngle = 33;
    o.lightmapSubdivision = 5;
    // The shortened word cRad is enough to make the baker, and new answers 1.
    EXPECT_EQ(executeCommand(e, cmd(kClassNew, "cRad")).result, 1);
    cRadio* r = e.radio.at(0);
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(r->saveMode);
    EXPECT_EQ(r->lightPower, 4.0f);
    EXPECT_EQ(r->lightmapSize, 256);
    EXPECT_EQ(r->sampleSize, 64);
    EXPECT_EQ(r->defaultViewAngle, 120);
    EXPECT_EQ(r->defaultSubdivision, 1);
    EXPECT_EQ(r->darkLevel, 1);
    // Making the baker rewrites objects already placed: 33 and 5 become 120 and 1.
    EXPECT_EQ(o.lightmapViewAngle, 120) << "existing objects take the baker's defaults";
    EXPECT_EQ(o.lightmapSubdivision, 1);
    radio(e, "lmsize", 128);
    // "cRadio" contains "cRad": a second new replaces the baker, settings and all.
    EXPECT_EQ(executeCommand(e, cmd(kClassNew, "cRadio")).result, 1);
    ASSERT_NE(e.radio.at(0), nullptr);
    // The replacement starts from the defaults, so the 128 set above is gone.
    EXPECT_EQ(e.radio.at(0)->lightmapSize, 256);
    EXPECT_EQ(executeCommand(e, cmd(kClassDelete, "cRadio")).result, 1);
    EXPECT_EQ(e.radio.at(0), nullptr);
    // Status knows no baker.
    EXPECT_FALSE(executeCommand(e, cmd(kClassStatus, "cRadio")).recognised);
}

TEST(LightmapCommands, SettingsTable) {
    // The test uses object slot 2, so builds with fewer slots skip it.
    if (kTableSlots < 3) GTEST_SKIP() << "needs three object slots";
    Engine e;
    testobj::place(e, 0, {testobj::squareShape(1)});
    testobj::place(e, 2, {testobj::squareShape(1)});
    executeCommand(e, cmd(kClassNew, "cRad"));
    cRadio& r = *e.radio.at(0);
    cObject& a = *e.objects.at(0);
    cObject& b = *e.objects.at(2);
    struct {
        const char* word;
        float a0, a1;
        bool (*check)(const cRadio&, const cObject&, const cObject&);
    } cases[] = {
        {"litpower", 2.5f, 0, [](const cRadio& x, const cObject&, const cObject&) { return x.lightPower == 2.5f; }},
        {"lmsize", 128.9f, 0, [](const cRadio& x, const cObject&, const cObject&) { return x.lightmapSize == 128; }},
        {"lmsize", 0, 0, [](const cRadio& x, const cObject&, const cObject&) { return x.lightmapSize == 1; }},
        {"lmsize", 99999, 0, [](const cRadio& x, const cObject&, const cObject&) { return x.lightmapSize == 4096; }},
        {"scrsize", 32, 0, [](const cRadio& x, const cObject&, const cObject&) { return x.sampleSize == 32; }},
        {"scrsize", -5, 0, [](const cRadio& x, const cObject&, const cObject&) { return x.sampleSize == 1; }},
        {"lmangle", 90, 0,
         [](const cRadio& x, const cObject& p, const cObject& q) {
             // lmangle sets the default and every placed object at once.
             return x.defaultViewAngle == 90 && p.lightmapViewAngle == 90 && q.lightmapViewAngle == 90;
         }},
        {"lmoangle", 2, 45,
         [](const cRadio&, const cObject& p, const cObject& q) {
             // lmoangle takes a slot and then an angle, and changes only that object; object 0
             // still holds the 90 from the row before.
             return p.lightmapViewAngle == 90 && q.lightmapViewAngle == 45;
         }},
        {"lmoangle", 7, 10, [](const cRadio&, const cObject& p, const cObject&) { return p.lightmapViewAngle == 90; }},
        {"polydiv", 2, 0,
         [](const cRadio& x, const cObject& p, const cObject& q) {
             return x.defaultSubdivision == 2 && p.lightmapSubdivision == 2 && q.lightmapSubdivision == 2;
         }},
        {"polyodiv", 0, 3,
         [](const cRadio&, const cObject& p, const cObject& q) {
             // polyodiv on slot 0 sets 3 there, while slot 2 keeps the 2 from polydiv.
             return p.lightmapSubdivision == 3 && q.lightmapSubdivision == 2;
         }},
        {"darklevel", 7, 0, [](const cRadio& x, const cObject&, const cObject&) { return x.darkLevel == 7; }},
        {"lowshadow", 3, 0, [](const cRadio& x, const cObject&, const cObject&) { return x.darkLevel == 3; }},
        {"savemode", 0.5f, 0, [](const cRadio& x, const cObject&, const cObject&) { return !x.saveMode; }},
        {"savemode", 1, 0, [](const cRadio& x, const cObject&, const cObject&) { return x.saveMode; }},
    };
    // Rows run in order on one baker, and later checks rely on earlier rows. lmsize drops the
    // fraction and is kept between 1 and 4096.
    for (const auto& c : cases) {
        CommandResult res = radio(e, c.word, c.a0, c.a1);
        // Every setting answers 0, including lmoangle on slot 7, where no object was placed.
        EXPECT_TRUE(res.recognised && res.result == 0) << c.word;
        EXPECT_TRUE(c.check(r, a, b)) << c.word << " " << c.a0 << " " << c.a1;
    }
    EXPECT_FALSE(radio(e, "bake").recognised);
    // Once a baker exists, unknown words are refused, yet a word that contains texreset is still
    // accepted.
    EXPECT_TRUE(radio(e, "mytexreset2").recognised) << "words are matched by substring";
}

TEST(LightmapCommands, ObjectsMadeWhileABakerExistsTakeItsCurrentDefaults) {
    if (kTableSlots < 5) GTEST_SKIP() << "needs five object slots";
    Engine e;
    executeCommand(e, cmd(kClassNew, "cRad"));
    // These change only the baker's defaults; the object at slot 4 does not exist yet.
    radio(e, "lmangle", 75);
    radio(e, "polydiv", 3);
    cObject& late = testobj::place(e, 4, {testobj::squareShape(1)});
    EXPECT_EQ(late.lightmapViewAngle, 120) << "a fresh object has the record's defaults";
    // The baker hands its settings to it before it touches it, so its own value stays.
    radio(e, "polyodiv", 4, 2);
    // Adoption applied the baker's angle of 75, and then the command's own value of 2 replaced the
    // adopted subdivision of 3.
    EXPECT_EQ(late.lightmapViewAngle, 75);
    EXPECT_EQ(late.lightmapSubdivision, 2);
    // A later command must not hand the defaults over again, which would reset the subdivision to
    // 3.
    radio(e, "darklevel", 1);
    EXPECT_EQ(late.lightmapSubdivision, 2) << "an object is adopted once";
}

}  // namespace
