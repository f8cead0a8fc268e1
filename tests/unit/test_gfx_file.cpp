// gfx file: write → read round trips, both byte orders, the version-1 rewrite, names,
// and files that lie about their counts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "app/engine.h"
#include "assets/mesh_readers.h"
#include "tests/support/child_run.h"
#include "tests/support/mesh_files.h"

namespace fs = std::filesystem;

namespace {

// Two meshes: one with two groups (the first baked), one with a single vertex.
void buildScene(Engine&, cObject& obj) {
    obj.meshCount = 2;
    obj.meshes = std::make_unique<cMesh[]>(2);
    obj.meshes[0] = makeMesh("Wall", {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}, {0, 0, 1, 0, 1, 1, 0, 1});
    obj.meshes[0].materialCount = 2;
    obj.meshes[0].materials = std::make_unique<cMaterial[]>(2);
    setGroup(obj.meshes[0].materials[0], {0, 1, 2}, 0.9f);
    setGroup(obj.meshes[0].materials[1], {0, 2, 3}, 0.8f);
    obj.meshes[0].materials[0].lightmapCoords = std::make_unique<int32_t[]>(12);
    for (int k = 0; k < 12; ++k) obj.meshes[0].materials[0].lightmapCoords[k] = k * 7 - 20;
    obj.meshes[1] = makeMesh("", {5, 6, 7}, {0.25f, 0.75f});
    computeNormals(obj);
}

void expectSameMeshes(const cObject& a, const cObject& b) {
    ASSERT_EQ(a.meshCount, b.meshCount);
    for (int i = 0; i < a.meshCount; ++i) {
        const cMesh& x = a.meshes[i];
        const cMesh& y = b.meshes[i];
        ASSERT_EQ(x.vertexCount, y.vertexCount);
        EXPECT_EQ(vertices(x), vertices(y));
        EXPECT_TRUE(std::equal(x.normals.get(), x.normals.get() + 3 * x.vertexCount, y.normals.get()));
        EXPECT_EQ(texCoords(x), texCoords(y));
        ASSERT_EQ(x.materialCount, y.materialCount);
        for (int k = 0; k < x.materialCount; ++k) {
            const cMaterial& g = x.materials[k];
            const cMaterial& h = y.materials[k];
            EXPECT_EQ(triangles(g), triangles(h));
            EXPECT_TRUE(std::equal(g.faceNormals.get(), g.faceNormals.get() + 3 * g.faceCount, h.faceNormals.get()));
            ASSERT_EQ(!g.lightmapCoords, !h.lightmapCoords);
            if (g.lightmapCoords) {
                EXPECT_TRUE(std::equal(g.lightmapCoords.get(), g.lightmapCoords.get() + 12 * g.faceCount,
                                       h.lightmapCoords.get()));
            }
            EXPECT_EQ(g.ambient, h.ambient);
            EXPECT_EQ(g.diffuse, h.diffuse);
            EXPECT_EQ(g.specular, h.specular);
        }
    }
}

TEST(GfxFile, WrittenFilesReadBackUnchanged) {
    Engine e;
    cObject src;
    buildScene(e, src);
    Bytes b = gfxBytes(e, src);
    ASSERT_GE(b.size(), 41u);
    EXPECT_EQ(b[0], 34);
    EXPECT_EQ(std::string(b.begin() + 1, b.begin() + 35), "IX86 ValdrinEngine <****kelvu****>");
    EXPECT_EQ(b[35], 2);   // version
    EXPECT_EQ(b[36], 0);   // reserved

    cObject back;
    int version = 0;
    ASSERT_TRUE(readGfxBuffer(e, back, b.data(), b.size(), &version));
    EXPECT_EQ(version, 2);
    expectSameMeshes(src, back);
    EXPECT_STREQ(back.meshes[0].name, "Wall");
    EXPECT_STREQ(back.meshes[1].name, "unknow");   // written empty
    // Without a base texture the group's name is empty and no texture is set.
    for (int16_t t : back.meshes[0].materials[0].texture) EXPECT_EQ(t, 0);
}

// One mesh, one triangle with lightmap coordinates, written in the given byte order.
Bytes smallFile(bool big, int version, const std::string& name = "Tri", uint16_t lastIndex = 2) {
    GfxWriter w;
    w.big = big;
    w.header(version, 1);
    w.i32(0);
    w.str(name);
    w.i32(3);
    w.floats({0, 0, 0, 2, 0, 0, 0, 2, 0});
    if (version >= 2) w.floats({0, 0, 1, 0, 0, 1, 0, 0, 1});
    w.i32(3);
    w.floats({0, 0, 1, 0, 0, 1});
    w.i32(1);
    w.str("");
    w.i32(1);
    for (uint16_t i : {uint16_t(0), uint16_t(1), lastIndex}) w.u16(i);
    if (version >= 2) w.floats({0, 0, 1});
    w.i32(1);
    for (int k = 0; k < 12; ++k) w.i32(k == 3 ? 64 : 300 + k);   // a large value shows a byte swap
    w.floats({0.1f, 0.2f, 0.3f, 1, 0.4f, 0.5f, 0.6f, 1, 0, 0, 0, 1});
    return w.b;
}

TEST(GfxFile, ABannerNotStartingWithIMeansBigEndian) {
    Engine e;
    cObject little, big;
    Bytes lb = smallFile(false, 2), bb = smallFile(true, 2);
    ASSERT_NE(lb, bb);
    ASSERT_TRUE(readGfxBuffer(e, little, lb.data(), lb.size()));
    ASSERT_TRUE(readGfxBuffer(e, big, bb.data(), bb.size()));
    expectSameMeshes(little, big);
    const cMaterial& g = big.meshes[0].materials[0];
    EXPECT_EQ(vertices(big.meshes[0]), (std::vector<float>{0, 0, 0, 2, 0, 0, 0, 2, 0}));
    EXPECT_EQ(triangles(g), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(g.lightmapCoords[3], 64);
    EXPECT_EQ(g.lightmapCoords[11], 311);
    EXPECT_EQ(g.diffuse, (std::array<float, 4>{0.4f, 0.5f, 0.6f, 1}));
}

TEST(GfxFile, MeshNames) {
    struct Case {
        std::string written;
        const char* read;
    } cases[] = {{"", "unknow"}, {std::string("\0ab", 3), "unknow"}, {"Tri", "Tri"}, {"Seven77", "Seven77"},
                 {"LongerThanEight", "LongerT"}};
    Engine e;
    for (const Case& c : cases) {
        Bytes b = smallFile(false, 2, c.written);
        cObject obj;
        ASSERT_TRUE(readGfxBuffer(e, obj, b.data(), b.size())) << c.written;
        EXPECT_STREQ(obj.meshes[0].name, c.read);
    }
}

TEST(GfxFile, MissingCoordinatesAreZeros) {
    Engine e;
    for (int32_t written : {0, 1}) {
        GfxWriter w;
        w.header(2, 1);
        w.i32(0);
        w.str("c");
        w.i32(2);
        w.floats({1, 2, 3, 4, 5, 6, 0, 0, 1, 0, 0, 1});
        w.i32(written);
        if (written) w.floats({0.5f, 0.25f});
        w.i32(0);
        cObject obj;
        ASSERT_TRUE(readGfxBuffer(e, obj, w.b.data(), w.b.size()));
        std::vector<float> want = written ? std::vector<float>{0.5f, 0.25f, 0, 0} : std::vector<float>(4, 0.0f);
        EXPECT_EQ(texCoords(obj.meshes[0]), want) << written;
    }
}

struct TempDir {
    fs::path path;
    TempDir() {
        char tmpl[] = "/tmp/valdrin-gfx-XXXXXX";
        path = mkdtemp(tmpl);
    }
    ~TempDir() { fs::remove_all(path); }
    void write(const std::string& name, const Bytes& b) {
        std::ofstream(path / name, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    }
    Bytes read(const std::string& name) {
        std::ifstream in(path / name, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
};

TEST(GfxFile, VersionOneIsReadWithComputedNormalsAndRewritten) {
    TempDir dir;
    dir.write("tri.gfx", smallFile(false, 1));
    Engine e;
    cObject obj;
    const std::string path = (dir.path / "tri.gfx").string();
    testing::internal::CaptureStderr();
    ASSERT_TRUE(readGfxFile(e, obj, path));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "Valdrin 2.11 - *** warning " + path + " will be updated ***\n");
    // Counter-clockwise in the xy plane: the normals leave the front face along +z.
    const cMesh& m = obj.meshes[0];
    EXPECT_EQ(std::vector<float>(m.normals.get(), m.normals.get() + 9), (std::vector<float>{0, 0, 1, 0, 0, 1, 0, 0, 1}));
    // The file on disk is now its version-2 form, which reads back the same.
    Bytes now = dir.read("tri.gfx");
    ASSERT_GT(now.size(), 36u);
    EXPECT_EQ(now[35], 2);
    cObject again;
    int version = 0;
    ASSERT_TRUE(readGfxBuffer(e, again, now.data(), now.size(), &version));
    EXPECT_EQ(version, 2);
    expectSameMeshes(obj, again);
}

TEST(GfxFile, WriteReplacesTheExtension) {
    TempDir dir;
    Engine e;
    cObject src;
    buildScene(e, src);
    std::string path = (dir.path / "wall.3ds").string();
    ASSERT_TRUE(writeGfxFile(e, src, path));
    EXPECT_EQ(path, (dir.path / "wall.gfx").string());
    cObject back;
    ASSERT_TRUE(readGfxFile(e, back, path));
    expectSameMeshes(src, back);
    std::string tooShort = "ab";
    EXPECT_FALSE(writeGfxFile(e, src, tooShort));
    std::string noFolder = (dir.path / "missing" / "x.gfx").string();
    EXPECT_FALSE(writeGfxFile(e, src, noFolder));
}

TEST(GfxFile, BadFilesAreRejectedAndLeaveTheObjectAlone) {
    Engine e;
    Bytes good = smallFile(false, 2);
    auto rejected = [&](const Bytes& b) {
        cObject obj;
        bool ok = readGfxBuffer(e, obj, b.data(), b.size());
        return !ok && obj.meshCount == 0 && !obj.meshes;
    };
    // Every truncation, including an empty file.
    for (size_t n = 0; n < good.size(); ++n)
        EXPECT_TRUE(rejected(Bytes(good.begin(), good.begin() + static_cast<long>(n)))) << n;

    GfxWriter reserved;
    reserved.header(2, 0, 1);
    EXPECT_TRUE(rejected(reserved.b));
    EXPECT_TRUE(rejected(Bytes{0, 2, 0, 0, 0, 0, 0}));   // banner of length 0
    EXPECT_TRUE(rejected(smallFile(false, 2, "Tri", 3)));   // index past the vertices

    // Counts: the mesh count, then the vertex count, the coordinate count, the group
    // count and the triangle count, each made negative and then too large.
    const size_t countAt[] = {37, 49, 49 + 4 + 72, 49 + 4 + 72 + 4 + 24, 49 + 4 + 72 + 4 + 24 + 4 + 1};
    for (size_t at : countAt) {
        for (int32_t bad : {-1, 0x7FFFFFFF, 1000}) {
            Bytes b = good;
            Bytes v = le32(static_cast<uint32_t>(bad));
            std::copy(v.begin(), v.end(), b.begin() + static_cast<long>(at));
            EXPECT_TRUE(rejected(b)) << at << " " << bad;
        }
    }
    // Random damage never reads out of bounds (run under the sanitizers).
    std::mt19937 rng(11);
    for (int round = 0; round < 3000; ++round) {
        Bytes b = good;
        for (int k = 0; k < 3; ++k) b[rng() % b.size()] = static_cast<uint8_t>(rng());
        cObject obj;
        if (readGfxBuffer(e, obj, b.data(), b.size())) expectConsistent(obj);
        if (HasFatalFailure()) return;
    }
}

// Mesh records that are all there but empty: 17 bytes each in the file. The count
// may claim more than are present; the rest of the file is then bytes that end the
// parse (a vertex count of -1).
Bytes emptyMeshes(int present, int claimed, size_t filler = 0) {
    GfxWriter w;
    w.header(2, claimed);
    for (int i = 0; i < present; ++i) {
        w.i32(i);
        w.str("");
        w.i32(0);
        w.i32(0);
        w.i32(0);
    }
    w.b.resize(w.b.size() + filler, 0xFF);
    return w.b;
}

Bytes triangleMeshes(int meshes) {
    GfxWriter w;
    w.header(2, meshes);
    for (int i = 0; i < meshes; ++i) {
        w.i32(i);
        w.str("t");
        w.i32(3);
        w.floats({0, 0, 0, 1, 0, 0, 0, 1, 0});
        w.floats({0, 0, 1, 0, 0, 1, 0, 0, 1});
        w.i32(0);
        w.i32(1);
        w.str("");
        w.i32(1);
        for (uint16_t k : {0, 1, 2}) w.u16(k);
        w.floats({0, 0, 1});
        w.i32(0);
        w.floats({0.2f, 0.2f, 0.2f, 1, 0.8f, 0.8f, 0.8f, 1, 0, 0, 0, 1});
    }
    return w.b;
}

// Memory follows the bytes present: counts are paid for before anything is made,
// and what a file may cost is a few times its size. The loads run in a child that
// measures how far its resident memory grows.
TEST(GfxFile, MemoryStaysWithinAFewTimesTheFile) {
    struct Case {
        const char* what;
        Bytes bytes;
        bool accepted;
    } cases[] = {
        {"a million empty meshes", emptyMeshes(1000000, 1000000), false},
        {"a count of meshes the file does not hold", emptyMeshes(1, 1000000, 17000000), false},
        {"twenty thousand small meshes", triangleMeshes(20000), true},
    };
    for (const Case& c : cases) {
        ChildRun run = runInChild([&] {
            Engine e;
            cObject obj;
            const char* error = nullptr;
            bool ok = readGfxBuffer(e, obj, c.bytes.data(), c.bytes.size(), nullptr, &error);
            return std::string(ok ? "accepted" : "rejected: ") + (error ? error : "");
        });
        ASSERT_TRUE(run.exited) << c.what << " (signal " << run.signal << ")";
        EXPECT_EQ(run.said.rfind("accepted", 0) == 0, c.accepted) << c.what << ": " << run.said;
        // Accepted: the parse's share and the object's own copy of its mesh records.
        // Rejected: found out before anything of the file's size was allocated.
        const size_t bound = c.accepted ? 2 * (kGfxMemoryFactor * c.bytes.size() + kGfxMemorySlack) : c.bytes.size();
        EXPECT_LE(run.growthKiB, long(bound / 1024)) << c.what << ", a file of " << c.bytes.size() / 1024 << " KiB";
    }
}

// The version-1 upgrade writes a new file beside the old one and renames it over:
// a write that fails half-way (here: a file-size limit) leaves the author's file
// as it was, and a write that succeeds keeps its permissions.
TEST(GfxFile, AFailedUpgradeLeavesTheOldFileWhole) {
    TempDir dir;
    const Bytes v1 = smallFile(false, 1);
    dir.write("tri.gfx", v1);
    const fs::path file = dir.path / "tri.gfx";
    fs::permissions(file, fs::perms(0640));
    auto entries = [&] {
        std::vector<std::string> names;
        for (const auto& f : fs::directory_iterator(dir.path)) names.push_back(f.path().filename().string());
        return names;
    };
    // Version 2 adds the normals, so the new file is larger than the old one.
    ChildRun run = runInChild(
        [&] {
            Engine e;
            cObject obj;
            return std::string(readGfxFile(e, obj, file.string()) ? "loaded" : "failed");
        },
        ChildLimits{.fileBytes = long(v1.size()) + 8});
    ASSERT_TRUE(run.exited) << run.signal;
    EXPECT_EQ(run.said, "loaded");
    EXPECT_EQ(dir.read("tri.gfx"), v1);
    EXPECT_EQ(entries(), std::vector<std::string>{"tri.gfx"});

    Engine e;
    cObject obj;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(readGfxFile(e, obj, file.string()));
    testing::internal::GetCapturedStderr();
    Bytes now = dir.read("tri.gfx");
    ASSERT_GT(now.size(), v1.size());
    EXPECT_EQ(now[35], 2);
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms(0640));
    EXPECT_EQ(entries(), std::vector<std::string>{"tri.gfx"});
}

}  // namespace
