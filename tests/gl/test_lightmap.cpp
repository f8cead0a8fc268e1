// The lightmap baker on a real context: a floor facing up (the receiver) with a red
// lamp above one corner and a blue one below it. The bake must see the red lamp
// (the views look out along the outward normals) and not the blue one, paint the
// corner near the lamp brighter than the far one, hand the textures back, write the
// PNG and the gfx file, and a reload must draw the lightmap again.
#include "gl_fixture.h"

#include <FreeImage.h>

#include <cstring>
#include <vector>

#include "app/dispatcher.h"
#include "assets/texture_table.h"
#include "lightmap/atlas.h"
#include "lightmap/baker.h"
#include "scene/object.h"
#include "scene/projection.h"
#include "tests/support/box_object.h"
#include "tests/support/capacity.h"
#include "tests/support/commands.h"
#include "tests/support/test_images.h"

namespace {

// The floor grid: vertex x + 5y at (10x, 0, -10y); vertex 0 lies under the lamps,
// vertex 24 is the far corner. Triangles 0 and 1 touch vertex 0, 30 and 31 vertex 24.
constexpr int kFloorFaces = 32;

class LightmapTest : public GlTest {
  protected:
    int wood = 0;

    void prepareData() override {
        copyBuildData("font.png");
        copyBuildData("font.fnt");
        ASSERT_TRUE(saveSolid((data / "wood.png").string(), 64, 64, {128, 128, 128, 255}));
    }
    void SetUp() override {
        // Floor, two lamps and two more objects: the stress build's tables are smaller.
        if (kTableSlots < 5) GTEST_SKIP() << "needs five object slots";
        GlTest::SetUp();
        if (HasFatalFailure()) return;
        setClearColour(*e, 0, 0, 0, 0);
        wood = loadTexture(*e, "wood", GL_REPEAT);
        ASSERT_GT(wood, 0);
    }

    cObject& floor(int slot = 0, const char* name = "room") {
        cObject& o = testobj::place(*e, slot, {testobj::gridShape(5, 5, 10)});
        snprintf(o.name, sizeof o.name, "%s", name);
        o.unlit = false;
        group(o).texture[kTexBase] = static_cast<int16_t>(wood);
        return o;
    }
    // Unlit emitters: red above vertex 0 (or the far corner), blue below it.
    void lamps(float x = 0, float z = 0) {
        testobj::setDiffuse(testobj::place(*e, 1, {testobj::boxShape(2)}, {x, 5, z}), {1, 0, 0, 1});
        testobj::setDiffuse(testobj::place(*e, 2, {testobj::boxShape(2)}, {x, -5, z}), {0, 0, 1, 1});
    }
    static cMaterial& group(cObject& o) { return o.meshes[0].materials[0]; }

    CommandResult radio(const char* word, float a0 = 0, float a1 = 0) {
        return executeCommand(*e, cmd(kClassRadio, word, a0, a1));
    }
    void bake() {
        ASSERT_EQ(executeCommand(*e, cmd(kClassNew, "cRad")).result, 1);
        radio("calc");
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        EXPECT_TRUE(glStateAgrees(e->gl)) << "every state the bake switched went through the cache";
    }
    int deleteBaker() { return executeCommand(*e, cmd(kClassDelete, "cRadio")).result; }

    int slotsInUse() {
        int n = 0;
        for (const TextureSlot& t : e->textures) n += t.inUse;
        return n;
    }
    std::vector<std::string> writtenFiles() {
        std::vector<std::string> out;
        for (const auto& entry : fs::directory_iterator(data)) {
            std::string n = entry.path().filename().string();
            if (n.find("_lite") != std::string::npos || entry.path().extension() == ".gfx") out.push_back(n);
        }
        return out;
    }

