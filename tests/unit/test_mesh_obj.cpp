// OBJ and MTL readers on lines written in the test: corner forms, global, negative
// and legacy block indices, polygons, seams, meshes and groups, materials, what is
// skipped, numbers, and what malformed or oversized input gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/engine.h"
#include "assets/mesh_local.h"
#include "assets/mesh_readers.h"
#include "tests/support/mesh_files.h"

namespace {

// Each test builds one of these per input: it parses the text into a fresh Engine and cObject,
// expects the load to succeed and the result to pass expectConsistent, and keeps going after a
// failure so the caller's meshCount checks still run.
struct Loaded {
    Engine e;
    cObject obj;
    explicit Loaded(const std::string& text) {
        EXPECT_TRUE(loadObjBuffer(e, obj, text.data(), text.size()));
        expectConsistent(obj);
    }
    // Does no bounds check on i; every caller asserts meshCount first.
    const cMesh& mesh(int i) const { return obj.meshes[i]; }
};

// Runs parseObj alone, so tests can check the raw meshes, groups, libraries, material names and
// skipped summary without the engine's load step.
ObjContent parsed(const std::string& text) {
    ObjContent c;
    parseObj(text.data(), text.size(), c);
    return c;
}

// The corner positions of every triangle of a mesh, in order.
std::vector<float> cornerPositions(const cMesh& m) {
    // Walks the material groups in order and copies the three floats of each corner's vertex, so
    // every triangle adds 9 floats; one face over kTri gives exactly the nine values of kTri.
    std::vector<float> out;
    for (int g = 0; g < m.materialCount; ++g)
        for (int k = 0; k < 3 * m.materials[g].faceCount; ++k) {
            const float* p = &m.vertices[3 * m.materials[g].indices[k]];
            out.insert(out.end(), p, p + 3);
        }
    return out;
}

// Three vertices of a counter-clockwise right triangle in the xy plane; tests append face lines to
// it.
const char* kTri = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";

TEST(ReaderObj, EveryCornerFormMixedInOneFile) {
    // The single normal (0 0 2) is not unit length, yet the cases expect (0 0 1), so given normals
    // come out normalised.
    const std::string pools = std::string(kTri) + "vt 0 0\nvt 1 0\nvt 0 1\nvn 0 0 2\n";
    struct Case {
        const char* face;
        std::vector<float> uv;        // per vertex
        std::vector<float> normals;   // given, per vertex; empty: none
    } cases[] = {
        {"f 1 2 3\n", {0, 0, 0, 0, 0, 0}, {}},
        {"f 1/3 2/1 3/2\n", {0, 1, 0, 0, 1, 0}, {}},
        {"f 1//1 2//1 3//1\n", {0, 0, 0, 0, 0, 0}, {0, 0, 1, 0, 0, 1, 0, 0, 1}},
        {"f 1/1/1 2/2/1 3/3/1\n", {0, 0, 1, 0, 0, 1}, {0, 0, 1, 0, 0, 1, 0, 0, 1}},
        // Mixed corners; a corner without coordinates gets zeros, one without a
        // normal none (computed).
        {"f 1/2/1 2//1 3\n", {1, 0, 0, 0, 0, 0}, {0, 0, 1, 0, 0, 1, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        Loaded l(pools + c.face);
        ASSERT_EQ(l.obj.meshCount, 1) << c.face;
        const cMesh& m = l.mesh(0);
        EXPECT_EQ(vertices(m), (std::vector<float>{0, 0, 0, 1, 0, 0, 0, 1, 0})) << c.face;
        EXPECT_EQ(triangles(m.materials[0]), (std::vector<int>{0, 1, 2})) << c.face;
        // Texture indices pick per corner: in "f 1/3 2/1 3/2" vertex 1 takes vt 3 (0,1), vertex 2
        // takes vt 1 (0,0) and vertex 3 takes vt 2 (1,0), giving {0,1, 0,0, 1,0}.
        EXPECT_EQ(texCoords(m), c.uv) << c.face;
        EXPECT_EQ(givenNormals(m), c.normals) << c.face;
    }
    // Given normals are kept by the normals pass, computed ones fill the rest.
    Loaded mixed(pools + "vn 1 0 0\nf 1//2 2//2 3\n");
    // The first two corners use the given vn 2 (1,0,0); the third has none and gets the triangle's
    // computed normal (0,0,1), and the normals pass does not overwrite the given ones.
    const cMesh& m = mixed.mesh(0);
    EXPECT_EQ(std::vector<float>(m.normals.get(), m.normals.get() + 9), (std::vector<float>{1, 0, 0, 1, 0, 0, 0, 0, 1}));
}

TEST(ReaderObj, IndicesAreGlobalAndNegativeOnesCountBackFromTheLastLine) {
    // The second object's faces start past its first vertex and reach into the first
    // object's vertices; negative indices count back from the last vertex read.
    Loaded l("o a\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 2 3 4\n"
             "o b\nv 5 0 0\nv 6 0 0\nf -1 -2 1\nf 1 2 5\n");
    ASSERT_EQ(l.obj.meshCount, 2);
    // Mesh a's face "2 3 4" reads the global vertices (1,0,0), (1,1,0) and (0,1,0).
    EXPECT_EQ(cornerPositions(l.mesh(0)), (std::vector<float>{1, 0, 0, 1, 1, 0, 0, 1, 0}));
    // After six vertices, -1 is vertex 6 (6,0,0), -2 is vertex 5 (5,0,0) and 1 is (0,0,0); the
    // second face "1 2 5" reads (0,0,0), (1,0,0) and (5,0,0) across the object boundary.
    EXPECT_EQ(cornerPositions(l.mesh(1)), (std::vector<float>{6, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 5, 0, 0}));
    EXPECT_STREQ(l.mesh(0).name, "a");
    EXPECT_STREQ(l.mesh(1).name, "b");

    // Negative coordinate and normal indices too.
    Loaded n(std::string(kTri) + "vt 0.5 0.5\nvt 0.25 0\nvn 0 1 0\nf -3/-1/-1 -2/-2/-1 -1/-1/-1\n");
    // With two vt lines, -1 is (0.25,0) and -2 is (0.5,0.5); position -3 of three vertices is
    // vertex 1.
    EXPECT_EQ(texCoords(n.mesh(0)), (std::vector<float>{0.25f, 0, 0.5f, 0.5f, 0.25f, 0}));
    EXPECT_EQ(givenNormals(n.mesh(0)), (std::vector<float>{0, 1, 0, 0, 1, 0, 0, 1, 0}));
}

TEST(ReaderObj, BlocksWrittenForTheOlderRuleCountTheirOwnVerticesFromOne) {
    // Each run of vertices followed by faces restarts at 1, coordinates belong to
    // the vertices in file order: the second block reads its own vertices.
    const std::string legacy = "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 0 1\nf 1/1 2/2 3/3\n"
                               "v 5 0 0\nv 6 0 0\nv 5 1 0\nv 6 1 0\nvt 0.5 0\nvt 1 0.5\nvt 0 0.5\nvt 1 1\n"
                               "f 1/4 2/4 3/4\nf 2 4 3\n";
    Loaded l(legacy);
    ASSERT_EQ(l.obj.meshCount, 2);
    EXPECT_EQ(vertices(l.mesh(1)), (std::vector<float>{5, 0, 0, 6, 0, 0, 5, 1, 0, 6, 1, 0}));
    // Face "2 4 3" maps to the block's own vertices 1, 3 and 2.
    EXPECT_EQ(triangles(l.mesh(1).materials[0]), (std::vector<int>{0, 1, 2, 1, 3, 2}));
    // Each vertex of the block carries the block's vt line in the same position, in file order,
    // not vt 4 repeated.
    EXPECT_EQ(texCoords(l.mesh(1)), (std::vector<float>{0.5f, 0, 1, 0.5f, 0, 0.5f, 1, 1}));

    // The same shape written with global indices reads the same vertices.
    Loaded global("v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\nv 5 0 0\nv 6 0 0\nv 5 1 0\nv 6 1 0\nf 4 5 6\nf 5 7 6\n");
    ASSERT_EQ(global.obj.meshCount, 2);
    EXPECT_EQ(cornerPositions(global.mesh(1)), cornerPositions(l.mesh(1)));

    // A later block whose indices reach its own vertices when read globally is global.
    Loaded reach("v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\nv 9 9 9\nv 8 8 8\nf 1 4 5\n");
    // Index 1 reads (0,0,0) from the first block, and 4 and 5 read this block's (9,9,9) and
    // (8,8,8).
    EXPECT_EQ(cornerPositions(reach.mesh(1)), (std::vector<float>{0, 0, 0, 9, 9, 9, 8, 8, 8}));
}

TEST(ReaderObj, PolygonsOfAnyCornerCountKeepTheirShapeConcaveOnesToo) {
    struct Case {
        const char* what;
        std::string verts;
        std::string face;
        double area;
    } cases[] = {
        {"square", "v 0 0 0\nv 2 0 0\nv 2 2 0\nv 0 2 0\n", "f 1 2 3 4\n", 4},
        {"dart (reflex corner 3)", "v 0 0 0\nv 4 0 0\nv 1 1 0\nv 0 4 0\n", "f 1 2 3 4\n", 4},
        {"dart (reflex corner 1)", "v 1 1 0\nv 0 4 0\nv 0 0 0\nv 4 0 0\n", "f 1 2 3 4\n", 4},
        {"L-shape, in the xz plane", "v 0 0 0\nv 0 0 -2\nv 1 0 -2\nv 1 0 -1\nv 2 0 -1\nv 2 0 0\n",
         "f 1 6 5 4 3 2\n", 3},
        {"comb", "v 0 0 0\nv 5 0 0\nv 5 3 0\nv 4 3 0\nv 4 1 0\nv 3 1 0\nv 3 3 0\nv 2 3 0\nv 2 1 0\nv 1 1 0\nv 1 3 0\nv 0 3 0\n",
         "f 1 2 3 4 5 6 7 8 9 10 11 12\n", 11},
    };
    for (const Case& c : cases) {
        Loaded l(c.verts + c.face);
        ASSERT_EQ(l.obj.meshCount, 1) << c.what;
        const std::vector<float> p = cornerPositions(l.mesh(0));
        // Corners are counted as the spaces in the face line: "f 1 2 3 4\n" has four, so a square
        // must give two triangles of 9 floats each.
        const size_t corners = std::count(c.face.begin(), c.face.end(), ' ');
        ASSERT_EQ(p.size() / 9, corners - 2) << c.what;
        // The triangles cover the polygon exactly: each turns the polygon's way and
        // their areas add up to its area.
        double total = 0;
        for (size_t t = 0; t < p.size(); t += 9) {
            // Two edges from the first corner; their cross product points along the triangle's
            // normal, and its length is twice the triangle's area.
            double a[3] = {p[t + 3] - p[t], p[t + 4] - p[t + 1], p[t + 5] - p[t + 2]};
            double b[3] = {p[t + 6] - p[t], p[t + 7] - p[t + 1], p[t + 8] - p[t + 2]};
            double n[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
            // For polygons in the xy plane n[1] is zero and the z part is checked; for the L-shape
            // at y = 0 both n[0] and n[2] vanish and n[1] carries the sign.
            const double up = n[1] != 0 ? n[1] : n[2];   // the polygon faces +z or +y
            EXPECT_GT(up, 0) << c.what << " triangle " << t / 9;
            total += std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]) / 2;
        }
        // The comb is a 5 x 3 rectangle less two notches of 1 x 2, so 15 - 4 = 11; the darts'
        // shoelace sum is 8, giving an area of 4.
        EXPECT_NEAR(total, c.area, 1e-6) << c.what;
    }
    // A degenerate polygon (all corners on a line) still gives n - 2 triangles.
    Loaded line("v 0 0 0\nv 1 0 0\nv 2 0 0\nv 3 0 0\nv 4 0 0\nf 1 2 3 4 5\n");
    // Five collinear corners still give 5 - 2 = 3 faces.
    EXPECT_EQ(line.mesh(0).materials[0].faceCount, 3);
}

TEST(ReaderObj, ACubeWithPerFaceCoordinatesKeepsEachFaceTextureWhole) {
    // Eight positions; each face maps its own cell of a picture strip, so every
    // corner shared by three faces becomes three vertices.
    std::string cube = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 0 1\nv 1 0 1\nv 1 1 1\nv 0 1 1\n";
    for (int k = 0; k < 6; ++k)
        for (auto [u, v] : {std::pair{k, 0}, {k + 1, 0}, {k + 1, 1}, {k, 1}})
            cube += "vt " + std::to_string(u / 6.0) + " " + std::to_string(v) + "\n";
    const int faces[6][4] = {{1, 4, 3, 2}, {5, 6, 7, 8}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 4, 8, 7}, {4, 1, 5, 8}};
    for (int k = 0; k < 6; ++k) {
        cube += "f";
        // Corner c of face k is written as "position/4k+c+1".
        for (int c = 0; c < 4; ++c) cube += " " + std::to_string(faces[k][c]) + "/" + std::to_string(4 * k + c + 1);
        cube += "\n";
    }
    Loaded l(cube);
    ASSERT_EQ(l.obj.meshCount, 1);
    const cMesh& m = l.mesh(0);
    // Each of the 24 face corners has its own texture coordinate, so none of them merge: 8
    // positions x 3 faces = 24 vertices.
    EXPECT_EQ(m.vertexCount, 24);
    const cMaterial& g = m.materials[0];
    // Six quads of two triangles each.
    ASSERT_EQ(g.faceCount, 12);
    // Each face's two triangles together use the four corners of its own cell.
    for (int face = 0; face < 6; ++face) {
        std::set<std::pair<float, float>> uv, cell;
        for (int k = 0; k < 6; ++k) {
            // Assumes each quad's two triangles sit next to each other in face order, six indices
            // per face.
            const int v = g.indices[6 * face + k];
            uv.insert({m.texCoords[2 * v], m.texCoords[2 * v + 1]});
        }
        for (auto [u, v] : {std::pair{face, 0}, {face + 1, 0}, {face + 1, 1}, {face, 1}})
            cell.insert({std::stof(std::to_string(u / 6.0)), static_cast<float>(v)});
        EXPECT_EQ(uv, cell) << face;
    }
}

TEST(ReaderObj, ObjectsAndGroupsStartMeshesAndMaterialsStartGroups) {
    ObjContent c = parsed("mtllib a.mtl b.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\n"
                          "g first\nusemtl red\nf 1 2 3\nusemtl blue\nf 2 4 3\nusemtl red\nf 1 2 4\n"
                          "g second\nf 1 3 4\ng\nusemtl\nf 1 2 3\n");
    // Three meshes: "first", "second", and one started by the bare "g".
    ASSERT_EQ(c.meshes.size(), 3u);
    EXPECT_STREQ(c.meshes[0].name, "first");
    EXPECT_STREQ(c.meshes[1].name, "second");
    // The whole rest of the mtllib statement is kept as one string.
    EXPECT_EQ(c.libraries, std::vector<std::string>{"a.mtl b.mtl"});
    // Names are stored once each in first-use order: red, blue, and "" from the bare usemtl.
    EXPECT_EQ(c.materials, (std::vector<std::string>{"red", "blue", ""}));
    // A material used twice in a mesh is one group; the material goes on into the
    // next group statement.
    ASSERT_EQ(c.meshes[0].materialCount, 2);
    EXPECT_EQ(c.meshes[0].materials[0].faceCount, 2);
    EXPECT_EQ(c.meshes[0].materials[1].faceCount, 1);
    // Four groups: (first, red), (first, blue), (second, red carried over from the last usemtl),
    // and (third mesh, "").
    ASSERT_EQ(c.groups.size(), 4u);
    EXPECT_EQ(c.groups[0].material, 0);
    EXPECT_EQ(c.groups[1].material, 1);
    EXPECT_EQ(c.groups[2].mesh, 1);
    EXPECT_EQ(c.groups[2].material, 0);
    EXPECT_EQ(c.groups[3].material, 2);
    // Only the vertices each mesh uses (the block's vertices stay with a mesh only
    // when it is the block's one mesh).
    EXPECT_EQ(c.meshes[1].vertexCount, 3);
    // Without any material: white diffuse.
    Loaded plain(std::string(kTri) + "f 1 2 3\n");
    const cMaterial& g = plain.mesh(0).materials[0];
    EXPECT_EQ(g.diffuse, (std::array<float, 4>{1, 1, 1, 1}));
    EXPECT_EQ(g.ambient, (std::array<float, 4>{0, 0, 0, 1}));
    EXPECT_FALSE(g.transparent);
}

TEST(ReaderObj, TheBlocksOneMeshKeepsItsVerticesInFileOrder) {
    // A grid for a water surface: faces use few vertices, the mesh keeps them all.
    std::string grid;
    for (int k = 0; k < 16; ++k) grid += "v " + std::to_string(k) + " 0 0\n";
    // The degenerate "f 1 1 1" is kept as the triangle 0 0 0, and only vertices 1 to 3 are used,
    // yet all 16 stay.
    Loaded l(grid + "f 1 1 1\nf 3 2 1\n");
    ASSERT_EQ(l.obj.meshCount, 1);
    EXPECT_EQ(l.mesh(0).vertexCount, 16);
    EXPECT_EQ(l.mesh(0).vertices[3 * 15], 15.0f);
    EXPECT_EQ(triangles(l.mesh(0).materials[0]), (std::vector<int>{0, 0, 0, 2, 1, 0}));
}

TEST(ReaderObj, WhatIsSkippedIsSaidOnce) {
    struct Case {
        std::string lines;
        std::string skipped;
    } cases[] = {
        {"f 1 2 3\n", ""},
        {"s 1\nf 1 2 3\ns off\nl 1 2\np 1\np 2\n", "1 line (l), 2 point statements (p), 2 smoothing groups (s)"},
        {"f 1 2 3\nvp 0.5\ncurv 0 1 1 2\n", "2 unknown statements (first \"vp\")"},
        {"f 1 2 9\nf 0 1 2\nf 1/7 2 3\nf 1 2\n", "3 faces with indices the file does not have, 1 face of fewer than three corners"},
    };
    for (const Case& c : cases) EXPECT_EQ(parsed(std::string(kTri) + c.lines).skipped, c.skipped) << c.lines;

    MeshFolder dir;
    dir.write("noisy.obj", std::string(kTri) + "s 1\nusemtl gone\nf 1 2 3\nl 1 2\n");
    Engine e;
    e.dataFolder = dir.path;
    cObject obj;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(loadObjFile(e, obj, dir.path + "noisy.obj"));
    cObject again;
    // The same file is loaded a second time, yet the captured output must hold the message only
    // once.
    loadObjFile(e, again, dir.path + "noisy.obj");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Valdrin 2.11 - mesh noisy.obj: skipped 1 line (l), 1 smoothing group (s); material \"gone\" not found\n");
}

