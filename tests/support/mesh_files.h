// Tiny mesh files built inside the tests: 3DS chunks and gfx records as bytes, and
// the invariants every reader must leave behind whatever it was given.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <cstdio>
#include <cstring>
#include <memory>
#include <initializer_list>
#include <string>
#include <vector>

#include "scene/object.h"

using Bytes = std::vector<uint8_t>;

// Low byte first: le16(0x1234) gives {0x34, 0x12}, and le32 extends the same order to four bytes.
inline Bytes le16(uint16_t v) { return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)}; }
inline Bytes le32(uint32_t v) {
    return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
            static_cast<uint8_t>(v >> 24)};
}
// Copies each float's bit pattern through memcpy and appends it little-endian, so the bytes match
// the float exactly, NaN and infinities included.
inline Bytes lef(std::initializer_list<float> fs) {
    Bytes b;
    for (float f : fs) {
        uint32_t w;
        memcpy(&w, &f, 4);
        Bytes x = le32(w);
        b.insert(b.end(), x.begin(), x.end());
    }
    return b;
}
// Appends the terminating zero byte that std::string does not count, so cstr("box") is four bytes
// long.
inline Bytes cstr(const std::string& s) {
    Bytes b(s.begin(), s.end());
    b.push_back(0);
    return b;
}
inline Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes b;
    for (const Bytes& p : parts) b.insert(b.end(), p.begin(), p.end());
    return b;
}
// A 3DS chunk: id, length including the 6-byte header, then its payload.
inline Bytes chunk(uint16_t id, std::initializer_list<Bytes> payload) {
    // The stored length counts the 6-byte header as well: an empty payload gives length 6, and a
    // 12-byte payload gives 18.
    Bytes body = cat(payload);
    return cat({le16(id), le32(static_cast<uint32_t>(body.size() + 6)), body});
}

// gfx records in either byte order (the banner's first byte says which).
struct GfxWriter {
    // Must be set before header() is called, since it picks the banner and the byte order of every
    // later multi-byte field.
    bool big = false;
    Bytes b;
    void u8(uint8_t v) { b.push_back(v); }
    // With big set the most significant byte comes first: i32(1) gives 00 00 00 01, otherwise 01
    // 00 00 00.
    void i32(int32_t v) {
        uint32_t w = static_cast<uint32_t>(v);
        for (int k = 0; k < 4; ++k) b.push_back(static_cast<uint8_t>(big ? w >> (24 - 8 * k) : w >> (8 * k)));
    }
    // Writes the float's bit pattern through i32, so floats follow the same byte order as
    // integers.
    void f32(float f) {
        uint32_t w;
        memcpy(&w, &f, 4);
        i32(static_cast<int32_t>(w));
    }
    void floats(std::initializer_list<float> fs) {
        for (float f : fs) f32(f);
    }
    void u16(uint16_t v) {
        b.push_back(static_cast<uint8_t>(big ? v >> 8 : v));
        b.push_back(static_cast<uint8_t>(big ? v : v >> 8));
    }
    // One length byte, then the characters with no terminator; a string longer than 255 characters
    // gets a wrapped length byte.
    void str(const std::string& s) {
        u8(static_cast<uint8_t>(s.size()));
        b.insert(b.end(), s.begin(), s.end());
    }
    // Field order: banner string, version byte, reserved byte, then the mesh count as a 32-bit
    // value in the chosen byte order.
    void header(int version, int meshes, uint8_t reserved = 0) {
        str(big ? "MX86 ValdrinEngine <****kelvu****>" : "IX86 ValdrinEngine <****kelvu****>");
        u8(static_cast<uint8_t>(version));
        u8(reserved);
        i32(meshes);
    }
};

// A mesh and a material group set up directly, for tests of the geometry passes.
inline cMesh makeMesh(const char* name, std::vector<float> v, std::vector<float> uv) {
    // Counts are whole triples and pairs, so trailing floats beyond them are copied but not
    // counted. Normals come from make_unique<float[]> and so start at zero, and no material group
    // is set here.
    cMesh m;
    // snprintf truncates a long name to the buffer and always terminates it.
    snprintf(m.name, sizeof m.name, "%s", name);
    m.vertexCount = static_cast<int32_t>(v.size() / 3);
    m.vertices = std::make_unique<float[]>(v.size());
    std::copy(v.begin(), v.end(), m.vertices.get());
    m.normals = std::make_unique<float[]>(v.size());
    m.texCoordCount = static_cast<int32_t>(uv.size() / 2);
    m.texCoords = std::make_unique<float[]>(uv.size());
    std::copy(uv.begin(), uv.end(), m.texCoords.get());
    return m;
}

// Each colour carries shade in a different channel (ambient red, diffuse green, specular blue)
// with distinct alphas, so a test can tell which colour ended up where. faceNormals gets three
// floats per face.
inline void setGroup(cMaterial& g, std::vector<uint16_t> idx, float shade) {
    g.faceCount = static_cast<int32_t>(idx.size() / 3);
    g.indices = std::make_unique<uint16_t[]>(idx.size());
    std::copy(idx.begin(), idx.end(), g.indices.get());
    g.faceNormals = std::make_unique<float[]>(idx.size());
    g.ambient = {shade, 0.1f, 0.2f, 1};
    g.diffuse = {0.3f, shade, 0.5f, 0.5f};
    g.specular = {0.6f, 0.7f, shade, 0.25f};
}

