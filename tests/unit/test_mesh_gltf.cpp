// glTF reader on files written in the test: the three containers, node transforms,
// primitive modes, materials, quantized attributes, version 1, and every refusal.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>

#include "app/engine.h"
#include "assets/mesh_readers.h"
#include "tests/support/mesh_files.h"

namespace {

// A square from (0, 0, 0) to (1, 1, 0): positions, coordinates, uint16 indices.
Bytes squareBin() {
    // 92 bytes: 48 of float positions at offset 0, 32 of float coordinates at 48, and the 12 bytes
    // of uint16 indices 0 1 2 0 2 3 at 80, matching the views squareJson declares.
    return cat({lef({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}), lef({0, 1, 1, 1, 1, 0, 0, 0}), leu16({0, 1, 2, 0, 2, 3})});
}

// The square's JSON around the given buffer entry, with room for more.
std::string squareJson(const std::string& buffer, const std::string& nodes = R"([{"mesh":0}])",
                       const std::string& primitive = R"("indices":2,"material":0)", const std::string& more = "") {
    // Accessors 0 and 1 are float (5126) VEC3 and VEC2, and accessor 2 is uint16 (5123) indices;
    // `more` is spliced in before the closing brace, so it must begin with a comma.
    return R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],"nodes":)" + nodes +
           R"(,"meshes":[{"primitives":[{"attributes":{"POSITION":0,"TEXCOORD_0":1},)" + primitive + R"(}]}],)" +
           R"("materials":[{"pbrMetallicRoughness":{"baseColorFactor":[1,0.5,0.25,0.75]},"alphaMode":"BLEND"}],)" +
           R"("buffers":[)" + buffer + R"(],"bufferViews":[{"buffer":0,"byteOffset":0,"byteLength":48},)" +
           R"({"buffer":0,"byteOffset":48,"byteLength":32},{"buffer":0,"byteOffset":80,"byteLength":12}],)" +
           R"("accessors":[{"bufferView":0,"componentType":5126,"count":4,"type":"VEC3"},)" +
           R"({"bufferView":1,"componentType":5126,"count":4,"type":"VEC2"},)" +
           R"({"bufferView":2,"componentType":5123,"count":6,"type":"SCALAR"}])" + more + "}";
}

// The text with its first `from` replaced.
std::string replaced(std::string s, const std::string& from, const std::string& to) {
    const size_t at = s.find(from);
    // A `from` that is not found fails the test, so an edit that stops matching cannot pass with
    // the square unchanged.
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? s : s.replace(at, from.size(), to);
}

std::string dataUri(const Bytes& b) { return "data:application/octet-stream;base64," + base64(b); }
std::string embedded() { return R"({"byteLength":92,"uri":")" + dataUri(squareBin()) + R"("})"; }

// Names map to bytes; read records every name asked for, found or not, and returns false for an
// unknown one, which the reader reports as a buffer file not found.
struct Files {
    std::map<std::string, Bytes> files;
    std::vector<std::string> asked;
    static bool read(void* c, const std::string& name, ByteArray& out) {
        Files& f = *static_cast<Files*>(c);
        f.asked.push_back(name);
        auto it = f.files.find(name);
        if (it == f.files.end()) return false;
        out.assign(it->second.begin(), it->second.end());
        return true;
    }
    GltfFiles reader() { return {this, read}; }
};

GltfContent parse(const std::string& json, Files* files = nullptr) {
    GltfContent c;
    Files none;
    // Without a Files an empty one stands in, so any buffer given by file name is not found.
    GltfFiles f = (files ? files : &none)->reader();
    parseGltf(reinterpret_cast<const uint8_t*>(json.data()), json.size(), f, c);
    return c;
}
GltfContent parse(const Bytes& b) {
    GltfContent c;
    Files none;
    parseGltf(b.data(), b.size(), none.reader(), c);
    return c;
}

