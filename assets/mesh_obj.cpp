// Wavefront OBJ reader. One statement per line; v, vt and vn lines fill the file's
// pools, f lines make polygons of v, v/vt, v//vn or v/vt/vn corners. A mesh of the
// engine starts at each o or g statement and at each run of vertex lines that
// follows faces; usemtl starts a material group; every distinct (v, vt, vn)
// corner is one vertex, so seams and hard edges survive.
//
// Indices are global (1-based over the whole file, negative ones counted back from
// the last line read), except in files written for the engine's older rule, where
// every run of vertex lines followed by faces (a block) counts its own vertices
// from 1. A later block is read that way when its indices only make sense so: all
// positive, none above its own vertex count, and some pointing before the block
// when read globally (a global file's block refers to its own vertices). Such a
// block takes its coordinates per vertex, in file order, as the older rule did.
//
// Numbers are parsed in place with the meaning of scanf's "%f" and "%d" (a 50 MB
// file is mostly numbers). A number that does not parse ends its statement; the
// coordinates not read are 0, so later indices keep their meaning.
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "assets/mesh_local.h"
#include "assets/mesh_readers.h"

namespace {

// Corner numbers as written; 0 stands for "not given".
constexpr int32_t kAbsent = 0;
// An index written as 0 names nothing: kept as one that fits no file.
constexpr int32_t kZeroIndex = INT32_MAX;

struct Polygon {
    uint32_t first;     // into the block's corners
    uint32_t count;
    int32_t builder;
    int32_t group;
};

// One mesh being gathered, with the table that finds the vertex of a corner.
//
// A mesh that is its block's only one keeps the block's vertices in file order,
// used or not (water and fluid surfaces take a mesh's vertices as their grid): a
// vertex line's first corner combination takes its place, and only further
// combinations and vertices of other blocks are added after them.
struct Builder {
    MeshBlock block;
    bool hasFaces = false;
    int32_t material = -2;       // the material of group, -2 before the first face
    int32_t group = -1;
    std::vector<int32_t> keys;   // v, vt, vn of each vertex (v = -1: a kept vertex line not yet used)
    std::vector<int32_t> table;  // vertex numbers, -1 empty; size a power of two
    size_t entries = 0;
    int32_t seedFirst = 0, seedCount = 0;   // the file's vertex lines kept in place

    int32_t groupFor(int32_t m) {
        if (m == material) return group;
        material = m;
        for (size_t g = 0; g < block.groups.size(); ++g)
            if (block.groups[g].material == m) return group = static_cast<int32_t>(g);
        block.groups.emplace_back().material = m;
        return group = static_cast<int32_t>(block.groups.size() - 1);
    }

    static size_t hash(int32_t v, int32_t t, int32_t n) {
        uint64_t h = static_cast<uint32_t>(v) * 0x9E3779B97F4A7C15ull;
        h ^= (static_cast<uint32_t>(t) + 0x632BE59BD9B4E019ull) * 0xC2B2AE3D27D4EB4Full;
        h ^= (static_cast<uint32_t>(n) + 0x165667B19E3779F9ull) * 0x27D4EB2F165667C5ull;
        return static_cast<size_t>(h ^ (h >> 29));
    }

    void insert(int32_t id) {
        if (2 * (entries + 1) > table.size()) {
            std::vector<int32_t> bigger(table.empty() ? 64 : 2 * table.size(), -1);
            table.swap(bigger);
            entries = 0;
            for (int32_t old : bigger)
                if (old >= 0) insert(old);
        }
        const size_t mask = table.size() - 1;
        const int32_t* k = &keys[3 * static_cast<size_t>(id)];
        size_t s = hash(k[0], k[1], k[2]) & mask;
        while (table[s] >= 0) s = (s + 1) & mask;
        table[s] = id;
        ++entries;
    }
};

struct ObjReader {
    ObjContent& out;
    std::vector<float> positions, uvs, normals;
    std::vector<Builder> builders;
    std::map<std::string, int32_t, std::less<>> materialNumbers;
    int32_t material = -1;

    // The block being read: where its pools started, its polygons.
    size_t blockV = 0, blockT = 0;
    bool blockHasFaces = false;
    std::vector<int32_t> corners;   // 3 per corner
    std::vector<Polygon> polygons;

