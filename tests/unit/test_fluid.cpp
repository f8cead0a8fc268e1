// Fluid surfaces on grid meshes built in memory (no GL context): binding once, the
// wave-equation step, oscillators and their period, impulses, perturbations and
// the commands.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/dispatcher.h"
#include "app/engine.h"
#include "app/frame_loop.h"
#include "effects/fluid.h"
#include "tests/support/box_object.h"
#include "tests/support/commands.h"

namespace {

// Ticks start at 1000: 0 means "not started" to the fluid.
struct TestEngine : Engine {
    TestEngine() { frameTick = 1000; }
};

cObject& grid(Engine& e, int slot, int columns, int rows) {
    return testobj::place(e, slot, {testobj::gridShape(columns, rows, 1.0f)});
}

float& height(cObject& o, int i) { return o.meshes[0].vertices[3 * i + 1]; }

CommandResult fluid(Engine& e, int slot, const char* word, float a1 = 0, float a2 = 0, float a3 = 0,
                    float a4 = 0) {
    return executeCommand(e, cmd(kClassFluid, word, float(slot), a1, a2, a3, a4));
}

// An active fluid on a fresh W × W grid in object slot 0 that steps on every update.
struct Fixture {
    TestEngine e;
    cObject& o;
    int f;
    explicit Fixture(int columns, int rows = 0)
        : o(grid(e, 0, columns, rows ? rows : columns)),
          f(executeCommand(e, cmd(kClassNew, "cFluide", 0)).result) {
        fluid(e, f, "active", 1);
        fluid(e, f, "speed", 0);
    }
    cFluide& fl() { return *e.fluids.at(f); }
    FluidCell& cell(int k) { return fl().cells[k]; }
    void frameAt(int tick) {
        e.frameTick = tick;
        updateElements(e);
    }
};

}  // namespace

TEST(Fluid, BindsOnceToMeshZeroWithUpNormalsAndZeroedCells) {
    TestEngine e;
    cObject& a = grid(e, 0, 32, 32);
    grid(e, 1, 40, 25);
    for (int i = 0; i < 3 * 1024; ++i) a.meshes[0].normals[i] = 0.5f;
    const int f = executeCommand(e, cmd(kClassNew, "cFluide", 0)).result;
    ASSERT_EQ(f, 0);
    cFluide& fl = *e.fluids.at(f);
    EXPECT_TRUE(fl.bound);
    EXPECT_EQ(fl.gridSize, 32);
    EXPECT_EQ(fl.vertexCount, 1024);
    for (int i = 0; i < 1024; ++i) {
        ASSERT_EQ(a.meshes[0].normals[3 * i + 1], 1.0f) << i;
        ASSERT_EQ(a.meshes[0].normals[3 * i], 0.0f) << i;
        ASSERT_EQ(fl.cells[i].height, 0.0f);
        ASSERT_FALSE(fl.cells[i].oscillator);
    }
    fluid(e, f, "defobj", 1, 0);   // bound for good
    EXPECT_EQ(fl.objectIndex, 0);
    EXPECT_EQ(fl.vertexCount, 1024);

    // Unbound (no such object) until a binding finds a mesh.
    const int loose = executeCommand(e, cmd(kClassNew, "cFluide", 9)).result;
    ASSERT_EQ(loose, 1);
    cFluide& l = *e.fluids.at(loose);
    EXPECT_FALSE(l.bound);
    fluid(e, loose, "defobj", 1, 3);   // no mesh 3
    EXPECT_FALSE(l.bound);
    fluid(e, loose, "defobj", 1, 0);
    EXPECT_TRUE(l.bound);
    EXPECT_EQ(l.gridSize, 31);
}

// One step from a kick of 1 at (5, 5): factor waveTime / waveWeight = 0.004 / 0.0002 = 20.
TEST(Fluid, LaplacianFactorIsTwentyAndReadsThePreviousHeights) {
    constexpr int W = 16;
    Fixture t(W);
    const int k = 5 + 5 * W;
    fluid(t.e, t.f, "addperturb", 5, 5, 1.0f);
    EXPECT_EQ(height(t.o, k), 1.0f);
    t.frameAt(1000);
    EXPECT_NEAR(t.cell(k + 1).velocity, 20.0f, 1e-4f);
    EXPECT_NEAR(t.cell(k - W).velocity, 20.0f, 1e-4f);
    EXPECT_NEAR(t.cell(k).velocity, -80.0f, 4e-4f);
    EXPECT_NEAR(height(t.o, k + 1), 0.08f, 1e-6f);
    // The kick is replaced by the cell's own height after the step.
    EXPECT_NEAR(height(t.o, k), -0.32f, 2e-6f);
    EXPECT_EQ(height(t.o, k + 1 + W), 0.0f);   // diagonal: not a Laplacian neighbour
    EXPECT_EQ(height(t.o, k + 2), 0.0f);       // two away: not within one step
    t.frameAt(1001);
    EXPECT_GT(height(t.o, k + 2), 0.0f);
}

