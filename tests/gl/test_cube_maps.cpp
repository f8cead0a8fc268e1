// Cube maps, skybox face sets and the built-in programs on a real context.
#include "core/gl_entry.h"
#include "assets/cube_map.h"
#include "assets/programs.h"
#include "assets/texture_table.h"
#include "gl_fixture.h"
#include "platform/platform.h"
#include "scene/object.h"
#include "app/dispatcher.h"
#include "tests/support/test_images.h"

namespace {

// Each face file differs in red (40 × its index), so the `_front` face, index 5, is (200, 100,
// 200); this order is the one `faces` writes in.
const char* const kCubeSuffixes[6] = {"_right", "_left", "_top", "_bottom", "_back", "_front"};
// The skybox test expects slot `first + k` to be named "sky" plus the k-th suffix here, so this
// order is the slot order being checked.
const char* const kSkySuffixes[6] = {"_top", "_bottom", "_left", "_right", "_back", "_front"};

// A command record with state 0 and only a name, used here for the scene commands "cubemap" and
// "tfilter"; a test sets any argument on the returned copy.
CommandRecord sceneCmd(const char* name) {
    CommandRecord r;
    r.state = 0;
    setCommandName(r, name);
    return r;
}

// Cube maps and programs load from files written into the fixture's data folder, and the results
// are checked through the engine's tables and through GL queries.
class CubeMapTest : public GlTest {
protected:
    // The font takes slot 0, as in a real data folder: identifier 0 means "none".
    void prepareData() override {
        copyBuildData("font.png");
        copyBuildData("font.fnt");
    }
    // Writes base + suffix + ".png" for each face as a solid square of `size` pixels; `skip`
    // leaves out the face at that index, and the default -1 matches no index, so all six are
    // written. A failed ASSERT here returns only from this helper, not from the test.
    void faces(const std::string& base, const char* const (&suffixes)[6], int size = 64, int skip = -1) {
        for (int i = 0; i < 6; ++i) {
            if (i == skip) continue;
            ASSERT_TRUE(saveSolid((data / (base + suffixes[i] + ".png")).string(), size, size,
                                  Rgba{uint8_t(40 * i), 100, 200, 255}, 24));
        }
    }
};

}  // namespace

// The scene command loads the CUBEMAP faces, and the slot it gets becomes the environment map,
// named with its slot number appended.
TEST_F(CubeMapTest, SceneCommandSetsTheEnvironmentCubeMap) {
    faces("CUBEMAP", kCubeSuffixes);
    EXPECT_TRUE(executeCommand(*e, sceneCmd("cubemap")).recognised);
    int slot = e->cubeMapTexture;
    ASSERT_GT(slot, 0);
    const TextureSlot& t = e->textures[slot];
    EXPECT_EQ(std::string(t.name), "CUBEMAP" + std::to_string(slot));
    glBindTexture(GL_TEXTURE_CUBE_MAP, t.glName);
    GLint w = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_CUBE_MAP_NEGATIVE_Z, 0, GL_TEXTURE_WIDTH, &w);
    // Reading one face's level-0 width shows the faces were uploaded at their file size, 64.
    EXPECT_EQ(w, 64);
    // Loading again takes another slot.
    EXPECT_NE(loadCubeMap(*e, "CUBEMAP", false), 0);
    EXPECT_EQ(e->cubeMapTexture, slot);
}

TEST_F(CubeMapTest, MissingFaceLeavesTheEnvironmentUnchanged) {
    // Skip index 5 leaves out `_front`, so the load has five of its six faces.
    faces("CUBEMAP", kCubeSuffixes, 64, 5);   // no _front
    int before = e->cubeMapTexture;
    int usedBefore = 0;
    for (const auto& t : e->textures) usedBefore += t.inUse;
    // The failed load returns 0, and the equal in-use counts before and after show that no slot
    // was taken for the five faces that did exist.
    EXPECT_EQ(loadCubeMap(*e, "CUBEMAP", true), 0);
    EXPECT_EQ(e->cubeMapTexture, before);
    int usedAfter = 0;
    for (const auto& t : e->textures) usedAfter += t.inUse;
    EXPECT_EQ(usedAfter, usedBefore);
}