// Corners of every group's triangles in draw order, rounded to thousandths so the quarter turn's
// 0.70710678 products compare equal to whole numbers.
std::vector<float> positions(const GltfContent& c) {
    std::vector<float> out;
    for (const cMesh& m : c.meshes)
        for (int g = 0; g < m.materialCount; ++g)
            for (int k = 0; k < 3 * m.materials[g].faceCount; ++k) {
                const float* p = &m.vertices[3 * m.materials[g].indices[k]];
                for (int a = 0; a < 3; ++a) out.push_back(std::round(p[a] * 1000) / 1000 + 0.0f);
            }
    return out;
}

// Triangles (0, 1, 2) and (0, 2, 3) of the square, 18 floats.
const std::vector<float> kSquare{0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 0, 0, 1, 1, 0, 0, 1, 0};

TEST(ReaderGltf, TheSameSquareFromEachContainer) {
    Files files;
    files.files["square.bin"] = squareBin();
    const std::string separate = squareJson(R"({"byteLength":92,"uri":"square.bin"})");
    const std::string json = squareJson(R"({"byteLength":92})");
    // A separate file, a data URI, and a GLB whose uri-less buffer is its binary chunk.
    const GltfContent cases[] = {parse(separate, &files), parse(squareJson(embedded())), parse(glb(json, squareBin()))};
    for (const GltfContent& c : cases) {
        ASSERT_TRUE(c.error.empty()) << c.error;
        ASSERT_EQ(c.meshes.size(), 1u);
        EXPECT_EQ(positions(c), kSquare);
        // v counts from the top of the picture in glTF, from the bottom here.
        EXPECT_EQ(texCoords(c.meshes[0]), (std::vector<float>{0, 0, 1, 0, 1, 1, 0, 1}));
        ASSERT_EQ(c.groups.size(), 1u);
        ASSERT_EQ(c.materials.size(), 1u);
        EXPECT_EQ(c.materials[0].colour, (std::array<float, 4>{1, 0.5f, 0.25f, 0.75f}));
        EXPECT_TRUE(c.materials[0].blend);
        EXPECT_EQ(c.groups[0].material, 0);
    }
    // Only the separate-file case asks for a file, and only once.
    EXPECT_EQ(files.asked, std::vector<std::string>{"square.bin"});
}

// From (0,0,0), (1,0,0), (1,1,0): the quarter turn sends (1,0,0) to (0,1,0) and (1,1,0) to
// (-1,1,0); the matrix is column-major with 5 in its last column; the child's scale comes before
// the parent's translation, so (1,0,0) becomes (12,0,0); the mirror swaps the last two corners.
TEST(ReaderGltf, NodeTransformsPlaceTheVertices) {
    struct Case {
        const char* what;
        std::string nodes;
        std::vector<float> first;   // the first triangle's corners
    } cases[] = {
        {"translation", R"([{"mesh":0,"translation":[1,2,3]}])", {1, 2, 3, 2, 2, 3, 2, 3, 3}},
        {"scale", R"([{"mesh":0,"scale":[2,3,4]}])", {0, 0, 0, 2, 0, 0, 2, 3, 0}},
        {"a quarter turn about z", R"([{"mesh":0,"rotation":[0,0,0.70710678,0.70710678]}])", {0, 0, 0, 0, 1, 0, -1, 1, 0}},
        {"matrix", R"([{"mesh":0,"matrix":[1,0,0,0, 0,1,0,0, 0,0,1,0, 5,0,0,1]}])", {5, 0, 0, 6, 0, 0, 6, 1, 0}},
        {"parent then child", R"([{"children":[1],"translation":[10,0,0]},{"mesh":0,"scale":[2,2,2]}])",
         {10, 0, 0, 12, 0, 0, 12, 2, 0}},
        // A mirror keeps the front faces in front: the winding turns with it.
        {"mirrored", R"([{"mesh":0,"scale":[-1,1,1]}])", {0, 0, 0, -1, 1, 0, -1, 0, 0}},
    };
    for (const Case& c : cases) {
        GltfContent g = parse(squareJson(embedded(), c.nodes));
        ASSERT_TRUE(g.error.empty()) << c.what << ": " << g.error;
        std::vector<float> p = positions(g);
        // Checked first so the nine-element slice cannot run past the end.
        ASSERT_GE(p.size(), 9u) << c.what;
        EXPECT_EQ(std::vector<float>(p.begin(), p.begin() + 9), c.first) << c.what;
    }
}

