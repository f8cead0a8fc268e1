// Shadows without GL: the edge adjacency against the pairwise search it stands for,
// silhouettes of closed, open and split meshes, and the shadow commands and life
// cycle through the dispatcher.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "app/dispatcher.h"
#include "app/engine.h"
#include "effects/shadow.h"
#include "scene/light.h"
#include "tests/support/box_object.h"
#include "tests/support/capacity.h"
#include "tests/support/commands.h"

namespace {

// The search the adjacency stands for: every pair of faces k < m of a material,
// every edge of each, positions compared exactly in either order, each match
// writing both entries (a later match overwrites an earlier one).
void pairwiseAdjacency(const cMesh& mesh, const cMaterial& mat, std::vector<int32_t>& adj) {
    const float* p = mesh.vertices.get();
    auto valid = [&](int f) {
        const uint16_t* i = &mat.indices[3 * f];
        return i[0] < mesh.vertexCount && i[1] < mesh.vertexCount && i[2] < mesh.vertexCount;
    };
    auto same = [&](int a, int b) {
        return p[3 * a] == p[3 * b] && p[3 * a + 1] == p[3 * b + 1] && p[3 * a + 2] == p[3 * b + 2];
    };
    for (int k = 0; k < mat.faceCount; ++k) {
        if (!valid(k)) continue;
        for (int m = k + 1; m < mat.faceCount; ++m) {
            if (!valid(m)) continue;
            for (int o = 0; o < 3; ++o)
                for (int w = 0; w < 3; ++w) {
                    const int a1 = mat.indices[3 * k + o], a2 = mat.indices[3 * k + (o + 1) % 3];
                    const int b1 = mat.indices[3 * m + w], b2 = mat.indices[3 * m + (w + 1) % 3];
                    if ((same(a1, b1) && same(a2, b2)) || (same(a1, b2) && same(a2, b1))) {
                        adj[4 * k + o] = m;
                        adj[4 * m + w] = k;
                    }
                }
        }
    }
}

// A mesh of random faces over few distinct positions, so edges are shared by
// several faces, vertices are duplicated, faces are degenerate; with -0 beside +0,
// a NaN position and a face indexing past the vertices.
testobj::Shape randomShape(std::mt19937& rng, int faces) {
    testobj::Shape s;
    std::uniform_int_distribution<int> coord(0, 2), pick(0, 39);
    for (int v = 0; v < 40; ++v) {
        s.v.insert(s.v.end(), {float(coord(rng)), float(coord(rng)), v % 7 == 0 ? -0.0f : 0.0f});
        s.uv.insert(s.uv.end(), {0, 0});
    }
    s.v[3 * 5] = std::nanf("");
    for (int f = 0; f < faces; ++f)
        for (int k = 0; k < 3; ++k) s.idx.push_back(uint16_t(pick(rng)));
    s.idx[7] = 40;
    return s;
}

std::vector<int32_t> adjacencyOf(const cMaterial& mat) {
    return std::vector<int32_t>(mat.adjacency.get(), mat.adjacency.get() + 4 * mat.faceCount);
}

class ShadowUnit : public ::testing::Test {
protected:
    Engine e;
    CommandResult run(uint8_t cls, const char* name, float a0 = 0, float a1 = 0, float a2 = 0, float a3 = 0,
                      float a4 = 0) {
        return executeCommand(e, cmd(cls, name, a0, a1, a2, a3, a4));
    }
    int light(float x, float y, float z, bool on = true) {
        const int l = newLight(e, -1);
        setLightPosition(e, *e.lights.at(l), x, y, -z);
        e.lights.at(l)->active = on;
        return l;
    }
};

}  // namespace

TEST(Adjacency, GivesTheNeighboursOfThePairwiseSearch) {
    std::mt19937 rng(15);
    for (int round = 0; round < 20; ++round) {
        cObject o;
        testobj::addMesh(o, randomShape(rng, 30 + round * 7));
        const cMesh& m = o.meshes[0];
        cMaterial& mat = m.materials[0];
        std::vector<int32_t> expected(4 * mat.faceCount, -1);
        pairwiseAdjacency(m, mat, expected);
        buildAdjacency(o);
        ASSERT_EQ(adjacencyOf(mat), expected) << "round " << round;
        // A second build over old entries writes only where edges match.
        for (int32_t f = 0; f < mat.faceCount; ++f) mat.adjacency[4 * f + f % 3] = 1000 + f;
        expected = adjacencyOf(mat);
        pairwiseAdjacency(m, mat, expected);
        buildAdjacency(o);
        ASSERT_EQ(adjacencyOf(mat), expected) << "rebuild, round " << round;
    }
}

