// A scene script that loads an OBJ and a 3DS mesh, places, colours, textures and
// blends them: the screenshot shows each where its position puts it, with the
// script's z pointing away from the viewer.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "e2e_util.h"
#include "tests/support/capacity.h"
#include "tests/support/test_images.h"

namespace {

// A box of half size h: four corners per face, counter-clockwise from outside,
// texture coordinates 0..1 on each face.
struct Box {
    std::vector<float> v, uv;
    std::vector<uint16_t> faces;
    explicit Box(float h) {
        auto quad = [&](std::array<float, 12> p) {
            const uint16_t b = static_cast<uint16_t>(v.size() / 3);
            v.insert(v.end(), p.begin(), p.end());
            uv.insert(uv.end(), {0, 0, 1, 0, 1, 1, 0, 1});
            faces.insert(faces.end(),
                         {b, uint16_t(b + 1), uint16_t(b + 2), b, uint16_t(b + 2), uint16_t(b + 3)});
        };
        quad({-h, -h, h, h, -h, h, h, h, h, -h, h, h});
        quad({h, -h, -h, -h, -h, -h, -h, h, -h, h, h, -h});
        quad({h, -h, h, h, -h, -h, h, h, -h, h, h, h});
        quad({-h, -h, -h, -h, -h, h, -h, h, h, -h, h, -h});
        quad({-h, h, h, h, h, h, h, h, -h, -h, h, -h});
        quad({-h, -h, -h, h, -h, -h, h, -h, h, -h, -h, h});
    }

    std::string obj() const {
        std::string s = "# box\n";
        char line[96];
        for (size_t i = 0; i < v.size(); i += 3) {
            snprintf(line, sizeof line, "v %g %g %g\n", v[i], v[i + 1], v[i + 2]);
            s += line;
        }
        for (size_t i = 0; i < uv.size(); i += 2) {
            snprintf(line, sizeof line, "vt %g %g\n", uv[i], uv[i + 1]);
            s += line;
        }
        for (size_t i = 0; i < faces.size(); i += 3) {
            snprintf(line, sizeof line, "f %d/%d %d/%d %d/%d\n", faces[i] + 1, faces[i] + 1, faces[i + 1] + 1,
                     faces[i + 1] + 1, faces[i + 2] + 1, faces[i + 2] + 1);
            s += line;
        }
        return s;
    }

    // One mesh with one material whose texture map is `map`.
    std::string threeDs(const std::string& map) const {
        using B = std::string;
        auto u16 = [](unsigned x) { return B{char(x & 0xFF), char(x >> 8)}; };
        auto u32 = [](uint32_t x) { return B{char(x), char(x >> 8), char(x >> 16), char(x >> 24)}; };
        auto f32 = [&](float f) {
            uint32_t w;
            memcpy(&w, &f, 4);
            return u32(w);
        };
        auto chunk = [&](unsigned id, const B& body) {
            return u16(id) + u32(uint32_t(body.size() + 6)) + body;
        };
        auto cstr = [](const B& s) { return s + B(1, '\0'); };
        B verts = u16(unsigned(v.size() / 3)), coords = u16(unsigned(uv.size() / 2));
        for (float f : v) verts += f32(f);
        for (float f : uv) coords += f32(f);
        const unsigned n = unsigned(faces.size() / 3);
        B list = u16(n), group = cstr("skin") + u16(n);
        for (unsigned i = 0; i < n; ++i) {
            list += u16(faces[3 * i]) + u16(faces[3 * i + 1]) + u16(faces[3 * i + 2]) + u16(0);
            group += u16(i);
        }
        B material = chunk(0xAFFF, chunk(0xA000, cstr("skin")) + chunk(0xA200, chunk(0xA300, cstr(map))));
        B mesh = chunk(0x4100, chunk(0x4110, verts) + chunk(0x4140, coords) +
                                   chunk(0x4120, list + chunk(0x4130, group)));
        return chunk(0x4D4D, chunk(0x3D3D, material + chunk(0x4000, cstr("Box01") + mesh)));
    }
};

// Where an OpenGL-space point lands on the 1200 × 800 screen (60° vertical field of
// view, camera at the origin looking down -z), y counted from the top.
std::pair<int, int> screenOf(float x, float y, float z) {
    const double t = std::tan(30.0 * M_PI / 180.0);
    const double nx = x / (-z) / (t * 1.5), ny = y / (-z) / t;
    return {int(600 + nx * 600), int(400 - ny * 400)};
}

TEST_F(ProgramRun, MeshObjectsArePlacedColouredTexturedAndBlended) {
    VALDRIN_NEEDS_SLOTS(3, kTableSlots, "object");
    FreeImage_Initialise(FALSE);
    Box box(10);
    writeFile("crate.obj", box.obj());
    writeFile("ball.3ds", box.threeDs("redskin.png"));
    ASSERT_TRUE(saveSolid((data / "redskin.png").string(), 64, 64, {255, 0, 0, 255}));
    ASSERT_TRUE(saveSolid((data / "green.png").string(), 64, 64, {0, 255, 0, 255}));
    FreeImage_DeInitialise();

    // Script z 60 is 60 units in front of the viewer.
    script(R"(scene color(0, 0, 1);
a = load("crate");
b = load("ball");
object a active 1;
object a position(-25, 0, 60);
object a diffuse(1, 1, 1);
object a texture(load("green"));
object b active(1);
object b position(25, 10, 60);
object b blend(0.5);
c = load("crate");
object c active 1;
object c diffuse(1, 1, 0);
object c position(0, 0, -60);
sleep 100;
scene save;
scene stop;
)");
    RunResult r = runScript();
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out.find("error"), std::string::npos) << r.out;
    const fs::path png = data / "screen1.png";
    ASSERT_TRUE(fs::exists(png)) << r.err;