TEST(Fluid, AWaveWeightOfZeroLeavesTheLaplacianOut) {
    constexpr int W = 8;
    Fixture t(W);
    fluid(t.e, t.f, "waveweight", 0);
    fluid(t.e, t.f, "addperturb", 3, 3, 1.0f);
    for (int tick = 1000; tick < 1005; ++tick) t.frameAt(tick);
    for (int i = 0; i < W * W; ++i) {
        EXPECT_EQ(height(t.o, i), 0.0f) << i;
        EXPECT_EQ(t.cell(i).velocity, 0.0f) << i;
    }
}

// Row 0 is border: the oscillator sets the height, the wave equation leaves it alone.
TEST(Fluid, ABorderOscillatorMovesButIsNotIntegrated) {
    constexpr int W = 16;
    Fixture t(W);
    fluid(t.e, t.f, "addimpulse", 0, 3, 5, 10);   // border cell 3
    fluid(t.e, t.f, "addimpulse", 2, 3, 5, 10);   // interior cell 35
    for (int tick = 1000; tick < 1003; ++tick) t.frameAt(tick);
    const float phase = t.fl().phase;
    EXPECT_NEAR(phase, 3 * 0.004f, 1e-7f);
    EXPECT_EQ(t.cell(3).height, std::sin(10.0f * phase) * 5.0f);
    EXPECT_EQ(t.cell(3).velocity, 0.0f);
    EXPECT_EQ(height(t.o, 3), t.cell(3).height);
    EXPECT_GT(height(t.o, 3 + W), 0.0f);   // it drives its interior neighbour
    // The interior oscillator is integrated on top of its drive.
    EXPECT_NE(t.cell(35).velocity, 0.0f);
    EXPECT_NE(t.cell(35).height, std::sin(10.0f * phase) * 5.0f);
}

TEST(Fluid, AddImpulseAndAddPerturbAddressRowAndColumnInsideTheMesh) {
    Fixture t(16);
    fluid(t.e, t.f, "addimpulse", 2, 3, 5, 10);
    EXPECT_TRUE(t.cell(35).oscillator);
    EXPECT_EQ(t.cell(35).amplitude, 5.0f);
    EXPECT_EQ(t.cell(35).frequency, 10.0f);
    int driven = 0;
    for (int i = 0; i < 256; ++i) driven += t.cell(i).oscillator;
    EXPECT_EQ(driven, 1);
    // Outside 0 .. vertexCount - 1: ignored. A column past the row wraps, as written.
    for (auto [row, col] : {std::pair{-1.0f, 3.0f}, {16.0f, 0.0f}, {0.0f, -1.0f}, {1e30f, 1e30f}, {-1e30f, 0.0f}}) {
        fluid(t.e, t.f, "addimpulse", row, col, 1, 1);
        fluid(t.e, t.f, "addperturb", row, col, 9);
    }
    driven = 0;
    for (int i = 0; i < 256; ++i) driven += t.cell(i).oscillator + (height(t.o, i) != 0.0f);
    EXPECT_EQ(driven, 1);
    fluid(t.e, t.f, "addperturb", 2.9f, 18.2f, 4);   // 2 × 16 + 18 = 50
    EXPECT_EQ(height(t.o, 50), 4.0f);
}