TEST(Adjacency, LinksDuplicatedVerticesButNotMaterials) {
    // The box has four vertices of its own per side: positions link its faces.
    cObject box;
    testobj::addMesh(box, testobj::boxShape(1));
    buildAdjacency(box);
    const cMaterial& whole = box.meshes[0].materials[0];
    for (int32_t f = 0; f < whole.faceCount; ++f)
        for (int l = 0; l < 3; ++l) EXPECT_GE(whole.adjacency[4 * f + l], 0) << f << " " << l;
    // Split in two groups, the edges between them stay open.
    cObject split;
    testobj::addMesh(split, testobj::boxShape(1), 2);
    buildAdjacency(split);
    int open = 0;
    for (int g = 0; g < 2; ++g) {
        const cMaterial& mat = split.meshes[0].materials[g];
        for (int32_t f = 0; f < mat.faceCount; ++f)
            for (int l = 0; l < 3; ++l) open += mat.adjacency[4 * f + l] < 0;
    }
    // +z, -z, +x against -x, +y, -y: eight edges, open on both sides.
    EXPECT_EQ(open, 2 * 8);
    // The lit flags start unset.
    EXPECT_EQ(whole.adjacency[3], -1);
}

TEST_F(ShadowUnit, SilhouettesOfClosedOpenAndSplitMeshes) {
    struct Case {
        const char* what;
        testobj::Shape shape;
        int groups;
        std::array<float, 3> light;
        int quads;
    } cases[] = {
        {"box lit from above left: top and left side", testobj::boxShape(10), 1, {-40, 100, 0}, 6},
        {"box lit from above front right", testobj::boxShape(10), 1, {40, 100, 100}, 6},
        {"the same box in two materials", testobj::boxShape(10), 2, {40, 100, 100}, 10},
        {"open square facing the light", testobj::squareShape(10), 1, {0, 0, 100}, 4},
        {"open square facing away", testobj::squareShape(10), 1, {0, 0, -100}, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        e.objects.clear();
        e.lights.clear();
        testobj::place(e, 0, {k.shape}, {0, 0, 0}, k.groups);
        light(k.light[0], k.light[1], k.light[2]);
        const int s = newShadow(e, 0, 0);
        std::vector<float> quads;
        e.triangleCount = 0;
        EXPECT_EQ(silhouetteQuads(e, *e.shadows.at(s), quads), k.quads);
        EXPECT_EQ(quads.size(), size_t(12 * k.quads));
        EXPECT_EQ(e.triangleCount, 2 * k.quads);
        deleteShadow(e, s);
    }
}

TEST_F(ShadowUnit, QuadsRunFromTheEdgeAwayFromTheLightByTheExtrusion) {
    testobj::place(e, 0, {testobj::squareShape(10)}, {5, 0, -50});
    light(5, 0, -30);   // 20 in front of the square's centre
    const int s = newShadow(e, 0, -1);
    run(kClassShadow, "setlen", float(s), 10.9f);
    std::vector<float> q;
    ASSERT_EQ(silhouetteQuads(e, *e.shadows.at(s), q), 4);
    // In the object's space: c1, c1 + (c1 - L) x 10, c2 + (c2 - L) x 10, c2.
    const float L[3] = {0, 0, 20};
    for (int k = 0; k < 3; ++k) {
        EXPECT_FLOAT_EQ(q[3 + k], q[k] + (q[k] - L[k]) * 10);
        EXPECT_FLOAT_EQ(q[6 + k], q[9 + k] + (q[9 + k] - L[k]) * 10);
    }
    // Lights switched off cast only with nolight; every light that casts adds its own.
    e.lights.at(0)->active = false;
    EXPECT_EQ(silhouetteQuads(e, *e.shadows.at(s), q), 0);
    run(kClassShadow, "nolight", float(s), 0.5f);
    EXPECT_EQ(silhouetteQuads(e, *e.shadows.at(s), q), 4);
    light(5, 0, -10);
    EXPECT_EQ(silhouetteQuads(e, *e.shadows.at(s), q), 8);
}

TEST_F(ShadowUnit, NewTakesTheObjectAsCasterWhenTheSecondValueIsNegative) {
    const int o = kTableSlots - 1;
    testobj::place(e, o, {testobj::boxShape(1)});
    struct Case {
        float a0, a1;
        int object, caster;
    } cases[] = {
        {float(o), 0, o, 0},         // one value: the statement's second value is 0
        {float(o), -1, o, o},
        {float(o), 4, o, 4},
        {float(o), 65535, o, o},     // negative as a 16-bit number
        {float(o), 70000, o, 70000},
    };
    for (const Case& k : cases) {
        const int s = run(kClassNew, "cShadow", k.a0, k.a1).result;
        ASSERT_GE(s, 0);
        EXPECT_EQ(e.shadows.at(s)->object, k.object) << k.a1;
        EXPECT_EQ(e.shadows.at(s)->caster, k.caster) << k.a1;
        run(kClassDelete, "cShadow", float(s));
    }
    // The caster's adjacency is built at creation.
    run(kClassNew, "cShadow", float(o), float(o));
    EXPECT_TRUE(e.objects.at(o)->meshes[0].materials[0].adjacency);
}

TEST_F(ShadowUnit, CommandsSetTheirFields) {
    testobj::place(e, 0, {testobj::boxShape(1)});
    const int other = kTableSlots - 1;
    testobj::place(e, other, {testobj::boxShape(1)});
    const int s = run(kClassNew, "cShadow", 0, -1).result;
    const cShadow& sh = *e.shadows.at(s);
    EXPECT_EQ(sh.extrusion, 100);
    EXPECT_EQ(sh.colour, (std::array<float, 4>{0, 0, 0, 0.6f}));
    run(kClassShadow, "color", float(s), 0.1f, 0.2f, 0.3f, 0.4f);
    EXPECT_EQ(sh.colour, (std::array<float, 4>{0.1f, 0.2f, 0.3f, 0.4f}));
    run(kClassShadow, "volume", float(s), 1);
    EXPECT_TRUE(sh.volume);
    run(kClassShadow, "volume", float(s), 0);
    EXPECT_FALSE(sh.volume);
    run(kClassShadow, "setlen", float(s), 10.7f);
    EXPECT_EQ(sh.extrusion, 10);
    run(kClassShadow, "defobj", float(s), float(other), 0);
    EXPECT_EQ(sh.object, other);
    EXPECT_EQ(sh.caster, 0);
    run(kClassShadow, "defobj", float(s), float(other), -3);
    EXPECT_EQ(sh.caster, other);
    EXPECT_TRUE(e.objects.at(other)->meshes[0].materials[0].adjacency);
    EXPECT_FALSE(run(kClassShadow, "bogus", float(s)).recognised);
    // A slot without a shadow is ignored.
    EXPECT_TRUE(run(kClassShadow, "volume", float(kTableSlots - 1), 1).recognised);
}

TEST_F(ShadowUnit, ActiveNeedsTheSwitchACasterBelowTheCountAndALight) {
    testobj::place(e, 0, {testobj::boxShape(1)});
    const int s = run(kClassNew, "cShadow", 0, 0).result;
    run(kClassShadow, "active", float(s), 1);
    EXPECT_EQ(run(kClassStatus, "cShadow", float(s)).result, 0);   // no light
    const int l = light(0, 10, 0, false);
    e.shadowCsgEnable = false;
    run(kClassShadow, "active", float(s), 1);
    EXPECT_EQ(run(kClassStatus, "cShadow", float(s)).result, 0);
    e.shadowCsgEnable = true;
    run(kClassShadow, "defobj", float(s), 0, 1);   // caster 1: at the count
    run(kClassShadow, "active", float(s), 1);
    EXPECT_EQ(run(kClassStatus, "cShadow", float(s)).result, 0);
    run(kClassShadow, "defobj", float(s), 0, 0);
    // A light in the table is enough, switched on or not, and any value switches on.
    run(kClassShadow, "active", float(s), 0);
    EXPECT_EQ(run(kClassStatus, "cShadow", float(s)).result, 1);
    // A deleted light keeps the light count: no light slot is in use any more.
    deleteLight(e, l);
    const int t = run(kClassNew, "cShadow", 0, 0).result;
    run(kClassShadow, "active", float(t), 1);
    EXPECT_EQ(run(kClassStatus, "cShadow", float(t)).result, 0);
}

TEST_F(ShadowUnit, TableFillsDeletesAndClears) {
    for (int i = 0; i < kTableSlots; ++i) ASSERT_EQ(run(kClassNew, "cShadow", 0, 0).result, i);
    EXPECT_EQ(run(kClassNew, "cShadow", 0, 0).result, -1);
    EXPECT_EQ(run(kClassDelete, "cShadow", float(kTableSlots - 1)).result, 1);
    EXPECT_EQ(e.shadows.count, kTableSlots - 1);
    const int middle = (kTableSlots - 1) / 2;
    EXPECT_EQ(run(kClassDelete, "cShadow", float(middle)).result, 1);
    EXPECT_EQ(run(kClassNew, "cShadow", 0, 0).result, middle);
    EXPECT_EQ(run(kClassDelete, "cShadow", float(kTableSlots + 1)).result, 0);
    EXPECT_EQ(run(kClassStatus, "cShadow", float(kTableSlots + 1)).result, 0);
    run(kClassScene, "cleanup");
    EXPECT_EQ(e.shadows.count, 0);
    EXPECT_EQ(e.shadows.firstFree(), 0);
}
