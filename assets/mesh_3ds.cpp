// 3D Studio reader: a chunk walk into an intermediate scene, then conversion into
// the object's meshes and material groups.
//
// Every read is bounded twice: by the chunk it belongs to and by the bytes present.
// A chunk that claims more than its parent holds is cut to what is there; a list whose
// count exceeds its chunk keeps the whole records present. So a truncated file loads
// what it had, and garbage never moves a read past the buffer.
#include <algorithm>
#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "assets/mesh_local.h"
#include "assets/mesh_readers.h"

namespace {

struct Group3ds {
    int material = -1;              // index into the material list, -1 = none
    std::vector<int32_t> faces;     // indices into the mesh's face list
};

struct Mesh3ds {
    std::string name;               // at most 15 characters
    std::vector<float> vertices;    // 3 per vertex
    std::vector<uint16_t> faces;    // a, b, c, flags per face
    std::vector<float> uv;          // 2 per coordinate
    float axes[12] = {};
    bool hasAxes = false;
    std::vector<Group3ds> groups;
};

struct Material3ds {
    std::string name;               // at most 79 characters
    std::string map;                // texture-map file name
    bool hasMap = false;
    float ambient[3] = {0, 0, 0};   // no ambient chunk is read
    float diffuse[3] = {1, 1, 1};
    float specular[3] = {0, 0, 0};
    float transparency = 1.0f;      // alpha of the group colours
    bool twoSided = false;
};

struct Scene3ds {
    std::vector<Mesh3ds> meshes;
    // The last record is always the fresh one the next material chunk fills.
    std::vector<Material3ds> materials{1};
    bool anyColour = false;         // some colour chunk held a non-zero component
};

struct Walker {
    const uint8_t* data;
    size_t size;
    Scene3ds scene;

    uint16_t u16(size_t at) const { return static_cast<uint16_t>(data[at] | data[at + 1] << 8); }
    uint32_t u32(size_t at) const {
        return data[at] | data[at + 1] << 8 | data[at + 2] << 16 | static_cast<uint32_t>(data[at + 3]) << 24;
    }
    float f32(size_t at) const { return std::bit_cast<float>(u32(at)); }

    // Chunk header at pos inside [pos, end): its id and where it ends, cut to end.
    bool header(size_t pos, size_t end, uint16_t& id, size_t& chunkEnd) const {
        if (end - pos < 6) return false;
        id = u16(pos);
        uint32_t len = u32(pos + 2);
        if (len < 6) return false;   // cannot advance: the rest of this level is garbage
        chunkEnd = pos + std::min<size_t>(len, end - pos);
        return true;
    }

    // Up to limit bytes, stopping after a zero; without one the last byte read gives
    // way to the terminator.
    std::string text(size_t& pos, size_t end, size_t limit) const {
        std::string s;
        size_t n = 0;
        while (pos < end && n < limit) {
            uint8_t c = data[pos++];
            ++n;
            if (c == 0) return s;
            s.push_back(static_cast<char>(c));
        }
        if (n == limit && !s.empty()) s.pop_back();
        return s;
    }

    // A uint16 count followed by records of recordSize bytes: the count, cut to the
    // records the chunk really holds.
    size_t count(size_t pos, size_t end, size_t recordSize) const {
        if (end - pos < 2) return 0;
        return std::min<size_t>(u16(pos), (end - pos - 2) / recordSize);
    }

    void colour(size_t pos, size_t end, float rgb[3]) {
        uint16_t id;
        size_t ce;
        for (; header(pos, end, id, ce); pos = ce) {
            if ((id == 0x0011 || id == 0x0012) && ce - pos >= 9) {
                for (int k = 0; k < 3; ++k) {
                    rgb[k] = data[pos + 6 + k] / 255.0f;
                    if (data[pos + 6 + k] != 0) scene.anyColour = true;
                }
            }
        }
    }

    void transparency(size_t pos, size_t end, Material3ds& m) {
        float p = 0.1f;
        uint16_t id;
        size_t ce;
        for (; header(pos, end, id, ce); pos = ce)
            if (id == 0x0030 && ce - pos >= 8) p = u16(pos + 6) / 100.0f;
        // Percentages above 100 are garbage; they stay opaque rather than over-bright.
        m.transparency = p < 0.01f ? 1.0f : std::min(p, 1.0f);
    }