// `duration` 0 restarts the period at the next update, which also ends it: the
// oscillators act only if that update steps, in that same millisecond.
TEST(Fluid, DurationZeroLetsTheOscillatorsActInAtMostOneStep) {
    struct {
        bool stepAtRestart;
        bool acts;
    } cases[] = {{true, true}, {false, false}};
    for (auto c : cases) {
        Fixture t(8);
        fluid(t.e, t.f, "addimpulse", 0, 2, 1, 100);   // border: driven only, never integrated
        fluid(t.e, t.f, "duration", 0);
        if (!c.stepAtRestart) fluid(t.e, t.f, "speed", 5);   // next step at 1005
        t.frameAt(1000);
        EXPECT_EQ(t.fl().oscillationEnd, 1000);
        const float first = t.cell(2).height;
        EXPECT_EQ(first != 0.0f, c.acts && c.stepAtRestart);
        for (int tick = 1001; tick < 1020; ++tick) t.frameAt(tick);
        EXPECT_FALSE(t.fl().oscillating);
        EXPECT_EQ(t.cell(2).height, first);
        // A new duration starts the oscillators again for that long.
        fluid(t.e, t.f, "duration", 3);
        fluid(t.e, t.f, "speed", 0);
        t.frameAt(1020);
        EXPECT_EQ(t.fl().oscillationEnd, 1023);
        EXPECT_TRUE(t.fl().oscillating);
        EXPECT_NE(t.cell(2).height, first);
    }
}

TEST(Fluid, PhaseAdvancesOnEveryUpdateAndStepsWaitForTheInterval) {
    Fixture t(8);
    fluid(t.e, t.f, "speed", 10);   // next step at 1010
    fluid(t.e, t.f, "addimpulse", 0, 1, 1, 50);
    t.frameAt(1000);
    t.frameAt(1005);
    EXPECT_NEAR(t.fl().phase, 0.008f, 1e-7f);
    EXPECT_EQ(t.cell(1).height, 0.0f);   // no step yet
    fluid(t.e, t.f, "update");            // one more update, now
    EXPECT_NEAR(t.fl().phase, 0.012f, 1e-7f);
    t.frameAt(1010);
    EXPECT_EQ(t.cell(1).height, std::sin(50.0f * t.fl().phase));
    EXPECT_EQ(t.fl().nextStep, 1020);
    // Inactive, or its object inactive: nothing at all, not even the phase.
    const float phase = t.fl().phase;
    fluid(t.e, t.f, "active", 0);
    t.frameAt(1030);
    fluid(t.e, t.f, "active", 0.5f);   // any value other than 0 switches it on
    t.o.active = false;
    t.frameAt(1040);
    EXPECT_EQ(t.fl().phase, phase);
    t.o.active = true;
    t.frameAt(1050);
    EXPECT_GT(t.fl().phase, phase);
}

// 1000 vertices: W = 31; the 39 vertices past the 31 × 31 grid keep their heights.
TEST(Fluid, OnlyTheGridPrefixOfANonSquareMeshTakesPart) {
    Fixture t(40, 25);
    EXPECT_EQ(t.fl().gridSize, 31);
    height(t.o, 990) = 7.0f;
    fluid(t.e, t.f, "addperturb", 29, 29, 2.0f);   // vertex 928, the grid's last interior one
    fluid(t.e, t.f, "addimpulse", 31, 30, 1, 1);   // cell 991: past the grid, never driven
    for (int tick = 1000; tick < 1010; ++tick) t.frameAt(tick);
    EXPECT_EQ(height(t.o, 990), 7.0f);
    EXPECT_EQ(height(t.o, 991), 0.0f);
    EXPECT_NE(height(t.o, 927), 0.0f);   // its neighbour in the 31-wide grid got the kick
    EXPECT_NE(height(t.o, 928 - 31), 0.0f);
    EXPECT_EQ(height(t.o, 928 + 31), 0.0f);   // a border cell: replaced by its own height, 0
}

TEST(Fluid, SortFacesUsesTheFluidsGridSize) {
    Fixture t(4);
    cMaterial& g = t.o.meshes[0].materials[0];
    std::fill(g.indices.get(), g.indices.get() + 3 * g.faceCount, uint16_t(0));
    fluid(t.e, t.f, "sortfaces");
    EXPECT_EQ(std::vector<uint16_t>(g.indices.get(), g.indices.get() + 12),
              (std::vector<uint16_t>{0, 1, 5, 0, 5, 4, 1, 2, 6, 1, 6, 5}));
}

TEST(Fluid, AReplacedObjectIsNotWrittenThrough) {
    Fixture t(8);
    fluid(t.e, t.f, "addimpulse", 0, 1, 1, 50);
    deleteObject(t.e, 0);
    cObject& other = grid(t.e, 0, 5, 5);
    height(other, 3) = 2.0f;
    fluid(t.e, t.f, "addperturb", 0, 1, 9);
    for (int tick = 1000; tick < 1005; ++tick) t.frameAt(tick);
    fluid(t.e, t.f, "update");
    for (int i = 0; i < 25; ++i) EXPECT_EQ(height(other, i), i == 3 ? 2.0f : 0.0f) << i;
}
