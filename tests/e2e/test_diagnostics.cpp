// Assets that are there but cannot be used are named on the debugger output, once
// per name, with the reason; the script goes on with nothing loaded.
#include "e2e_util.h"
#include "tests/support/capacity.h"

namespace {

using Bytes = std::vector<uint8_t>;

void put32(Bytes& b, uint32_t v) {
    for (int k = 0; k < 4; ++k) b.push_back(uint8_t(v >> 8 * k));
}
void putText(Bytes& b, const std::string& s) {
    b.push_back(uint8_t(s.size()));
    b.insert(b.end(), s.begin(), s.end());
}

// A version-2 gfx file: one triangle whose group names `texture`.
Bytes gfxNaming(const std::string& texture, uint8_t reserved = 0) {
    Bytes b;
    putText(b, "IX86 ValdrinEngine <****kelvu****>");
    b.push_back(2);
    b.push_back(reserved);
    put32(b, 1);
    put32(b, 0);
    putText(b, "tri");
    put32(b, 3);
    const float v[18] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 1, 0, 0, 1};
    for (float f : v) put32(b, std::bit_cast<uint32_t>(f));
    put32(b, 0);
    put32(b, 1);
    putText(b, texture);
    put32(b, 1);
    for (uint8_t i : {0, 0, 1, 0, 2, 0}) b.push_back(i);
    for (float f : {0.f, 0.f, 1.f}) put32(b, std::bit_cast<uint32_t>(f));
    put32(b, 0);
    for (int k = 0; k < 12; ++k) put32(b, std::bit_cast<uint32_t>(k % 4 == 3 ? 1.0f : 0.5f));
    return b;
}

// An 800-byte GIF that claims 65535 × 65535 pixels.
Bytes hugeGif() {
    Bytes b = {'G', 'I', 'F', '8', '9', 'a', 0xFF, 0xFF, 0xFF, 0xFF, 0x80, 0, 0, 0, 0, 0, 255, 255, 255,
               0x2C, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 8};
    for (int k = 0; k < 3; ++k) {
        b.push_back(255);
        b.insert(b.end(), 255, 0x55);
    }
    b.push_back(0);
    b.push_back(0x3B);
    return b;
}

size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

}  // namespace

TEST_F(ProgramRun, UnusableAssetsAreNamedOnceEach) {
    VALDRIN_NEEDS_SLOTS(6, kTableSlots, "object");
    auto file = [&](const std::string& name, const Bytes& b) {
        std::ofstream(data / name, std::ios::binary).write(reinterpret_cast<const char*>(b.data()),
                                                            static_cast<std::streamsize>(b.size()));
    };
    file("evil.png", hugeGif());
    file("box.gfx", gfxNaming("../secret"));
    file("wall.gfx", gfxNaming("nowhere"));
    file("broken.gfx", gfxNaming("", 1));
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