    // The texel at the middle of triangle f as laid out in the group's coordinates.
    static std::pair<int, int> centreOf(const cMaterial& g, int f) {
        const int32_t* c = g.lightmapCoords.get() + 12 * f;
        return {(c[0] + c[4] + c[8]) / 3, (c[1] + c[5] + c[9]) / 3};
    }
    // The baked image of a group as GL holds it (level 0 of its texture).
    std::vector<uint8_t> textureImage(int slot, int size) {
        std::vector<uint8_t> rgb(3 * size_t(size) * size);
        glBindTexture(GL_TEXTURE_2D, e->textures[slot].glName);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
        return rgb;
    }
    static Rgb texel(const std::vector<uint8_t>& rgb, int size, std::pair<int, int> at) {
        const size_t i = 3 * (size_t(at.second) * size + at.first);
        return {rgb[i], rgb[i + 1], rgb[i + 2]};
    }
    static Rgb pngTexel(const fs::path& png, std::pair<int, int> at) {
        FIBITMAP* img = FreeImage_Load(FIF_PNG, png.c_str(), 0);
        if (!img) return {-1, -1, -1};
        RGBQUAD q{};
        FreeImage_GetPixelColor(img, at.first, at.second, &q);   // rows bottom-up, as GL's
        FreeImage_Unload(img);
        return {q.rgbRed, q.rgbGreen, q.rgbBlue};
    }
    // Looking straight down on the floor from above its middle.
    void lookDown() {
        e->camPos = {-20, -60, 20};
        e->camRot = {90, 0, 0};
        markAllDirty(*e);
    }
};

TEST_F(LightmapTest, TheBakeSeesTheLampAboveBrightNearItDarkFarAndHandsTheTexturesBack) {
    cObject& o = floor();
    lamps();
    const int before = slotsInUse();
    testing::internal::CaptureStderr();
    bake();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("lightmaps baked: 1 groups, 96 samples"), std::string::npos) << err;

    // While the baker lives the group shows its lightmap as its base texture; the
    // wood waits in the lightmap field.
    cMaterial& g = group(o);
    EXPECT_EQ(g.texture[kTexLightmap], wood);
    ASSERT_GT(g.texture[kTexBase], 0);
    EXPECT_EQ(std::string(e->textures[g.texture[kTexBase]].name, 3), "BUF");
    const std::vector<uint8_t> image = textureImage(g.texture[kTexBase], 256);
    const Rgb nearLamp = texel(image, 256, centreOf(g, 0)), farCorner = texel(image, 256, centreOf(g, 31));
    // The lamp fills about a seventh of the view over vertex 0, times the light power 4,
    // and the triangle's middle mixes that corner with two that do not see it.
    EXPECT_GT(nearLamp.r, 40) << nearLamp;
    EXPECT_LT(nearLamp.b, 10) << "the lamp below the floor is behind every view: " << nearLamp;
    EXPECT_LT(farCorner.r + farCorner.g + farCorner.b, nearLamp.r / 4) << farCorner;
    // A frame after the bake leaves GL and the state cache in agreement.
    lookDown();
    frameAt();
    EXPECT_FALSE(e->lightmapEnable) << "switched-off features stay off until the baker goes";

    EXPECT_EQ(deleteBaker(), 1);
    EXPECT_EQ(g.texture[kTexBase], wood);
    EXPECT_EQ(std::string(e->textures[g.texture[kTexLightmap]].name, 3), "BUF");
    EXPECT_TRUE(e->lightmapEnable);
    EXPECT_EQ(slotsInUse(), before + 1) << "only the baked lightmap stays, held by the group";
    // Files: the lightmap (24-bit, lower-case suffix) and the mesh with its coordinates.
    const fs::path png = data / "room_00_lite.png";
    ASSERT_TRUE(fs::exists(png));
    ASSERT_TRUE(fs::exists(data / "room.gfx"));
    FIBITMAP* img = FreeImage_Load(FIF_PNG, png.c_str(), 0);
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(FreeImage_GetBPP(img), 24u);
    EXPECT_EQ(FreeImage_GetWidth(img), 256u);
    FreeImage_Unload(img);
    // The finished coordinates lie inside the painted triangles: the file shows the
    // same light there.
    const Rgb nearFile = pngTexel(png, centreOf(g, 0)), farFile = pngTexel(png, centreOf(g, 31));
    EXPECT_TRUE(near(nearFile, nearLamp, 12)) << nearFile << " " << nearLamp;
    EXPECT_LT(farFile.r + farFile.g + farFile.b, nearFile.r / 4) << farFile;
    const int32_t* c = g.lightmapCoords.get();
    EXPECT_EQ(c[0], 1) << "pulled one texel in";
}