    // What was skipped, said once for the file.
    long lines = 0, points = 0, smoothing = 0, unknown = 0, shortFaces = 0, badIndices = 0;
    std::string firstUnknown;

    explicit ObjReader(ObjContent& o) : out(o) { builders.emplace_back(); }

    Builder& current() { return builders.back(); }

    // o, g: a new mesh, unless the current one has no faces yet (it takes the name).
    void startMesh(std::string name) {
        if (current().hasFaces) builders.emplace_back();
        current().block.name = std::move(name);
    }

    // Keeps vertex lines [first, first + count) as the mesh's first vertices.
    void seed(Builder& b, int32_t first, int32_t count) {
        b.seedFirst = first;
        b.seedCount = count;
        b.block.vertices.assign(positions.begin() + 3 * static_cast<ptrdiff_t>(first),
                                positions.begin() + 3 * (static_cast<ptrdiff_t>(first) + count));
        b.keys.assign(3 * static_cast<size_t>(count), -1);
    }

    int32_t vertexOf(Builder& b, int32_t v, int32_t t, int32_t n) {
        // A kept vertex line answers for its first combination without the table;
        // only further combinations are looked up there.
        int32_t id = v - b.seedFirst;
        const bool seeded = id >= 0 && id < b.seedCount;
        if (seeded) {
            const int32_t* k = &b.keys[3 * static_cast<size_t>(id)];
            if (k[0] == v && k[1] == t && k[2] == n) return id;
        }
        if (!b.table.empty()) {
            const size_t mask = b.table.size() - 1;
            for (size_t s = Builder::hash(v, t, n) & mask; b.table[s] >= 0; s = (s + 1) & mask) {
                const int32_t* k = &b.keys[3 * static_cast<size_t>(b.table[s])];
                if (k[0] == v && k[1] == t && k[2] == n) return b.table[s];
            }
        }
        MeshBlock& m = b.block;
        const bool fresh = !seeded || b.keys[3 * static_cast<size_t>(id)] >= 0;
        if (fresh) {
            id = static_cast<int32_t>(b.keys.size() / 3);
            b.keys.insert(b.keys.end(), {0, 0, 0});
            m.vertices.insert(m.vertices.end(), &positions[3 * static_cast<size_t>(v)], &positions[3 * static_cast<size_t>(v)] + 3);
            if (!m.texCoords.empty()) m.texCoords.insert(m.texCoords.end(), {0.0f, 0.0f});
            if (!m.normals.empty()) m.normals.insert(m.normals.end(), {0.0f, 0.0f, 0.0f});
        }
        int32_t* k = &b.keys[3 * static_cast<size_t>(id)];
        k[0] = v;
        k[1] = t;
        k[2] = n;
        if (fresh) b.insert(id);
        const size_t count = b.keys.size() / 3;
        if (t >= 0) {
            if (m.texCoords.empty()) m.texCoords.assign(2 * count, 0.0f);
            memcpy(&m.texCoords[2 * static_cast<size_t>(id)], &uvs[2 * static_cast<size_t>(t)], 2 * sizeof(float));
        }
        if (n >= 0) {
            const float* d = &normals[3 * static_cast<size_t>(n)];
            const float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
            const float s2 = len > 0 && std::isfinite(len) ? 1.0f / len : 0.0f;
            if (m.normals.empty()) m.normals.assign(3 * count, 0.0f);
            float* out = &m.normals[3 * static_cast<size_t>(id)];
            out[0] = d[0] * s2;
            out[1] = d[1] * s2;
            out[2] = d[2] * s2;
        }
        return id;
    }

