/*
 * Writes generated test meshes in three formats, all sampling the same curved grid from gridPoint:
 * OBJ text, a binary 3DS chunk tree and a binary glTF (.glb) file. Each grid of w by h points
 * becomes 2(w-1)(h-1) triangles, two per cell. Each block or mesh index gets its own grid shifted
 * along x. The 3DS and glb writers build the whole file in a Writer's byte vector and write it in
 * one call, while the OBJ writer prints straight to the file. Each returns false when the file
 * cannot be opened, fully written or closed.
 */
#include "bench/mesh_gen.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// A gently curved sheet, so no two coordinates print alike.
void gridPoint(int block, int x, int y, int w, int h, float p[3], float uv[2]) {
    // Block b starts at 400b along x and spans 1.37(w-1), so the columns of neighbouring blocks
    // overlap once w exceeds 292.
    p[0] = block * 400.0f + x * 1.37f;
    p[1] = 25.0f * std::sin(x * 0.05f) * std::cos(y * 0.07f) + block;
    p[2] = -y * 1.19f;
    // uv runs from 0 at the first column or row to 1 at the last, so w and h need to be at least
    // 2.
    uv[0] = static_cast<float>(x) / static_cast<float>(w - 1);
    uv[1] = static_cast<float>(y) / static_cast<float>(h - 1);
}

// Appends each value least significant byte first, whatever the host's byte order.
struct Writer {
    std::vector<uint8_t> b;
    void u16(uint16_t v) { b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8)}); }
    void u32(uint32_t v) { b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}); }
    void f32(float f) {
        uint32_t w;
        memcpy(&w, &f, 4);
        u32(w);
    }
    // Writes the string together with its terminating zero byte.
    void str(const char* s) { b.insert(b.end(), s, s + strlen(s) + 1); }
    // Opens a chunk; close() patches its length.
    size_t open(uint16_t id) {
        // A chunk header is a 2-byte id and a 4-byte length, left as 0 until close patches it. The
        // returned offset is the header's start.
        size_t at = b.size();
        u16(id);
        u32(0);
        return at;
    }
    void close(size_t at) {
        // The length runs from the chunk's own header to the current end, so it counts the six
        // header bytes and every chunk nested since; inner chunks must be closed before the chunks
        // around them.
        uint32_t len = static_cast<uint32_t>(b.size() - at);
        memcpy(&b[at + 2], &len, 4);
    }
};

}  // namespace

bool writeGridObj(const std::string& path, int blocks, int w, int h) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return false;
    long first = 1;   // OBJ indices count from 1 across the whole file
    for (int b = 0; b < blocks; ++b) {
        fprintf(f, "# block %d\no sheet%d\n", b, b);
        float p[3], uv[2];
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                gridPoint(b, x, y, w, h, p, uv);
                fprintf(f, "v %.6f %.6f %.6f\n", p[0], p[1], p[2]);
            }
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                gridPoint(b, x, y, w, h, p, uv);
                fprintf(f, "vt %.6f %.6f\n", uv[0], uv[1]);
            }
        fprintf(f, "usemtl sheet\ns 1\n");
        for (int y = 0; y + 1 < h; ++y)
            for (int x = 0; x + 1 < w; ++x) {
                // a is the vertex at column x of row y and c the one below it. For w = 3 and first
                // = 1 the first cell gives triangles 1 2 5 and 1 5 4. A position and its
                // coordinate share an index because both lists are written in the same order.
                long a = first + y * w + x, c = a + w;
                fprintf(f, "f %ld/%ld %ld/%ld %ld/%ld\n", a, a, a + 1, a + 1, c + 1, c + 1);
                fprintf(f, "f %ld/%ld %ld/%ld %ld/%ld\n", a, a, c + 1, c + 1, c, c);
            }
        // Skips this block's w*h positions and coordinates so the next block's faces point at its
        // own vertices.
        first += static_cast<long>(w) * h;
    }
    return fclose(f) == 0;
}

