// Water surfaces on grid meshes built in memory (no GL context): binding, the
// disturbance, the spring step, normals, triangle sorting, commands and life cycle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/dispatcher.h"
#include "app/engine.h"
#include "app/frame_loop.h"
#include "effects/fluid.h"
#include "effects/water.h"
#include "scene/deform.h"
#include "scene/framer.h"
#include "tests/support/box_object.h"
#include "tests/support/commands.h"

namespace {

constexpr float kDiagonal = 0.70710677f;

// Elements created now are due from tick 10 on.
struct TestEngine : Engine {
    TestEngine() { frameTick = 0; }
};

cObject& grid(Engine& e, int slot, int columns, int rows) {
    return testobj::place(e, slot, {testobj::gridShape(columns, rows, 1.0f)});
}

float& height(cObject& o, int i) { return o.meshes[0].vertices[3 * i + 1]; }

void frameAt(Engine& e, int tick) {
    e.frameTick = tick;
    updateElements(e);
}

CommandResult water(Engine& e, int slot, const char* word, float a1 = 0, float a2 = 0, float a3 = 0) {
    return executeCommand(e, cmd(kClassWater, word, float(slot), a1, a2, a3));
}

int makeWater(Engine& e, int object) { return executeCommand(e, cmd(kClassNew, "cWater", float(object))).result; }

// Water on a fresh grid in object slot 0 (inactive, its defaults untouched).
struct Pool {
    TestEngine e;
    cObject& o;
    int w;
    explicit Pool(int columns, int rows = 0)
        : o(grid(e, 0, columns, rows ? rows : columns)), w(makeWater(e, 0)) {}
    void run(const char* word, float a1 = 0, float a2 = 0, float a3 = 0) { water(e, w, word, a1, a2, a3); }
    void frameAt(int tick) { ::frameAt(e, tick); }
};

// Indices of the vertices whose height is not 0.
std::vector<int> lifted(cObject& o) {
    std::vector<int> out;
    for (int i = 0; i < o.meshes[0].vertexCount; ++i)
        if (height(o, i) != 0.0f) out.push_back(i);
    return out;
}

}  // namespace

TEST(Water, GridSizeIsTheWholeSquareRootOfTheVertexCount) {
    struct {
        int vertices, w;
    } cases[] = {{1024, 32}, {1000, 31}, {65536, 256}, {4, 2}, {3, 1}, {1, 1}, {0, 0}, {961, 31}, {960, 30}};
    for (auto c : cases) EXPECT_EQ(gridSizeOf(c.vertices), c.w) << c.vertices;

    TestEngine e;
    grid(e, 0, 32, 32);
    grid(e, 1, 40, 25);   // 1000 vertices
    const int a = makeWater(e, 0), b = makeWater(e, 1);
    ASSERT_EQ(a, 0);
    ASSERT_EQ(b, 1);
    EXPECT_TRUE(e.waters.at(a)->bound);
    EXPECT_EQ(e.waters.at(a)->gridSize, 32);
    EXPECT_EQ(e.waters.at(b)->gridSize, 31);
    EXPECT_EQ(e.waters.at(b)->vertexCount, 1000);
}

// With stiffness 0 nothing propagates: a step only takes height / W off every vertex.
TEST(Water, DropShapesLiftExactlyTheirVertices) {
    constexpr int W = 16;
    const float h = 30.0f, after = h - h / W;
    std::vector<int> line;
    for (int x = 5; x <= W - 2; ++x) line.push_back(x + 7 * W);
    struct {
        int shape;
        std::vector<int> expected;
    } cases[] = {{0, {5 + 7 * W, 6 + 7 * W, 5 + 8 * W, 6 + 8 * W}}, {1, line}, {2, {5 + 7 * W}}, {3, {}}, {-1, {}}};
    for (const auto& c : cases) {
        Pool p(W);
        p.run("wave", float(c.shape), h, 0);
        p.run("coord", 5, 7);
        p.run("active", 1);
        p.frameAt(11);   // first step at 10, the first drop strictly after 10
        EXPECT_EQ(lifted(p.o), c.expected) << "shape " << c.shape;
        for (int i : c.expected) EXPECT_EQ(height(p.o, i), after) << "shape " << c.shape << " vertex " << i;
        // Each drop sets the height again.
        if (!c.expected.empty()) {
            height(p.o, c.expected[0]) = 0;
            p.frameAt(22);
            EXPECT_EQ(height(p.o, c.expected[0]), after) << "shape " << c.shape;
        }
    }
}

