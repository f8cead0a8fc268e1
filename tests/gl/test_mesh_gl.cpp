// Meshes on a real context: the normals light the side that faces the light, and the
// textures the files name are found, companions and baked lightmaps included, but
// never outside the data folder.
#include "gl_fixture.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "assets/mesh_readers.h"
#include "assets/texture_table.h"
#include "scene/object.h"
#include "tests/support/mesh_files.h"
#include "tests/support/test_images.h"

namespace {

class MeshGl : public GlTest {
protected:
    // The font takes slot 0, so every texture a file names gets an id that counts.
    void prepareData() override {
        copyBuildData("font.png");
        copyBuildData("font.fnt");
    }
    void image(const std::string& file, Rgba c = {200, 100, 50, 255}) {
        ASSERT_TRUE(saveSolid((data / file).string(), 64, 64, c));
    }
    void bytes(const std::string& file, const Bytes& b) { writeFile(file, std::string(b.begin(), b.end())); }
    cObject& object(const char* name) {
        int slot = loadObject(*e, name);
        EXPECT_GE(slot, 0);
        return *e->objects.at(slot);
    }
    const char* textureName(int id) { return id > 0 ? e->textures[id].name : ""; }
};

// A cube from -1 to 1 with its own four vertices per side, wound counter-clockwise
// seen from outside, so every vertex normal is its side's normal.
std::string cubeObj() {
    const int sides[6][4][3] = {
        {{1, -1, 1}, {1, -1, -1}, {1, 1, -1}, {1, 1, 1}},       // +x
        {{-1, -1, -1}, {-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1}},   // -x
        {{-1, 1, 1}, {1, 1, 1}, {1, 1, -1}, {-1, 1, -1}},       // +y
        {{-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1}},   // -y
        {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}},       // +z
        {{1, -1, -1}, {-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}},   // -z
    };
    std::string text;
    for (auto& side : sides)
        for (auto& v : side) text += "v " + std::to_string(v[0]) + " " + std::to_string(v[1]) + " " + std::to_string(v[2]) + "\n";
    for (int s = 0; s < 6; ++s) {
        int b = 4 * s + 1;
        text += "f " + std::to_string(b) + " " + std::to_string(b + 1) + " " + std::to_string(b + 2) + "\n";
        text += "f " + std::to_string(b) + " " + std::to_string(b + 2) + " " + std::to_string(b + 3) + "\n";
    }
    return text;
}

// Draws the object's arrays with fixed-function lighting: the cube turned 45 degrees
// about y shows its -x side on the left of the picture and its +z side on the right.
void drawLit(Engine& e, const cObject& obj, float lightX) {
    glViewport(0, 0, e.width, e.height);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-2, 2, -2, 2, -10, 10);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    const float light[4] = {lightX, 0, 0.3f, 0}, white[4] = {1, 1, 1, 1}, none[4] = {0, 0, 0, 1};
    glLightfv(GL_LIGHT0, GL_POSITION, light);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
    glLightfv(GL_LIGHT0, GL_AMBIENT, none);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, none);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, white);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glDisable(GL_COLOR_MATERIAL);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_FOG);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
    glCullFace(GL_BACK);
    glRotatef(45, 0, 1, 0);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    for (int i = 0; i < obj.meshCount; ++i) {
        const cMesh& m = obj.meshes[i];
        glVertexPointer(3, GL_FLOAT, 0, m.vertices.get());
        glNormalPointer(GL_FLOAT, 0, m.normals.get());
        for (int g = 0; g < m.materialCount; ++g)
            glDrawElements(GL_TRIANGLES, 3 * m.materials[g].faceCount, GL_UNSIGNED_SHORT, m.materials[g].indices.get());
    }
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisable(GL_LIGHTING);
    glFinish();
}