TEST_F(LightmapTest, AReloadFromTheGfxFileDrawsTheLightmap) {
    floor();
    lamps();
    bake();
    deleteBaker();
    deleteObject(*e, 0);
    deleteObject(*e, 1);
    deleteObject(*e, 2);
    const int slot = loadObject(*e, "room");
    ASSERT_EQ(slot, 0);
    cObject& o = *e->objects.at(slot);
    ASSERT_EQ(o.meshCount, 1);
    cMaterial& g = group(o);
    ASSERT_TRUE(g.lightmapCoords);
    const int lite = g.texture[kTexLightmap];
    ASSERT_GT(lite, 0) << "room_00_LITE finds room_00_lite.png";
    EXPECT_STREQ(e->textures[lite].name, "room_00_LITE");
    EXPECT_EQ(g.texture[kTexBase], wood);
    o.active = true;
    lookDown();
    ASSERT_TRUE(drawFrame());
    auto [nx, ny] = windowOf(3, 0, -3);
    auto [fx, fy] = windowOf(37, 0, -37);
    const Rgb nearLamp = pixel(nx, ny), farCorner = pixel(fx, fy);
    finishFrame();
    EXPECT_GT(nearLamp.r, 40) << nearLamp;
    EXPECT_LT(farCorner.r, nearLamp.r / 3) << farCorner << " " << nearLamp;
}

TEST_F(LightmapTest, NothingActiveAndLitChangesNothingAndWritesNothing) {
    cObject& o = floor();
    o.unlit = true;
    lamps();
    lookDown();
    const Rgb before = frameAt(600, 400);
    testing::internal::CaptureStderr();
    bake();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("lightmaps: nothing to bake: no object is active, lit and has meshes"), std::string::npos)
        << err;
    EXPECT_EQ(group(o).texture[kTexBase], wood);
    EXPECT_EQ(group(o).texture[kTexLightmap], 0);
    EXPECT_FALSE(group(o).lightmapCoords);
    EXPECT_TRUE(near(frameAt(600, 400), before, 0));
    EXPECT_EQ(deleteBaker(), 1);
    EXPECT_TRUE(writtenFiles().empty());
    EXPECT_EQ(group(o).texture[kTexBase], wood);
}

TEST_F(LightmapTest, SaveModeZeroKeepsTheLightmapsInMemoryOnly) {
    cObject& o = floor();
    lamps();
    bake();
    radio("savemode", 0);
    deleteBaker();
    EXPECT_TRUE(writtenFiles().empty());
    EXPECT_EQ(group(o).texture[kTexBase], wood);
    EXPECT_GT(group(o).texture[kTexLightmap], 0);
}

TEST_F(LightmapTest, TexresetReleasesThePreBakeTextures) {
    cObject& o = floor();
    lamps();
    bake();
    radio("texreset");
    EXPECT_FALSE(e->textures[wood].inUse) << "the wood waited in the lightmap field";
    EXPECT_EQ(group(o).texture[kTexLightmap], 0);
    EXPECT_FALSE(group(o).lightmapCoords);
    const int baked = group(o).texture[kTexBase];
    EXPECT_TRUE(e->textures[baked].inUse);
    deleteBaker();
    // The exchange still runs: the baked image is the lightmap, there is no base.
    EXPECT_EQ(group(o).texture[kTexLightmap], baked);
    EXPECT_EQ(group(o).texture[kTexBase], 0);
    EXPECT_TRUE(fs::exists(data / "room_00_lite.png"));
}