// 1000-pixel faces come back as 512 × 512. The filter settings after "tfilter" with 4 are read
// before the load and must still hold after it, so loading a cube map leaves the engine's filter
// choice as it found it.
TEST_F(CubeMapTest, LargeFacesArePowerOfTwoAndTheFilterModeIsKept) {
    faces("sky", kCubeSuffixes, 1000);
    executeCommand(*e, [] {
        CommandRecord r = sceneCmd("tfilter");
        r.a0 = 4;
        return r;
    }());
    int mode = e->filterMode;
    bool aniso = e->anisotropic, tri = e->trilinear;
    int16_t id = loadCubeMap(*e, "sky", false);
    ASSERT_GT(id, 0);
    EXPECT_EQ(e->textures[id].width, 512);
    EXPECT_EQ(e->textures[id].height, 512);
    EXPECT_EQ(e->filterMode, mode);
    EXPECT_EQ(e->anisotropic, aniso);
    EXPECT_EQ(e->trilinear, tri);
}

// An object finds faces named after it plus "_CUBEMAP"; "plain" has none and keeps 0, which by the
// fixture's comment means no cube map.
TEST_F(CubeMapTest, ObjectsFindTheirOwnCubeMap) {
    faces("ball_CUBEMAP", kCubeSuffixes);
    writeFile("ball.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    writeFile("plain.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    int ball = loadObject(*e, "ball");
    int plain = loadObject(*e, "plain");
    ASSERT_GE(ball, 0);
    EXPECT_GT(e->objects.at(ball)->cubeMap, 0);
    EXPECT_EQ(e->objects.at(plain)->cubeMap, 0);
}

TEST_F(CubeMapTest, RowRearrangements) {
    // A 2 × 2 image of 3-byte pixels: row 0 is (1,2,3)(4,5,6), row 1 is (7,8,9)(10,11,12).
    uint8_t rgb[2 * 2 * 3] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    // Mirroring swaps the pixels within each row but keeps each pixel's bytes in order, giving
    // (4,5,6)(1,2,3) and (10,11,12)(7,8,9).
    mirrorRows(rgb, 2, 2, 3);
    const uint8_t mirrored[12] = {4, 5, 6, 1, 2, 3, 10, 11, 12, 7, 8, 9};
    EXPECT_EQ(0, memcmp(rgb, mirrored, 12));
    // Flipping then swaps the rows themselves, so the old second row comes first.
    flipRows(rgb, 2, 2, 3);
    const uint8_t flipped[12] = {10, 11, 12, 7, 8, 9, 4, 5, 6, 1, 2, 3};
    EXPECT_EQ(0, memcmp(rgb, flipped, 12));
    uint8_t two[4] = {1, 2, 3, 4};
    mirrorRows(two, 1, 2, 2);   // 2-byte pixels are left alone
    EXPECT_EQ(two[0], 1);
}

TEST_F(CubeMapTest, SkyboxFacesLandInSixConsecutiveSlots) {
    faces("sky", kSkySuffixes);
    // Occupy slot 2 so the lowest free run starts after it.
    ASSERT_TRUE(saveSolid((data / "other.png").string(), 64, 64, Rgba{1, 2, 3, 255}, 24));
    // Slots 0 to 2 are filled (slot 0 already holds the font), so the lowest free run of six slots
    // starts at 3 or later.
    for (int s = 0; s < 3; ++s)
        if (!e->textures[s].inUse) loadTextureInto(*e, s, "other", GL_REPEAT);
    // The return value is the first of the six slots, 0 when the faces are missing, as the
    // "nothing" load shows.
    int16_t first = loadSkyboxFaces(*e, "sky");
    ASSERT_GT(first, 0);
    for (int k = 0; k < 6; ++k) {
        const TextureSlot& t = e->textures[first + k];
        EXPECT_TRUE(t.inUse);
        EXPECT_EQ(std::string(t.name), std::string("sky") + kSkySuffixes[k]);
    }
    EXPECT_EQ(loadSkyboxFaces(*e, "nothing"), 0);
}

TEST_F(CubeMapTest, BuiltinProgramsAreAcceptedAndTheSwitchesStayOn) {
    ASSERT_TRUE(e->arbPrograms);
    // Each built-in program text is compiled as a fresh ARB vertex program; an error position of
    // -1 means the driver accepted the whole text. The name is deleted afterwards, so only the
    // engine's own programs remain.
    for (const char* text : {kDot3ProgramText, kDot3SpecularProgramText, kEmbossProgramText}) {
        GLuint p = 0;
        ext.glGenProgramsARB(1, &p);
        ext.glBindProgramARB(GL_VERTEX_PROGRAM_ARB, p);
        ext.glProgramStringARB(GL_VERTEX_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, GLsizei(strlen(text)), text);
        GLint errorAt = 0;
        glGetIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &errorAt);
        EXPECT_EQ(errorAt, -1) << reinterpret_cast<const char*>(glGetString(GL_PROGRAM_ERROR_STRING_ARB));
        ext.glDeleteProgramsARB(1, &p);
    }
    EXPECT_GT(e->dot3Program, 0);
    EXPECT_GT(e->dot3SpecularProgram, 0);
    EXPECT_GT(e->embossProgram, 0);
    EXPECT_TRUE(e->normalMapEnable);
    EXPECT_TRUE(e->embossEnable);
}