TEST_F(MeshGl, TheSideFacingTheLightIsTheBrightOne) {
    writeFile("cube.obj", cubeObj());
    cObject& cube = object("cube");
    ASSERT_EQ(cube.meshCount, 1);
    const int y = e->height / 2, left = e->width / 2 - e->width / 6, right = e->width / 2 + e->width / 6;
    for (float lightX : {1.0f, -1.0f}) {
        drawLit(*e, cube, lightX);
        Rgb lit = pixel(lightX > 0 ? right : left, y), dark = pixel(lightX > 0 ? left : right, y);
        // The facing side gets most of the light (about 0.85); the other none at all.
        EXPECT_GT(lit.r, 180) << "light x " << lightX << ": lit " << lit << ", dark " << dark;
        EXPECT_LT(dark.r, 20) << "light x " << lightX << ": lit " << lit << ", dark " << dark;
    }
}

TEST_F(MeshGl, MapNamesLoadTheirTexturesInsideTheDataFolderOnly) {
    image("BRICK.png");
    image("brick_lite.png", {255, 255, 255, 255});
    std::filesystem::create_directory(data / "sub");
    image("sub/STONE.png");
    image("STONE.png");
    auto mat = [](const char* name, const char* map) {
        return chunk(0xAFFF, {chunk(0xA000, {cstr(name)}), chunk(0xA200, {chunk(0xA300, {cstr(map)})})});
    };
    auto grp = [](const char* name) { return chunk(0x4130, {cstr(name), le16(1), le16(0)}); };
    bytes("wall.3ds", chunk(0x4D4D, {chunk(0x3D3D, {
        mat("Brick", "BRICK.JPG"), mat("Stone", "sub/STONE.png"), mat("Up", "..\\STONE.png"),
        chunk(0x4000, {cstr("Wall"), chunk(0x4100, {
            chunk(0x4110, {le16(3), lef({0, 0, 0, 1, 0, 0, 0, 1, 0})}),
            chunk(0x4120, {le16(1), le16(0), le16(1), le16(2), le16(0), grp("Brick"), grp("Stone"), grp("Up")})})})})}));
    cObject& wall = object("wall");
    ASSERT_EQ(wall.meshCount, 1);
    ASSERT_EQ(wall.meshes[0].materialCount, 3);
    const cMaterial& brick = wall.meshes[0].materials[0];
    EXPECT_STREQ(textureName(brick.texture[kTexBase]), "BRICK");
    EXPECT_STREQ(textureName(brick.texture[kTexLightmap]), "BRICK_LITE");   // found as brick_lite.png
    EXPECT_EQ(brick.texture[kTexEnvironment], 0);
    // A separator or ".." loads nothing, even where the file exists.
    EXPECT_EQ(wall.meshes[0].materials[1].texture[kTexBase], 0);
    EXPECT_EQ(wall.meshes[0].materials[2].texture[kTexBase], 0);
    EXPECT_EQ(findTexture(*e, "sub/STONE"), -1);

    // Written as gfx, the group keeps its base texture by its lookup name.
    std::string path = (data / "copy.gfx").string();
    ASSERT_TRUE(writeGfxFile(*e, wall, path));
    cObject& copy = object("copy");
    ASSERT_EQ(copy.meshCount, 1);
    EXPECT_EQ(copy.meshes[0].materials[0].texture[kTexBase], brick.texture[kTexBase]);
    EXPECT_EQ(copy.meshes[0].materials[1].texture[kTexBase], 0);
}

// One triangle in one mesh; each group names its base texture and may carry
// lightmap coordinates.
Bytes roomGfx(std::initializer_list<std::pair<const char*, bool>> groups) {
    GfxWriter w;
    w.header(2, 1);
    w.i32(0);
    w.str("Room");
    w.i32(3);
    w.floats({0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 1, 0, 0, 1});
    w.i32(0);
    w.i32(static_cast<int32_t>(groups.size()));
    for (auto [base, baked] : groups) {
        w.str(base);
        w.i32(1);
        for (uint16_t i : {0, 1, 2}) w.u16(i);
        w.floats({0, 0, 1});
        w.i32(baked ? 1 : 0);
        if (baked)
            for (int k = 0; k < 12; ++k) w.i32(k % 4 == 3 ? 64 : k);
        w.floats({1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 1});
    }
    return w.b;
}

