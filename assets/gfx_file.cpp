// The engine's own mesh file: a dump of an object's meshes and material groups with
// their normals and lightmap coordinates, read before the 3DS and OBJ files.
//
// Reading parses the whole file into new meshes before the object sees any of them:
// a count larger than the bytes left, an index past its mesh's vertices or a file
// that ends early rejects the file, so the loader can fall back to the 3DS or OBJ
// file with the object as it was.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/engine.h"
#include "assets/mesh_local.h"
#include "assets/mesh_readers.h"
#include "assets/texture_table.h"
#include "platform/platform.h"

namespace {

constexpr char kBanner[] = "IX86 ValdrinEngine <****kelvu****>";
static_assert(sizeof kBanner - 1 == 34, "the banner length byte is 34");
constexpr uint8_t kVersion = 2;

// Smallest possible records, so a count can be checked against the bytes left
// before anything is allocated for it.
constexpr size_t kMinMeshBytes = 4 + 1 + 4 + 4 + 4;    // index, empty name, V, T, G
constexpr size_t kMinGroupBytes = 1 + 4 + 4 + 48;      // empty name, F, flag, colours

// What a block of memory costs beyond its bytes (the allocator's header).
constexpr size_t kBlockOverhead = 16;

struct In {
    const uint8_t* p;
    size_t left;
    bool bigEndian = false;
    // Memory the parse may still take (kGfxMemoryFactor × the file + a little): an
    // empty mesh record is 17 bytes in the file but hundreds in memory, so counts
    // that fit the file can still ask for far more than it holds.
    size_t budget = 0;
    const char* error = "the file ends early";

    // Accounts n elements of one block before it is allocated.
    template <class T>
    bool charge(size_t n) {
        if (n > budget / sizeof(T)) return over();
        size_t bytes = n * sizeof(T);
        if (budget - bytes < kBlockOverhead) return over();
        budget -= bytes + kBlockOverhead;
        return true;
    }
    bool over() {
        error = "its meshes would take more memory than the file's size allows";
        return false;
    }
    bool fail(const char* why) {
        error = why;
        return false;
    }

