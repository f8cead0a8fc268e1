// `valdrin --check`: the script and the files it loads checked without a window
// (a display that does not exist is given, to show none is needed).
#include <gtest/gtest.h>

#include "tests/e2e/e2e_util.h"
#include "tests/support/mesh_files.h"

namespace {

// A one-quad 3DS mesh whose material names the texture map "BRICK.JPG".
Bytes brickBox() {
    // The material chunk pairs the name "Wall" with the map file name; the face group below reuses
    // that same name, so the mesh's one quad points at the BRICK.JPG map.
    Bytes material = chunk(0xAFFF, {chunk(0xA000, {cstr("Wall")}), chunk(0xA200, {chunk(0xA300, {cstr("BRICK.JPG")})})});
    // Two triangles, each written as three vertex indices and then a flag word, make the quad from
    // the four vertices; the nested chunk assigns both faces (count 2, indices 0 and 1) to "Wall".
    Bytes faces = chunk(0x4120, {le16(2), le16(0), le16(1), le16(2), le16(7), le16(0), le16(2), le16(3), le16(7),
                                 chunk(0x4130, {cat({cstr("Wall"), le16(2), le16(0), le16(1)})})});
    // Four vertices of three floats each (a unit square at z = 0) and four UV pairs, one pair per
    // vertex.
    Bytes mesh = chunk(0x4000, {cstr("box"), chunk(0x4100, {chunk(0x4110, {le16(4), lef({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0})}),
                                                            faces, chunk(0x4140, {le16(4), lef({0, 0, 1, 0, 1, 1, 0, 1})})})});
    // Material and mesh sit side by side in one inner chunk, wrapped in the outer chunk that
    // starts the file.
    return chunk(0x4D4D, {chunk(0x3D3D, {cat({material, mesh})})});
}

// Adds helpers that put assets into the temporary data folder and run the program in its check
// mode.
class Check : public ProgramRun {
protected:
    // Writes raw bytes exactly as given, so binary meshes reach the program unchanged.
    void writeBytes(const std::string& name, const Bytes& b) {
        std::ofstream(data / name, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), b.size());
    }
    // Throws if the file is already in the folder, so each test may copy a given demo file only
    // once.
    void copyDemo(const std::string& name) { fs::copy_file(fs::path(VALDRIN_DATA_DIR) / name, data / name); }
    // The display is not empty, so run() does not add --headless; the check must therefore succeed
    // or fail without any window or offscreen surface.
    RunResult check() { return run({"--check", data.string()}, 20000, nullptr, ":9999"); }
};

TEST_F(Check, ReportsWhatTheEngineWouldFindWrong) {
    struct Case {
        const char* name;
        std::string script;
        bool brickImage;     // brick.png in the folder
        int exitCode;
        const char* out;     // expected in standard output ("" : nothing at all)
        const char* err;     // expected in standard error
    } cases[] = {
        {"clean", "a = load(\"crate\");\nobject a texture load(\"planks\");\nb = load(\"box\");\n", true, 0, "", ""},
        {"syntax error", "a = load(\"crate\");\nscene color(1, 0, 0;\n", true, 1, "Script error\nline 2: syntax error\n", ""},
        {"missing mesh", "a = load(\"crate\");\nb = load(\"ghost\");\n", true, 1,
         "line 2: load(\"ghost\"): no mesh, image or program file of that name\n", ""},
        {"missing texture of a mesh", "b = load(\"box\");\n", false, 1, "box.3ds: texture \"BRICK\" not found\n", ""},
        {"argument count", "function f(x) { x = 1; }\nf(1, 2);\n", true, 1,
         "Script error\nline 2: wrong number of arguments in call to 'f' (2 instead of 1)\n    'f' takes 1 argument (x)\n",
         "wrong number of arguments in call to 'f' (2 instead of 1)"},
    };
    // The assets are shared by every case; only brick.png and the script change from one case to
    // the next.
    copyDemo("crate.obj");
    copyDemo("planks.png");
    writeBytes("box.3ds", brickBox());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removed first so that a previous case's copy cannot satisfy a case that expects the
        // texture to be missing.
        fs::remove(data / "brick.png");
        // A copy of planks.png named brick.png is what the box's BRICK.JPG map resolves to;
        // without it the 3DS load reports the texture as not found.
        if (c.brickImage) fs::copy_file(fs::path(VALDRIN_DATA_DIR) / "planks.png", data / "brick.png");
        script(c.script);
        RunResult r = check();
        EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err;
        // An empty expectation means standard output must be completely empty; otherwise only the
        // expected text has to appear somewhere in it.
        if (*c.out) {
            EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
        } else {
            EXPECT_EQ(r.out, "");
        }
        // Standard error is checked only when a case names text for it; in every other case stderr
        // may hold anything.
        if (*c.err) {
            EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        }
    }
}