    void material(size_t pos, size_t end) {
        Material3ds& m = scene.materials.back();
        uint16_t id;
        size_t ce;
        for (; header(pos, end, id, ce); pos = ce) {
            size_t at = pos + 6;
            switch (id) {
                case 0xA000: m.name = text(at, ce, 80); break;
                case 0xA020: colour(at, ce, m.diffuse); break;
                case 0xA030: colour(at, ce, m.specular); break;
                case 0xA050: transparency(at, ce, m); break;
                case 0xA081: m.twoSided = true; break;
                case 0xA200: {
                    uint16_t cid;
                    size_t cce;
                    for (size_t c = at; header(c, ce, cid, cce); c = cce) {
                        if (cid == 0xA300) {
                            size_t s = c + 6;
                            m.map = text(s, cce, 80);
                            m.hasMap = true;
                        }
                    }
                    break;
                }
                default: break;
            }
        }
        scene.materials.emplace_back();
    }

    void mesh(size_t pos, size_t end, Mesh3ds& m) {
        uint16_t id;
        size_t ce;
        while (header(pos, end, id, ce)) {
            size_t at = pos + 6;
            size_t next = ce;
            switch (id) {
                case 0x4110: {
                    size_t n = count(at, ce, 12);
                    m.vertices.resize(3 * n);
                    for (size_t i = 0; i < 3 * n; ++i) m.vertices[i] = f32(at + 2 + 4 * i);
                    break;
                }
                case 0x4120: {
                    size_t n = count(at, ce, 8);
                    m.faces.resize(4 * n);
                    for (size_t i = 0; i < 4 * n; ++i) m.faces[i] = u16(at + 2 + 2 * i);
                    // The walk goes on inside the face list: face groups nested there
                    // are read as children of the mesh.
                    next = at + (ce - at >= 2 ? 2 + 8 * n : ce - at);
                    break;
                }
                case 0x4130: {
                    Group3ds g;
                    std::string name = text(at, ce, 80);
                    size_t n = count(at, ce, 2);
                    g.faces.resize(n);
                    for (size_t i = 0; i < n; ++i) g.faces[i] = u16(at + 2 + 2 * i);
                    // Only materials read so far: the last record is the unfilled one.
                    for (size_t k = 0; k + 1 < scene.materials.size(); ++k) {
                        if (scene.materials[k].name == name) {
                            g.material = static_cast<int>(k);
                            break;
                        }
                    }
                    m.groups.push_back(std::move(g));
                    break;
                }
                case 0x4140: {
                    size_t n = count(at, ce, 8);
                    m.uv.resize(2 * n);
                    for (size_t i = 0; i < 2 * n; ++i) m.uv[i] = f32(at + 2 + 4 * i);
                    break;
                }
                case 0x4160:
                    if (ce - at >= 48) {
                        for (int i = 0; i < 12; ++i) m.axes[i] = f32(at + 4 * i);
                        m.hasAxes = true;
                    }
                    break;
                default: break;
            }
            pos = next;
        }
    }

    void namedObject(size_t pos, size_t end) {
        std::string name = text(pos, end, 16);
        uint16_t id;
        size_t ce;
        for (; header(pos, end, id, ce); pos = ce) {
            if (id == 0x4100) {
                scene.meshes.emplace_back().name = name;
                mesh(pos + 6, ce, scene.meshes.back());
            }
        }
    }

    void editor(size_t pos, size_t end) {
        uint16_t id;
        size_t ce;
        for (; header(pos, end, id, ce); pos = ce) {
            if (id == 0x4000) namedObject(pos + 6, ce);
            else if (id == 0xAFFF) material(pos + 6, ce);
        }
    }