TEST_F(MeshGl, BakedLightmapsAreFoundWithoutRegardToCase) {
    image("BRICK.png");
    image("BRICK_LITE.png");
    image("room_00_lite.png");   // the baker writes lower case; group 1 has no image
    bytes("room.gfx", roomGfx({{"BRICK", true}, {"BRICK", true}, {"sub/../BRICK", false}}));
    cObject& room = object("room");
    ASSERT_EQ(room.meshCount, 1);
    ASSERT_EQ(room.meshes[0].materialCount, 3);
    const cMaterial* g = room.meshes[0].materials.get();
    EXPECT_STREQ(textureName(g[0].texture[kTexBase]), "BRICK");
    // The baked lightmap replaces the "_LITE" companion.
    EXPECT_STREQ(textureName(g[0].texture[kTexLightmap]), "room_00_LITE");
    // Baked but without an image: no lightmap texture, the coordinates stay.
    EXPECT_EQ(g[1].texture[kTexLightmap], 0);
    ASSERT_TRUE(g[1].lightmapCoords);
    EXPECT_EQ(g[1].lightmapCoords[3], 64);
    EXPECT_EQ(g[2].texture[kTexBase], 0);

    // With lightmaps off the coordinates are read and no lightmap texture is loaded.
    e->lightmapEnable = false;
    bytes("hall.gfx", roomGfx({{"", true}}));
    image("hall_00_LITE.png");
    cObject& hall = object("hall");
    ASSERT_EQ(hall.meshCount, 1);
    EXPECT_EQ(hall.meshes[0].materials[0].texture[kTexLightmap], 0);
    EXPECT_TRUE(hall.meshes[0].materials[0].lightmapCoords);
    EXPECT_EQ(findTexture(*e, "hall_00_LITE"), -1);
}

