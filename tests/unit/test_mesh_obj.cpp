// OBJ reader on lines written in the test: blocks, face patterns, numbers with the
// meaning of "%f" and "%d", and what malformed or oversized input gives.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/engine.h"
#include "assets/mesh_readers.h"
#include "tests/support/mesh_files.h"

namespace {

struct Loaded {
    Engine e;
    cObject obj;
    explicit Loaded(const std::string& text) {
        EXPECT_TRUE(loadObjBuffer(e, obj, text.data(), text.size()));
        expectConsistent(obj);
    }
    const cMesh& mesh(int i) const { return obj.meshes[i]; }
};

const char* kTri = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";

TEST(ReaderObj, TwoBlocksGiveTwoMeshesEachIndexedFromZero) {
    Loaded l("# two objects\no a\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nusemtl x\ns off\nf 1 2 3\nf 1 3 4\n"
             "o b\nv 5 0 0\nv 6 0 0\nv 6 1 0\nf 5 6 7\n");
    ASSERT_EQ(l.obj.meshCount, 2);
    EXPECT_EQ(l.mesh(0).vertexCount, 4);
    EXPECT_EQ(triangles(l.mesh(0).materials[0]), (std::vector<int>{0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(l.mesh(1).vertexCount, 3);
    EXPECT_EQ(triangles(l.mesh(1).materials[0]), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(vertices(l.mesh(1)), (std::vector<float>{5, 0, 0, 6, 0, 0, 6, 1, 0}));
    // One group, fixed colours, no name, no textures.
    const cMaterial& g = l.mesh(1).materials[0];
    EXPECT_EQ(l.mesh(1).materialCount, 1);
    EXPECT_EQ(g.ambient, (std::array<float, 4>{1, 1, 1, 1}));
    EXPECT_EQ(g.diffuse, (std::array<float, 4>{0, 0, 0, 1}));
    EXPECT_EQ(g.specular, (std::array<float, 4>{0, 0, 0, 1}));
    EXPECT_STREQ(l.mesh(1).name, "");
    for (int16_t t : g.texture) EXPECT_EQ(t, 0);
}

TEST(ReaderObj, FaceStatements) {
    struct Case {
        const char* lines;   // after three vertices
        std::vector<int> triangles;
    } cases[] = {
        {"f 1 2 3\n", {0, 1, 2}},
        {"f 1 2 3 4 5\n", {0, 1, 2}},                       // polygons keep their first triangle
        {"f\t1\t2   3\r\n", {0, 1, 2}},
        {"f 1 2\n", {}},                                    // a face needs three corners
        {"f 1 2 x\n", {}},
        {"f 1//1 2//2 3//3\n", {}},                          // normal-only corners do not fit "%d %d %d"
        {"f 3 1 2\n", {}},                                  // 3 becomes 0: 1 and 2 fall below the block
        {"f 1 2 3\nf 1 2 9\nf -1 2 3\n", {0, 1, 2}},         // outside the block: dropped
        {"vt 0 0\nvt 1 0\nvt 0 1\n", {}},                    // no face at all
    };
    for (const Case& c : cases) {
        Loaded l(std::string(kTri) + c.lines);
        ASSERT_EQ(l.obj.meshCount, 1) << c.lines;
        EXPECT_EQ(triangles(l.mesh(0).materials[0]), c.triangles) << c.lines;
    }
}

TEST(ReaderObj, CoordinatesBelongToVerticesInFileOrder) {
    // Pairs are read in a block with coordinates; the coordinate index is not used.
    Loaded pairs(std::string(kTri) + "vt 0.5 0.25\nvt 1 0\nvt 0 1\nvn 0 0 1\nf 1/3 2/1 3/2\n");
    ASSERT_EQ(pairs.obj.meshCount, 1);
    EXPECT_EQ(triangles(pairs.mesh(0).materials[0]), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(texCoords(pairs.mesh(0)), (std::vector<float>{0.5f, 0.25f, 1, 0, 0, 1}));

    // Triples in a block with coordinates are read with the pair pattern: the normal
    // index disturbs it and the face cannot be read.
    Loaded triples(std::string(kTri) + "vt 0 0\nvt 1 0\nvt 0 1\nf 1/1/1 2/2/2 3/3/3\n");
    EXPECT_EQ(triples.mesh(0).materials[0].faceCount, 0);

    // Fewer coordinates than vertices: the rest are zeros; none at all: all zeros.
    Loaded fewer(std::string(kTri) + "vt 0.5 0.5\nf 1/1 2/1 3/1\n");
    EXPECT_EQ(texCoords(fewer.mesh(0)), (std::vector<float>{0.5f, 0.5f, 0, 0, 0, 0}));
    Loaded none(std::string(kTri) + "f 1 2 3\n");
    EXPECT_EQ(texCoords(none.mesh(0)), (std::vector<float>(6, 0.0f)));
}

TEST(ReaderObj, AnyVertexLineAfterFacesStartsANewBlock) {
    struct Case {
        const char* second;
        const char* face;
    } cases[] = {{"v 0 0 1\n", "f 4 5 6\n"}, {"vt 0 0\n", "f 4/1 5/1 6/1\n"}, {"vn 0 0 1\n", "f 4 5 6\n"}};
    for (auto [second, face] : cases) {
        Loaded l(std::string(kTri) + "f 1 2 3\n" + second + "v 0 0 2\nv 1 0 2\nv 0 1 2\n" + face);
        ASSERT_EQ(l.obj.meshCount, 2) << second;
        EXPECT_EQ(triangles(l.mesh(1).materials[0]), (std::vector<int>{0, 1, 2})) << second;
    }
}

TEST(ReaderObj, NumbersReadAsScanfWouldForWellFormedInput) {
    for (const char* s : {"1", "-2.5", "+3.25", "1e3", "1.5E-3", ".5", "5.", "-.75", "123456789.123",
                          "3.4028235e38", "1.17549435e-38", "0.1", "0.3", "-0", "16777217", "2.718281828459045",
                          "0000012.5000", "1e+2"}) {
        Loaded l(std::string("v ") + s + " " + s + "\t" + s + "\n");
        float want = strtof(s, nullptr);
        ASSERT_EQ(l.obj.meshCount, 1) << s;
        EXPECT_EQ(vertices(l.mesh(0)), (std::vector<float>{want, want, want})) << s;
    }
}

TEST(ReaderObj, MalformedNumbersEndTheStatementWithZeros) {
    struct Case {
        const char* line;
        std::vector<float> xyz;
    } cases[] = {
        {"v 1 abc 3\n", {1, 0, 0}},
        {"v 1,2,3\n", {1, 0, 0}},
        {"v 1.5.25 7\n", {1.5f, 0.25f, 7}},   // "%f" stops where a number ends
        {"v nan 1 2\n", {0, 0, 0}},
        {"v inf 1 2\n", {0, 0, 0}},
        {"v 1e999 1 2\n", {0, 0, 0}},
        {"v 0x10 1 2\n", {0, 0, 0}},         // no hexadecimal: "0", then "x" stops
        {"v\n", {}},                          // "v" without a blank is no vertex
        {"v -\n", {0, 0, 0}},
    };
    for (const Case& c : cases) {
        Loaded l(c.line);
        if (c.xyz.empty()) {
            EXPECT_EQ(l.obj.meshCount, 0) << c.line;
            continue;
        }
        ASSERT_EQ(l.obj.meshCount, 1) << c.line;
        EXPECT_EQ(vertices(l.mesh(0)), c.xyz) << c.line;
    }
}

TEST(ReaderObj, EmptyInputGivesNoMeshesAndAMissingFileFails) {
    for (const char* text : {"", "\n\n", "# nothing\ng group\nusemtl m\n", "f 1 2 3\n"}) {
        Loaded l(text);
        EXPECT_EQ(l.obj.meshCount, 0) << text;
    }
    Engine e;
    cObject obj;
    EXPECT_FALSE(loadObjFile(e, obj, "/nonexistent/valdrin/x.obj"));
}

TEST(ReaderObj, ABlockAbove65536VerticesIsCutIntoMeshesThatFit) {
    // A 300 x 230 grid: 69,000 vertices, two triangles per cell.
    const int w = 300, h = 230;
    std::string text;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) text += "v " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(x ^ y) + "\n";
    std::vector<int> want;
    for (int y = 0; y + 1 < h; ++y) {
        for (int x = 0; x + 1 < w; ++x) {
            int a = y * w + x, b = a + 1, c = a + w, d = c + 1;
            for (int v : {a, b, d, a, d, c}) want.push_back(v);
        }
    }
    for (size_t k = 0; k < want.size(); k += 3)
        text += "f " + std::to_string(want[k] + 1) + " " + std::to_string(want[k + 1] + 1) + " " + std::to_string(want[k + 2] + 1) + "\n";

    Loaded l(text);
    ASSERT_GE(l.obj.meshCount, 2);
    // Every face survives, in order, with the positions it had.
    size_t face = 0;
    for (int i = 0; i < l.obj.meshCount; ++i) {
        const cMesh& m = l.mesh(i);
        EXPECT_LE(m.vertexCount, 65536);
        const cMaterial& g = m.materials[0];
        for (int f = 0; f < g.faceCount; ++f, ++face) {
            for (int k = 0; k < 3; ++k) {
                int v = want[3 * face + k];
                const float* p = &m.vertices[3 * g.indices[3 * f + k]];
                ASSERT_EQ(p[0], static_cast<float>(v % w));
                ASSERT_EQ(p[1], static_cast<float>(v / w));
                ASSERT_EQ(p[2], static_cast<float>((v % w) ^ (v / w)));
            }
        }
    }
    EXPECT_EQ(face, want.size() / 3);
}

TEST(ReaderObj, FileIsFoundWithoutRegardToCase) {
    char tmpl[] = "/tmp/valdrin-obj-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    std::filesystem::path dir = tmpl;
    std::ofstream(dir / "Box.OBJ") << kTri << "f 1 2 3\n";
    Engine e;
    cObject obj;
    EXPECT_TRUE(loadObjFile(e, obj, (dir / "box.obj").string()));
    EXPECT_EQ(obj.meshCount, 1);
    std::filesystem::remove_all(dir);
}

}  // namespace