TEST(Water, DropPositionsOutsideTheGridLiftNothingThere) {
    constexpr int W = 8;
    Pool p(W);
    p.run("wave", 0, 30, 0);
    p.run("coord", W - 1, W - 1);   // the block's other three corners are off the grid
    p.run("active", 1);
    p.frameAt(11);
    EXPECT_EQ(lifted(p.o), std::vector<int>{W * W - 1});

    p.run("coord", 500, 2);
    height(p.o, W * W - 1) = 0;
    p.frameAt(22);
    EXPECT_TRUE(lifted(p.o).empty());
}

TEST(Water, StiffnessZeroOnlyDampsByHeightOverW) {
    constexpr int W = 16;
    Pool p(W);
    p.run("wave", 3, 30, 0);   // shape 3 disturbs nothing
    p.run("active", 1);
    const int v = 6 + 6 * W;
    height(p.o, v) = 32.0f;
    float expected = 32.0f;
    for (int step = 1; step <= 5; ++step) {
        p.frameAt(10 * step);
        expected = expected - expected / W;
        EXPECT_EQ(height(p.o, v), expected) << "step " << step;
        EXPECT_EQ(lifted(p.o), std::vector<int>{v});
    }
}

// 4 × 4: only (1,1), (2,1), (1,2) and (2,2) are interior. Lifting (1,1) by 1 with
// stiffness 1: interior pairs are counted from both ends, border pairs once.
TEST(Water, SpringForcesComeFromEveryInteriorVertexAndItsEightNeighbours) {
    constexpr int W = 4;
    Pool p(W);
    p.run("wave", 3, 0, 1);
    p.run("active", 1);
    height(p.o, 1 + W) = 1.0f;
    p.frameAt(10);
    auto at = [&](int x, int y) { return height(p.o, x + y * W); };
    const float d = kDiagonal;
    EXPECT_NEAR(at(1, 1), 1.0f - (6 + 5 * d) - 0.25f, 1e-5f);
    EXPECT_NEAR(at(2, 1), 2.0f, 1e-6f);
    EXPECT_NEAR(at(1, 2), 2.0f, 1e-6f);
    EXPECT_NEAR(at(2, 2), 2 * d, 1e-6f);
    EXPECT_NEAR(at(0, 0), d, 1e-6f);
    EXPECT_NEAR(at(1, 0), 1.0f, 1e-6f);
    EXPECT_NEAR(at(0, 1), 1.0f, 1e-6f);
    EXPECT_NEAR(at(2, 0), d, 1e-6f);
    EXPECT_NEAR(at(0, 2), d, 1e-6f);
    for (auto [x, y] : {std::pair{3, 0}, {3, 3}, {0, 3}, {3, 1}, {1, 3}}) EXPECT_EQ(at(x, y), 0.0f) << x << "," << y;
    // The velocities carry on into the next step.
    EXPECT_NEAR(p.e.waters.at(p.w)->velocity[1 + W], -(6 + 5 * d), 1e-5f);
}

TEST(Water, StepsOnlyWhenDueAndOnlyWhileItAndItsObjectAreActive) {
    constexpr int W = 8;
    Pool p(W);
    p.run("wave", 3, 0, 0);
    height(p.o, 9) = 8.0f;
    p.frameAt(20);   // inactive
    EXPECT_EQ(height(p.o, 9), 8.0f);
    p.run("active", 0.5f);   // truncates to 0
    p.frameAt(30);
    EXPECT_EQ(height(p.o, 9), 8.0f);
    p.run("active", 1);
    p.o.active = false;
    p.frameAt(40);
    EXPECT_EQ(height(p.o, 9), 8.0f);
    p.o.active = true;
    p.frameAt(50);
    EXPECT_EQ(height(p.o, 9), 7.0f);   // 8 - 8/8
    p.frameAt(55);                  // next step at 60
    EXPECT_EQ(height(p.o, 9), 7.0f);
    p.frameAt(60);
    EXPECT_EQ(height(p.o, 9), 7.0f - 7.0f / 8);
}