TEST(ReaderObj, NumbersReadAsScanfWouldForWellFormedInput) {
    for (const char* s : {"1", "-2.5", "+3.25", "1e3", "1.5E-3", ".5", "5.", "-.75", "123456789.123",
                          "3.4028235e38", "1.17549435e-38", "0.1", "0.3", "-0", "16777217", "2.718281828459045",
                          "0000012.5000", "1e+2"}) {
        // Values are separated by both spaces and a tab.
        Loaded l(std::string("v ") + s + " " + s + "\t" + s + "\nf 1 1 1\n");
        // The expected value comes from strtof, so rounding matches the C library: 16777217 cannot
        // be held in a float and becomes 16777216, and "-0" keeps its sign bit.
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
        {"v 1 2 3 0.5 0.5 0.5\n", {1, 2, 3}},  // vertex colours are ignored
        {"v -\n", {0, 0, 0}},
    };
    for (const Case& c : cases) {
        // The face line keeps the vertex in a mesh, since vertices without faces give no mesh at
        // all.
        Loaded l(std::string(c.line) + "f 1 1 1\n");
        ASSERT_EQ(l.obj.meshCount, 1) << c.line;
        EXPECT_EQ(vertices(l.mesh(0)), c.xyz) << c.line;
    }
}

TEST(ReaderObj, TextOtherToolsWrite) {
    const std::string box = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
    std::string utf16be = "\xFE\xFF", utf16le = "\xFF\xFE";
    // Each byte becomes two with a zero partner, which is enough for this ASCII text in both byte
    // orders.
    for (char ch : box) {
        utf16be += std::string(1, '\0') + ch;
        utf16le += std::string(1, ch) + '\0';
    }
    for (const std::string& text : {std::string("\xEF\xBB\xBF") + box, utf16be, utf16le,
                                    std::string("v 0 0 0\nv 1 \\\n0 0\nv 0 1 0\nf 1 \\\r\n2 3")}) {
        Loaded l(text);
        ASSERT_EQ(l.obj.meshCount, 1);
        EXPECT_EQ(vertices(l.mesh(0)), (std::vector<float>{0, 0, 0, 1, 0, 0, 0, 1, 0}));
        EXPECT_EQ(l.mesh(0).materials[0].faceCount, 1);
    }
}