TEST_F(LightmapTest, GroupsNeverPreparedAreLeftAlone) {
    // Deleted without a calc: nothing is exchanged or written.
    cObject& o = floor();
    lamps();
    ASSERT_EQ(executeCommand(*e, cmd(kClassNew, "cRad")).result, 1);
    deleteBaker();
    EXPECT_EQ(group(o).texture[kTexBase], wood);
    EXPECT_EQ(group(o).texture[kTexLightmap], 0);
    EXPECT_TRUE(writtenFiles().empty());

    // Lit after calc, and deleted after calc: neither is touched by the finish.
    cObject& later = floor(3, "later");
    later.unlit = true;
    floor(4, "gone");
    bake();
    later.unlit = false;
    deleteObject(*e, 4);
    deleteBaker();
    EXPECT_EQ(group(later).texture[kTexBase], wood);
    EXPECT_EQ(group(later).texture[kTexLightmap], 0);
    EXPECT_FALSE(group(later).lightmapCoords);
    EXPECT_TRUE(fs::exists(data / "room.gfx"));
    EXPECT_FALSE(fs::exists(data / "later.gfx"));
    EXPECT_FALSE(fs::exists(data / "gone.gfx"));
    EXPECT_FALSE(fs::exists(data / "gone_00_lite.png"));
}

TEST_F(LightmapTest, ASecondCalcStartsFromThePreBakeTextures) {
    cObject& o = floor();
    lamps();
    const int before = slotsInUse();
    bake();
    radio("calc");
    EXPECT_TRUE(e->textures[wood].inUse);
    EXPECT_EQ(group(o).texture[kTexLightmap], wood);
    deleteBaker();
    EXPECT_EQ(group(o).texture[kTexBase], wood);
    EXPECT_STREQ(e->textures[wood].name, "wood");
    EXPECT_EQ(slotsInUse(), before + 1) << "the first bake's image was released";
}

TEST_F(LightmapTest, ABlackLambertImageOverTheViewsDarkensEverySampleAndGoesWithTheBaker) {
    ASSERT_TRUE(saveSolid((data / "lambert.png").string(), 64, 64, {0, 0, 0, 255}, 32));
    cObject& o = floor();
    lamps();
    const int before = slotsInUse();
    bake();
    cRadio* r = e->radio.at(0);
    ASSERT_NE(r, nullptr);
    EXPECT_GT(r->lambertTexture, 0);
    const std::vector<uint8_t> image = textureImage(group(o).texture[kTexBase], 256);
    EXPECT_TRUE(near(texel(image, 256, centreOf(group(o), 0)), {0, 0, 0}, 0));
    radio("savemode", 0);
    deleteBaker();
    EXPECT_EQ(slotsInUse(), before + 1);
    EXPECT_EQ(findTexture(*e, "lambert"), -1);
}

TEST_F(LightmapTest, ALightmapLargerThanTheWindowIsPaintedInTiles) {
    cObject& o = floor();
    lamps(40, -40);   // over the far corner, whose triangles the layout puts high up
    ASSERT_EQ(executeCommand(*e, cmd(kClassNew, "cRad")).result, 1);
    radio("lmsize", 2048);
    radio("calc");
    const std::vector<uint8_t> image = textureImage(group(o).texture[kTexBase], 2048);
    // 32 triangles in cells of 409 texels, four pairs a row: the last pair sits
    // above and right of the 800-pixel window's first tile.
    const auto lit = centreOf(group(o), 31), dark = centreOf(group(o), 0);
    EXPECT_GT(lit.first, 800);
    EXPECT_GT(lit.second, 1200);
    const Rgb bright = texel(image, 2048, lit), black = texel(image, 2048, dark);
    EXPECT_GT(bright.r, 40) << bright;
    EXPECT_LT(black.r, bright.r / 4) << black;
    radio("savemode", 0);
    deleteBaker();
}

TEST_F(LightmapTest, SceneCleanupFinishesTheBakerFirst) {
    floor();
    lamps();
    bake();
    executeCommand(*e, cmd(kClassScene, "cleanup"));
    EXPECT_EQ(e->radio.at(0), nullptr);
    EXPECT_EQ(e->objects.count, 0);
    EXPECT_TRUE(fs::exists(data / "room.gfx")) << "saved while the objects still existed";
    EXPECT_TRUE(fs::exists(data / "room_00_lite.png"));
    EXPECT_TRUE(e->lightmapEnable);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_TRUE(glStateAgrees(e->gl));
}