bool writeGrid3ds(const std::string& path, int meshes, int w, int h) {
    Writer o;
    // One outer chunk holds an editor chunk, which holds the material (its name, colour and map
    // file) and then one object chunk per mesh.
    size_t main = o.open(0x4D4D);
    size_t editor = o.open(0x3D3D);
    size_t mat = o.open(0xAFFF);
    size_t name = o.open(0xA000);
    o.str("Sheet");
    o.close(name);
    size_t diffuse = o.open(0xA020);
    size_t rgb = o.open(0x0011);
    o.b.insert(o.b.end(), {200, 180, 150});
    o.close(rgb);
    o.close(diffuse);
    size_t map = o.open(0xA200);
    size_t file = o.open(0xA300);
    o.str("SHEET.JPG");
    o.close(file);
    o.close(map);
    o.close(mat);
    // Vertex and face counts are stored in 16 bits, so w*h and 2(w-1)(h-1) must stay at most
    // 65535.
    const int faces = 2 * (w - 1) * (h - 1);
    for (int m = 0; m < meshes; ++m) {
        char objectName[16];
        snprintf(objectName, sizeof objectName, "Sheet%02d", m);
        size_t object = o.open(0x4000);
        o.str(objectName);
        size_t tri = o.open(0x4100);
        float p[3], uv[2];
        size_t verts = o.open(0x4110);
        o.u16(static_cast<uint16_t>(w * h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                gridPoint(m, x, y, w, h, p, uv);
                o.f32(p[0]);
                o.f32(p[1]);
                o.f32(p[2]);
            }
        o.close(verts);
        size_t list = o.open(0x4120);
        o.u16(static_cast<uint16_t>(faces));
        for (int y = 0; y + 1 < h; ++y)
            for (int x = 0; x + 1 < w; ++x) {
                uint16_t a = static_cast<uint16_t>(y * w + x), c = static_cast<uint16_t>(a + w);
                // Each face is three vertex indices and a fourth word of 0, wound in the same
                // order as the OBJ faces.
                for (uint16_t v : {a, uint16_t(a + 1), uint16_t(c + 1), uint16_t(0), a, uint16_t(c + 1), c, uint16_t(0)}) o.u16(v);
            }
        // The group chunk sits inside the face list and lists every face, 0 to faces-1, under the
        // material named "Sheet".
        size_t group = o.open(0x4130);
        o.str("Sheet");
        o.u16(static_cast<uint16_t>(faces));
        for (int k = 0; k < faces; ++k) o.u16(static_cast<uint16_t>(k));
        o.close(group);
        o.close(list);
        size_t coords = o.open(0x4140);
        o.u16(static_cast<uint16_t>(w * h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                gridPoint(m, x, y, w, h, p, uv);
                o.f32(uv[0]);
                o.f32(uv[1]);
            }
        o.close(coords);
        o.close(tri);
        o.close(object);
    }
    o.close(editor);
    o.close(main);
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = fwrite(o.b.data(), 1, o.b.size(), f) == o.b.size();
    return fclose(f) == 0 && ok;
}

bool writeGridGlb(const std::string& path, int meshes, int w, int h) {
    // One binary buffer: per mesh positions, normals, coordinates (interleaved
    // apart, as exporters write them) and uint32 indices; one node per mesh, each
    // placed by a translation and a turn.
    Writer bin;
    std::string views, accessors, meshList, nodes;
    // Returns the index of the view just appended. Each entry holds exactly one '{', so the brace
    // count minus one is its position; accessor counts the same way.
    auto view = [&](size_t offset, size_t length) {
        char s[96];
        snprintf(s, sizeof s, "%s{\"buffer\":0,\"byteOffset\":%zu,\"byteLength\":%zu}", views.empty() ? "" : ",", offset,
                 length);
        views += s;
        return std::count(views.begin(), views.end(), '{') - 1;
    };
    auto accessor = [&](long v, int type, long count, const char* kind) {
        char s[128];
        snprintf(s, sizeof s, "%s{\"bufferView\":%ld,\"componentType\":%d,\"count\":%ld,\"type\":\"%s\"}",
                 accessors.empty() ? "" : ",", v, type, count, kind);
        accessors += s;
        return std::count(accessors.begin(), accessors.end(), '{') - 1;
    };
    for (int m = 0; m < meshes; ++m) {
        float p[3], uv[2];
        size_t at = bin.b.size();
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                gridPoint(m, x, y, w, h, p, uv);
                for (float c : p) bin.f32(c);
            }
        // Positions, normals and coordinates each get their own view and accessor, appended in
        // that order and referenced by index in the mesh entry.
        long pos = accessor(view(at, bin.b.size() - at), 5126, long(w) * h, "VEC3");
        at = bin.b.size();
        for (int k = 0; k < w * h; ++k)
            for (float c : {0.0f, 1.0f, 0.0f}) bin.f32(c);
        long nrm = accessor(view(at, bin.b.size() - at), 5126, long(w) * h, "VEC3");
        at = bin.b.size();
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                gridPoint(m, x, y, w, h, p, uv);
                bin.f32(uv[0]);
                bin.f32(uv[1]);
            }
        long tex = accessor(view(at, bin.b.size() - at), 5126, long(w) * h, "VEC2");
        at = bin.b.size();
        for (int y = 0; y + 1 < h; ++y)
            for (int x = 0; x + 1 < w; ++x) {
                uint32_t a = static_cast<uint32_t>(y * w + x), c = a + static_cast<uint32_t>(w);
                // Triangles are wound a, c+1, a+1 and a, c, c+1, the reverse of the OBJ and 3DS
                // order.
                for (uint32_t v : {a, c + 1, a + 1, a, c, c + 1}) bin.u32(v);
            }
        long ind = accessor(view(at, bin.b.size() - at), 5125, 6L * (w - 1) * (h - 1), "SCALAR");
        char s[256];
        snprintf(s, sizeof s,
                 "%s{\"primitives\":[{\"attributes\":{\"POSITION\":%ld,\"NORMAL\":%ld,\"TEXCOORD_0\":%ld},\"indices\":%ld,"
                 "\"material\":0}]}",
                 m ? "," : "", pos, nrm, tex, ind);
        meshList += s;
        // Node m holds mesh m, lifted 10m along y, and every node carries the same rotation.
        snprintf(s, sizeof s, "%s{\"mesh\":%d,\"translation\":[0,%d,0],\"rotation\":[0,0.0998334,0,0.9950042]}", m ? "," : "",
                 m, 10 * m);
        nodes += s;
    }
    std::string sceneNodes;
    for (int m = 0; m < meshes; ++m) {
        if (m) sceneNodes += ',';
        sceneNodes += std::to_string(m);
    }
    std::string json = "{\"asset\":{\"version\":\"2.0\"},\"scene\":0,\"scenes\":[{\"nodes\":[" + sceneNodes +
                       "]}],\"nodes\":[" + nodes + "],\"meshes\":[" + meshList +
                       "],\"materials\":[{\"pbrMetallicRoughness\":{\"baseColorFactor\":[0.8,0.7,0.6,1]}}],"
                       "\"buffers\":[{\"byteLength\":" + std::to_string(bin.b.size()) + "}],\"bufferViews\":[" + views +
                       "],\"accessors\":[" + accessors + "]}";
    while (json.size() % 4) json += ' ';
    while (bin.b.size() % 4) bin.b.push_back(0);
    // The container is a 12-byte header (magic, version 2, total length) followed by a JSON chunk
    // and a binary chunk, each with an 8-byte header of length and type. Both bodies were padded
    // above to multiples of 4.
    Writer out;
    out.b.insert(out.b.end(), {'g', 'l', 'T', 'F'});
    out.u32(2);
    // For example, 400 bytes of JSON and 1000 of binary give 12 + 8 + 400 + 8 + 1000 = 1428.
    out.u32(static_cast<uint32_t>(12 + 8 + json.size() + 8 + bin.b.size()));
    out.u32(static_cast<uint32_t>(json.size()));
    out.u32(0x4E4F534A);
    out.b.insert(out.b.end(), json.begin(), json.end());
    out.u32(static_cast<uint32_t>(bin.b.size()));
    out.u32(0x004E4942);
    out.b.insert(out.b.end(), bin.b.begin(), bin.b.end());
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = fwrite(out.b.data(), 1, out.b.size(), f) == out.b.size();
    return fclose(f) == 0 && ok;
}