    bool walk() {
        uint16_t id;
        size_t end;
        if (size < 6 || u16(0) != 0x4D4D) return false;
        if (!header(0, size, id, end)) return true;
        size_t ce;
        for (size_t pos = 6; header(pos, end, id, ce); pos = ce)
            if (id == 0x3D3D) editor(pos + 6, ce);
        return true;
    }
};

void convert(const Scene3ds& scene, std::vector<cMesh>& out, std::vector<TextureRequest>& requests) {
    for (const Mesh3ds& src : scene.meshes) {
        cMesh& m = out.emplace_back();
        const int32_t nv = static_cast<int32_t>(src.vertices.size() / 3);
        const size_t nf = src.faces.size() / 4;
        m.vertexCount = nv;
        m.vertices = std::make_unique_for_overwrite<float[]>(src.vertices.size());
        std::copy(src.vertices.begin(), src.vertices.end(), m.vertices.get());
        m.normals = std::make_unique<float[]>(src.vertices.size());
        setTexCoords(m, src.uv.data(), static_cast<int32_t>(src.uv.size() / 2));
        snprintf(m.name, sizeof m.name, "%.7s", src.name.c_str());

        std::vector<cMaterial> groups;
        // Faces of no group with a material are drawn in one last group of the
        // default material rather than lost.
        std::vector<uint8_t> grouped(nf, 0);
        auto faceOk = [&](size_t f) {
            const uint16_t* abc = &src.faces[4 * f];
            return abc[0] < nv && abc[1] < nv && abc[2] < nv;
        };
        for (const Group3ds& g : src.groups) {
            if (g.material < 0) continue;
            // Faces the file lists but does not have, or whose corners are not among
            // the vertices, are left out.
            std::vector<uint16_t> tri;
            tri.reserve(3 * g.faces.size());
            for (int32_t f : g.faces) {
                if (static_cast<size_t>(f) >= nf || !faceOk(static_cast<size_t>(f))) continue;
                grouped[static_cast<size_t>(f)] = 1;
                const uint16_t* abc = &src.faces[4 * static_cast<size_t>(f)];
                tri.insert(tri.end(), abc, abc + 3);
            }
            if (tri.empty()) continue;

            const Material3ds& mat = scene.materials[g.material];
            cMaterial& c = groups.emplace_back();
            c.faceCount = static_cast<int32_t>(tri.size() / 3);
            c.indices = std::make_unique_for_overwrite<uint16_t[]>(tri.size());
            std::copy(tri.begin(), tri.end(), c.indices.get());
            c.faceNormals = std::make_unique<float[]>(tri.size());
            const float a = mat.transparency;
            // A file whose colours are all black would draw black: use white diffuse.
            const float white[3] = {1, 1, 1}, black[3] = {0, 0, 0};
            const float* amb = scene.anyColour ? mat.ambient : black;
            const float* dif = scene.anyColour ? mat.diffuse : white;
            c.ambient = {amb[0], amb[1], amb[2], a};
            c.diffuse = {dif[0], dif[1], dif[2], a};
            c.specular = {mat.specular[0], mat.specular[1], mat.specular[2], a};
            c.shininess = 0.0f;
            if (mat.hasMap) {
                std::string base = mat.map.substr(0, mat.map.find('.'));
                if (!base.empty())
                    requests.push_back({static_cast<int>(out.size() - 1), static_cast<int>(groups.size() - 1), base, {}});
            }
        }
        std::vector<uint16_t> rest;
        for (size_t f = 0; f < nf; ++f) {
            if (grouped[f] || !faceOk(f)) continue;
            const uint16_t* abc = &src.faces[4 * f];
            rest.insert(rest.end(), abc, abc + 3);
        }
        if (!rest.empty()) {
            cMaterial& c = groups.emplace_back();
            c.faceCount = static_cast<int32_t>(rest.size() / 3);
            c.indices = std::make_unique_for_overwrite<uint16_t[]>(rest.size());
            std::copy(rest.begin(), rest.end(), c.indices.get());
            c.faceNormals = std::make_unique<float[]>(rest.size());
            c.ambient = {0, 0, 0, 1};
            c.diffuse = {1, 1, 1, 1};
            c.specular = {0, 0, 0, 1};
        }
        m.materialCount = static_cast<int32_t>(groups.size());
        if (!groups.empty()) {
            m.materials = std::make_unique<cMaterial[]>(groups.size());
            for (size_t k = 0; k < groups.size(); ++k) m.materials[k] = std::move(groups[k]);
        }
    }
}

}  // namespace

bool parse3ds(const uint8_t* data, size_t size, std::vector<cMesh>& meshes,
              std::vector<TextureRequest>& textures) {
    Walker w{data, size, {}};
    if (!w.walk()) return false;
    convert(w.scene, meshes, textures);
    return true;
}