    // The block's polygons, now that its pools are complete: indices resolved,
    // polygons triangulated, corners made vertices of their meshes.
    void closeBlock() {
        if (polygons.empty()) {
            blockHasFaces = false;
            return;
        }
        const int64_t nv = static_cast<int64_t>(positions.size() / 3);
        const int64_t nt = static_cast<int64_t>(uvs.size() / 2);
        const int64_t nn = static_cast<int64_t>(normals.size() / 3);
        const int64_t own = nv - static_cast<int64_t>(blockV);
        bool relative = blockV > 0;
        int64_t low = INT64_MAX, high = 0;
        for (size_t k = 0; relative && k < corners.size(); k += 3) {
            const int32_t v = corners[k];
            if (v <= 0 || v == kZeroIndex) relative = false;
            low = std::min<int64_t>(low, v);
            high = std::max<int64_t>(high, v);
        }
        relative = relative && high <= own && low <= static_cast<int64_t>(blockV);

        auto resolve = [](int32_t i, int64_t count) -> int32_t {
            if (i == kAbsent) return -1;
            int64_t r = i > 0 ? int64_t(i) - 1 : count + i;
            return i != kZeroIndex && r >= 0 && r < count ? static_cast<int32_t>(r) : -2;
        };
        // The block's one mesh keeps the block's vertex lines in place.
        bool single = true;
        for (const Polygon& poly : polygons) single = single && poly.builder == polygons[0].builder;
        Builder& only = builders[polygons[0].builder];
        if (single && only.keys.empty() && own > 0) seed(only, static_cast<int32_t>(blockV), static_cast<int32_t>(own));

        std::vector<int32_t> v, t, n;
        std::vector<const float*> p;
        std::vector<int> tri;
        for (const Polygon& poly : polygons) {
            v.resize(poly.count);
            t.resize(poly.count);
            n.resize(poly.count);
            p.resize(poly.count);
            bool bad = false;
            for (uint32_t c = 0; c < poly.count; ++c) {
                const int32_t* raw = &corners[3 * static_cast<size_t>(poly.first + c)];
                if (relative) {
                    v[c] = static_cast<int32_t>(blockV) + raw[0] - 1;
                    const int64_t ti = static_cast<int64_t>(blockT) + raw[0] - 1;
                    t[c] = ti < nt ? static_cast<int32_t>(ti) : -1;
                    n[c] = -1;
                } else {
                    v[c] = resolve(raw[0], nv);
                    t[c] = resolve(raw[1], nt);
                    n[c] = resolve(raw[2], nn);
                    bad = bad || v[c] < 0 || t[c] == -2 || n[c] == -2;
                }
                if (!bad) p[c] = &positions[3 * static_cast<size_t>(v[c])];
            }
            if (bad) {
                ++badIndices;
                continue;
            }
            Builder& b = builders[poly.builder];
            IndexArray& faces = b.block.groups[poly.group].faces;
            if (poly.count == 3) {
                for (int c = 0; c < 3; ++c) faces.push_back(vertexOf(b, v[c], t[c], n[c]));
                continue;
            }
            tri.clear();
            triangulatePolygon(p.data(), static_cast<int>(poly.count), tri);
            for (int c : tri) faces.push_back(vertexOf(b, v[c], t[c], n[c]));
        }
        corners.clear();
        polygons.clear();
        blockHasFaces = false;
    }

    void floats(const char* p, const char* eol, std::vector<float>& pool, int count) {
        float xyz[3] = {0, 0, 0};
        for (int k = 0; k < count; ++k)
            if (!scanFloat(p, eol, xyz[k])) break;
        pool.insert(pool.end(), xyz, xyz + count);
    }

    // Corners until the line ends or something that is not a corner.
    void face(const char* p, const char* eol) {
        const size_t first = corners.size();
        for (;;) {
            int32_t c[3] = {kAbsent, kAbsent, kAbsent};
            if (!scanInt(p, eol, c[0])) break;
            for (int k = 1; k < 3 && p < eol && *p == '/'; ++k) {
                ++p;
                if (p < eol && (*p == '/' || isBlank(*p))) continue;
                if (!scanInt(p, eol, c[k])) break;
                if (c[k] == 0) c[k] = kZeroIndex;
            }
            if (c[0] == 0) c[0] = kZeroIndex;
            corners.insert(corners.end(), c, c + 3);
        }
        const size_t count = (corners.size() - first) / 3;
        if (count < 3) {
            corners.resize(first);
            ++shortFaces;
            return;
        }
        Builder& b = current();
        b.hasFaces = true;
        blockHasFaces = true;
        polygons.push_back({static_cast<uint32_t>(first / 3), static_cast<uint32_t>(count),
                            static_cast<int32_t>(builders.size() - 1), b.groupFor(material)});
    }

