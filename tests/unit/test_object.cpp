// Object model without a GL context: bounds, normals and tangent frames, scaling, the
// cull switch, placement, and loadObject over a temporary data folder.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/engine.h"
#include "assets/mesh_readers.h"
#include "app/dispatcher.h"
#include "tests/support/mesh_files.h"
#include "tests/support/commands.h"

namespace fs = std::filesystem;

namespace {

// Sets the count, allocates a fresh array and moves the meshes into it.
void adopt(cObject& obj, std::vector<cMesh> meshes) {
    obj.meshCount = static_cast<int32_t>(meshes.size());
    obj.meshes = std::make_unique<cMesh[]>(meshes.size());
    for (size_t i = 0; i < meshes.size(); ++i) obj.meshes[i] = std::move(meshes[i]);
}

// Reads vertex v's normal as an xyz triple.
Vec3 normal(const cMesh& m, int v) { return {m.normals[3 * v], m.normals[3 * v + 1], m.normals[3 * v + 2]}; }
Vec3 faceNormal(const cMaterial& g, int f) {
    return {g.faceNormals[3 * f], g.faceNormals[3 * f + 1], g.faceNormals[3 * f + 2]};
}

TEST(Bounds, CoordinatesAreTruncatedAndCornersKeepTheirOrder) {
    cObject obj;
    std::vector<cMesh> meshes;
    meshes.push_back(makeMesh("a", {2.7f, -3.9f, 0.5f, -1.2f, 5.8f, -7.9f}, {}));
    meshes.push_back(makeMesh("empty", {}, {}));
    meshes.push_back(makeMesh("b", {10.5f, 0, 0}, {}));
    adopt(obj, std::move(meshes));
    computeBounds(obj);
    const Corners& a = obj.meshes[0].localCorners;
    // Each value is truncated toward zero: 2.7 to 2, -1.2 to -1, 5.8 to 5, -3.9 to -3, 0.5 to 0
    // and -7.9 to -7. Corners 0 to 3 lie at max z in the order (min x, max y), (max x, max y),
    // (max x, min y), (min x, min y), and corners 4 to 7 repeat that order at min z.
    EXPECT_EQ(a[0], (Vec3{-1, 5, 0}));
    EXPECT_EQ(a[1], (Vec3{2, 5, 0}));
    EXPECT_EQ(a[2], (Vec3{2, -3, 0}));
    EXPECT_EQ(a[3], (Vec3{-1, -3, 0}));
    EXPECT_EQ(a[4], (Vec3{-1, 5, -7}));
    EXPECT_EQ(a[5], (Vec3{2, 5, -7}));
    EXPECT_EQ(a[6], (Vec3{2, -3, -7}));
    EXPECT_EQ(a[7], (Vec3{-1, -3, -7}));
    // A mesh without vertices keeps an inverted box, which widens nothing.
    EXPECT_EQ(obj.meshes[1].localCorners[7], (Vec3{65535, 65535, 65535}));
    EXPECT_EQ(obj.meshes[1].localCorners[1], (Vec3{-65535, -65535, -65535}));
    EXPECT_EQ(obj.localCorners[7], (Vec3{-1, -3, -7}));
    // The object box merges a and b: max x is 10 from b's 10.5, while y and z come from a.
    EXPECT_EQ(obj.localCorners[1], (Vec3{10, 5, 0}));
}

// v0..v3 used by three faces in two groups (one degenerate), v4 by none.
cObject normalsFixture(int frontFace) {
    cObject obj;
    obj.frontFace = frontFace;
    std::vector<cMesh> meshes;
    // Vertex 4 at (5,5,5) is used by no face.
    meshes.push_back(makeMesh("n", {0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 2, 5, 5, 5}, {}));
    cMesh& m = meshes[0];
    m.materialCount = 2;
    m.materials = std::make_unique<cMaterial[]>(2);
    // The triangle (0,0,0), (2,0,0), (0,2,0) is counter-clockwise seen from +z.
    setGroup(m.materials[0], {0, 1, 2}, 1);       // in the xy plane
    // The triangle (0,0,0), (0,0,2), (2,0,0) has edge cross product (0,4,0), which points to +y.
    setGroup(m.materials[1], {0, 3, 1, 0, 0, 1}, 1);  // in the xz plane; then a degenerate one
    adopt(obj, std::move(meshes));
    computeNormals(obj);
    return obj;
}

TEST(Normals, FaceNormalsLeaveTheFrontFace) {
    struct Case {
        int frontFace;
        float sign;
    } cases[] = {{GL_CCW, 1}, {GL_CW, -1}, {2, 1}};
    for (const Case& c : cases) {
        cObject obj = normalsFixture(c.frontFace);
        const cMesh& m = obj.meshes[0];
        EXPECT_EQ(faceNormal(m.materials[0], 0), (Vec3{0, 0, c.sign})) << c.frontFace;
        EXPECT_EQ(faceNormal(m.materials[1], 0), (Vec3{0, c.sign, 0})) << c.frontFace;
        EXPECT_EQ(faceNormal(m.materials[1], 1), (Vec3{0, 0, 0})) << c.frontFace;
    }
}

TEST(Normals, VertexNormalsAreTheMeanOfTheFacesUsingThem) {
    cObject obj = normalsFixture(GL_CCW);
    const cMesh& m = obj.meshes[0];
    // v0 is used by all three faces (the degenerate one counts once), v1 by all three.
    const float third = 1.0f / 3.0f;
    // v0 is (0,0,1) + (0,1,0) + zero over 3 faces, giving (0, 1/3, 1/3); the mean is not
    // renormalised.
    EXPECT_EQ(normal(m, 0), (Vec3{0, third, third}));
    EXPECT_EQ(normal(m, 1), (Vec3{0, third, third}));
    EXPECT_EQ(normal(m, 2), (Vec3{0, 0, 1}));
    EXPECT_EQ(normal(m, 3), (Vec3{0, 1, 0}));
    // v4, which no face uses, keeps a zero normal.
    EXPECT_EQ(normal(m, 4), (Vec3{0, 0, 0}));   // unused: zero
}

// A unit quad in the xy plane, counter-clockwise seen from +z, u along x, v along y.
cObject quad(Engine&) {
    cObject obj;
    // With bump set, computeNormals also builds tangent frames.
    obj.bump = true;
    std::vector<cMesh> meshes;
    meshes.push_back(makeMesh("q", {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}, {0, 0, 1, 0, 1, 1, 0, 1}));
    meshes[0].materialCount = 1;
    meshes[0].materials = std::make_unique<cMaterial[]>(1);
    setGroup(meshes[0].materials[0], {0, 1, 2, 0, 2, 3}, 1);
    adopt(obj, std::move(meshes));
    return obj;
}

TEST(Tangents, FollowTheTextureDirectionsInBothWindings) {
    Engine e;
    // -1 skips setCull, so the quad keeps its default winding; 1 switches it to clockwise.
    for (int cull : {-1, 1}) {
        cObject obj = quad(e);
        if (cull >= 0) setCull(obj, cull);
        computeNormals(obj);
        const cMaterial& g = obj.meshes[0].materials[0];
        // Tangents and binormals are kept per group corner, three per face, which makes six here.
        ASSERT_TRUE(g.tangents && g.binormals);
        for (int c = 0; c < 6; ++c) {
            EXPECT_EQ((Vec3{g.tangents[3 * c], g.tangents[3 * c + 1], g.tangents[3 * c + 2]}), (Vec3{1, 0, 0})) << cull;
            EXPECT_EQ((Vec3{g.binormals[3 * c], g.binormals[3 * c + 1], g.binormals[3 * c + 2]}), (Vec3{0, 1, 0})) << cull;
        }
        // Counter-clockwise: tangent × binormal is the outward normal.
        if (cull < 0) {
            // Checked only for the default winding, because in the clockwise case the normals
            // point to -z.
            EXPECT_EQ(normal(obj.meshes[0], 0), (Vec3{0, 0, 1}));
        }
    }
}

// The bump flag is only ever set while normal maps are enabled (the material
// companions' GL test checks that), so the flag alone decides.
TEST(Tangents, KeptOnlyForBumpObjects) {
    Engine e;
    cObject plain = quad(e);
    plain.bump = false;
    computeNormals(plain);
    // No tangents are built when bump is off.
    EXPECT_FALSE(plain.meshes[0].materials[0].tangents);
}

TEST(Cull, Sequences) {
    struct Case {
        std::vector<int> values;
        int frontFace;
        bool frustumTest;
        float normalZ;
    } cases[] = {
        {{}, GL_CCW, true, 1},     {{0}, 2, false, 1},         {{1}, GL_CW, true, -1},
        {{1, 1}, 2, false, -1},    {{1, 0}, GL_CCW, true, 1},  {{5}, 2, false, 1},
        {{0, 0}, GL_CCW, false, 1},
    };
    Engine e;
    for (const Case& c : cases) {
        cObject obj = quad(e);
        computeNormals(obj);
        // setCull values are applied in order, and the result depends on what came before: {0} and
        // {0,0} differ. For {1,0}, 1 sets GL_CW and turns the normals to -z, then 0 brings back
        // GL_CCW, +z and the frustum test.
        for (int v : c.values) setCull(obj, v);
        EXPECT_EQ(obj.frontFace, c.frontFace);
        EXPECT_EQ(obj.frustumTest, c.frustumTest);
        EXPECT_EQ(normal(obj.meshes[0], 2)[2], c.normalZ);
    }
}

TEST(Scale, IsDestructiveAndCumulative) {
    Engine e;
    cObject obj = quad(e);
    // Positions are overwritten, not kept with a separate scale.
    scaleVertices(obj, 2, 2, 2);
    EXPECT_EQ(vertices(obj.meshes[0]), (std::vector<float>{0, 0, 0, 2, 0, 0, 2, 2, 0, 0, 2, 0}));
    // Bounds are recomputed, so corner 1 (the maximum) is now (2,2,0).
    EXPECT_EQ(obj.localCorners[1], (Vec3{2, 2, 0}));
    scaleVertices(obj, 1, 1, 1);
    EXPECT_EQ(obj.localCorners[1], (Vec3{2, 2, 0}));
    // A z factor of -1 leaves these z = 0 positions at 0, while y is tripled.
    scaleVertices(obj, 1, 3, -1);
    EXPECT_EQ(vertices(obj.meshes[0]), (std::vector<float>{0, 0, 0, 2, 0, 0, 2, 6, 0, 0, 6, 0}));
    EXPECT_TRUE(obj.dirty);
    // The normal is read without a computeNormals call in this test, and it stays +z despite the
    // negative factor.
    EXPECT_EQ(normal(obj.meshes[0], 0), (Vec3{0, 0, 1}));
}

TEST(Placement, WorldCornersFollowTranslationThenRotation) {
    Engine e;
    cObject obj = quad(e);
    computeBounds(obj);
    obj.position = {10, 0, 0};
    obj.rotation = {0, 90, 0};
    updateMatrix(obj);
    // Corner 2 is (1, 0, 0): a quarter turn about y takes x to -z.
    const Vec3& w = obj.worldCorners[2];
    EXPECT_NEAR(w[0], 10, 1e-5);
    EXPECT_NEAR(w[1], 0, 1e-5);
    EXPECT_NEAR(w[2], -1, 1e-5);
    // Each mesh's world corners are updated as well.
    EXPECT_NEAR(obj.meshes[0].worldCorners[2][2], -1, 1e-5);
}

class LoadObject : public ::testing::Test {
protected:
    Engine e;
    fs::path dir;
    void SetUp() override {
        // mkdtemp replaces the X's in place, so the buffer must be writable.
        char tmpl[] = "/tmp/valdrin-obj-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        // The trailing slash matters because file names are appended straight onto dataFolder.
        e.dataFolder = dir.string() + "/";
    }
    void TearDown() override {
        // Every slot is deleted before the folder is removed.
        for (int i = 0; i < kTableSlots; ++i) deleteObject(e, i);
        fs::remove_all(dir);
    }
    void write(const std::string& name, const Bytes& b) {
        std::ofstream(dir / name, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    }
    void write(const std::string& name, const std::string& text) { write(name, Bytes(text.begin(), text.end())); }
    // Dereferences the slot without a null check, so only use it on filled slots.
    cObject& at(int slot) { return *e.objects.at(slot); }
};

// A one-triangle 3DS file whose mesh is called name.
Bytes tiny3ds(const std::string& name) {
    // Nested chunks carry the mesh name and a count of 3 followed by nine floats for one triangle.
    return chunk(0x4D4D, {chunk(0x3D3D, {chunk(0x4000, {cstr(name), chunk(0x4100, {
        chunk(0x4110, {le16(3), lef({0, 0, 0, 1, 0, 0, 0, 1, 0})})})})})});
}

Bytes tinyGfx(const std::string& name, uint8_t reserved = 0) {
    GfxWriter w;
    // The third argument sets the reserved byte; per TriesGfxThen3dsThenObj, a nonzero value makes
    // the file fail to load.
    w.header(2, 1, reserved);
    w.i32(0);
    w.str(name);
    w.i32(0);
    w.i32(0);
    w.i32(0);
    return w.b;
}

TEST_F(LoadObject, WithoutAnyFileTheObjectStillExists) {
    e.defaultPrimitive = GL_LINES;
    int slot = loadObject(e, "ghost");
    // Even with no file, slot 0 is filled with an empty, inactive, dirty object that takes the
    // engine's default primitive.
    ASSERT_EQ(slot, 0);
    EXPECT_EQ(e.objects.count, 1);
    EXPECT_STREQ(at(0).name, "ghost");
    EXPECT_EQ(at(0).meshCount, 0);
    EXPECT_EQ(at(0).primitive, GL_LINES);
    EXPECT_FALSE(at(0).active);
    EXPECT_TRUE(at(0).dirty);
}

TEST_F(LoadObject, TriesGfxThen3dsThenObj) {
    struct Case {
        const char* what;
        bool gfx, badGfx, tds, obj;
        const char* meshName;   // nullptr: no mesh
    } cases[] = {
        {"all three", true, false, true, true, "FromGfx"},
        {"gfx with its reserved byte set", false, true, true, true, "From3ds"},
        {"3ds and obj", false, false, true, true, "From3ds"},
        {"obj alone", false, false, false, true, ""},
        {"bad gfx and obj", false, true, false, true, ""},
        {"bad gfx alone", false, true, false, false, nullptr},
    };
    for (const Case& c : cases) {
        // The folder is cleared for each case, so earlier files cannot win.
        fs::remove_all(dir);
        fs::create_directory(dir);
        // Upper-case names: the files are found without regard to case.
        if (c.gfx) write("BOX.GFX", tinyGfx("FromGfx"));
        if (c.badGfx) write("box.gfx", tinyGfx("FromGfx", 1));
        if (c.tds) write("Box.3ds", tiny3ds("From3ds"));
        if (c.obj) write("box.obj", std::string("v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n"));
        int slot = loadObject(e, "box");
        ASSERT_GE(slot, 0);
        if (!c.meshName) {
            EXPECT_EQ(at(slot).meshCount, 0) << c.what;
        } else {
            ASSERT_EQ(at(slot).meshCount, 1) << c.what;
            EXPECT_STREQ(at(slot).meshes[0].name, c.meshName) << c.what;
        }
        // Deleting the object frees the slot for the next case.
        deleteObject(e, slot);
    }
}

TEST_F(LoadObject, FoldersNamedLikeMeshFilesLoadNothing) {
    // A folder opens like a file and seeks to an absurd size; reading finds no bytes.
    for (const char* name : {"box.gfx", "box.3ds", "box.obj"}) fs::create_directory(dir / name);
    int slot = loadObject(e, "box");
    ASSERT_EQ(slot, 0);
    // The object is still created, just with no meshes.
    EXPECT_EQ(at(slot).meshCount, 0);
}

TEST_F(LoadObject, SlotsFillInOrderAndOnePastTheTableFails) {
    for (int i = 0; i < kTableSlots; ++i) ASSERT_EQ(loadObject(e, "none"), i);
    EXPECT_EQ(loadObject(e, "none"), -1);
    EXPECT_EQ(e.objects.count, kTableSlots);
    // Deleting the highest slot lowers the count to one past the next occupied one.
    const int last = kTableSlots - 1;
    deleteObject(e, last);
    // The count becomes one past the highest filled slot, kTableSlots - 2.
    EXPECT_EQ(e.objects.count, last);
    // The lowest free slot is taken first, then the last one again, and the table is full.
    deleteObject(e, 0);
    EXPECT_EQ(loadObject(e, "none"), 0);
    EXPECT_EQ(loadObject(e, "none"), last);
    EXPECT_EQ(e.objects.count, kTableSlots);
    EXPECT_EQ(loadObject(e, "none"), -1);
}

TEST_F(LoadObject, LoadDeleteAndStatusCommands) {
    write("box.obj", std::string("v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n"));
    CommandResult r = executeCommand(e, cmd(kClassLoad, "box"));
    ASSERT_TRUE(r.recognised);
    EXPECT_EQ(r.result, 0);
    // A second load of the same name takes the next slot.
    EXPECT_EQ(executeCommand(e, cmd(kClassLoad, "box")).result, 1);
    // Unlike loadObject, the load command for a name with no file is not recognised.
    EXPECT_FALSE(executeCommand(e, cmd(kClassLoad, "nothing")).recognised);

    at(1).active = true;
    at(1).position = {2.9f, -3.5f, -7.2f};
    at(1).rotation = {10, 20.5f, -30};
    struct Status {
        const char* word;
        float slot;
        int32_t result;
    } status[] = {{"cObject", 0, 0},  {"cObject", 1, 1},   {"cObject", kTableSlots, 0}, {"cObject", -1, 0},
                  {"cObjPX", 1, 2},   {"cObjPY", 1, -3},   {"cObjPZ", 1, -7},           {"cObjRX", 1, 10},
                  {"cObjRY", 1, 20},  {"cObjRZ", 1, -30},  {"cObjPX", kTableSlots, 0}};
    for (const Status& s : status) {
        r = executeCommand(e, cmd(kClassStatus, s.word, s.slot));
        EXPECT_TRUE(r.recognised) << s.word;
        EXPECT_EQ(r.result, s.result) << s.word << " " << s.slot;
    }

    EXPECT_EQ(executeCommand(e, cmd(kClassDelete, "cObject", 1)).result, 1);
    EXPECT_EQ(e.objects.at(1), nullptr);
    // Only slot 0 remains, so the count drops to 1.
    EXPECT_EQ(e.objects.count, 1);
    EXPECT_EQ(executeCommand(e, cmd(kClassDelete, "cObject", 1)).result, 1);      // empty slot
    EXPECT_EQ(executeCommand(e, cmd(kClassStatus, "cObject", 1)).result, 0);
    EXPECT_EQ(executeCommand(e, cmd(kClassDelete, "cObject", kTableSlots)).result, 0);   // outside the table
    EXPECT_EQ(executeCommand(e, cmd(kClassDelete, "cObject", -1)).result, 0);
    // Deleting other slots left slot 0 in place.
    EXPECT_NE(e.objects.at(0), nullptr);
}

}  // namespace