// What every reader guarantees, for any input: indices inside the mesh, one texture
// coordinate pair per vertex at least, arrays present for every count.
inline void expectConsistent(const cObject& obj) {
    // ASSERT_* returns from this function at the first failure, so nothing after the first broken
    // mesh is checked.
    ASSERT_GE(obj.meshCount, 0);
    for (int i = 0; i < obj.meshCount; ++i) {
        const cMesh& m = obj.meshes[i];
        ASSERT_GE(m.vertexCount, 0);
        // There must be at least as many texture coordinate pairs as vertices, so every vertex
        // index can read a pair.
        ASSERT_GE(m.texCoordCount, m.vertexCount);
        ASSERT_TRUE(m.vertexCount == 0 || (m.vertices && m.normals));
        ASSERT_TRUE(m.texCoordCount == 0 || m.texCoords);
        // The name must be terminated inside its fixed buffer.
        ASSERT_LT(strnlen(m.name, sizeof m.name), sizeof m.name);
        for (int g = 0; g < m.materialCount; ++g) {
            const cMaterial& mat = m.materials[g];
            ASSERT_GE(mat.faceCount, 0);
            ASSERT_TRUE(mat.faceCount == 0 || (mat.indices && mat.faceNormals));
            // Every index of every face must name an existing vertex.
            for (int k = 0; k < 3 * mat.faceCount; ++k) ASSERT_LT(mat.indices[k], m.vertexCount);
        }
    }
}

// Copies the group's 3 × faceCount indices widened to int, so they compare directly with an int
// vector in EXPECT_EQ.
inline std::vector<int> triangles(const cMaterial& g) {
    return std::vector<int>(g.indices.get(), g.indices.get() + 3 * g.faceCount);
}
inline std::vector<float> vertices(const cMesh& m) {
    return std::vector<float>(m.vertices.get(), m.vertices.get() + 3 * m.vertexCount);
}
inline std::vector<float> texCoords(const cMesh& m) {
    return std::vector<float>(m.texCoords.get(), m.texCoords.get() + 2 * m.texCoordCount);
}

// A temporary data folder for mesh files that name other files (MTL libraries,
// glTF buffers and images).
struct MeshFolder {
    std::string path;   // ends in '/'
    // mkdtemp replaces the six X characters and creates the folder; the trailing slash lets file
    // names be appended directly.
    MeshFolder() {
        char tmpl[] = "/tmp/valdrin-meshes-XXXXXX";
        path = std::string(mkdtemp(tmpl)) + "/";
    }
    // Removes the folder together with everything written into it. Copying is deleted so that only
    // one owner ever removes it.
    ~MeshFolder() { std::filesystem::remove_all(path); }
    MeshFolder(const MeshFolder&) = delete;
    MeshFolder& operator=(const MeshFolder&) = delete;
    // If the file cannot be opened, nothing is written and no error is reported.
    void write(const std::string& name, const std::string& bytes) const {
        if (FILE* f = fopen((path + name).c_str(), "wb")) {
            fwrite(bytes.data(), 1, bytes.size(), f);
            fclose(f);
        }
    }
    void write(const std::string& name, const Bytes& bytes) const {
        write(name, std::string(bytes.begin(), bytes.end()));
    }
};

// Returns an empty vector when the mesh has no given normals, otherwise three floats per vertex.
inline std::vector<float> givenNormals(const cMesh& m) {
    if (!m.givenNormals) return {};
    return std::vector<float>(m.givenNormals.get(), m.givenNormals.get() + 3 * m.vertexCount);
}

// glTF pieces: little-endian buffers, base64 for data URIs, the GLB container.
inline std::string base64(const Bytes& b) {
    // Each group of three bytes becomes four characters, and a short last group is padded with
    // '='. {'M','a','n'} gives "TWFu", and a single byte gives two characters followed by "==".
    static const char* k = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string s;
    for (size_t i = 0; i < b.size(); i += 3) {
        uint32_t v = uint32_t(b[i]) << 16 | (i + 1 < b.size() ? uint32_t(b[i + 1]) << 8 : 0) |
                     (i + 2 < b.size() ? b[i + 2] : 0);
        s += k[v >> 18 & 63];
        s += k[v >> 12 & 63];
        s += i + 1 < b.size() ? k[v >> 6 & 63] : '=';
        s += i + 2 < b.size() ? k[v & 63] : '=';
    }
    return s;
}
inline Bytes glb(const std::string& json, const Bytes& bin) {
    std::string j = json;
    while (j.size() % 4) j += ' ';
    Bytes b = bin;
    while (b.size() % 4) b.push_back(0);
    // The total counts the 12-byte file header, the 8-byte JSON chunk header and the padded JSON,
    // plus the binary chunk and its 8-byte header only when there is one. For example, 10
    // characters of JSON and no binary give 12 + 8 + 12 = 32.
    const uint32_t total = static_cast<uint32_t>(12 + 8 + j.size() + (bin.empty() ? 0 : 8 + b.size()));
    Bytes out = cat({Bytes{'g', 'l', 'T', 'F'}, le32(2), le32(total), le32(static_cast<uint32_t>(j.size())),
                     le32(0x4E4F534A), Bytes(j.begin(), j.end())});
    // An empty buffer leaves the binary chunk out entirely.
    if (!bin.empty()) out = cat({out, le32(static_cast<uint32_t>(b.size())), le32(0x004E4942), b});
    return out;
}
// Little-endian 16-bit values placed back to back, e.g. for index buffers.
inline Bytes leu16(std::initializer_list<uint16_t> vs) {
    Bytes b;
    for (uint16_t v : vs) b = cat({b, le16(v)});
    return b;
}