TEST(ReaderObj, EmptyInputGivesNoMeshesAndAMissingFileFails) {
    // Each of these inputs still loads successfully but yields no mesh: no statements, no faces, a
    // face whose indices point at no vertex, and vertices without faces.
    for (const char* text : {"", "\n\n", "# nothing\ng group\nusemtl m\n", "f 1 2 3\n", "v 1 2 3\nvt 0 0\n"}) {
        Loaded l(text);
        EXPECT_EQ(l.obj.meshCount, 0) << text;
    }
    Engine e;
    cObject obj;
    EXPECT_FALSE(loadObjFile(e, obj, "/nonexistent/valdrin/x.obj"));
}

TEST(ReaderObj, MeshesAbove65536VerticesAreCutIntoMeshesThatFit) {
    // A 300 x 230 grid: 69,000 vertices, two triangles per cell, in two groups.
    const int w = 300, h = 230;
    std::string text;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) text += "v " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(x ^ y) + "\n";
    std::vector<int> want;
    for (int y = 0; y + 1 < h; ++y) {
        for (int x = 0; x + 1 < w; ++x) {
            // For each cell with corners a, b (right), c (up) and d (diagonal), the triangles are
            // a b d and a d c.
            int a = y * w + x, b = a + 1, c = a + w, d = c + 1;
            for (int v : {a, b, d, a, d, c}) want.push_back(v);
        }
    }
    for (size_t k = 0; k < want.size(); k += 3) {
        // The usemtl goes in halfway through, rounded down to a whole face: 136942 triangles give
        // 410826 indices, and it lands before triangle 68471.
        if (k == want.size() / 2 / 3 * 3) text += "usemtl second\n";
        text += "f " + std::to_string(want[k] + 1) + " " + std::to_string(want[k + 1] + 1) + " " + std::to_string(want[k + 2] + 1) + "\n";
    }
    Loaded l(text);
    ASSERT_GE(l.obj.meshCount, 2);
    // Every face survives, in order, with the positions it had.
    size_t face = 0;
    for (int i = 0; i < l.obj.meshCount; ++i) {
        const cMesh& m = l.mesh(i);
        EXPECT_LE(m.vertexCount, 65536);
        for (int gi = 0; gi < m.materialCount; ++gi) {
            const cMaterial& g = m.materials[gi];
            for (int f = 0; f < g.faceCount; ++f, ++face) {
                for (int k = 0; k < 3; ++k) {
                    int v = want[3 * face + k];
                    const float* p = &m.vertices[3 * g.indices[3 * f + k]];
                    // Vertex v sits at x = v % w and y = v / w.
                    ASSERT_EQ(p[0], static_cast<float>(v % w));
                    ASSERT_EQ(p[1], static_cast<float>(v / w));
                    ASSERT_EQ(p[2], static_cast<float>((v % w) ^ (v / w)));
                }
            }
        }
    }
    EXPECT_EQ(face, want.size() / 3);
}

