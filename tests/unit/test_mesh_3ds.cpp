// 3DS reader on files built chunk by chunk: what is taken, how groups find their
// materials, the colour rules, and what truncated or lying files give.
#include <gtest/gtest.h>

#include <random>

#include "app/engine.h"
#include "assets/mesh_local.h"
#include "assets/mesh_readers.h"
#include "tests/support/mesh_files.h"

namespace {

// Three bytes wrapped in a chunk of the given kind; the tests use 0x0011 for a 24-bit colour and,
// in one case, 0x0012 for a linear one.
Bytes colour(uint16_t kind, uint8_t r, uint8_t g, uint8_t b) { return chunk(kind, {{r, g, b}}); }

Bytes material(const std::string& name, std::initializer_list<Bytes> more) {
    // The name chunk comes first and the given chunks follow in order; face groups find the
    // material by that name.
    return chunk(0xAFFF, {chunk(0xA000, {cstr(name)}), cat(more)});
}

// Four vertices, two faces, coordinates, and the given chunks nested in the face list.
Bytes quadMesh(const std::string& name, std::initializer_list<Bytes> inFaceList, Bytes after = {}) {
    // Inside 0x4100: vertices (count 4, twelve floats); faces (count 2, each three indices and a
    // flags word, here 0 1 2 7 and 0 2 3 7) with inFaceList after the last face; coordinates
    // (count 4, eight floats). `after` is a sibling of the face list, not a child of it.
    return chunk(0x4000, {cstr(name),
                          chunk(0x4100, {chunk(0x4110, {le16(4), lef({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0})}),
                                         chunk(0x4120, {le16(2), le16(0), le16(1), le16(2), le16(7), le16(0),
                                                        le16(2), le16(3), le16(7), cat(inFaceList)}),
                                         chunk(0x4140, {le16(4), lef({0, 0, 1, 0, 1, 1, 0, 1})}), after})});
}

Bytes group(const std::string& material, std::initializer_list<uint16_t> faces) {
    // The count written is the list's own size, so it matches the indices that follow; a face
    // number may still name no face, as in the lying-counts test.
    Bytes b = cat({cstr(material), le16(static_cast<uint16_t>(faces.size()))});
    for (uint16_t f : faces) b = cat({b, le16(f)});
    return chunk(0x4130, {b});
}

// Every file wraps its chunks in the main 0x4D4D chunk and the 0x3D3D chunk inside it.
Bytes file(std::initializer_list<Bytes> editor) { return chunk(0x4D4D, {chunk(0x3D3D, {cat(editor)})}); }

struct Parsed {
    bool ok = false;
    std::vector<cMesh> meshes;
    std::vector<TextureRequest> textures;
};

Parsed parse(const Bytes& b) {
    Parsed p;
    p.ok = parse3ds(b.data(), b.size(), p.meshes, p.textures);
    return p;
}

TEST(Reader3ds, TakesMeshesGroupsColoursAndMapName) {
    Bytes f = file({material("Red", {chunk(0xA020, {colour(0x0011, 255, 0, 0)}),
                                     chunk(0xA030, {colour(0x0011, 0, 0, 255)}),
                                     chunk(0xA200, {chunk(0xA300, {cstr("BRICK.JPG")})})}),
                    quadMesh("Cylinder01", {group("Red", {1, 0})})});
    Parsed p = parse(f);
    ASSERT_TRUE(p.ok);
    ASSERT_EQ(p.meshes.size(), 1u);
    const cMesh& m = p.meshes[0];
    // "Cylinder01" comes back cut to its first seven characters.
    EXPECT_STREQ(m.name, "Cylinde");
    EXPECT_EQ(vertices(m), (std::vector<float>{0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}));
    EXPECT_EQ(texCoords(m), (std::vector<float>{0, 0, 1, 0, 1, 1, 0, 1}));
    ASSERT_EQ(m.materialCount, 1);
    // Triangles in the group's order; the flags word is not an index.
    EXPECT_EQ(triangles(m.materials[0]), (std::vector<int>{0, 2, 3, 0, 1, 2}));
    // Each byte is scaled to 0..1 (255 to 1) with alpha 1; ambient has no chunk here and stays
    // black, and the blue under 0xA030 becomes the specular.
    EXPECT_EQ(m.materials[0].diffuse, (std::array<float, 4>{1, 0, 0, 1}));
    EXPECT_EQ(m.materials[0].ambient, (std::array<float, 4>{0, 0, 0, 1}));
    EXPECT_EQ(m.materials[0].specular, (std::array<float, 4>{0, 0, 1, 1}));
    ASSERT_EQ(p.textures.size(), 1u);
    EXPECT_EQ(p.textures[0].name, "BRICK");   // the extension is cut at the first '.'
    EXPECT_EQ(p.textures[0].mesh, 0);
    EXPECT_EQ(p.textures[0].group, 0);
}

TEST(Reader3ds, GroupsLinkOnlyToMaterialsReadBefore) {
    Bytes f = file({material("Early", {}),
                    quadMesh("Box", {group("Early", {0}), group("Late", {1}), group("Nowhere", {0, 1})},
                             group("Early", {1})),
                    material("Late", {})});
    Parsed p = parse(f);
    ASSERT_EQ(p.meshes.size(), 1u);
    // "Late" comes after the mesh and "Nowhere" never: both groups are dropped. The
    // group after the face list is read like the nested one.
    ASSERT_EQ(p.meshes[0].materialCount, 2);
    // Material 0 is the nested Early group with face 0, and material 1 is the Early group after
    // the face list with face 1; both faces are grouped, so no default group is added.
    EXPECT_EQ(triangles(p.meshes[0].materials[0]), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(triangles(p.meshes[0].materials[1]), (std::vector<int>{0, 2, 3}));
}

TEST(Reader3ds, FacesOfNoMaterialGroupAreDrawnInOneDefaultGroup) {
    const std::array<float, 4> white{1, 1, 1, 1}, black{0, 0, 0, 1};
    // No face groups at all: every face in the one default group.
    Parsed plain = parse(file({quadMesh("Plain", {})}));
    ASSERT_EQ(plain.meshes.size(), 1u);
    ASSERT_EQ(plain.meshes[0].materialCount, 1);
    const cMaterial& g = plain.meshes[0].materials[0];
    EXPECT_EQ(triangles(g), (std::vector<int>{0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(g.diffuse, white);
    EXPECT_EQ(g.ambient, black);
    EXPECT_EQ(g.specular, black);
    EXPECT_TRUE(plain.textures.empty());

    // A face in a group whose material is not found joins the default group after
    // the material groups; a grouped face is not drawn twice.
    Parsed mixed = parse(file({material("Red", {chunk(0xA020, {colour(0x0011, 255, 0, 0)})}),
                               quadMesh("Box", {group("Red", {0}), group("Missing", {1})})}));
    // Red holds face 0; face 1 is only in Missing's group, so it forms the default white group,
    // placed second.
    ASSERT_EQ(mixed.meshes[0].materialCount, 2);
    EXPECT_EQ(triangles(mixed.meshes[0].materials[0]), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(mixed.meshes[0].materials[0].diffuse, (std::array<float, 4>{1, 0, 0, 1}));
    EXPECT_EQ(triangles(mixed.meshes[0].materials[1]), (std::vector<int>{0, 2, 3}));
    EXPECT_EQ(mixed.meshes[0].materials[1].diffuse, white);
}

TEST(Reader3ds, AllBlackColoursBecomeWhiteDiffuse) {
    struct Case {
        const char* what;
        Bytes diffuse;
        Bytes specular;
        std::array<float, 4> expected;
    } cases[] = {
        {"every colour black", colour(0x0011, 0, 0, 0), colour(0x0011, 0, 0, 0), {1, 1, 1, 1}},
        {"no colour chunk at all", {}, {}, {1, 1, 1, 1}},
        {"black diffuse, lit specular", colour(0x0011, 0, 0, 0), colour(0x0011, 0, 255, 0), {0, 0, 0, 1}},
        {"linear colour after the 24-bit one wins", cat({colour(0x0011, 255, 0, 0), colour(0x0012, 0, 0, 255)}),
         {}, {0, 0, 1, 1}},
    };
    for (const Case& c : cases) {
        // Both 0xA020 and 0xA030 are always written, so "no colour chunk at all" means empty
        // material colour chunks, not absent ones.
        Parsed p = parse(file({material("M", {chunk(0xA020, {c.diffuse}), chunk(0xA030, {c.specular})}),
                               quadMesh("Box", {group("M", {0, 1})})}));
        ASSERT_EQ(p.meshes.size(), 1u) << c.what;
        ASSERT_EQ(p.meshes[0].materialCount, 1) << c.what;
        // Both black or both empty gives white; a lit specular keeps the black diffuse; of two
        // colour chunks the later linear one sets blue.
        EXPECT_EQ(p.meshes[0].materials[0].diffuse, c.expected) << c.what;
    }
}

TEST(Reader3ds, TransparencyBecomesTheAlphaOfAllThreeColours) {
    struct Case {
        const char* what;
        Bytes chunks;
        float alpha;
    } cases[] = {
        {"no transparency chunk", {}, 1.0f},
        {"0 %", chunk(0xA050, {chunk(0x0030, {le16(0)})}), 1.0f},
        {"50 %", chunk(0xA050, {chunk(0x0030, {le16(50)})}), 0.5f},
        {"no percentage inside", chunk(0xA050, {}), 0.1f},
        {"above 100 %", chunk(0xA050, {chunk(0x0030, {le16(250)})}), 1.0f},
    };
    for (const Case& c : cases) {
        // The diffuse 10, 20, 30 is not black, so only the alpha varies: 0 % gives 1, 50 % gives
        // 0.5, an empty 0xA050 gives 0.1 and 250 % gives 1.
        Parsed p = parse(file({material("M", {chunk(0xA020, {colour(0x0011, 10, 20, 30)}), c.chunks}),
                               quadMesh("Box", {group("M", {0, 1})})}));
        ASSERT_EQ(p.meshes[0].materialCount, 1) << c.what;
        const cMaterial& g = p.meshes[0].materials[0];
        EXPECT_FLOAT_EQ(g.ambient[3], c.alpha) << c.what;
        EXPECT_FLOAT_EQ(g.diffuse[3], c.alpha) << c.what;
        EXPECT_FLOAT_EQ(g.specular[3], c.alpha) << c.what;
    }
}

TEST(Reader3ds, NamesStopAtTheirLimits) {
    // No terminator within the 16-byte limit: 15 characters kept, and reading goes
    // on right after the 16 bytes.
    Bytes f = chunk(0x4D4D, {chunk(0x3D3D, {chunk(0x4000, {Bytes{'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J',
                                                                 'K', 'L', 'M', 'N', 'O', 'P'},
                                                           chunk(0x4100, {chunk(0x4110, {le16(1), lef({1, 2, 3})})})})})});
    // The vertex 1, 2, 3 coming back shows that reading went on right after the sixteenth name
    // byte.
    Parsed p = parse(f);
    ASSERT_EQ(p.meshes.size(), 1u);
    // Only the first seven characters are kept, as with "Cylinde".
    EXPECT_STREQ(p.meshes[0].name, "ABCDEFG");
    EXPECT_EQ(vertices(p.meshes[0]), (std::vector<float>{1, 2, 3}));
}

TEST(Reader3ds, MissingCoordinatesAreZeros) {
    Bytes fewer = chunk(0x4D4D, {chunk(0x3D3D, {chunk(0x4000, {cstr("T"), chunk(0x4100, {
        chunk(0x4110, {le16(3), lef({0, 0, 0, 1, 0, 0, 0, 1, 0})}),
        chunk(0x4140, {le16(1), lef({0.5f, 0.25f})})})})})});
    // Three vertices but one pair: it is kept and the two missing pairs are zeros, six floats in
    // all.
    Parsed p = parse(fewer);
    ASSERT_EQ(p.meshes.size(), 1u);
    EXPECT_EQ(texCoords(p.meshes[0]), (std::vector<float>{0.5f, 0.25f, 0, 0, 0, 0}));
}

TEST(Reader3ds, RejectsOnlyAFileWithoutTheMainChunk) {
    Engine e;
    cObject obj;
    Bytes notMain = chunk(0x3D3D, {});
    // A buffer that starts with 0x3D3D is refused, and so is a single byte; an empty main chunk
    // loads with no meshes.
    EXPECT_FALSE(load3dsBuffer(e, obj, notMain.data(), notMain.size()));
    EXPECT_FALSE(load3dsBuffer(e, obj, notMain.data(), 1));
    Bytes mainOnly = chunk(0x4D4D, {});
    EXPECT_TRUE(load3dsBuffer(e, obj, mainOnly.data(), mainOnly.size()));
    EXPECT_EQ(obj.meshCount, 0);
}

TEST(Reader3ds, LyingCountsAndIndicesKeepOnlyWhatIsThere) {
    Bytes f = file({material("M", {}),
                    chunk(0x4000, {cstr("Liar"), chunk(0x4100, {
                        // 65535 vertices announced, two present
                        chunk(0x4110, {le16(65535), lef({0, 0, 0, 1, 0, 0})}),
                        // face 0 uses vertex 5, which does not exist; face 1 is fine
                        chunk(0x4120, {le16(2), le16(0), le16(1), le16(5), le16(0), le16(0), le16(1), le16(1), le16(0),
                                       group("M", {0, 1, 9})})})})});
    // 65535 vertices are announced and two are present, so vertexCount is 2. Face 0 (0, 1, 5)
    // names a missing vertex and is dropped. Face 1 (0, 1, 1) is kept although corners repeat, and
    // the group's face 9 adds nothing.
    Parsed p = parse(f);
    ASSERT_EQ(p.meshes.size(), 1u);
    EXPECT_EQ(p.meshes[0].vertexCount, 2);
    ASSERT_EQ(p.meshes[0].materialCount, 1);
    EXPECT_EQ(triangles(p.meshes[0].materials[0]), (std::vector<int>{0, 1, 1}));
}

TEST(Reader3ds, EveryTruncationAndCorruptionLoadsCleanly) {
    Engine e;
    Bytes full = file({material("Red", {chunk(0xA020, {colour(0x0011, 255, 0, 0)}),
                                        chunk(0xA050, {chunk(0x0030, {le16(50)})}),
                                        chunk(0xA200, {chunk(0xA300, {cstr("BRICK.JPG")})})}),
                       quadMesh("Cylinder01", {group("Red", {1, 0})}), quadMesh("Second", {group("Red", {1})})});
    // Every prefix from 6 bytes, the size of a 3DS chunk header, must load and stay consistent;
    // HasFatalFailure stops at the first failing length.
    for (size_t n = 6; n <= full.size(); ++n) {
        cObject obj;
        ASSERT_TRUE(load3dsBuffer(e, obj, full.data(), n)) << n;
        expectConsistent(obj);
        if (HasFatalFailure()) return;
    }
    // Random bytes after a valid prefix, and single flipped bytes.
    std::mt19937 rng(5);
    // The seed 5 makes the rounds the same on every run.
    for (int round = 0; round < 2000; ++round) {
        Bytes b = full;
        if (round % 2) {
            // Odd rounds XOR one byte with 1 to 255, which always changes it; even rounds fill
            // everything from a random offset of at least 6 with random bytes.
            b[rng() % b.size()] ^= static_cast<uint8_t>(1 + rng() % 255);
        } else {
            for (size_t i = 6 + rng() % (b.size() - 6); i < b.size(); ++i) b[i] = static_cast<uint8_t>(rng());
        }
        // Putting 0x4D 0x4D back keeps the main chunk id, so the load must succeed whatever
        // follows.
        b[0] = 0x4D;
        b[1] = 0x4D;
        cObject obj;
        ASSERT_TRUE(load3dsBuffer(e, obj, b.data(), b.size()));
        expectConsistent(obj);
        if (HasFatalFailure()) return;
    }
}

}  // namespace