TEST_F(LightmapTest, GroupsWhoseFileNamesClashAreReported) {
    // Two objects loaded from one mesh name the same files.
    floor(0, "room");
    cObject& twin = floor(3, "room");
    twin.position = {60, 0, 0};
    updateMatrix(twin);
    lamps();
    testing::internal::CaptureStderr();
    bake();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("lightmap room_00_lite: two baked groups share this name"), std::string::npos) << err;
    radio("savemode", 0);
    deleteBaker();
}

TEST_F(LightmapTest, SubdivisionTwoTakesFifteenSamplesATriangle) {
    floor();
    lamps();
    ASSERT_EQ(executeCommand(*e, cmd(kClassNew, "cRad")).result, 1);
    radio("polydiv", 2);
    testing::internal::CaptureStderr();
    radio("calc");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("lightmaps baked: 1 groups, 480 samples"), std::string::npos) << err;
    radio("savemode", 0);
    deleteBaker();
}

// Whenever a bake overwrites a group's lightmap field, the texture it held goes back
// to the table: rounds of bakes leave the slot count where one bake leaves it.
TEST_F(LightmapTest, EveryOverwrittenLightmapGivesItsSlotBack) {
    auto object = [&](const char* word) { return executeCommand(*e, cmd(kClassObject, word, 0)); };
    struct Round {
        const char* what;
        bool fromGfx;                  // the room is reloaded from the gfx file its bake wrote
        std::vector<const char*> steps;   // "lmreset" goes to the room, the rest to the baker
        int change;                    // slots after the round's delete against before it
    };
    const Round rounds[] = {
        // The first calc's image waits in the base field; texreset gives the wood back.
        {"calc, texreset, calc", false, {"calc", "texreset", "calc"}, 0},
        // The first calc's image waits in the lightmap field after lmreset.
        {"calc, lmreset, calc", false, {"calc", "lmreset", "calc"}, 1},
        // room_00_LITE, loaded with the gfx file, is replaced by the new bake.
        {"loaded from its gfx file, lmreset, calc", true, {"lmreset", "calc"}, 0},
    };
    for (const Round& round : rounds) {
        SCOPED_TRACE(round.what);
        for (int slot = 0; slot < 3; ++slot) deleteObject(*e, slot);
        for (int s = kFontSlot + 1; s < kTextureSlots; ++s) deleteTexture(*e, s);
        wood = loadTexture(*e, "wood", GL_REPEAT);
        floor();
        lamps();
        if (round.fromGfx) {
            bake();
            deleteBaker();
            for (int slot = 0; slot < 3; ++slot) deleteObject(*e, slot);
            for (int s = kFontSlot + 1; s < kTextureSlots; ++s)
                if (s != wood) deleteTexture(*e, s);
            ASSERT_EQ(loadObject(*e, "room"), 0);
            e->objects.at(0)->active = true;
            e->objects.at(0)->unlit = false;
            ASSERT_GT(group(*e->objects.at(0)).texture[kTexLightmap], 0);
            lamps();
        }
        // Two rounds with a baker each: the count after the second is the first's.
        int first = -1;
        for (int k = 0; k < 2; ++k) {
            const int before = slotsInUse();
            ASSERT_EQ(executeCommand(*e, cmd(kClassNew, "cRad")).result, 1);
            radio("savemode", 0);
            for (const char* step : round.steps)
                if (strcmp(step, "lmreset") == 0)
                    object(step);
                else
                    radio(step);
            deleteBaker();
            if (k == 0) {
                EXPECT_EQ(slotsInUse(), before + round.change);
                first = slotsInUse();
            } else {
                EXPECT_EQ(slotsInUse(), first) << "round " << k + 1;
            }
        }
        // Whatever the rounds left is what the room names.
        const cMaterial& g = group(*e->objects.at(0));
        int named = 0;
        for (int s = kFontSlot + 1; s < kTextureSlots; ++s)
            if (e->textures[s].inUse) named += s == g.texture[kTexBase] || s == g.texture[kTexLightmap];
        EXPECT_EQ(named, slotsInUse() - 1) << "only the font and the room's textures are held";
    }
}