// Four vertices: mode 4 without indices takes them in threes, so the fourth is left over and one
// triangle results; strips and fans make two; points and lines add a note but no error.
TEST(ReaderGltf, StripsAndFansBecomeTrianglesPointsAndLinesAreSkipped) {
    struct Case {
        std::string primitive;
        int triangles;
        const char* notes;
    } cases[] = {
        {R"("indices":2)", 2, ""},
        {R"("mode":4)", 1, ""},          // not indexed: the four vertices in order
        {R"("mode":5)", 2, ""},
        {R"("mode":6)", 2, ""},
        {R"("mode":1)", 0, "skipped 1 primitive of points or lines"},
        {R"("mode":0,"indices":2)", 0, "skipped 1 primitive of points or lines"},
    };
    for (const Case& c : cases) {
        GltfContent g = parse(squareJson(embedded(), R"([{"mesh":0}])", c.primitive));
        ASSERT_TRUE(g.error.empty()) << c.primitive << ": " << g.error;
        int n = 0;
        for (const cMesh& m : g.meshes)
            for (int k = 0; k < m.materialCount; ++k) n += m.materials[k].faceCount;
        EXPECT_EQ(n, c.triangles) << c.primitive;
        EXPECT_EQ(g.notes, c.notes) << c.primitive;
    }
    // A strip keeps one winding: every triangle faces +z.
    std::string json = squareJson(R"({"byteLength":100,"uri":")" + dataUri(cat({squareBin(), leu16({0, 1, 3, 2})})) + R"("})",
                                  R"([{"mesh":0}])", R"("mode":5,"indices":3)");
    // A fourth view at byte 92 holds the strip's indices 0 1 3 2, and the buffer grows to 100
    // bytes.
    json = replaced(json, R"(,"byteLength":12}])", R"(,"byteLength":12},{"buffer":0,"byteOffset":92,"byteLength":8}])");
    json = replaced(json, R"("type":"SCALAR"}])", R"("type":"SCALAR"},{"bufferView":3,"componentType":5123,"count":4,"type":"SCALAR"}])");
    GltfContent strip = parse(json);
    // The strip gives (0, 1, 3) and then (1, 3, 2); read as listed, the second turns clockwise
    // (cross product -1), so the reader must reverse it to pass.
    ASSERT_EQ(positions(strip).size(), 18u) << strip.error;
    std::vector<float> p = positions(strip);
    for (size_t t = 0; t < p.size(); t += 9) {
        // The z of the cross product of the two edges from the first corner; positive is
        // counter-clockwise seen from +z.
        const float ax = p[t + 3] - p[t], ay = p[t + 4] - p[t + 1], bx = p[t + 6] - p[t], by = p[t + 7] - p[t + 1];
        EXPECT_GT(ax * by - ay * bx, 0) << t / 9;
    }
}