TEST_F(CubeMapTest, ProgramFiles) {
    writeFile("wave.vp", "!!ARBvp1.0\nMOV result.position, vertex.position;\nEND\n");
    writeFile("wave.fp", "!!ARBfp1.0\nMOV result.color, fragment.color;\nEND\n");
    writeFile("tint.fp", "!!ARBfp1.0\nMOV result.color, fragment.color;\nEND\n");
    writeFile("junk.vp", "this is not a program\n");
    writeFile("broken.fp", "!!ARBfp1.0\nNOPE;\nEND\n");
    // "load" finds the program files through the asset kinds.
    CommandRecord load;
    load.state = kClassLoad;
    setCommandName(load, "wave");
    // The load command returns a positive result for "wave", which has only .vp and .fp files.
    CommandResult viaLoad = executeCommand(*e, load);
    EXPECT_TRUE(viaLoad.recognised);
    EXPECT_GT(viaLoad.result, 0);
    GLint vp = loadArbProgram(*e, "wave");
    ASSERT_GT(vp, 0);
    // Text that is not a program and a name with no file both give -1.
    EXPECT_EQ(loadArbProgram(*e, "junk"), -1);
    EXPECT_EQ(loadArbProgram(*e, "none"), -1);
    EXPECT_GT(loadArbProgram(*e, "tint"), 0);
    // A program the driver rejects still has its name, with both targets off.
    glEnable(GL_VERTEX_PROGRAM_ARB);
    EXPECT_GT(loadArbProgram(*e, "broken"), 0);
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_PROGRAM_ARB));
    // wave.vp wins over wave.fp: the name binds as a vertex program, not a fragment one.
    while (glGetError() != GL_NO_ERROR) {
    }
    // The loop before this drains every pending error, so each glGetError below reports only the
    // bind just before it; a bind to the fragment target failing with GL_INVALID_OPERATION shows
    // the name was created as a vertex program.
    ext.glBindProgramARB(GL_VERTEX_PROGRAM_ARB, GLuint(vp));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    ext.glBindProgramARB(GL_FRAGMENT_PROGRAM_ARB, GLuint(vp));
    EXPECT_EQ(glGetError(), GLenum(GL_INVALID_OPERATION));
}