// A square facing the camera, 20 units wide, drawn in a frame of the engine at
// 50 units in front of it; the colours at points above and below its middle.
class MeshTextureGl : public MeshGl {
protected:
    void SetUp() override {
        MeshGl::SetUp();
        if (HasFatalFailure()) return;
        e->clearColour = {0, 0, 1, 0};
    }
    // Top half red, bottom half green: a coordinate turned upside down shows.
    void picture(const std::string& file) {
        ASSERT_TRUE(saveImage((data / file).string(), 64, 64, 24, [](int, int y) {
            return y < 32 ? Rgba{255, 0, 0, 255} : Rgba{0, 255, 0, 255};
        }));
    }
    Bytes pictureBytes(const std::string& file) {
        picture(file);
        std::ifstream in(data / file, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    std::pair<Rgb, Rgb> topAndBottom(const char* name) {
        const int slot = loadObject(*e, name);
        EXPECT_GE(slot, 0);
        cObject& o = *e->objects.at(slot);
        o.position = {0, 0, -50};
        updateMatrix(o);
        o.active = true;
        EXPECT_TRUE(drawFrame());
        std::pair<Rgb, Rgb> c{at(0, 5, -50), at(0, -5, -50)};
        finishFrame();
        deleteObject(*e, slot);
        return c;
    }
};

// The square for glTF: positions, coordinates with v from the top, indices.
Bytes squareBin() {
    return cat({lef({-10, -10, 0, 10, -10, 0, 10, 10, 0, -10, 10, 0}), lef({0, 1, 1, 1, 1, 0, 0, 0}),
                leu16({0, 1, 2, 0, 2, 3})});
}
std::string squareGltf(const std::string& buffer, const std::string& image, const std::string& moreViews = "") {
    return R"({"asset":{"version":"2.0"},"scenes":[{"nodes":[0]}],"nodes":[{"mesh":0}],)"
           R"("meshes":[{"primitives":[{"attributes":{"POSITION":0,"TEXCOORD_0":1},"indices":2,"material":0}]}],)"
           R"("materials":[{"pbrMetallicRoughness":{"baseColorTexture":{"index":0}}}],)"
           R"("textures":[{"source":0}],"images":[)" + image + R"(],"buffers":[)" + buffer + R"(],)"
           R"("bufferViews":[{"buffer":0,"byteOffset":0,"byteLength":48},{"buffer":0,"byteOffset":48,"byteLength":32},)"
           R"({"buffer":0,"byteOffset":80,"byteLength":12})" + moreViews + R"(],)"
           R"("accessors":[{"bufferView":0,"componentType":5126,"count":4,"type":"VEC3"},)"
           R"({"bufferView":1,"componentType":5126,"count":4,"type":"VEC2"},)"
           R"({"bufferView":2,"componentType":5123,"count":6,"type":"SCALAR"}]})";
}

TEST_F(MeshTextureGl, AGltfSquareShowsItsTextureUprightFromEachContainer) {
    // .gltf beside its .bin and picture; .glb with the picture in the binary chunk;
    // .gltf with both as data URIs.
    bytes("apart.bin", squareBin());
    picture("apart.png");
    writeFile("apart.gltf", squareGltf(R"({"byteLength":92,"uri":"apart.bin"})", R"({"uri":"apart.png"})"));
    const Bytes png = pictureBytes("inside.png");
    Bytes bin = squareBin();
    bin.resize(96, 0);
    bin = cat({bin, png});
    bytes("packed.glb", glb(squareGltf(R"({"byteLength":)" + std::to_string(bin.size()) + "}",
                                       R"({"bufferView":3,"mimeType":"image/png"})",
                                       R"(,{"buffer":0,"byteOffset":96,"byteLength":)" + std::to_string(png.size()) + "}"),
                            bin));
    writeFile("inline.gltf", squareGltf(R"({"byteLength":92,"uri":"data:application/octet-stream;base64,)" +
                                            base64(squareBin()) + R"("})",
                                        R"({"uri":"data:image/png;base64,)" + base64(png) + R"("})"));
    std::filesystem::remove(data / "inside.png");
    for (const char* name : {"apart", "packed", "inline"}) {
        auto [top, bottom] = topAndBottom(name);
        EXPECT_TRUE(near(top, {255, 0, 0})) << name << ": top " << top;
        EXPECT_TRUE(near(bottom, {0, 255, 0})) << name << ": bottom " << bottom;
    }
}

TEST_F(MeshTextureGl, MtlColoursAndMapsReachThePixels) {
    picture("stripes.tga.png");   // found by its name without the extension ".tga"
    picture("grain.tga");         // found by its whole name
    writeFile("m.mtl", "newmtl tinted\nKd 0.5 0.5 0.5\nmap_Kd -s 1 1 1 stripes.tga\n"
                       "newmtl whole\nmap_Kd grain.tga\nnewmtl blue\nKd 0 0 1\n");
    const std::string square = "mtllib m.mtl\nv -10 -10 0\nv 10 -10 0\nv 10 10 0\nv -10 10 0\n"
                               "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n";
    struct Case {
        const char* name;
        const char* material;
        Rgb top, bottom;
    } cases[] = {
        {"tinted", "tinted", {128, 0, 0}, {0, 128, 0}},
        {"whole", "whole", {255, 0, 0}, {0, 255, 0}},
        {"blue", "blue", {0, 0, 255}, {0, 0, 255}},
        {"missing", "nowhere", {255, 255, 255}, {255, 255, 255}},
    };
    e->clearColour = {0, 0, 0, 0};
    for (const Case& c : cases) {
        writeFile(std::string(c.name) + ".obj", square + "usemtl " + c.material + "\nf 1/1 2/2 3/3 4/4\n");
        auto [top, bottom] = topAndBottom(c.name);
        EXPECT_TRUE(near(top, c.top)) << c.name << ": top " << top;
        EXPECT_TRUE(near(bottom, c.bottom)) << c.name << ": bottom " << bottom;
    }
}

}  // namespace