TEST(ReaderGltf, QuantizedAndNormalizedAttributes) {
    // int16 positions, normalized uint8 coordinates, uint8 indices, interleaved.
    Bytes bin;
    // Each 12-byte vertex holds three int16 coordinates and two padding bytes, then the uv pair at
    // offset 8 and two more padding bytes; hence byteStride 12 and byteOffset 8.
    const int16_t xyz[4][3] = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}};
    const uint8_t uv[4][2] = {{0, 255}, {255, 255}, {255, 0}, {0, 0}};
    for (int v = 0; v < 4; ++v) {
        for (int16_t c : xyz[v]) bin = cat({bin, le16(static_cast<uint16_t>(c))});
        bin = cat({bin, le16(0), Bytes{uv[v][0], uv[v][1], 0, 0}});   // pad to 12 bytes
    }
    // Six uint8 indices at offset 48, padded with two zeros to the 56 bytes the buffer claims.
    bin = cat({bin, Bytes{0, 1, 2, 0, 2, 3, 0, 0}});
    const std::string json =
        R"({"asset":{"version":"2.0"},"extensionsRequired":["KHR_mesh_quantization"],"nodes":[{"mesh":0}],)"
        R"("meshes":[{"primitives":[{"attributes":{"POSITION":0,"TEXCOORD_0":1},"indices":2}]}],)"
        R"("buffers":[{"byteLength":56,"uri":")" + dataUri(bin) + R"("}],)"
        R"("bufferViews":[{"buffer":0,"byteLength":48,"byteStride":12},{"buffer":0,"byteOffset":48,"byteLength":6}],)"
        R"("accessors":[{"bufferView":0,"componentType":5122,"count":4,"type":"VEC3"},)"
        R"({"bufferView":0,"byteOffset":8,"componentType":5121,"normalized":true,"count":4,"type":"VEC2"},)"
        R"({"bufferView":1,"componentType":5121,"count":6,"type":"SCALAR"}]})";
    GltfContent g = parse(json);
    ASSERT_TRUE(g.error.empty()) << g.error;
    // The int16 positions are used as plain numbers (2 stays 2), while normalized uint8 255
    // becomes 1 before v is flipped, so (0, 255) comes back as (0, 0).
    EXPECT_EQ(positions(g), (std::vector<float>{0, 0, 0, 2, 0, 0, 2, 2, 0, 0, 0, 0, 2, 2, 0, 0, 2, 0}));
    EXPECT_EQ(texCoords(g.meshes[0]), (std::vector<float>{0, 0, 1, 0, 1, 1, 0, 1}));
    // No scene: the nodes that are nobody's children are drawn.
    EXPECT_EQ(g.groups[0].material, -1);
}

TEST(ReaderGltf, VersionOneIsReadForItsGeometry) {
    // Version 1 names its objects instead of numbering them and puts byteStride on the accessor; a
    // node may list several meshes; one view holds all 92 bytes, with indices at 80.
    const std::string json =
        R"({"asset":{"version":"1.0"},"scene":"main","scenes":{"main":{"nodes":["top"]}},)"
        R"("nodes":{"top":{"children":["leaf"],"translation":[0,0,1]},"leaf":{"meshes":["sq","sq"]}},)"
        R"("meshes":{"sq":{"primitives":[{"attributes":{"POSITION":"pos"},"indices":"idx","material":"red"}]}},)"
        R"("materials":{"red":{"values":{"diffuse":[1,0,0,1]}}},)"
        R"("buffers":{"b":{"byteLength":92,"uri":")" + dataUri(squareBin()) + R"("}},)"
        R"("bufferViews":{"v":{"buffer":"b","byteLength":92}},)"
        R"("accessors":{"pos":{"bufferView":"v","byteStride":12,"componentType":5126,"count":4,"type":"VEC3"},)"
        R"("idx":{"bufferView":"v","byteOffset":80,"componentType":5123,"count":6,"type":"SCALAR"}}})";
    GltfContent g = parse(json);
    ASSERT_TRUE(g.error.empty()) << g.error;
    // The node's two meshes: the square twice, one unit up z.
    ASSERT_EQ(g.meshes.size(), 2u);
    std::vector<float> p = positions(g);
    ASSERT_EQ(p.size(), 36u);
    // The leaf inherits top's translation, so corner (0,0,0) lands at (0,0,1).
    EXPECT_EQ(std::vector<float>(p.begin(), p.begin() + 3), (std::vector<float>{0, 0, 1}));
    ASSERT_EQ(g.materials.size(), 1u);
    EXPECT_EQ(g.materials[0].colour, (std::array<float, 4>{1, 0, 0, 1}));
    EXPECT_EQ(g.notes, "glTF 1.0: geometry and diffuse colours read");
}