    auto probe = [&](float x, float y, float z) {
        auto [px, py] = screenOf(x, y, z);
        return pngPixel(png, px, py);
    };
    // The OBJ: white diffuse under the green texture, left of the centre.
    EXPECT_TRUE(near(probe(-25, 0, -60), {0, 255, 0})) << probe(-25, 0, -60);
    // The 3DS: its own red texture, half over the blue background, right and up.
    EXPECT_TRUE(near(probe(25, 10, -60), {128, 0, 128}, 12)) << probe(25, 10, -60);
    EXPECT_TRUE(near(probe(25, -10, -60), {0, 0, 255})) << "the box is 10 units up";
    // The third object was placed behind the viewer: the centre stays background.
    EXPECT_TRUE(near(pngPixel(png, 600, 400), {0, 0, 255})) << pngPixel(png, 600, 400);
    EXPECT_TRUE(near(pngPixel(png, 5, 5), {0, 0, 255}));
}

}  // namespace

// Texture identifier 0 means "no texture": with or without a font in the data folder,
// and after a cleanup, every image a script loads gets a real identifier and shows.
TEST_F(ProgramRun, ImagesLoadedWithoutAFontAndAfterACleanupShow) {
    FreeImage_Initialise(FALSE);
    writeFile("crate.obj", Box(10).obj());
    ASSERT_TRUE(saveSolid((data / "red.png").string(), 64, 64, {255, 0, 0, 255}));
    ASSERT_TRUE(saveSolid((data / "green.png").string(), 64, 64, {0, 255, 0, 255}));
    FreeImage_DeInitialise();
    const std::string showBox = "o = load(\"crate\");\nobject o active 1;\nobject o position(0, 0, 60);\n"
                                "object o diffuse(1, 1, 1);\n";
    script("scene color(0, 0, 1);\n" + showBox + "t = load(\"red\");\nobject o texture t;\n" +
           "if (t == 0) scene color(1, 1, 0);\nsleep 100;\nscene save;\nscene cleanup;\n" + showBox +
           "t = load(\"green\");\nobject o texture t;\nif (t == 0) scene color(1, 1, 0);\nsleep 100;\n"
           "scene save;\nscene stop;\n");
    for (bool folderFont : {false, true}) {
        SCOPED_TRACE(folderFont ? "the folder's font" : "no font in the folder");
        if (!folderFont)
            for (const char* f : {"font.png", "font.fnt"}) fs::remove(data / f);
        else
            for (const char* f : {"font.png", "font.fnt"}) fs::copy_file(fs::path(VALDRIN_DATA_DIR) / f, data / f);
        for (const char* f : {"screen1.png", "screen2.png"}) fs::remove(data / f);
        RunResult r = runScript();
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_TRUE(near(pngPixel(data / "screen1.png", 600, 400), {255, 0, 0})) << pngPixel(data / "screen1.png", 600, 400);
        EXPECT_TRUE(near(pngPixel(data / "screen2.png", 600, 400), {0, 255, 0})) << pngPixel(data / "screen2.png", 600, 400);
        // Only the box is textured: the background stays blue.
        EXPECT_TRUE(near(pngPixel(data / "screen2.png", 5, 5), {0, 0, 255})) << pngPixel(data / "screen2.png", 5, 5);
    }
}
