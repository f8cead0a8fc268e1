// Assets that are there but cannot be used are named on the debugger output, once
// per name, with the reason; the script goes on with nothing loaded.
#include "e2e_util.h"
#include "tests/support/asset_bytes.h"
#include "tests/support/capacity.h"

namespace {

using namespace assetbytes;

size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

}  // namespace

TEST_F(ProgramRun, UnusableAssetsAreNamedOnceEach) {
    VALDRIN_NEEDS_SLOTS(6, kTableSlots, "object");
    writeFile("evil.png", hugeGif());
    writeFile("box.gfx", gfxNaming("../secret"));
    writeFile("wall.gfx", gfxNaming("nowhere"));
    writeFile("broken.gfx", gfxNaming("", 1));
    script(
        "a = load(\"evil\");\nb = load(\"evil\");\n"
        "c = load(\"box\");\nd = load(\"box\");\n"
        "e = load(\"wall\");\nf = load(\"wall\");\n"
        "g = load(\"broken\");\nh = load(\"broken\");\n"
        "if (a == 0 && b == 0 && c >= 0 && g >= 0) scene color(0, 1, 0);\n"
        "scene save;\nscene stop;\n");
    RunResult r = runScript();
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(near(pngPixel(data / "screen1.png", 600, 400), {0, 255, 0}, 2));
    const std::string lines[] = {
        "Valdrin 2.11 - image evil not loaded: evil.png: GIF header claims 65535 x 65535 pixels",
        "Valdrin 2.11 - texture name \"../secret\" in mesh box refused: it holds a path separator or \"..\"\n",
        "Valdrin 2.11 - image nowhere named by mesh wall not loaded: no file nowhere, nowhere.jpg or nowhere.png\n",
        "Valdrin 2.11 - mesh broken.gfx not loaded: the reserved header byte is not 0\n",
    };
    for (const std::string& line : lines) EXPECT_EQ(count(r.err, line), 1u) << line << "\n" << r.err;
    // The platform's swap-interval call is named at start-up, with the variant it used.
    EXPECT_EQ(count(r.err, "Valdrin 2.11 - swap control: "), 1u) << r.err;
}