TEST(ReaderGltf, RefusalsSayWhy) {
    const std::string sq = squareJson(embedded());
    // A hundred nested arrays, past the 64 levels accepted.
    std::string deep = R"({"asset":{"version":"2.0"},"x":)" + std::string(100, '[') + std::string(100, ']') + "}";
    Bytes inf = squareBin();
    const float infinity = INFINITY;
    // Byte 12 starts the second vertex's x.
    memcpy(&inf[12], &infinity, 4);
    // Count 7 needs 14 bytes of a 12-byte view; a 32-byte view at 70 ends at 102, past 92; the
    // escaped slash is decoded before the folder check, as its message shows.
    struct Case {
        std::string file;
        const char* error;
    } cases[] = {
        {"", "not JSON of at most 64 levels"},
        {"{\"asset\":", "not JSON of at most 64 levels"},
        {deep, "not JSON of at most 64 levels"},
        {R"({"asset":{"version":"3.0"}})", "glTF version 3.0, not 2.0"},
        {replaced(sq, R"("scene":0)", R"("extensionsRequired":["KHR_draco_mesh_compression"],"scene":0)"),
         "it requires the extension KHR_draco_mesh_compression"},
        {replaced(sq, R"("nodes":[{"mesh":0}])", R"("nodes":[{"mesh":0,"children":[0]}])"),
         "node 0 is reached twice: the node graph is recursive or shared"},
        {replaced(sq, R"("nodes":[{"mesh":0}])", R"("nodes":[{"mesh":0,"translation":[1e999,0,0]}])"),
         "a node translation holds a number that is not finite"},
        {squareJson(R"({"byteLength":92,"uri":")" + dataUri(inf) + R"("})"), "POSITION holds a number that is not finite"},
        {replaced(sq, R"("count":6)", R"("count":7)"), "accessor 2 runs past its buffer view"},
        {replaced(sq, R"("byteOffset":48,"byteLength":32)", R"("byteOffset":70,"byteLength":32)"), "buffer view 1 runs past its buffer"},
        {replaced(sq, R"("byteLength":92)", R"("byteLength":93)"), "buffer 0 claims 93 bytes and has 92"},
        {squareJson(R"({"byteLength":92,"uri":"../square.bin"})"), "buffer \"../square.bin\" lies outside the data folder"},
        {squareJson(R"({"byteLength":92,"uri":"sub%2Fsquare.bin"})"), "buffer \"sub/square.bin\" lies outside the data folder"},
        {squareJson(R"({"byteLength":92,"uri":"gone.bin"})"), "buffer file gone.bin not found"},
        {squareJson(R"({"byteLength":92,"uri":")" + dataUri(cat({squareBin()})).substr(0, 40) + R"(!"})"),
         "buffer 0: bad base64 data"},
        {replaced(sq, R"("material":0)", R"("material":3)"), "a primitive names no material"},
        {replaced(sq, R"("indices":2)", R"("indices":9)"), "a primitive indices is not a whole number in range"},
    };
    for (const Case& c : cases) {
        GltfContent g = parse(c.file);
        EXPECT_EQ(g.error, c.error) << c.file.substr(0, 200);
        // A refused file leaves no meshes.
        EXPECT_TRUE(g.meshes.empty());
    }
    // An index beyond the vertices refuses the file.
    Bytes bad = squareBin();
    // Index bytes start at 80, so byte 84 is the low byte of the third index, 2, which becomes 4
    // while only vertices 0 to 3 exist.
    bad[80 + 4] = 4;
    EXPECT_EQ(parse(squareJson(R"({"byteLength":92,"uri":")" + dataUri(bad) + R"("})")).error,
              "an index (4) lies outside its 4 vertices");
    // Binary glTF 1.0, and a container cut short.
    Bytes v1 = glb(R"({"asset":{"version":"1.0"}})", {});
    // Byte 4 of a GLB header begins its version field.
    v1[4] = 1;
    EXPECT_EQ(parse(v1).error, "binary container version 1, not 2");
    Bytes cut = glb(squareJson(R"({"byteLength":92})"), squareBin());
    // Without its last 8 bytes, the binary chunk is shorter than its header says.
    cut.resize(cut.size() - 8);
    EXPECT_EQ(parse(cut).error, "the binary chunk is cut short");
}