TEST_F(CubeMapTest, GlslFragmentOnlyProgramLinksAndIsCurrent) {
    writeFile("red.frag", "void main() { gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0); }\n");
    // Only red.frag exists; the program still links from that one stage, and the load leaves it as
    // the current program.
    int p = loadGlslProgram(*e, "red");
    ASSERT_GT(p, 0);
    GLint linked = 0, current = 0;
    ext.glGetProgramiv(GLuint(p), GL_LINK_STATUS, &linked);
    EXPECT_EQ(linked, GL_TRUE);
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(current, p);
    // Unbinding after each check keeps the next load, and later tests, from starting with this
    // program current.
    ext.glUseProgram(0);
    writeFile("bad.vert", "void main() { this does not compile }\n");
    testing::internal::CaptureStderr();
    // A vertex shader that does not compile still yields a program name, and the failure is
    // reported on stderr.
    EXPECT_GT(loadGlslProgram(*e, "bad"), 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("bad.vert does not compile"), std::string::npos);
    ext.glUseProgram(0);
}

// Each GLSL load compiles one or two shader objects; once linked they are deleted,
// so loading programs again and again leaves no shader behind.
TEST_F(CubeMapTest, GlslLoadsLeaveNoShaderObjects) {
    // glIsShader and glGetAttachedShaders are taken through platform::glProc; the test only runs
    // if both exist.
    auto isShader = reinterpret_cast<PFNGLISSHADERPROC>(platform::glProc("glIsShader"));
    auto attached = reinterpret_cast<PFNGLGETATTACHEDSHADERSPROC>(platform::glProc("glGetAttachedShaders"));
    ASSERT_TRUE(isShader && attached);
    auto liveShaders = [&] {
        int n = 0;
        // Shader names 1 to 199 are probed, and the count of live shaders must be the same before
        // and after the five loads.
        for (GLuint name = 1; name < 200; ++name) n += isShader(name) ? 1 : 0;
        return n;
    };
    writeFile("both.vert", "void main() { gl_Position = ftransform(); }\n");
    writeFile("both.frag", "void main() { gl_FragColor = vec4(0.0, 1.0, 0.0, 1.0); }\n");
    const int before = liveShaders();
    for (int i = 0; i < 5; ++i) {
        int p = loadGlslProgram(*e, "both");
        ASSERT_GT(p, 0);
        GLint linked = 0;
        ext.glGetProgramiv(GLuint(p), GL_LINK_STATUS, &linked);
        EXPECT_EQ(linked, GL_TRUE);
        GLsizei count = -1;
        GLuint names[4];
        // A count of 0 shows the linked program keeps no shader attached.
        attached(GLuint(p), 4, &count, names);
        EXPECT_EQ(count, 0);
    }
    EXPECT_EQ(liveShaders(), before);
    ext.glUseProgram(0);
}

// Program files are read up to a size cap, like every other reader.
TEST_F(CubeMapTest, OversizedProgramFilesAreRefused) {
    std::string text = "!!ARBvp1.0\nMOV result.position, vertex.position;\nEND\n";
    // The header plus kMaxProgramBytes filler characters puts each file past the cap; both loaders
    // return -1, and each names the file and the cap on stderr.
    writeFile("big.vp", text + "#" + std::string(kMaxProgramBytes, 'x') + "\n");
    writeFile("big.frag", "void main() { gl_FragColor = vec4(1.0); }\n//" + std::string(kMaxProgramBytes, 'x'));
    testing::internal::CaptureStderr();
    EXPECT_EQ(loadArbProgram(*e, "big"), -1);
    EXPECT_EQ(loadGlslProgram(*e, "big"), -1);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("big.vp not loaded: larger than 1048576 bytes"), std::string::npos) << err;
    EXPECT_NE(err.find("big.frag not loaded: larger than 1048576 bytes"), std::string::npos) << err;
}
