// Meshes on a real context: the normals light the side that faces the light, and the
// textures the files name are found, companions and baked lightmaps included, but
// never outside the data folder.
#include "gl_fixture.h"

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

}  // namespace