TEST(ReaderObj, FileIsFoundWithoutRegardToCase) {
    MeshFolder dir;
    dir.write("Box.OBJ", std::string(kTri) + "f 1 2 3\n");
    Engine e;
    cObject obj;
    // The file on disk is Box.OBJ, but box.obj finds it.
    EXPECT_TRUE(loadObjFile(e, obj, dir.path + "box.obj"));
    EXPECT_EQ(obj.meshCount, 1);
}

TEST(ReaderMtl, ColoursOpacityAndMaps) {
    std::vector<MtlMaterial> m;
    std::string skipped;
    const std::string text =
        "# a library\nnewmtl red\nKa 0.1 0.2 0.3\nKd 1 0 0\nKs 0.5\nNs 500\nd 0.25\nTr 0.9\n"
        "map_Kd -o 0.5 0.5 -s 2 2 1 -clamp on -bm 0.3 wood grain.tga\nillum 2\nNi 1.5\n"
        "newmtl plain\nTr 0.75\nmap_Bump bump.png\n"
        "newmtl my material\nKd 2 -1 0.5\n";
    parseMtl(text.data(), text.size(), m, skipped);
    ASSERT_EQ(m.size(), 3u);
    EXPECT_EQ(m[0].name, "red");
    EXPECT_EQ(m[0].ambient, (std::array<float, 3>{0.1f, 0.2f, 0.3f}));
    EXPECT_EQ(m[0].diffuse, (std::array<float, 3>{1, 0, 0}));
    // A single Ks value fills all three channels.
    EXPECT_EQ(m[0].specular, (std::array<float, 3>{0.5f, 0.5f, 0.5f}));
    // Ns 500 is not stored as given but as 64.
    EXPECT_FLOAT_EQ(m[0].shininess, 64);
    EXPECT_FLOAT_EQ(m[0].opacity, 0.25f);   // d wins over Tr
    // The -o, -s, -clamp and -bm options are skipped along with their arguments; the rest, space
    // included, is the file name.
    EXPECT_EQ(m[0].map, "wood grain.tga");
    // Tr 0.75 gives opacity 1 - 0.75.
    EXPECT_FLOAT_EQ(m[1].opacity, 0.25f);   // Tr is the transparency
    // With no Kd, diffuse stays white.
    EXPECT_EQ(m[1].diffuse, (std::array<float, 3>{1, 1, 1}));
    EXPECT_EQ(m[1].map, "");
    EXPECT_EQ(m[2].name, "my material");
    EXPECT_EQ(m[2].diffuse, (std::array<float, 3>{1, 0, 0.5f}));   // clamped
    // Unhandled keywords are listed once each, comma-separated.
    EXPECT_EQ(skipped, "illum, Ni, map_Bump");
}

