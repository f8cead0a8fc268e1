// The texture table on a real context: slot allocation, uploads with the filter
// modes, the size cap, render textures, emboss pairs, material companions and the
// load, tfilter and swaptex commands.
#include "gl_fixture.h"

#include <GL/glext.h>

#include <cstring>
#include <vector>

#include "app/gl_context.h"
#include "core/gl_capabilities.h"
#include "scene/camera.h"
#include "scene/projection.h"
#include "scene/scene_render.h"
#include "assets/texture_table.h"
#include "scene/object.h"
#include "app/dispatcher.h"
#include "tests/support/test_images.h"
#include "tests/support/commands.h"

namespace {

class TextureTest : public GlTest {
protected:
    void image(const std::string& name, int size = 64, Rgba c = {200, 100, 50, 255}, int bpp = 24) {
        ASSERT_TRUE(saveSolid((data / (name + ".png")).string(), size, size, c, bpp)) << name;
    }

    GLint param(int slot, GLenum pname) {
        glBindTexture(GL_TEXTURE_2D, e->textures[slot].glName);
        GLint v = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, pname, &v);
        return v;
    }
    GLint level(int slot, int lvl, GLenum pname, GLenum target = GL_TEXTURE_2D) {
        glBindTexture(target == GL_TEXTURE_2D ? GL_TEXTURE_2D : GL_TEXTURE_CUBE_MAP, e->textures[slot].glName);
        GLint v = 0;
        glGetTexLevelParameteriv(target, lvl, pname, &v);
        return v;
    }
    std::vector<uint8_t> texels(int slot, GLenum format, int bytesPerTexel) {
        glBindTexture(GL_TEXTURE_2D, e->textures[slot].glName);
        std::vector<uint8_t> out(size_t(e->textures[slot].width) * e->textures[slot].height * bytesPerTexel);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, format, GL_UNSIGNED_BYTE, out.data());
        return out;
    }
    // Marks a slot occupied without a GL texture, to fill the table cheaply.
    void occupy(int s) {
        e->textures[s].inUse = 1;
        snprintf(e->textures[s].name, sizeof e->textures[s].name, "held%d", s);
    }
    int slotsInUse() {
        int n = 0;
        for (const TextureSlot& t : e->textures) n += t.inUse;
        return n;
    }
};

// An object with one mesh holding one material group, as the mesh readers make them.
std::unique_ptr<cObject> objectWithOneMaterial() {
    auto obj = std::make_unique<cObject>();
    obj->meshes.reset(new cMesh[1]);
    obj->meshCount = 1;
    obj->meshes[0].materials.reset(new cMaterial[1]);
    obj->meshes[0].materialCount = 1;
    return obj;
}

}  // namespace