TEST(Water, SpeedZeroStepsAndDropsEveryFrameUntilBoundToAnotherMesh) {
    constexpr int W = 8;
    Pool p(W);
    grid(p.e, 1, W, W);
    cWater& wt = *p.e.waters.at(p.w);
    p.run("wave", 2, 16, 0);
    p.run("coord", 3, 3);
    p.run("active", 1);
    p.e.frameTick = 100;
    p.run("speed", 0, 0);
    const int dropped = 3 + 3 * W, other = 1 + 5 * W;
    height(p.o, other) = 64.0f;
    float expected = 64.0f;
    for (int tick = 101; tick <= 105; ++tick) {
        height(p.o, dropped) = 0;
        p.frameAt(tick);
        expected = expected - expected / W;
        EXPECT_EQ(height(p.o, other), expected) << tick;   // stepped
        EXPECT_EQ(height(p.o, dropped), 16.0f - 2.0f) << tick;   // dropped
    }
    // The same mesh again keeps the zero intervals; another mesh brings back 10 ms.
    p.run("defobj", 0, 0);
    EXPECT_EQ(wt.stepInterval, 0);
    EXPECT_EQ(wt.dropInterval, 0);
    p.run("defobj", 1, 0);
    EXPECT_EQ(wt.objectIndex, 1);
    EXPECT_EQ(wt.stepInterval, 10);
    EXPECT_EQ(wt.dropInterval, 10);
}

TEST(Water, BindingKeepsTheSameMeshAndIgnoresMissingOnes) {
    TestEngine e;
    grid(e, 0, 8, 8);
    grid(e, 1, 4, 4);
    const int w = makeWater(e, 0);
    cWater& wt = *e.waters.at(w);
    wt.velocity[3] = 5.0f;
    const float* arrays = wt.velocity.get();
    water(e, w, "defobj", 0, 0);   // already bound to exactly this mesh
    EXPECT_EQ(wt.velocity.get(), arrays);
    EXPECT_EQ(wt.velocity[3], 5.0f);
    for (auto [object, mesh] : {std::pair{2, 0}, {0, 1}, {-1, 0}, {0, -1}, {5000, 0}}) {
        water(e, w, "defobj", float(object), float(mesh));
        EXPECT_EQ(wt.objectIndex, 0) << object << "," << mesh;
        EXPECT_EQ(wt.vertexCount, 64);
    }
    water(e, w, "defobj", 1, 0);
    EXPECT_EQ(wt.vertexCount, 16);
    EXPECT_EQ(wt.gridSize, 4);
    EXPECT_EQ(wt.velocity[3], 0.0f);

    // new on an object that does not exist: a slot, but unbound and inert.
    const int loose = makeWater(e, 7);
    ASSERT_GE(loose, 0);
    EXPECT_FALSE(e.waters.at(loose)->bound);
    water(e, loose, "active", 1);
    water(e, loose, "sorttriangles");
    frameAt(e, 1000);
    EXPECT_TRUE(lifted(*e.objects.at(0)).empty());
}

// An object index may outlive the object: a different mesh in that slot is left alone.
TEST(Water, AReplacedObjectIsNotWrittenThrough) {
    TestEngine e;
    grid(e, 0, 4, 4);
    const int w = makeWater(e, 0);
    water(e, w, "wave", 0, 30, 0.02f);
    water(e, w, "active", 1);
    deleteObject(e, 0);
    cObject& other = grid(e, 0, 5, 5);
    frameAt(e, 50);
    water(e, w, "sorttriangles");
    EXPECT_TRUE(lifted(other).empty());
    EXPECT_EQ(other.meshes[0].materials[0].indices[2], 6);   // as built: (0, 1, 6), not (0, 1, 5)
    // Binding again takes the new mesh.
    water(e, w, "defobj", 0, 0);
    EXPECT_EQ(e.waters.at(w)->vertexCount, 25);
    frameAt(e, 60);
    EXPECT_FALSE(lifted(other).empty());
}