TEST_F(Check, UsageErrorsAndTheExampleScenes) {
    // A folder that does not exist and an unknown option are usage errors and both end with exit
    // code 2.
    EXPECT_EQ(run({"--check", (data / "nowhere").string()}, 20000, nullptr, ":9999").exitCode, 2);
    EXPECT_EQ(run({"--check", "--bogus"}, 20000, nullptr, ":9999").exitCode, 2);
    // Every example the build lays out checks clean.
    for (const char* folder : {VALDRIN_DATA_DIR, VALDRIN_BAKE_DIR}) {
        // Each example folder is checked in place, not copied, so a clean result means the shipped
        // files themselves pass.
        RunResult example = run({"--check", folder}, 20000, nullptr, ":9999");
        EXPECT_EQ(example.exitCode, 0) << folder << "\n" << example.out << example.err;
        EXPECT_EQ(example.out, "") << folder;
    }
}

// Scripts with the mistakes a new author makes: each is reported with its line, the
// words meant, and the values each word takes; warnings alone leave the exit code 0.
TEST_F(Check, MistypedScriptsAreReportedWithTheirLines) {
    // Unlike the first test, the output here is compared in full, so every reported line and its
    // order matter.
    struct Case {
        const char* name;
        std::string script;
        int exitCode;
        std::string out;
    } cases[] = {
        {"misspelt words",
         "o = load(\"crate\");\nobject o difuse(1, 1, 1);\nobject o positon(0, 0, 10);\nscene colour(1, 0, 0);\n"
         "l = new cLigth(-1);\ns = status cCamPx(0);\nobject o zzzzzz 1;\n",
         1,
         "line 2: object: unknown command word 'difuse' (did you mean 'diffuse'?)\n"
         "line 3: object: unknown command word 'positon' (did you mean 'position'?)\n"
         "line 4: scene: unknown command word 'colour' (did you mean 'color'?)\n"
         "line 5: new: unknown class 'cLigth' (did you mean 'cLight'?)\n"
         "line 6: status: unknown query 'cCamPx' (did you mean 'cCamPX', 'cCamPY' or 'cCamPZ'?)\n"
         "line 7: object: unknown command word 'zzzzzz'\n"},
        {"values a word does not take",
         "o = load(\"crate\");\nobject o diffuse(1, 1);\nl = new cLight(-1);\nlight l diffuse 1;\n"
         "object o update 1;\ns = new cShadow;\nobject o active;\n",
         1,
         "line 2: object 'diffuse' takes 3 values (r, g, b), not 2\n"
         "line 4: light 'diffuse' takes 3 values (r, g, b), not 1\n"
         "line 5: object 'update' takes no values, not 1\n"
         "line 6: new 'cShadow' takes 1 to 2 values (object, caster), not none\n"
         "line 7: object 'active' takes 1 value (switch), not none\n"},
        {"substrings and delete all, as warnings",
         "scene fogrange2(10, 20);\nd = delete cWall(0);\nr = new cRadio;\nf = new cFramer;\n"
         "x = load(\"planks_and_more_planks_too\");\n",
         1,
         "line 1: warning: scene: 'fogrange2' is taken as 'fogrange' (it contains it)\n"
         "line 2: warning: delete: 'cWall' contains 'all' and acts as delete all: the whole scene goes\n"
         "line 5: warning: load: 'planks_and_more_planks_too' is longer than 22 characters and is sent cut to "
         "'planks_and_more_planks'\n"
         "line 5: load(\"planks_and_more_planks_too\"): no mesh, image or program file of that name\n"},
        {"warnings alone", "scene fogrange2(10, 20);\n", 0,
         "line 1: warning: scene: 'fogrange2' is taken as 'fogrange' (it contains it)\n"},
        {"image sets", "new cSkybox;\nskybox(\"sky\");\nskybox(\"half\");\nscene cubemap;\n", 1,
         "line 3: skybox(\"half\"): face images missing: half_bottom, half_left, half_right, half_back, half_front "
         "(a set needs all six: _top, _bottom, _left, _right, _back, _front)\n"
         "line 4: scene cubemap: face images missing: CUBEMAP_top, CUBEMAP_bottom, CUBEMAP_left, CUBEMAP_right, "
         "CUBEMAP_back, CUBEMAP_front (a set needs all six: _top, _bottom, _left, _right, _back, _front)\n"},
        {"new cObject", "o = new cObject;\n", 1, "line 1: new: objects are made by load(\"name\"), not by new\n"},
    };
    copyDemo("crate.obj");
    for (const char* face : {"_top", "_bottom", "_left", "_right", "_back", "_front"})
        copyDemo(std::string("sky") + face + ".png");
    // "half" gets only its _top face, which is why that case lists the other five as missing.
    fs::copy_file(fs::path(VALDRIN_DATA_DIR) / "sky_top.png", data / "half_top.png");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        script(c.script);
        RunResult r = check();
        EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err;
        // Warning-only scripts still have to print their warnings exactly, and the exit code then
        // stays 0.
        EXPECT_EQ(r.out, c.out);
    }
}