TEST_F(TextureTest, SlotsAreTakenLowestFirstAndNamesLoadOnce) {
    // No font in this data folder: the built-in one holds slot 0, which means "no
    // texture" and is never given out; the first texture takes slot 1.
    EXPECT_STREQ(e->textures[0].name, "font");
    image("glass", 64, {10, 20, 30, 128}, 32);
    image("b");
    EXPECT_EQ(loadTexture(*e, "glass", GL_REPEAT), 1);
    EXPECT_STREQ(e->textures[1].name, "glass");
    EXPECT_EQ(e->textures[1].components, 4);
    EXPECT_EQ(e->textures[1].width, 64);

    EXPECT_EQ(loadTexture(*e, "missing", GL_REPEAT), 0);
    EXPECT_EQ(slotsInUse(), 2);   // a name without a file consumes no slot
    EXPECT_EQ(loadTexture(*e, "b", GL_CLAMP_TO_EDGE), 2);
    EXPECT_EQ(loadTexture(*e, "b", GL_REPEAT), 2);
    EXPECT_EQ(param(2, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);   // the first request's wrap stays
    EXPECT_EQ(slotsInUse(), 3);

    // Slot 0 stays out of reach even when it is free: a load never gets it.
    deleteTexture(*e, 0);
    image("c");
    EXPECT_EQ(loadTexture(*e, "c", GL_REPEAT), 3);
    EXPECT_FALSE(e->textures[0].inUse);

    // The base texture with alpha makes its material transparent.
    auto obj = objectWithOneMaterial();
    loadMaterialTextures(*e, *obj, 0, 0, "glass");
    EXPECT_EQ(obj->meshes[0].materials[0].texture[kTexBase], 1);
    EXPECT_TRUE(obj->meshes[0].materials[0].transparent);
    EXPECT_TRUE(obj->hasTransparency);
}

TEST_F(TextureTest, FullTableGivesZeroAndChangesNothing) {
    image("last");
    image("extra");
    for (int s = 0; s < kTextureSlots - 1; ++s) occupy(s);
    EXPECT_EQ(loadTexture(*e, "last", GL_REPEAT), kTextureSlots - 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(loadTexture(*e, "extra", GL_REPEAT), 0);
    EXPECT_EQ(loadTexture(*e, "extra", GL_REPEAT), 0);
    EXPECT_EQ(loadTexture(*e, "missing", GL_REPEAT), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    // One line for the refused load, none for a name with no file.
    const std::string line = "texture extra not loaded: the texture table is full (" + std::to_string(kTextureSlots) +
                             " slots)\n";
    EXPECT_NE(err.find(line), std::string::npos) << err;
    EXPECT_EQ(err.find(line), err.rfind(line)) << err;
    EXPECT_EQ(err.find("missing"), std::string::npos) << err;
    EXPECT_EQ(createRenderTexture(*e, std::vector<uint8_t>(64 * 64 * 3).data(), 64, 64, GL_REPEAT), 0);
    EXPECT_EQ(loadEmbossPair(*e, "extra"), 0);
    EXPECT_EQ(findTexture(*e, "extra"), -1);
    EXPECT_STREQ(e->textures[0].name, "held0");
    EXPECT_EQ(loadTexture(*e, "last", GL_REPEAT), kTextureSlots - 1);   // names already loaded still resolve
}

TEST_F(TextureTest, FilterModesAtUpload) {
    // Uploads only: the parameters are checked even where the engine keeps the
    // filtering off for the driver's sake.
    const char* E = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (!E || !strstr(E, "GL_EXT_texture_filter_anisotropic")) GTEST_SKIP() << "the driver has no anisotropic filtering";
    e->anisotropyLevel = 4;   // tells level-driven modes from the fixed 2.0 of mode 3
    image("dummy");
    loadTexture(*e, "dummy", GL_REPEAT);
    const GLint LMN = GL_LINEAR_MIPMAP_NEAREST, LML = GL_LINEAR_MIPMAP_LINEAR;
    struct {
        int mode;
        GLint minFilter, magFilter;
        float anisotropy;
        bool mipmaps;
    } cases[] = {
        {0, GL_NEAREST, GL_NEAREST, 1, false}, {1, GL_LINEAR, GL_LINEAR, 1, false}, {2, LMN, GL_LINEAR, 1, true},
        {3, GL_LINEAR, GL_LINEAR, 2, false},   {4, LMN, GL_LINEAR, 4, true},        {5, LML, GL_LINEAR, 1, true},
        {6, LML, GL_LINEAR, 4, true},          {9, LMN, GL_LINEAR, 1, true},        {-1, LMN, GL_LINEAR, 1, true},
    };
    int i = 0;
    for (auto c : cases) {
        std::string name = "f" + std::to_string(i++);
        image(name);
        setTextureFilter(*e, c.mode);
        int s = loadTexture(*e, name.c_str(), GL_REPEAT);
        ASSERT_GT(s, 0);
        EXPECT_EQ(param(s, GL_TEXTURE_MIN_FILTER), c.minFilter) << c.mode;
        EXPECT_EQ(param(s, GL_TEXTURE_MAG_FILTER), c.magFilter) << c.mode;
        GLfloat aniso = 0;
        glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, &aniso);
        EXPECT_FLOAT_EQ(aniso, c.anisotropy) << c.mode;
        EXPECT_EQ(level(s, 1, GL_TEXTURE_WIDTH), c.mipmaps ? 32 : 0) << c.mode;
        deleteTexture(*e, s);   // the next case takes the slot again: the table may be small
    }
}

TEST_F(TextureTest, WithoutAnisotropicFilteringModesDegradeToTheirPlainTwins) {
    // What GL start-up leaves on a driver without the extension.
    e->anisotropic = false;
    e->anisotropyLevel = 0;
    image("dummy");
    loadTexture(*e, "dummy", GL_REPEAT);
    const GLint LMN = GL_LINEAR_MIPMAP_NEAREST, LML = GL_LINEAR_MIPMAP_LINEAR;
    struct {
        int mode;
        GLint minFilter;
    } cases[] = {{3, GL_LINEAR}, {4, LMN}, {5, LML}, {6, LML}};
    int i = 0;
    for (auto c : cases) {
        std::string name = "d" + std::to_string(i++);
        image(name);
        setTextureFilter(*e, c.mode);
        EXPECT_FALSE(e->anisotropic) << c.mode;
        int s = loadTexture(*e, name.c_str(), GL_REPEAT);
        ASSERT_GT(s, 0);
        EXPECT_EQ(param(s, GL_TEXTURE_MIN_FILTER), c.minFilter) << c.mode;
        GLfloat aniso = 0;
        glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, &aniso);
        EXPECT_FLOAT_EQ(aniso, 1.0f) << c.mode;
    }
}

TEST_F(TextureTest, PixelLayoutsReachTheTextureAsLoaded) {
    image("dummy");
    ASSERT_TRUE(savePalettised((data / "pal.png").string(), 64, 64, [](int x, int) { return uint8_t(x * 3); }));
    image("rgba", 64, {1, 2, 3, 4}, 32);
    loadTexture(*e, "dummy", GL_REPEAT);

    // Palette indices go up as luminance; the palette itself is not applied.
    int pal = loadTexture(*e, "pal", GL_REPEAT);
    ASSERT_GT(pal, 0);
    EXPECT_EQ(e->textures[pal].components, 1);
    EXPECT_GT(level(pal, 0, GL_TEXTURE_LUMINANCE_SIZE), 0);
    EXPECT_EQ(level(pal, 0, GL_TEXTURE_RED_SIZE), 0);
    std::vector<uint8_t> lum = texels(pal, GL_LUMINANCE, 1);
    EXPECT_EQ(lum[0], 0);
    EXPECT_EQ(lum[21], 63);
    EXPECT_EQ(lum[64 * 40 + 63], 189);

    int rgba = loadTexture(*e, "rgba", GL_REPEAT);
    EXPECT_EQ(e->textures[rgba].components, 4);
    EXPECT_GT(level(rgba, 0, GL_TEXTURE_ALPHA_SIZE), 0);
    std::vector<uint8_t> px = texels(rgba, GL_RGBA, 4);
    EXPECT_EQ(px[0], 1);
    EXPECT_EQ(px[2], 3);
    EXPECT_EQ(px[3], 4);
}

TEST_F(TextureTest, MaximumTextureSizeScalesUploadsDown) {
    // An odd cap: rows of 303 bytes must not pick up GL's default 4-byte padding.
    e->maxTextureSize = 101;
    setTextureFilter(*e, 1);
    std::vector<uint8_t> src(256 * 256 * 3);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            uint8_t* p = &src[(size_t(y) * 256 + x) * 3];
            p[0] = uint8_t(x);
            p[1] = uint8_t(y);
            p[2] = 128;
        }
    int s = createRenderTexture(*e, src.data(), 256, 256, GL_CLAMP_TO_EDGE);
    ASSERT_GE(s, 0);
    EXPECT_EQ(e->textures[s].width, 101);
    EXPECT_EQ(e->textures[s].height, 101);
    EXPECT_EQ(level(s, 0, GL_TEXTURE_WIDTH), 101);
    std::vector<uint8_t> px = texels(s, GL_RGB, 3);
    for (int y : {0, 50, 100})
        for (int x : {0, 37, 100}) {
            const uint8_t* p = &px[(size_t(y) * 101 + x) * 3];
            EXPECT_NEAR(p[0], x * 255 / 100, 6) << x << "," << y;
            EXPECT_NEAR(p[1], y * 255 / 100, 6) << x << "," << y;
            EXPECT_EQ(p[2], 128) << x << "," << y;
        }
}