TEST(ReaderGltf, ASmallFileCannotAskForMillionsOfVertices) {
    // Accessors of zeros (no view) placed by many nodes: paid for by the bytes read.
    auto zeros = [](int count, int nodes) {
        std::string list;
        for (int k = 0; k < nodes; ++k) list += std::string(k ? "," : "") + R"({"mesh":0})";
        return R"({"asset":{"version":"2.0"},"nodes":[)" + list + R"(],)"
               R"("meshes":[{"primitives":[{"attributes":{"POSITION":0}}]}],)"
               R"("accessors":[{"componentType":5126,"count":)" + std::to_string(count) + R"(,"type":"VEC3"}]})";
    };
    // 65535 zero positions placed by two nodes pass; an accessor without a view may hold at most
    // 65536 elements; four nodes go past the budget of kGltfVertexSlack plus 16 per file byte.
    EXPECT_TRUE(parse(zeros(65535, 2)).error.empty());
    EXPECT_EQ(parse(zeros(65537, 1)).error, "accessor 0 has no buffer view and more than 65536 elements");
    const std::string many = zeros(65535, 4);
    EXPECT_EQ(parse(many).error, "more than " + std::to_string(kGltfVertexSlack + 16 * int64_t(many.size())) +
                                     " vertices and triangles to build from " + std::to_string(many.size()) + " bytes");
}

TEST(ReaderGltf, BrokenPartsNoPrimitiveUsesDoNotCostTheFile) {
    // A fourth view past the buffer and an accessor on it, used by nothing.
    std::string json = replaced(squareJson(embedded()), R"(,"byteLength":12}])", R"(,"byteLength":12},{"buffer":0,"byteLength":999}])");
    // Neither the 999-byte view nor accessor 3 is used by a primitive, so unlike the broken view 1
    // among the refusals they do not refuse the file.
    json = replaced(json, R"("type":"SCALAR"}])", R"("type":"SCALAR"},{"bufferView":3,"componentType":5126,"count":1,"type":"VEC3"}])");
    GltfContent g = parse(json);
    EXPECT_TRUE(g.error.empty()) << g.error;
    EXPECT_EQ(positions(g), kSquare);
}

TEST(ReaderGltf, ImagesAreNamedFilesOrBytes) {
    Bytes picture{0x89, 'P', 'N', 'G'};
    const std::string more = R"(,"textures":[{"source":0},{"source":1},{"source":2}],)"
                             R"("images":[{"uri":"./wood%20grain.png"},{"uri":")" + dataUri(picture) +
                             R"("},{"bufferView":0,"mimeType":"image/png"}])";
    for (int t = 0; t < 3; ++t) {
        std::string json = squareJson(embedded(), R"([{"mesh":0}])", R"("indices":2,"material":0)", more);
        // Each run points the material at texture t alone, so only that image is kept, numbered 0.
        json = replaced(json, R"("baseColorFactor")", R"("baseColorTexture":{"index":)" + std::to_string(t) + R"(},"baseColorFactor")");
        GltfContent g = parse(json);
        ASSERT_TRUE(g.error.empty()) << g.error;
        ASSERT_EQ(g.images.size(), 1u);
        ASSERT_EQ(g.materials[0].image, 0);
        const GltfContent::Image& img = g.images[0];
        const Bytes sq = squareBin();
        // A file name comes back decoded without its leading ./ and with no bytes; a data URI
        // gives its bytes; view 0 gives the square's first 48 bytes.
        const Bytes want[3] = {{}, picture, Bytes(sq.begin(), sq.begin() + 48)};
        EXPECT_EQ(img.file, t == 0 ? "wood grain.png" : "") << t;
        EXPECT_EQ(img.bytes, want[t]) << t;
    }
}

}  // namespace