    bool bytes(void* out, size_t n) {
        if (n > left) return false;
        memcpy(out, p, n);
        p += n;
        left -= n;
        return true;
    }
    bool u8(uint8_t& v) { return bytes(&v, 1); }
    uint32_t word(const uint8_t* b) const {
        return bigEndian ? static_cast<uint32_t>(b[0]) << 24 | b[1] << 16 | b[2] << 8 | b[3]
                         : static_cast<uint32_t>(b[3]) << 24 | b[2] << 16 | b[1] << 8 | b[0];
    }
    bool i32(int32_t& v) {
        if (left < 4) return false;
        v = static_cast<int32_t>(word(p));
        p += 4;
        left -= 4;
        return true;
    }
    // n 32-bit values (int32 or float32) into out.
    template <class T>
    bool words(T* out, size_t n) {
        static_assert(sizeof(T) == 4);
        if (n > left / 4) return false;
        for (size_t i = 0; i < n; ++i) {
            uint32_t w = word(p + 4 * i);
            memcpy(out + i, &w, 4);
        }
        p += 4 * n;
        left -= 4 * n;
        return true;
    }
    bool u16s(uint16_t* out, size_t n) {
        if (n > left / 2) return false;
        for (size_t i = 0; i < n; ++i)
            out[i] = bigEndian ? static_cast<uint16_t>(p[2 * i] << 8 | p[2 * i + 1])
                               : static_cast<uint16_t>(p[2 * i + 1] << 8 | p[2 * i]);
        p += 2 * n;
        left -= 2 * n;
        return true;
    }
    bool text(std::string& s) {
        uint8_t n;
        if (!u8(n) || n > left) return false;
        s.assign(reinterpret_cast<const char*>(p), n);
        p += n;
        left -= n;
        return true;
    }
    // A non-negative count whose records (at least minBytes each) fit in what is left.
    bool count(int32_t& n, size_t minBytes) {
        if (!i32(n)) return false;
        if (n < 0 || static_cast<size_t>(n) > left / minBytes) return fail("a count is negative or exceeds the file");
        return true;
    }
};


bool parseGroup(In& in, bool normals, int mesh, int group, const cMesh& m, cMaterial& g, GfxContent& out) {
    std::string base;
    int32_t faces;
    if (!in.text(base) || !in.count(faces, normals ? 18 : 6)) return false;
    if (!base.empty()) {
        if (!in.charge<TextureRequest>(1) || !in.charge<char>(base.size())) return false;
        out.bases.push_back({mesh, group, base, {}});
    }
    const size_t n = 3 * static_cast<size_t>(faces);
    g.faceCount = faces;
    if (!in.charge<uint16_t>(n)) return false;
    g.indices = std::make_unique_for_overwrite<uint16_t[]>(n);
    if (!in.u16s(g.indices.get(), n)) return false;
    for (size_t k = 0; k < n; ++k)
        if (g.indices[k] >= m.vertexCount) return in.fail("a triangle names a vertex its mesh does not have");
    if (!in.charge<float>(n)) return false;
    g.faceNormals = std::make_unique<float[]>(n);
    if (normals && !in.words(g.faceNormals.get(), n)) return false;
    int32_t flag;
    if (!in.i32(flag)) return false;
    if (flag != 0) {
        if (n > in.left / 16) return false;
        if (!in.charge<int32_t>(4 * n) || !in.charge<std::pair<int, int>>(1)) return false;
        g.lightmapCoords = std::make_unique_for_overwrite<int32_t[]>(4 * n);
        if (!in.words(g.lightmapCoords.get(), 4 * n)) return false;
        out.lightmapped.emplace_back(mesh, group);
    }
    return in.words(g.ambient.data(), 4) && in.words(g.diffuse.data(), 4) && in.words(g.specular.data(), 4);
}

bool parseMesh(In& in, bool normals, int index, cMesh& m, GfxContent& out) {
    int32_t ignored, vertices, coords, groups;
    std::string name;
    if (!in.i32(ignored) || !in.text(name)) return false;
    // The record holds 8 characters with the terminator: longer names keep 7. A name
    // that is empty as a C string (a zero byte first) is no name either.
    snprintf(m.name, sizeof m.name, "%.7s", name.c_str()[0] == 0 ? "unknow" : name.c_str());
    if (!in.count(vertices, normals ? 24 : 12)) return false;
    const size_t n = 3 * static_cast<size_t>(vertices);
    m.vertexCount = vertices;
    if (!in.charge<float>(n) || !in.charge<float>(n)) return false;
    m.vertices = std::make_unique_for_overwrite<float[]>(n);
    if (!in.words(m.vertices.get(), n)) return false;
    m.normals = std::make_unique<float[]>(n);
    if (normals && !in.words(m.normals.get(), n)) return false;
    if (!in.count(coords, 8)) return false;
    // The read buffer and the mesh's pairs (at least one per vertex).
    const size_t pairs = static_cast<size_t>(std::max(coords, vertices));
    if (!in.charge<float>(2 * static_cast<size_t>(coords)) || !in.charge<float>(2 * pairs)) return false;
    std::vector<float> uv(2 * static_cast<size_t>(coords));
    if (!in.words(uv.data(), uv.size())) return false;
    setTexCoords(m, uv.data(), coords);
    if (!in.count(groups, kMinGroupBytes)) return false;
    m.materialCount = groups;
    if (!in.charge<cMaterial>(static_cast<size_t>(groups))) return false;
    if (groups > 0) m.materials = std::make_unique<cMaterial[]>(static_cast<size_t>(groups));
    for (int k = 0; k < groups; ++k)
        if (!parseGroup(in, normals, index, k, m, m.materials[k], out)) return false;
    return true;
}

bool parseGfxIn(In& in, GfxContent& out) {
    uint8_t bannerLength, version, reserved;
    uint8_t banner[255];
    if (!in.u8(bannerLength) || bannerLength == 0 || !in.bytes(banner, bannerLength))
        return in.fail("the header is cut short");
    // Only the banner's first byte matters: 'I' is little-endian, anything else big.
    in.bigEndian = banner[0] != 'I';
    if (!in.u8(version) || !in.u8(reserved)) return in.fail("the header is cut short");
    if (reserved != 0) return in.fail("the reserved header byte is not 0");
    int32_t meshes;
    if (!in.count(meshes, kMinMeshBytes)) return false;
    out.version = version;
    // Every mesh record is paid for before any is made.
    if (!in.charge<cMesh>(static_cast<size_t>(meshes))) return false;
    out.meshes.resize(static_cast<size_t>(meshes));
    for (int i = 0; i < meshes; ++i)
        if (!parseMesh(in, version >= 2, i, out.meshes[i], out)) return false;
    return true;
}

}  // namespace

