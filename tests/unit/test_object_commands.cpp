// The cObject commands on the object record (no GL context): word order, routing of
// missing slots, argument conventions and the guards against indices that do not exist.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstring>

#include "app/engine.h"
#include "app/dispatcher.h"
#include "tests/support/box_object.h"
#include "tests/support/commands.h"

namespace {

// Builds an object-class command record for the given slot; the slot travels as a float like the
// arguments, and any argument not given is 0.
CommandRecord obj(const char* name, float slot, float a1 = 0, float a2 = 0, float a3 = 0, float a4 = 0) {
    return cmd(kClassObject, name, slot, a1, a2, a3, a4);
}

// The object under test sits in the table's last slot, another one in slot 0.
constexpr int kSlot = kTableSlots - 1;

// Each test gets a fresh Engine, so state set by one test never reaches another.
class ObjectCommands : public ::testing::Test {
  protected:
    Engine e;
    // Points into the engine's table at kSlot; it stays valid only while that slot is not deleted
    // or replaced.
    cObject* o = nullptr;

    void SetUp() override {
        // Two meshes of one and two groups, so "every material" has something to miss.
        testobj::place(e, 0, {testobj::boxShape(10)});
        // place returns a reference to the placed object, which is kept as o; the object in slot 0
        // serves as a bystander that commands on kSlot must leave alone.
        o = &testobj::place(e, kSlot, {testobj::boxShape(10), testobj::squareShape(5)}, {0, 0, 0}, 2);
    }
    // Always addresses kSlot, so the tests can name only the word and its arguments.
    CommandResult run(const char* name, float a1 = 0, float a2 = 0, float a3 = 0, float a4 = 0) {
        return executeCommand(e, obj(name, kSlot, a1, a2, a3, a4));
    }
    template <class F>
    void eachGroup(F f) {
        for (int i = 0; i < o->meshCount; ++i)
            for (int k = 0; k < o->meshes[i].materialCount; ++k) f(o->meshes[i].materials[k]);
    }
    // Marks a texture slot as loaded without GL, so the texture commands, which take only slots in
    // use, accept it.
    void loadFakeTexture(int slot) {
        e.textures[slot].inUse = 1;
        // Any non-zero name works here; 40 + slot only keeps the names apart.
        e.textures[slot].glName = 40 + slot;
    }
};

TEST_F(ObjectCommands, EveryWordIsRecognisedAndOthersAreNot) {
    const char* words[] = {
        "active",   "update",   "diffuse", "ambient", "specular",  "blend",   "alpha",  "lighted", "smooth",
        "fog",      "drawmode", "lmmode",  "envmode", "bumplevel", "texture", "deftex", "mattex",  "matcolr",
        "matcolg",  "matcolb",  "matcola", "cull",    "test",      "mask",    "transp", "tmode",   "range",
        "position", "rotation", "scale",   "matrix",  "fixed",     "lmreset", "vertex", "x_value", "y_value",
        "z_value",  "x_array",  "y_array", "z_array", "shader",    "vprog",   "fprog",  "glsl"};
    for (const char* w : words) {
        // All four arguments are 1, so words that read extra arguments still get plausible values.
        CommandResult r = run(w, 1, 1, 1, 1);
        EXPECT_TRUE(r.recognised) << w;
        EXPECT_EQ(r.result, 0) << w;
    }
    // Matching is case-sensitive and needs a known word inside the name; "move" and "colour"
    // contain none.
    for (const char* w : {"colour", "Position", "", "move"}) EXPECT_FALSE(run(w).recognised) << w;
}

TEST_F(ObjectCommands, MissingSlotsAreIgnoredQuietly) {
    // Even an unknown word is not reported when there is no object to give it to:
    // an emptied slot below the count, the slots past the table, absurd ones.
    deleteObject(e, 0);
    // Every slot here, whether negative, emptied, exactly at the table's end or far past it,
    // counts as handled with result 0.
    for (float slot : {-1.0f, 0.0f, float(kTableSlots), kTableSlots + 1.0f, 1e9f}) {
        CommandResult r = executeCommand(e, obj("nonsense", slot));
        EXPECT_TRUE(r.recognised) << slot;
        EXPECT_EQ(r.result, 0);
    }
    // The same unknown word on a live slot is rejected, which shows the slot is checked before the
    // word is looked up.
    EXPECT_FALSE(executeCommand(e, obj("nonsense", kSlot)).recognised);
}

TEST_F(ObjectCommands, FirstContainedWordWins) {
    // Matching is by containment, so the trailing letters are ignored and this acts as "position".
    run("positionXYZ", 1, 2, 3);
    EXPECT_EQ(o->position, (Vec3{1, 2, -3}));
    // "fog" comes after "smooth": a name holding both is smooth.
    run("fogsmooth", 0);
    EXPECT_FALSE(o->smooth);
    EXPECT_TRUE(o->fog);
    // "blend" comes before "alpha".
    run("blendalpha", 0.5f);
    // Only the alpha channel shows the effect: blend wrote 0.5 into diffuse[3].
    EXPECT_FLOAT_EQ(o->meshes[0].materials[0].diffuse[3], 0.5f);
}

// z is negated on the way in: (1, 2, 3) is stored as (1, 2, -3). The world box's upper corner is
// the mesh's local upper corner (10, 10, 10) moved by that position, giving (11, 12, 7).
TEST_F(ObjectCommands, PlacementNegatesZAndRefreshesTheWorldBox) {
    o->dirty = false;
    run("position", 1, 2, 3);
    EXPECT_EQ(o->position, (Vec3{1, 2, -3}));
    // Element 14 is the z translation of a column-major 4x4 matrix.
    EXPECT_FLOAT_EQ(o->matrix[14], -3);
    EXPECT_EQ(o->worldCorners[1], (Vec3{11, 12, 7}));
    EXPECT_TRUE(o->dirty);
    o->dirty = false;
    run("rotation", 10, 20, 30);
    EXPECT_EQ(o->rotation, (Vec3{10, 20, -30}));
    EXPECT_TRUE(o->dirty);
    o->dirty = false;
    run("update");
    EXPECT_TRUE(o->dirty);
}

// "active" truncates its argument, so 0.5 becomes 0 and counts as off; the other flags take any
// non-zero value as on.
TEST_F(ObjectCommands, FlagsTakeAnyNonZeroValueButActiveTruncates) {
    run("active", 0.5f);
    EXPECT_FALSE(o->active);
    run("active", -1);
    EXPECT_TRUE(o->active);
    struct {
        const char* word;
        bool cObject::*field;
        // The value the field must hold after a non-zero argument; "lighted" is stored inverted as
        // unlit, so its entry is false.
        bool whenSet;
    } cases[] = {{"lighted", &cObject::unlit, false},
                 {"smooth", &cObject::smooth, true},
                 {"fog", &cObject::fog, true},
                 {"lmmode", &cObject::lightmapModulate, true},
                 {"envmode", &cObject::envAdd, true},
                 {"test", &cObject::frustumTest, true},
                 {"mask", &cObject::depthWrite, true},
                 {"transp", &cObject::alphaTest, true},
                 {"alpha", &cObject::hasTransparency, true}};
    for (auto c : cases) {
        run(c.word, 0.5f);
        EXPECT_EQ(o->*c.field, c.whenSet) << c.word;
        run(c.word, 0);
        EXPECT_EQ(o->*c.field, !c.whenSet) << c.word;
    }
    // drawmode chooses lines for 0 and triangles for any non-zero value, including 0.25.
    run("drawmode", 0);
    EXPECT_EQ(o->primitive, GL_LINES);
    run("drawmode", 0.25f);
    EXPECT_EQ(o->primitive, GL_TRIANGLES);
    run("fixed", 2.9f);
    EXPECT_EQ(o->fixed, 2);
    // The value is truncated and kept in 16 bits: 65537 wraps to 65537 - 65536 = 1.
    run("fixed", 65537);  // stored in 16 bits
    EXPECT_EQ(o->fixed, 1);
    run("bumplevel", 0.25f);
    EXPECT_FLOAT_EQ(o->bumpLevel, 0.25f);
}

// Only red, green and blue are set; alpha stays at 1 in every group.
TEST_F(ObjectCommands, ColoursReachEveryMaterialAndKeepAlpha) {
    run("diffuse", 0.1f, 0.2f, 0.3f);
    run("ambient", 0.4f, 0.5f, 0.6f);
    run("specular", 0.7f, 0.8f, 0.9f);
    int groups = 0;
    eachGroup([&](cMaterial& g) {
        ++groups;
        EXPECT_EQ(g.diffuse, (std::array<float, 4>{0.1f, 0.2f, 0.3f, 1}));
        EXPECT_EQ(g.ambient, (std::array<float, 4>{0.4f, 0.5f, 0.6f, 1}));
        EXPECT_EQ(g.specular, (std::array<float, 4>{0.7f, 0.8f, 0.9f, 1}));
    });
    // The count proves the colours went to the materials of both meshes and not just the first.
    EXPECT_EQ(groups, 4);
    // The other object is untouched.
    EXPECT_EQ(e.objects.at(0)->meshes[0].materials[0].diffuse, (std::array<float, 4>{1, 1, 1, 1}));
}

TEST_F(ObjectCommands, BlendMovesToTheTransparentPassForGood) {
    run("blend", 0.5f);
    EXPECT_TRUE(o->hasTransparency);
    eachGroup([](cMaterial& g) {
        EXPECT_TRUE(g.transparent);
        EXPECT_FLOAT_EQ(g.diffuse[3], 0.5f);
    });
    // Raising alpha back to 1 does not clear the transparent flags set before.
    run("blend", 1);
    EXPECT_TRUE(o->hasTransparency);
    eachGroup([](cMaterial& g) {
        EXPECT_TRUE(g.transparent);
        EXPECT_FLOAT_EQ(g.diffuse[3], 1);
    });
    // At 1 or above nothing becomes transparent in the first place.
    cObject& other = *e.objects.at(0);
    // Slot 0 and a1 = 2 target the bystander object; alpha 2 is not below 1, so nothing becomes
    // transparent.
    executeCommand(e, obj("blend", 0, 2));
    EXPECT_FALSE(other.hasTransparency);
    EXPECT_FALSE(other.meshes[0].materials[0].transparent);
}

TEST_F(ObjectCommands, MaterialColoursLeaveMinusOneAloneAndIgnoreMissingGroups) {
    cMaterial& g = o->meshes[1].materials[1];
    // The arguments are mesh, group and value; a value of -1 leaves that channel as it was, so
    // green stays 1.
    run("matcolr", 1, 1, 0.25f);
    run("matcolg", 1, 1, -1);
    run("matcolb", 1, 1, 0.75f);
    EXPECT_EQ(g.diffuse, (std::array<float, 4>{0.25f, 1, 0.75f, 1}));
    EXPECT_FALSE(o->hasTransparency);
    // Alpha below 1 marks only this group transparent and also sets the object's flag; its sibling
    // group stays opaque.
    run("matcola", 1, 1, 0.5f);
    EXPECT_FLOAT_EQ(g.diffuse[3], 0.5f);
    EXPECT_TRUE(g.transparent);
    EXPECT_TRUE(o->hasTransparency);
    EXPECT_FALSE(o->meshes[1].materials[0].transparent);
    // Groups that do not exist: nothing anywhere changes.
    for (auto [mesh, group] :
         {std::pair{2.0f, 0.0f}, {-1.0f, 0.0f}, {1.0f, 2.0f}, {0.0f, -1.0f}, {0.0f, 1.0f}}) {
        run("matcolr", mesh, group, 0.0f);
        run("mattex", mesh, group, 0.0f);
    }
    eachGroup([](cMaterial& m) { EXPECT_EQ(m.texture[kTexBase], 0); });
    EXPECT_FLOAT_EQ(o->meshes[0].materials[0].diffuse[0], 1);
    EXPECT_FLOAT_EQ(o->meshes[1].materials[0].diffuse[0], 1);
}

TEST_F(ObjectCommands, BlendModesPerMeshOrAllButNeverNine) {
    // A mesh index of -1 applies the mode to every mesh.
    run("tmode", -1, 6);
    EXPECT_EQ(o->meshes[0].blendMode, 6);
    EXPECT_EQ(o->meshes[1].blendMode, 6);
    // Mode 9 is refused both for all meshes and for a single mesh.
    run("tmode", -1, 9);
    run("tmode", 1, 9);
    EXPECT_EQ(o->meshes[1].blendMode, 6);
    run("tmode", 1, 3);
    EXPECT_EQ(o->meshes[0].blendMode, 6);
    EXPECT_EQ(o->meshes[1].blendMode, 3);
    // Mesh 2 does not exist and -2 is not the all-meshes marker, so both are ignored.
    run("tmode", 2, 4);
    run("tmode", -2, 4);
    EXPECT_EQ(o->meshes[0].blendMode, 6);
    EXPECT_EQ(o->meshes[1].blendMode, 3);
}

TEST_F(ObjectCommands, TexturesOnlyFromLoadedSlots) {
    // Only the last texture slot is marked loaded; its neighbour stays free.
    const int last = kTextureSlots - 1;   // loaded; the slot below it is free
    loadFakeTexture(last);
    run("texture", float(last - 1));
    run("texture", float(kTextureSlots));   // past the table
    run("texture", -1);
    run("mattex", 0, 0, kTextureSlots + 45.0f);
    // None of the four bad slots reached any material, so every texture array is still all zeros.
    eachGroup([](cMaterial& g) { EXPECT_EQ(g.texture, (std::array<int16_t, kMaterialTextures>{})); });

    run("texture", float(last));
    eachGroup([&](cMaterial& g) { EXPECT_EQ(g.texture[kTexBase], last); });
    struct {
        int kind, slot;
    } kinds[] = {{1, kTexEnvironment}, {2, kTexLightmap}, {3, kTexEmboss}, {5, kTexBase}};
    for (auto k : kinds) {
        // Clears every group first, so each kind is checked alone.
        eachGroup([](cMaterial& g) { g.texture = {}; });
        // The second argument picks the material slot: 1 environment, 2 lightmap, 3 emboss, 5
        // base.
        run("deftex", float(last), float(k.kind));
        eachGroup([&](cMaterial& g) {
            for (int s = 0; s < kMaterialTextures; ++s)
                EXPECT_EQ(g.texture[s], s == k.slot ? last : 0) << k.kind;
        });
    }
    // The slot is truncated, so last + 0.9 selects last.
    run("mattex", 1, 1, last + 0.9f);
    EXPECT_EQ(o->meshes[1].materials[1].texture[kTexBase], last);
}

TEST_F(ObjectCommands, MeshesWithoutTextureCoordinatesGetNoTexture) {
    loadFakeTexture(2);
    // Without texture coordinates the mesh gets no texture, while mesh 0 still does.
    o->meshes[1].texCoordCount = 0;
    run("texture", 2);
    EXPECT_EQ(o->meshes[0].materials[0].texture[kTexBase], 2);
    EXPECT_EQ(o->meshes[1].materials[0].texture[kTexBase], 0);
}

TEST_F(ObjectCommands, NormalMapKindTurnsBumpOnWithTangents) {
    loadFakeTexture(4);
    e.normalMapEnable = false;
    // With normal maps off, kind 4 still stores the normal texture but does not turn bump on.
    run("deftex", 4, 4);
    EXPECT_FALSE(o->bump);
    EXPECT_EQ(o->meshes[0].materials[0].texture[kTexNormal], 4);
    e.normalMapEnable = true;
    // With normal maps on, bump is set and every group gets tangent and binormal arrays.
    run("deftex", 4, 4);
    EXPECT_TRUE(o->bump);
    eachGroup([](cMaterial& g) {
        EXPECT_NE(g.tangents, nullptr);
        EXPECT_NE(g.binormals, nullptr);
    });
}

// Vertex commands edit mesh 0 only, and x, y and z are stored as given.
TEST_F(ObjectCommands, VertexEditsTouchMeshZeroWithinItsVertices) {
    const float* v = o->meshes[0].vertices.get();
    const int n = o->meshes[0].vertexCount;
    const std::vector<float> before(v, v + 3 * n);
    // Indices and ranges that do not exist change nothing.
    run("vertex", float(n), 1, 2, 3);
    run("vertex", -1, 1, 2, 3);
    run("x_value", float(n), 9);
    // Ranges are [start, end): 5..5 is empty, 3..1 is reversed and -1 starts before the mesh.
    run("x_array", 5, 5, 1);
    run("y_array", 3, 1, 1);
    run("z_array", -1, 2, 1);
    // A range running past the last vertex is refused whole rather than clipped, since nothing
    // changed.
    run("x_array", float(n - 1), float(n + 1), 1);
    EXPECT_EQ(std::vector<float>(v, v + 3 * n), before);

    // Writes vertices 0, 1 and 2; vertex 3 keeps its old x.
    run("x_array", 0, 3, 1);
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(v[3 * i], i < 3 ? 1 : before[3 * i]) << i;
    run("vertex", 5, 1, 2, 3);  // z as given: no negation
    // Vertex 5 starts at float 3 * 5 = 15.
    EXPECT_EQ((Vec3{v[15], v[16], v[17]}), (Vec3{1, 2, 3}));
    run("y_value", 5, 7);
    run("z_value", 5, 8);
    EXPECT_EQ((Vec3{v[15], v[16], v[17]}), (Vec3{1, 7, 8}));
    // Bounds wait for a command that recomputes them.
    EXPECT_EQ(o->meshes[0].localCorners[1], (Vec3{10, 10, 10}));

    // An object without meshes (in slot 0) takes the same commands without harm.
    e.objects.slot[0] = adopt(std::make_unique<cObject>());
    for (const char* w :
         {"vertex", "x_value", "x_array", "texture", "matcolr", "tmode", "diffuse", "blend", "lmreset"})
        EXPECT_TRUE(executeCommand(e, obj(w, 0, 0, 3, 1, 1)).recognised) << w;
}

TEST_F(ObjectCommands, ScaleMatrixCullAndLightmapReset) {
    // With the first argument 1, the scale goes into the matrix and the mesh bounds stay at 10.
    run("matrix", 1, 2, 2, 2);
    EXPECT_TRUE(o->matrixScale);
    EXPECT_EQ(o->scale, (Vec3{2, 2, 2}));
    EXPECT_EQ(o->meshes[0].localCorners[1], (Vec3{10, 10, 10}));
    run("scale", 2);
    run("scale", 1);
    // scale 2 doubled the bounds from 10 to 20; scale 1 leaves them at 20 rather than undoing the
    // change.
    EXPECT_EQ(o->meshes[0].localCorners[1], (Vec3{20, 20, 20}));

    // frontFace 2 goes together with frustumTest being turned off.
    run("cull", 0);  // already counter-clockwise: culling off
    EXPECT_EQ(o->frontFace, 2);
    EXPECT_FALSE(o->frustumTest);

    // The array is freshly allocated so lmreset has something to release.
    o->meshes[0].materials[0].lightmapCoords = std::make_unique<int32_t[]>(4 * 36);
    run("lmreset");
    EXPECT_EQ(o->meshes[0].materials[0].lightmapCoords, nullptr);
}

TEST_F(ObjectCommands, CommandsThatChangeTheFrustumTestRedoIt) {
    // Without this an object activated after its first frames would keep the
    // "not visible" it started with, since inactive objects are never tested.
    struct {
        const char* word;
        float a1;
        bool dirty;
    } cases[] = {{"active", 1, true}, {"active", 1, false}, {"active", 0, false}, {"test", 0, true},
                 {"fixed", 2, true},  {"cull", 1, true},    {"matrix", 1, false}, {"diffuse", 1, false}};
    // The cases run in order on one object, so each one sees the active state the previous cases
    // left.
    o->active = false;
    for (auto c : cases) {
        o->dirty = false;
        run(c.word, c.a1, 1, 1, 1);
        // Only turning an inactive object active sets dirty. Repeating "active 1", switching it
        // off, matrix and diffuse all leave it clear.
        EXPECT_EQ(o->dirty, c.dirty) << c.word << " " << c.a1;
    }
}

TEST_F(ObjectCommands, RangeIsAcceptedAndChangesNothing) {
    const Vec3 p = o->position;
    o->dirty = false;
    // The command is accepted but moves nothing and leaves dirty clear.
    EXPECT_TRUE(run("range", 0, 10, 50).recognised);
    EXPECT_EQ(o->position, p);
    EXPECT_FALSE(o->dirty);
}

TEST_F(ObjectCommands, ProgramsNeedArbSupportGlslDoesNot) {
    e.arbPrograms = false;
    // Without ARB support, shader and fprog are ignored and both programs stay at -1.
    run("shader", 3);
    run("fprog", 3);
    EXPECT_EQ(o->vertexProgram, -1);
    EXPECT_EQ(o->fragmentProgram, -1);
    run("glsl", 6);
    EXPECT_EQ(o->glslProgram, 6);
    // A negative GLSL program is stored as -1, whatever its value.
    run("glsl", -7);
    EXPECT_EQ(o->glslProgram, -1);

    e.arbPrograms = true;
    run("vprog", 3);
    run("fprog", 4);
    // A negative shader argument leaves both ARB programs as they were.
    run("shader", -1);  // leaves both
    EXPECT_EQ(o->vertexProgram, 3);
    EXPECT_EQ(o->fragmentProgram, 4);
    // "glsl" decides over the row that matched first.
    run("shaderglsl", 9);
    EXPECT_EQ(o->glslProgram, 9);
    EXPECT_EQ(o->vertexProgram, 3);
}

}  // namespace