// An object loaded in place of a deleted one is new to the baker even when it lands
// in the same slot and in the freed object's memory: it takes the baker's defaults.
TEST_F(LightmapTest, AnObjectMadeWhereADeletedOneWasTakesTheBakersDefaults) {
    floor();
    lamps();
    ASSERT_EQ(executeCommand(*e, cmd(kClassNew, "cRad")).result, 1);
    radio("polydiv", 2);
    const cObject* old = e->objects.at(0);
    deleteObject(*e, 0);
    const cObject& fresh = floor();
    // (With the allocator's usual reuse the new object sits where the old one did.)
    if (&fresh != old) std::fprintf(stderr, "note: the new object did not reuse the freed memory\n");
    testing::internal::CaptureStderr();
    radio("calc");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("lightmaps baked: 1 groups, 480 samples"), std::string::npos) << err;
    EXPECT_EQ(e->objects.at(0)->lightmapSubdivision, 2);
    radio("savemode", 0);
    deleteBaker();
}

// A group whose samples would pass the baker's memory budget is skipped, with a line
// saying so, and left as it was; the others are baked.
TEST_F(LightmapTest, AGroupPastTheMemoryBudgetIsSkippedAndSaidSo) {
    floor();
    lamps();
    // 6,050 triangles at depth 8: 65,535 samples each, over a gigabyte of colours.
    cObject& big = testobj::place(*e, 3, {testobj::gridShape(56, 56, 2)}, {300, 0, 0});
    snprintf(big.name, sizeof big.name, "big");
    big.unlit = false;
    group(big).texture[kTexBase] = static_cast<int16_t>(wood);
    ASSERT_GT(3 * samplesPerTriangle(8) * group(big).faceCount, int64_t(kBakerMemoryBudget));
    ASSERT_EQ(executeCommand(*e, cmd(kClassNew, "cRad")).result, 1);
    radio("polyodiv", 3, 8);
    testing::internal::CaptureStderr();
    radio("calc");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("lightmaps: 1 groups skipped: their images and samples would pass the baker's memory "
                       "budget of 1024 MiB"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("lightmaps baked: 1 groups, 96 samples"), std::string::npos) << err;
    EXPECT_EQ(group(big).texture[kTexBase], wood);
    EXPECT_EQ(group(big).texture[kTexLightmap], 0);
    EXPECT_FALSE(group(big).lightmapCoords);
    EXPECT_TRUE(group(*e->objects.at(0)).lightmapCoords);
    radio("savemode", 0);
    deleteBaker();
    EXPECT_EQ(group(big).texture[kTexBase], wood);
}

// A bake takes at most 254 groups; the ones past them are left as they were, and a
// line says how many.
TEST_F(LightmapTest, GroupsPastTheLastLightmapIndexAreSkippedAndSaidSo) {
    // A texture for each baked group beside the font.
    VALDRIN_NEEDS_SLOTS(kLastLightmap + 1, kTextureSlots, "texture");
    deleteTexture(*e, wood);
    cObject& o = testobj::place(*e, 0, {testobj::gridShape(13, 13, 2)}, {0, 0, 0}, kLastLightmap + 2);
    o.unlit = false;
    lamps();
    ASSERT_EQ(executeCommand(*e, cmd(kClassNew, "cRad")).result, 1);
    radio("lmsize", 8);
    radio("scrsize", 4);
    radio("savemode", 0);
    testing::internal::CaptureStderr();
    radio("calc");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("lightmaps: 2 groups past the 254th skipped (a bake takes at most 254)"), std::string::npos)
        << err;
    const cMesh& m = o.meshes[0];
    EXPECT_TRUE(m.materials[kLastLightmap - 1].lightmapCoords);
    for (int k : {kLastLightmap, kLastLightmap + 1}) {
        EXPECT_FALSE(m.materials[k].lightmapCoords) << k;
        EXPECT_EQ(m.materials[k].texture[kTexBase], 0) << k;
    }
    deleteBaker();
}

}  // namespace