bool parseGfx(const uint8_t* data, size_t size, GfxContent& out) {
    In in{data, size};
    in.budget = size <= (SIZE_MAX - kGfxMemorySlack) / kGfxMemoryFactor ? kGfxMemoryFactor * size + kGfxMemorySlack
                                                                        : SIZE_MAX;
    bool ok = parseGfxIn(in, out);
    out.error = ok ? nullptr : in.error;
    return ok;
}

namespace {

struct Out {
    std::vector<uint8_t>& b;
    void u8(uint8_t v) { b.push_back(v); }
    void i32(int32_t v) {
        uint32_t w = static_cast<uint32_t>(v);
        for (int k = 0; k < 4; ++k) b.push_back(static_cast<uint8_t>(w >> 8 * k));
    }
    void f32(float v) {
        uint32_t w;
        memcpy(&w, &v, 4);
        i32(static_cast<int32_t>(w));
    }
    // n floats from src, zeros when the array is missing.
    void floats(const float* src, size_t n) {
        for (size_t i = 0; i < n; ++i) f32(src ? src[i] : 0.0f);
    }
    void text(const char* s, size_t n) {
        u8(static_cast<uint8_t>(n));
        b.insert(b.end(), s, s + n);
    }
};

}  // namespace

std::vector<uint8_t> encodeGfx(const MeshSet& obj, const TextureSlot* textures) {
    std::vector<uint8_t> bytes;
    Out out{bytes};
    out.text(kBanner, sizeof kBanner - 1);
    out.u8(kVersion);
    out.u8(0);
    out.i32(obj.meshCount);
    for (int i = 0; i < obj.meshCount; ++i) {
        const cMesh& m = obj.meshes[i];
        const size_t v = m.vertexCount > 0 ? static_cast<size_t>(m.vertexCount) : 0;
        const size_t t = m.texCoords && m.texCoordCount > 0 ? static_cast<size_t>(m.texCoordCount) : 0;
        out.i32(i);
        out.text(m.name, strnlen(m.name, sizeof m.name - 1));
        out.i32(static_cast<int32_t>(v));
        out.floats(m.vertices.get(), 3 * v);
        out.floats(m.normals.get(), 3 * v);
        out.i32(static_cast<int32_t>(t));
        out.floats(m.texCoords.get(), 2 * t);
        const int groups = m.materials ? m.materialCount : 0;
        out.i32(groups);
        for (int k = 0; k < groups; ++k) {
            const cMaterial& g = m.materials[k];
            const size_t f = g.indices && g.faceCount > 0 ? static_cast<size_t>(g.faceCount) : 0;
            const int base = g.texture[kTexBase];
            const char* name = textures && base > 0 && base < kTextureSlots ? textures[base].name : "";
            out.text(name, strnlen(name, sizeof textures->name));
            out.i32(static_cast<int32_t>(f));
            for (size_t j = 0; j < 3 * f; ++j) {
                bytes.push_back(static_cast<uint8_t>(g.indices[j]));
                bytes.push_back(static_cast<uint8_t>(g.indices[j] >> 8));
            }
            out.floats(g.faceNormals.get(), 3 * f);
            out.i32(g.lightmapCoords && f > 0 ? 1 : 0);
            if (g.lightmapCoords && f > 0)
                for (size_t j = 0; j < 12 * f; ++j) out.i32(g.lightmapCoords[j]);
            out.floats(g.ambient.data(), 4);
            out.floats(g.diffuse.data(), 4);
            out.floats(g.specular.data(), 4);
        }
    }
    return bytes;
}

std::vector<uint8_t> gfxBytes(const Engine& e, const MeshSet& obj) { return encodeGfx(obj, e.textures.data()); }

bool writeGfxFile(const Engine& e, const MeshSet& obj, std::string& path) {
    if (path.size() < 3) return false;
    path.replace(path.size() - 3, 3, "gfx");
    std::vector<uint8_t> bytes = encodeGfx(obj, e.textures.data());
    // The file may be the author's only copy (a version-1 file being upgraded): the
    // new one is written beside it and takes its place only once it is whole.
    std::string why;
    if (platform::replaceFile(path, bytes.data(), bytes.size(), why)) return true;
    debugPrint("%s not written: %s", path.c_str(), why.c_str());
    return false;
}