TEST_F(Check, KnowsTheMapsOfMaterialLibrariesAndGltfPictures) {
    // An OBJ whose library names a map with an extension the lookup does not add,
    // one outside the folder and one missing; a glTF naming a picture file, and a
    // glb found by load() after every other format.
    std::ofstream(data / "lamp.obj") << "mtllib lamp.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\n"
                                        "usemtl shade\nf 1 2 3\nusemtl foot\nf 1 3 2\nusemtl glow\nf 2 1 3\n";
    // The -s option comes before the file name, so the lookup has to skip it to reach shade.tga;
    // "../foot.png" climbs out of the folder, and glow.png is never created.
    std::ofstream(data / "lamp.mtl") << "newmtl shade\nmap_Kd -s 2 2 1 shade.tga\nnewmtl foot\nmap_Kd ../foot.png\n"
                                        "newmtl glow\nmap_Kd glow.png\n";
    // Because shade.tga exists, the shade material produces no line in the expected output.
    fs::copy_file(fs::path(VALDRIN_DATA_DIR) / "planks.png", data / "shade.tga");
    // Three vertices of three 4-byte floats give 9 × 4 = 36 bytes, which matches byteLength 36 in
    // the buffer and buffer view.
    const Bytes bin = cat({lef({0, 0, 0, 1, 0, 0, 0, 1, 0})});
    std::ofstream(data / "vase.gltf")
        << R"({"asset":{"version":"2.0"},"nodes":[{"mesh":0}],"meshes":[{"primitives":[{"attributes":{"POSITION":0},"material":0}]}],)"
           R"("materials":[{"pbrMetallicRoughness":{"baseColorTexture":{"index":0}}}],"textures":[{"source":0}],)"
           R"("images":[{"uri":"glaze.png"}],"buffers":[{"byteLength":36,"uri":"data:application/octet-stream;base64,)" +
               base64(bin) + R"("}],"bufferViews":[{"buffer":0,"byteLength":36}],)"
           R"("accessors":[{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3"}]})";
    // A glb holding only the asset header has no pictures to check, so loading urn adds no output
    // line.
    writeBytes("urn.glb", glb(R"({"asset":{"version":"2.0"}})", {}));
    script("a = load(\"lamp\");\nb = load(\"vase\");\nc = load(\"urn\");\n");
    RunResult r = check();
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    // There is exactly one line per unresolved map, in the order the files are loaded; shade.tga
    // and urn.glb do not appear.
    EXPECT_EQ(r.out, "lamp.obj: texture \"../foot.png\" lies outside the data folder and is not loaded\n"
                     "lamp.obj: texture \"glow.png\" not found\n"
                     "vase.gltf: texture \"glaze.png\" not found\n");
}

}  // namespace