    static std::string restOf(const char* p, const char* eol) {
        skipBlanks(p, eol);
        const char* e = eol;
        while (e > p && isBlank(e[-1])) --e;
        return std::string(p, e);
    }

    void useMaterial(std::string name) {
        auto [it, fresh] = materialNumbers.try_emplace(name, static_cast<int32_t>(out.materials.size()));
        if (fresh) out.materials.push_back(std::move(name));
        material = it->second;
    }

    void statement(const char* p, const char* eol) {
        skipBlanks(p, eol);
        if (p == eol || *p == '#') return;
        const char* k = p;
        while (p < eol && !isBlank(*p)) ++p;
        const size_t len = static_cast<size_t>(p - k);
        auto is = [&](const char* word) { return len == strlen(word) && memcmp(k, word, len) == 0; };
        if (*k == 'v') {
            // Any vertex line after faces ends the block (and its mesh).
            if (blockHasFaces) {
                closeBlock();
                if (current().hasFaces) startMesh(current().block.name);
                blockV = positions.size() / 3;
                blockT = uvs.size() / 2;
            }
            if (len == 1) floats(p, eol, positions, 3);   // colours after x y z are ignored
            else if (len == 2 && k[1] == 't') floats(p, eol, uvs, 2);
            else if (len == 2 && k[1] == 'n') floats(p, eol, normals, 3);
            else note(k, len);
        } else if (len == 1 && *k == 'f') {
            face(p, eol);
        } else if (len == 1 && (*k == 'o' || *k == 'g')) {
            startMesh(restOf(p, eol));
        } else if (is("usemtl")) {
            useMaterial(restOf(p, eol));
        } else if (is("mtllib")) {
            std::string names = restOf(p, eol);
            if (!names.empty()) out.libraries.push_back(std::move(names));
        } else if (len == 1 && *k == 's') {
            ++smoothing;
        } else if (len == 1 && *k == 'l') {
            ++lines;
        } else if (len == 1 && *k == 'p') {
            ++points;
        } else {
            note(k, len);
        }
    }

    void note(const char* k, size_t len) {
        if (unknown++ == 0) firstUnknown.assign(k, std::min<size_t>(len, 32));
    }

    void parse(const char* text, size_t size) {
        const char* p = text;
        const char* end = text + size;
        while (p < end) {
            const char* eol = static_cast<const char*>(memchr(p, '\n', static_cast<size_t>(end - p)));
            if (!eol) eol = end;
            statement(p, eol);
            p = eol < end ? eol + 1 : end;
        }
        closeBlock();
    }

    std::string summary() const {
        std::string s;
        auto add = [&](long n, const std::string& what) {
            if (n <= 0) return;
            s += (s.empty() ? "" : ", ") + std::to_string(n) + " " + what;
        };
        add(badIndices, badIndices == 1 ? "face with an index the file does not have" : "faces with indices the file does not have");
        add(shortFaces, shortFaces == 1 ? "face of fewer than three corners" : "faces of fewer than three corners");
        add(lines, lines == 1 ? "line (l)" : "lines (l)");
        add(points, points == 1 ? "point statement (p)" : "point statements (p)");
        add(smoothing, smoothing == 1 ? "smoothing group (s)" : "smoothing groups (s)");
        add(unknown, (unknown == 1 ? "unknown statement (\"" : "unknown statements (first \"") + firstUnknown + "\")");
        return s;
    }
};

}  // namespace

void parseObj(const char* text, size_t size, ObjContent& out) {
    std::string normalised;
    if (normaliseText(text, size, normalised)) {
        text = normalised.data();
        size = normalised.size();
    }
    ObjReader r(out);
    r.parse(text, size);
    for (Builder& b : r.builders) appendBlockMeshes(b.block, out.meshes, out.groups);
    for (cMesh& m : out.meshes) {
        for (int g = 0; g < m.materialCount; ++g) {
            cMaterial& c = m.materials[g];
            c.ambient = {0, 0, 0, 1};
            c.diffuse = {1, 1, 1, 1};
            c.specular = {0, 0, 0, 1};
        }
    }
    out.skipped = r.summary();
}