TEST_F(TextureTest, RenderTexturesAreCreatedAndRebuiltInTheirSlot) {
    image("first");
    loadTexture(*e, "first", GL_REPEAT);
    std::vector<uint8_t> px(128 * 64 * 3, 9);
    int s = createRenderTexture(*e, px.data(), 128, 64, GL_CLAMP_TO_EDGE);
    ASSERT_EQ(s, 2);   // beside the font (0) and the first texture (1)
    EXPECT_STREQ(e->textures[s].name, "BUF2");
    EXPECT_EQ(e->textures[s].components, 3);
    EXPECT_EQ(e->textures[s].width, 128);
    EXPECT_EQ(e->textures[s].height, 64);
    EXPECT_EQ(param(s, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);

    // 1200 × 800 window: the smaller side rounds down to 512.
    EXPECT_TRUE(rebuildRenderTexture(*e, s, false));
    EXPECT_EQ(s, 2);
    EXPECT_STREQ(e->textures[2].name, "BUF2");
    EXPECT_EQ(e->textures[2].width, 512);
    EXPECT_EQ(level(2, 0, GL_TEXTURE_WIDTH), 512);
    EXPECT_EQ(param(2, GL_TEXTURE_MIN_FILTER), GL_LINEAR);   // built with mode 1
    EXPECT_EQ(param(2, GL_TEXTURE_WRAP_S), GL_CLAMP);
    EXPECT_EQ(e->filterMode, 6);                               // and the mode put back
    EXPECT_TRUE(e->trilinear);

    int cube = 7;
    EXPECT_TRUE(rebuildRenderTexture(*e, cube, true));
    EXPECT_STREQ(e->textures[7].name, "BUF7");
    for (int face = 0; face < 6; ++face)
        EXPECT_EQ(level(7, 0, GL_TEXTURE_WIDTH, GL_TEXTURE_CUBE_MAP_POSITIVE_X + face), 512) << face;

    resizeViewport(*e, 0, 300, 200);
    EXPECT_TRUE(rebuildRenderTexture(*e, s, false));
    EXPECT_EQ(e->textures[2].width, 128);

    for (int bad : {-1, kTextureSlots}) {
        int slot = bad;
        EXPECT_FALSE(rebuildRenderTexture(*e, slot, false));
    }
}

TEST_F(TextureTest, EmbossPairTakesTwoConsecutiveFreeSlots) {
    image("a");
    image("b");
    image("c");
    image("rock_BUMP", 64, {200, 200, 200, 255});
    loadTexture(*e, "a", GL_REPEAT);
    loadTexture(*e, "b", GL_REPEAT);
    deleteTexture(*e, 1);   // slot 1 free, slot 2 held: the pair cannot start at 1

    int s = loadEmbossPair(*e, "rock_BUMP");
    ASSERT_EQ(s, 3);
    for (int k : {3, 4}) {
        EXPECT_STREQ(e->textures[k].name, "rock_BUMP");
        EXPECT_EQ(e->textures[k].components, 1);
        EXPECT_EQ(e->textures[k].width, 64);
    }
    EXPECT_NEAR(texels(3, GL_RGB, 3)[0], 100, 2);          // half intensity
    EXPECT_NEAR(texels(4, GL_RGB, 3)[0], 27, 2);           // inverse, half intensity
    GLfloat scale = 0;
    glGetFloatv(GL_RED_SCALE, &scale);
    EXPECT_FLOAT_EQ(scale, 1.0f);
    EXPECT_EQ(loadEmbossPair(*e, "rock_BUMP"), 3);         // no reload
    EXPECT_EQ(loadTexture(*e, "c", GL_REPEAT), 1);         // the free slot left below the pair

    // Free slots that are not neighbours, or only the last slot: no pair, nothing taken.
    image("lone_BUMP");
    const int lone = 5, last = kTextureSlots - 1;
    for (int k = 5; k < kTextureSlots; ++k)
        if (k != lone && k != last) occupy(k);
    EXPECT_EQ(loadEmbossPair(*e, "lone_BUMP"), 0);
    EXPECT_FALSE(e->textures[lone].inUse);
    EXPECT_FALSE(e->textures[last].inUse);
    // Slot 0 free beside a free slot 1 is no place for a pair either.
    deleteTexture(*e, 0);
    deleteTexture(*e, 1);
    EXPECT_EQ(loadEmbossPair(*e, "lone_BUMP"), 0);
}

TEST_F(TextureTest, MaterialCompanions) {
    image("dummy");
    loadTexture(*e, "dummy", GL_REPEAT);   // keeps real textures off the "no texture" slot
    for (const char* f : {"plain", "w", "w_LITE", "w_ENV", "w_NORMAL", "w_BUMP", "s", "s_SPECULAR", "m", "m_BUMP",
                          "n_LITE", "f", "f_LITE", "f_ENV", "f_NORMAL", "g", "g_NORMAL", "g_BUMP"})
        image(f);
    image("al", 64, {1, 2, 3, 100}, 32);
    ASSERT_TRUE(saveSolid((data / "c_lite.PNG").string(), 64, 64, {1, 2, 3, 255}));
    fs::create_directory(data / "sub");
    ASSERT_TRUE(saveSolid((data / "sub" / "x.png").string(), 64, 64, {1, 2, 3, 255}));
    ASSERT_TRUE(saveSolid((data / "sub" / "x_LITE.png").string(), 64, 64, {1, 2, 3, 255}));

    enum Flag { kAll = 0, kNoLightmap = 1, kNoEnv = 2, kNoNormal = 4, kNoEmboss = 8 };
    // Which slots come out set: base, emboss, inverse, normal, specular, environment, lightmap.
    struct {
        const char* base;
        int flags;
        const char* set;   // letters b e i n s v l
        bool transparent, bump;
    } cases[] = {
        {"plain", kAll, "b", false, false},
        {"al", kAll, "b", true, false},
        {"w", kAll, "bnvl", false, true},
        {"s", kAll, "bns", false, true},
        {"m", kAll, "bei", false, false},
        {"c", kAll, "l", false, false},                        // only a companion, found case-insensitively
        {"n", kAll, "l", false, false},
        {"f", kNoLightmap | kNoEnv | kNoNormal, "b", false, false},
        {"g", kNoNormal, "bei", false, false},
        {"g", kNoEmboss | kNoNormal, "b", false, false},
        {"sub/x", kAll, "", false, false},                     // never outside the plain data folder
        {"", kAll, "", false, false},
    };
    const char* letters = "beinsvl";
    for (auto c : cases) {
        SCOPED_TRACE(std::string(c.base) + " flags " + std::to_string(c.flags));
        e->lightmapEnable = !(c.flags & kNoLightmap);
        e->envMapEnable = !(c.flags & kNoEnv);
        e->normalMapEnable = !(c.flags & kNoNormal);
        e->embossEnable = !(c.flags & kNoEmboss);
        auto obj = objectWithOneMaterial();
        cMaterial& mat = obj->meshes[0].materials[0];
        mat.texture.fill(99);
        mat.transparent = true;
        loadMaterialTextures(*e, *obj, 0, 0, c.base);
        for (int k = 0; k < kMaterialTextures; ++k)
            EXPECT_EQ(mat.texture[k] != 0, strchr(c.set, letters[k]) != nullptr) << "slot " << letters[k];
        EXPECT_EQ(mat.transparent, c.transparent);
        EXPECT_EQ(obj->hasTransparency, c.transparent);
        EXPECT_EQ(obj->bump, c.bump);
        if (mat.texture[kTexEmboss]) {
            EXPECT_EQ(mat.texture[kTexInverseEmboss], mat.texture[kTexEmboss] + 1);
        }
        if (mat.texture[kTexSpecular]) {
            EXPECT_EQ(mat.texture[kTexSpecular], mat.texture[kTexNormal]);
        }
        if (mat.texture[kTexLightmap]) {
            EXPECT_STREQ(e->textures[mat.texture[kTexLightmap]].name, (std::string(c.base) + "_LITE").c_str());
        }
        // Each case starts from the dummy alone, so a small table holds every case.
        for (int s = 1; s < kTextureSlots; ++s)
            if (e->textures[s].inUse) deleteTexture(*e, s);
    }
    EXPECT_EQ(findTexture(*e, "sub/x"), -1);

    // Indices outside the object leave everything alone.
    auto obj = objectWithOneMaterial();
    obj->meshes[0].materials[0].texture.fill(5);
    for (auto mm : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}})
        loadMaterialTextures(*e, *obj, mm.first, mm.second, "plain");
    EXPECT_EQ(obj->meshes[0].materials[0].texture[kTexBase], 5);
}