// rand() mod (W - 1) has no range below two columns: the drop is skipped, the step runs.
TEST(Water, GridsNarrowerThanTwoColumnsSkipRandomDrops) {
    for (int vertices : {0, 1, 3}) {
        TestEngine e;
        testobj::Shape s;
        for (int i = 0; i < vertices; ++i) {
            s.v.insert(s.v.end(), {float(i), 0, 0});
            s.uv.insert(s.uv.end(), {0, 0});
        }
        if (vertices == 3) s.idx = {0, 1, 2};
        cObject& o = testobj::place(e, 0, {s});
        const int w = makeWater(e, 0);
        ASSERT_TRUE(e.waters.at(w)->bound);
        EXPECT_EQ(e.waters.at(w)->gridSize, vertices == 0 ? 0 : 1);
        water(e, w, "wave", 0, 30, 0.02f);
        water(e, w, "active", 1);
        for (int tick = 11; tick < 60; tick += 10) frameAt(e, tick);
        EXPECT_TRUE(lifted(o).empty()) << vertices;
    }
}

// 1000 vertices: the 31 × 31 grid is simulated, the other 39 are only damped.
TEST(Water, VerticesPastTheGridAreOnlyDamped) {
    Pool p(40, 25);
    p.run("wave", 3, 0, 0.5f);
    p.run("active", 1);
    const int extra = 990;
    height(p.o, extra) = 31.0f;
    const float n[3] = {p.o.meshes[0].normals[3 * extra], p.o.meshes[0].normals[3 * extra + 1],
                        p.o.meshes[0].normals[3 * extra + 2]};
    p.frameAt(10);
    EXPECT_EQ(height(p.o, extra), 30.0f);
    EXPECT_EQ(lifted(p.o), std::vector<int>{extra});
    for (int k = 0; k < 3; ++k) EXPECT_EQ(p.o.meshes[0].normals[3 * extra + k], n[k]);
}

TEST(Water, NormalsFollowTheSlopeWithTheVertexItselfAtTheBorder) {
    constexpr int W = 5;
    TestEngine e;
    cObject& o = grid(e, 0, W, W);
    cMesh& m = o.meshes[0];
    std::fill(m.normals.get(), m.normals.get() + 3 * W * W, 0.0f);
    computeGridNormals(m, W);
    for (int i = 0; i < W * W; ++i) {
        EXPECT_EQ(m.normals[3 * i], 0.0f);
        EXPECT_EQ(m.normals[3 * i + 1], 1.0f) << i;   // flat, rows towards -z: up
        EXPECT_EQ(m.normals[3 * i + 2], 0.0f);
    }
    // Heights rising by one per column: the normal leans back against the slope.
    for (int i = 0; i < W * W; ++i) height(o, i) = float(i % W);
    computeGridNormals(m, W);
    const float s = 1.0f / std::sqrt(2.0f);
    for (int i : {0, 2, 4, 12, 24}) {
        EXPECT_NEAR(m.normals[3 * i], -s, 1e-6f) << i;
        EXPECT_NEAR(m.normals[3 * i + 1], s, 1e-6f) << i;
        EXPECT_NEAR(m.normals[3 * i + 2], 0.0f, 1e-6f) << i;
    }
    // A single vertex has no differences: its normal is stored unnormalised (0).
    cObject& dot = testobj::place(e, 1, {testobj::gridShape(1, 1, 1)});
    dot.meshes[0].normals[1] = 1.0f;
    computeGridNormals(dot.meshes[0], 1);
    EXPECT_EQ(dot.meshes[0].normals[1], 0.0f);
}