TEST(ReaderMtl, LibrariesGiveTheGroupsTheirColoursInsideTheDataFolderOnly) {
    MeshFolder dir;
    dir.write("lib.mtl", std::string("newmtl glass\nKd 0 0.5 1\nKa 0.25 0.25 0.25\nd 0.5\nnewmtl wood\nKd 0.5 0.25 0\n"));
    dir.write("more.mtl", std::string("newmtl stone\nKd 0.5 0.5 0.5\n"));
    const std::string faces = std::string(kTri) + "usemtl glass\nf 1 2 3\nusemtl wood\nf 1 3 2\nusemtl stone\nf 2 1 3\n"
                                                  "usemtl nowhere\nf 3 2 1\n";
    struct Case {
        std::string mtllib;
        std::array<float, 4> glass, stone;
        const char* said;
    };
    // Diffuse holds rgb with the material's opacity as alpha: glass, with d 0.5, gets alpha 0.5.
    const std::array<float, 4> glass{0, 0.5f, 1, 0.5f}, stone{0.5f, 0.5f, 0.5f, 1}, none{1, 1, 1, 1};
    Case cases[] = {
        {"mtllib lib.mtl more.mtl\n", glass, stone, "material \"nowhere\" not found"},
        {"mtllib ./lib.mtl\nmtllib ../more.mtl\n", glass, none,
         "material library \"../more.mtl\" refused: it holds a path separator or \"..\"; material \"stone\" not found; "
         "material \"nowhere\" not found"},
        {"mtllib gone.mtl\n", none, none, "material library gone.mtl not found; material \"glass\" not found"},
    };
    for (const Case& c : cases) {
        dir.write("m.obj", c.mtllib + faces);
        Engine e;
        e.dataFolder = dir.path;
        cObject obj;
        testing::internal::CaptureStderr();
        ASSERT_TRUE(loadObjFile(e, obj, dir.path + "m.obj"));
        const std::string err = testing::internal::GetCapturedStderr();
        ASSERT_EQ(obj.meshCount, 1);
        const cMesh& m = obj.meshes[0];
        // One group per usemtl, even for a name no library defines.
        ASSERT_EQ(m.materialCount, 4) << c.mtllib;
        EXPECT_EQ(m.materials[0].diffuse, c.glass) << c.mtllib;
        EXPECT_EQ(m.materials[2].diffuse, c.stone) << c.mtllib;
        // A name no library defines always draws white.
        EXPECT_EQ(m.materials[3].diffuse, none) << c.mtllib;
        // Opacity below 1 draws in the transparent pass.
        EXPECT_EQ(m.materials[0].transparent, c.glass[3] < 1) << c.mtllib;
        EXPECT_EQ(obj.hasTransparency, c.glass[3] < 1) << c.mtllib;
        EXPECT_NE(err.find(c.said), std::string::npos) << err;
    }
}

}  // namespace