TEST_F(TextureTest, LoadTfilterAndSwaptexCommands) {
    for (int i = 0; i < 6; ++i) image("t" + std::to_string(i));
    // Identifiers start at 1: slot 0 is the font's.
    for (int i = 0; i < 6; ++i) {
        CommandResult r = executeCommand(*e, cmd(kClassLoad, ("t" + std::to_string(i)).c_str()));
        EXPECT_TRUE(r.recognised);
        EXPECT_EQ(r.result, i + 1);
    }
    EXPECT_FALSE(executeCommand(*e, cmd(kClassLoad, "nothing")).recognised);

    EXPECT_TRUE(executeCommand(*e, cmd(kClassScene, "swaptex", 3, 5)).recognised);
    EXPECT_EQ(executeCommand(*e, cmd(kClassLoad, "t2")).result, 5);
    EXPECT_EQ(executeCommand(*e, cmd(kClassLoad, "t4")).result, 3);
    executeCommand(*e, cmd(kClassScene, "swaptex", 3, 255));   // out of range: nothing
    executeCommand(*e, cmd(kClassScene, "swaptex", 3, 9));     // free slot: nothing
    EXPECT_EQ(findTexture(*e, "t4"), 3);

    EXPECT_TRUE(executeCommand(*e, cmd(kClassScene, "tfilter", 9.7f)).recognised);
    EXPECT_EQ(e->filterMode, 2);
    executeCommand(*e, cmd(kClassScene, "tfilter", 0.9f));
    EXPECT_EQ(e->filterMode, 0);
}