TEST(Water, SortTrianglesMakesGridQuadsAndLeavesAnOddLastFace) {
    constexpr int W = 4;
    TestEngine e;
    cObject& o = grid(e, 0, W, W);   // 18 faces
    cMaterial& g = o.meshes[0].materials[0];
    // 7 faces, all (0, 0, 0) but the last.
    g.faceCount = 7;
    std::fill(g.indices.get(), g.indices.get() + 21, uint16_t(0));
    g.indices[18] = 9, g.indices[19] = 8, g.indices[20] = 7;
    const int w = makeWater(e, 0);
    water(e, w, "sorttriangles");
    const std::vector<uint16_t> expected = {0, 1, 5, 0, 5, 4, 1, 2, 6, 1, 6, 5,
                                            2, 3, 7, 2, 7, 6, 9, 8, 7};
    EXPECT_EQ(std::vector<uint16_t>(g.indices.get(), g.indices.get() + 21), expected);

    // k runs on across row ends; a pair that would reach past the 16 vertices stays.
    g.faceCount = 24;
    g.indices.reset(new uint16_t[72]());
    g.indices[66] = 1, g.indices[69] = 2;
    sortGridTriangles(o.meshes[0], W);
    EXPECT_EQ(std::vector<uint16_t>(g.indices.get() + 18, g.indices.get() + 24),
              (std::vector<uint16_t>{3, 4, 8, 3, 8, 7}));   // the quad from a row's last vertex
    EXPECT_EQ(std::vector<uint16_t>(g.indices.get() + 60, g.indices.get() + 66),
              (std::vector<uint16_t>{10, 11, 15, 10, 15, 14}));
    EXPECT_EQ(g.indices[66], 1);
    EXPECT_EQ(g.indices[69], 2);
}

// new, status, delete and cleanup through the dispatcher, for water and fluid alike.
TEST(Surfaces, LifeCycleThroughTheGenericCommands) {
    struct {
        const char* word;
        uint8_t cls;
        int32_t (*count)(Engine&);
    } kinds[] = {{"cWater", kClassWater, [](Engine& e) { return e.waters.count; }},
                 {"cFluide", kClassFluid, [](Engine& e) { return e.fluids.count; }}};
    for (const auto& k : kinds) {
        TestEngine e;
        grid(e, 0, 8, 8);
        EXPECT_EQ(executeCommand(e, cmd(kClassNew, k.word, 0)).result, 0) << k.word;
        EXPECT_EQ(executeCommand(e, cmd(kClassNew, k.word, 0)).result, 1);
        EXPECT_EQ(executeCommand(e, cmd(kClassNew, k.word, 0)).result, 2);
        EXPECT_EQ(k.count(e), 3);
        EXPECT_EQ(executeCommand(e, cmd(kClassStatus, k.word, 1)).result, 0);
        EXPECT_TRUE(executeCommand(e, cmd(k.cls, "active", 1, 1)).recognised);
        EXPECT_EQ(executeCommand(e, cmd(kClassStatus, k.word, 1)).result, 1);
        EXPECT_FALSE(executeCommand(e, cmd(k.cls, "nonsense", 1)).recognised);
        EXPECT_TRUE(executeCommand(e, cmd(k.cls, "nonsense", 40)).recognised);   // empty slot: ignored
        EXPECT_EQ(executeCommand(e, cmd(kClassDelete, k.word, 2)).result, 1);
        EXPECT_EQ(k.count(e), 2);
        EXPECT_EQ(executeCommand(e, cmd(kClassDelete, k.word, 0)).result, 1);
        EXPECT_EQ(k.count(e), 2);
        EXPECT_EQ(executeCommand(e, cmd(kClassStatus, k.word, 0)).result, 0);
        EXPECT_EQ(executeCommand(e, cmd(kClassNew, k.word, 0)).result, 0);   // lowest free slot
        EXPECT_EQ(executeCommand(e, cmd(kClassDelete, "all")).result, 1);
        EXPECT_EQ(k.count(e), 0);
        EXPECT_EQ(e.objects.count, 0);
        EXPECT_EQ(executeCommand(e, cmd(kClassNew, k.word, 0)).result, 0);
        EXPECT_TRUE(executeCommand(e, cmd(kClassScene, "cleanup")).recognised);
        EXPECT_EQ(k.count(e), 0);
    }
}

// Update order: animators, then water, then fluid, then deformers.
TEST(Surfaces, UpdateHooksRunAfterTheAnimatorsAndBeforeTheDeformers) {
    Engine e;
    std::vector<void (*)(Engine&)> order;
    for (const FrameHook& h : e.frameHooks)
        if (h.phase == FramePhase::Update) order.push_back(h.run);
    auto at = [&](void (*f)(Engine&)) { return std::find(order.begin(), order.end(), f) - order.begin(); };
    EXPECT_LT(at(updateFramers), at(updateWaters));
    EXPECT_LT(at(updateWaters), at(updateFluids));
    EXPECT_LT(at(updateFluids), at(stepDeformers));
    EXPECT_LT(at(stepDeformers), std::ssize(order));
}
