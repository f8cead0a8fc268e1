// Helpers the mesh readers share: file reading and building object meshes from
// parsed blocks.
#include "assets/mesh_local.h"
#include "assets/mesh_readers.h"

#include <algorithm>
#include <cmath>
#include <cstring>


namespace {
// Larger mesh files are read as if truncated there (a device or a runaway file must
// not take all memory).
constexpr size_t kMaxFileBytes = size_t(1) << 30;
}  // namespace

namespace {

template <typename Bytes>
bool readAll(FILE* file, Bytes& bytes) {
    bytes.clear();
    size_t hint = 0;
    long start = ftell(file);
    if (start >= 0 && fseek(file, 0, SEEK_END) == 0) {
        long end = ftell(file);
        if (fseek(file, start, SEEK_SET) != 0) return false;
        if (end > start) hint = static_cast<size_t>(end - start);
    }
    size_t have = 0;
    for (;;) {
        if (have == bytes.size()) {
            if (have >= kMaxFileBytes) break;
            // The first read is small: a directory opened as a file claims an absurd size
            // and then gives no bytes. Once bytes come, the size is trusted to size the rest.
            size_t next = have == 0 ? 65536 : std::max(hint + 1, 2 * have);
            bytes.resize(std::min(next, kMaxFileBytes));
        }
        size_t n = fread(bytes.data() + have, 1, bytes.size() - have, file);
        have += n;
        if (n == 0) break;
    }
    bytes.resize(have);
    return !ferror(file);
}

}  // namespace

bool readWholeFile(FILE* file, std::vector<uint8_t>& bytes) { return readAll(file, bytes); }
bool readWholeFile(FILE* file, ByteArray& bytes) { return readAll(file, bytes); }

void setTexCoords(cMesh& mesh, const float* uv, int32_t count) {
    int32_t n = std::max(count, mesh.vertexCount);
    mesh.texCoords = std::make_unique<float[]>(2 * static_cast<size_t>(n));
    if (count > 0) memcpy(mesh.texCoords.get(), uv, 2 * sizeof(float) * static_cast<size_t>(count));
    mesh.texCoordCount = n;
}

namespace {

// One group of a mesh being built: the block group it comes from and its faces,
// either the block group's own (whole) or a run of it renumbered (local).
struct GroupPart {
    int source = 0;
    const IndexArray* whole = nullptr;
    std::vector<uint16_t> local;
    std::unique_ptr<uint16_t[]> ready;   // or the indices as the mesh takes them
    size_t readyCount = 0;
};

// A mesh from the block's vertices gathered through ids (all of them when ids is
// null), with the groups' faces given in local indices. Normals and face normals
// are left for computeNormals, which every reader's caller runs.
void buildMesh(const MeshBlock& block, const int32_t* ids, int32_t vertexCount, std::vector<GroupPart>& groups,
               std::vector<cMesh>& meshes, std::vector<GroupMaterial>& origins, int32_t first = 0) {
    const int meshIndex = static_cast<int>(meshes.size());
    cMesh& m = meshes.emplace_back();
    snprintf(m.name, sizeof m.name, "%.7s", block.name.c_str());
    m.vertexCount = vertexCount;
    const size_t n = static_cast<size_t>(vertexCount);
    const bool uv = block.texCoords.size() == 2 * block.vertices.size() / 3;
    const bool given = block.normals.size() == block.vertices.size();
    m.vertices = std::make_unique_for_overwrite<float[]>(3 * n);
    m.normals = std::make_unique_for_overwrite<float[]>(3 * n);
    m.texCoords = uv ? std::make_unique_for_overwrite<float[]>(2 * n) : std::make_unique<float[]>(2 * n);
    m.texCoordCount = vertexCount;
    if (given) m.givenNormals = std::make_unique_for_overwrite<float[]>(3 * n);
    if (!ids) {
        const size_t f = static_cast<size_t>(first);
        memcpy(m.vertices.get(), block.vertices.data() + 3 * f, 3 * n * sizeof(float));
        if (uv) memcpy(m.texCoords.get(), block.texCoords.data() + 2 * f, 2 * n * sizeof(float));
        if (given) memcpy(m.givenNormals.get(), block.normals.data() + 3 * f, 3 * n * sizeof(float));
    } else {
        for (size_t i = 0; i < n; ++i) {
            const size_t src = static_cast<size_t>(ids[i]);
            memcpy(&m.vertices[3 * i], &block.vertices[3 * src], 3 * sizeof(float));
            if (uv) memcpy(&m.texCoords[2 * i], &block.texCoords[2 * src], 2 * sizeof(float));
            if (given) memcpy(&m.givenNormals[3 * i], &block.normals[3 * src], 3 * sizeof(float));
        }
    }
    m.materialCount = static_cast<int32_t>(groups.size());
    m.materials = std::make_unique<cMaterial[]>(groups.size());
    for (size_t k = 0; k < groups.size(); ++k) {
        GroupPart& part = groups[k];
        const size_t count = part.ready ? part.readyCount : part.whole ? part.whole->size() : part.local.size();
        cMaterial& g = m.materials[k];
        g.faceCount = static_cast<int32_t>(count / 3);
        if (part.ready) {
            g.indices = std::move(part.ready);
        } else if (part.whole) {
            g.indices = std::make_unique_for_overwrite<uint16_t[]>(count);
            const int32_t* f = part.whole->data();
            for (size_t j = 0; j < count; ++j) g.indices[j] = static_cast<uint16_t>(f[j]);
        } else {
            g.indices = std::make_unique_for_overwrite<uint16_t[]>(count);
            memcpy(g.indices.get(), part.local.data(), count * sizeof(uint16_t));
        }
        g.faceNormals = std::make_unique_for_overwrite<float[]>(count);
        origins.push_back({meshIndex, static_cast<int>(k), block.groups[part.source].material});
    }
}

// Faces that use vertices near each other, as most files write them, are cut into
// runs over windows of at most kMaxMeshVertices consecutive vertices: each run's
// mesh takes its window's vertices as they lie. False (nothing appended) when a
// face spans more than a window or the windows would repeat too many vertices.
bool appendWindows(const MeshBlock& block, std::vector<cMesh>& meshes, std::vector<GroupMaterial>& origins) {
    struct Run {
        int32_t low, high;
        size_t group, face;   // where the run ends (exclusive)
    };
    std::vector<Run> runs;
    int32_t low = INT32_MAX, high = -1;
    int64_t repeated = 0;
    for (size_t g = 0; g < block.groups.size(); ++g) {
        const IndexArray& faces = block.groups[g].faces;
        for (size_t f = 0; f < faces.size(); f += 3) {
            const int32_t a = faces[f], b = faces[f + 1], c = faces[f + 2];
            const int32_t fl = std::min({a, b, c}), fh = std::max({a, b, c});
            if (fh - fl >= kMaxMeshVertices) return false;
            if (high >= 0 && std::max(high, fh) - std::min(low, fl) >= kMaxMeshVertices) {
                runs.push_back({low, high, g, f});
                repeated += high - low + 1;
                low = fl;
                high = fh;
            } else {
                low = std::min(low, fl);
                high = std::max(high, fh);
            }
        }
    }
    if (high < 0) return true;
    runs.push_back({low, high, block.groups.size(), 0});
    repeated += high - low + 1;
    const int64_t n = static_cast<int64_t>(block.vertices.size() / 3);
    if (repeated > n + n / 2) return false;
    // Each run's share of each group, written straight into the arrays its mesh
    // keeps; a run ends where the next begins.
    size_t g = 0, f = 0;
    for (size_t r = 0; r < runs.size(); ++r) {
        const Run& run = runs[r];
        const bool last = r + 1 == runs.size();
        std::vector<GroupPart> parts;
        for (; g < block.groups.size(); ++g, f = 0) {
            const IndexArray& faces = block.groups[g].faces;
            const size_t end = !last && g == run.group ? run.face : faces.size();
            if (end > f) {
                GroupPart& part = parts.emplace_back();
                part.source = static_cast<int>(g);
                part.readyCount = end - f;
                part.ready = std::make_unique_for_overwrite<uint16_t[]>(end - f);
                for (size_t k = f; k < end; ++k) part.ready[k - f] = static_cast<uint16_t>(faces[k] - run.low);
            }
            if (!last && g == run.group) {
                f = end;
                break;
            }
        }
        buildMesh(block, nullptr, run.high - run.low + 1, parts, meshes, origins, run.low);
    }
    return true;
}

}  // namespace

void appendBlockMeshes(const MeshBlock& block, std::vector<cMesh>& meshes, std::vector<GroupMaterial>& origins) {
    const int32_t n = static_cast<int32_t>(block.vertices.size() / 3);
    std::vector<GroupPart> groups;
    if (n <= kMaxMeshVertices) {
        for (size_t g = 0; g < block.groups.size(); ++g)
            if (!block.groups[g].faces.empty()) groups.push_back({static_cast<int>(g), &block.groups[g].faces, {}, nullptr, 0});
        if (!groups.empty()) buildMesh(block, nullptr, n, groups, meshes, origins);
        return;
    }
    if (appendWindows(block, meshes, origins)) return;
    // Too many vertices for 16-bit indices: cut the faces, group after group, into
    // runs whose vertices fit, renumbering each run's vertices in order of first use.
    std::vector<int32_t> local(static_cast<size_t>(n));
    std::vector<int32_t> stamp(static_cast<size_t>(n), -1);
    std::vector<int32_t> ids;
    int32_t run = 0;
    ids.reserve(kMaxMeshVertices);
    auto flush = [&] {
        buildMesh(block, ids.data(), static_cast<int32_t>(ids.size()), groups, meshes, origins);
        groups.clear();
        ids.clear();
        ++run;
    };
    for (size_t g = 0; g < block.groups.size(); ++g) {
        const IndexArray& faces = block.groups[g].faces;
        for (size_t f = 0; f < faces.size(); f += 3) {
            const int32_t a = faces[f], b = faces[f + 1], c = faces[f + 2];
            // A corner repeated inside the face is counted once.
            const int fresh = (stamp[a] != run) + (stamp[b] != run && b != a) + (stamp[c] != run && c != a && c != b);
            if (static_cast<int32_t>(ids.size()) + fresh > kMaxMeshVertices) flush();
            if (groups.empty() || groups.back().source != static_cast<int>(g)) {
                groups.push_back({static_cast<int>(g), nullptr, {}, nullptr, 0});
                groups.back().local.reserve(std::min<size_t>(faces.size() - f, 6 * size_t(kMaxMeshVertices)));
            }
            std::vector<uint16_t>& out = groups.back().local;
            for (int32_t v : {a, b, c}) {
                if (stamp[v] != run) {
                    stamp[v] = run;
                    local[v] = static_cast<int32_t>(ids.size());
                    ids.push_back(v);
                }
                out.push_back(static_cast<uint16_t>(local[v]));
            }
        }
    }
    // Vertices no face uses are not carried into the cut meshes.
    if (!groups.empty()) flush();
}

namespace {

// Twice the signed area of the 2D triangle a, b, c (positive: counter-clockwise).
inline float cross2(const float* a, const float* b, const float* c) {
    return (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
}

// Clipping looks at every remaining corner for every ear: beyond this many corners
// a polygon is cut as a fan instead.
constexpr int kMaxClippedCorners = 256;

}  // namespace

void triangulatePolygon(const float* const* p, int n, std::vector<int>& out) {
    if (n < 3) return;
    auto fan = [&](int from) {
        for (int k = from + 1; k + 1 < n; ++k) out.insert(out.end(), {from, k, k + 1});
    };
    if (n == 3 || n > kMaxClippedCorners) return fan(0);
    // The plane's normal by Newell's rule; the polygon is looked at along its
    // largest axis, turned so that it runs counter-clockwise.
    double nx = 0, ny = 0, nz = 0;
    for (int i = 0; i < n; ++i) {
        const float* a = p[i];
        const float* b = p[(i + 1) % n];
        nx += (double(a[1]) - b[1]) * (double(a[2]) + b[2]);
        ny += (double(a[2]) - b[2]) * (double(a[0]) + b[0]);
        nz += (double(a[0]) - b[0]) * (double(a[1]) + b[1]);
    }
    const double ax = std::fabs(nx), ay = std::fabs(ny), az = std::fabs(nz);
    if (!(ax + ay + az > 0) || !std::isfinite(ax + ay + az)) return fan(0);
    int u = 0, v = 1;
    double along = nz;
    if (ax >= ay && ax >= az) u = 1, v = 2, along = nx;
    else if (ay >= az) u = 2, v = 0, along = ny;
    if (along < 0) std::swap(u, v);
    std::vector<float> q(2 * static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        q[2 * i] = p[i][u];
        q[2 * i + 1] = p[i][v];
    }
    // A quad is cut along the diagonal that keeps both halves the polygon's way round.
    if (n == 4) {
        const float* c = q.data();
        if (cross2(c, c + 2, c + 4) > 0 && cross2(c, c + 4, c + 6) > 0) return fan(0);
        out.insert(out.end(), {1, 2, 3, 1, 3, 0});
        return;
    }
    std::vector<int> next(static_cast<size_t>(n)), prev(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        next[i] = (i + 1) % n;
        prev[i] = (i + n - 1) % n;
    }
    auto at = [&](int i) { return &q[2 * static_cast<size_t>(i)]; };
    auto inside = [&](const float* a, const float* b, const float* c, const float* x) {
        return cross2(a, b, x) >= 0 && cross2(b, c, x) >= 0 && cross2(c, a, x) >= 0;
    };
    int left = n, i = 0, tried = 0;
    while (left > 3) {
        const int a = prev[i], c = next[i];
        bool ear = cross2(at(a), at(i), at(c)) > 0;
        for (int k = next[c]; ear && k != a; k = next[k]) {
            const float* x = at(k);
            // A corner on the ear's own points (a repeated position) does not block it.
            auto same = [&](int j) { return x[0] == at(j)[0] && x[1] == at(j)[1]; };
            if (!same(a) && !same(i) && !same(c) && inside(at(a), at(i), at(c), x)) ear = false;
        }
        // No ear left anywhere (a degenerate or self-crossing rest): cut where we are.
        if (ear || tried >= left) {
            out.insert(out.end(), {a, i, c});
            next[a] = c;
            prev[c] = a;
            --left;
            tried = 0;
            i = c;
        } else {
            ++tried;
            i = c;
        }
    }
    out.insert(out.end(), {prev[i], i, next[i]});
}

bool normaliseText(const char* text, size_t size, std::string& out) {
    const auto* b = reinterpret_cast<const uint8_t*>(text);
    const bool bom8 = size >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF;
    const bool be16 = size >= 2 && b[0] == 0xFE && b[1] == 0xFF;
    const bool le16 = size >= 2 && b[0] == 0xFF && b[1] == 0xFE;
    const bool joins = memchr(text, '\\', size) != nullptr;
    if (!bom8 && !be16 && !le16 && !joins) return false;
    out.clear();
    if (be16 || le16) {
        out.reserve(size / 2);
        for (size_t k = 2; k + 1 < size; k += 2) {
            unsigned c = be16 ? (b[k] << 8 | b[k + 1]) : (b[k + 1] << 8 | b[k]);
            out.push_back(c < 256 ? static_cast<char>(c) : '?');
        }
    } else {
        out.assign(text + (bom8 ? 3 : 0), text + size);
    }
    // "\" at the end of a line continues the statement on the next one.
    std::string joined;
    joined.reserve(out.size());
    for (size_t k = 0; k < out.size(); ++k) {
        if (out[k] == '\\') {
            size_t e = k + 1;
            if (e < out.size() && out[e] == '\r') ++e;
            if (e < out.size() && out[e] == '\n') {
                joined.push_back(' ');
                k = e;
                continue;
            }
        }
        joined.push_back(out[k]);
    }
    out.swap(joined);
    return true;
}

void adoptMeshes(MeshSet& obj, std::vector<cMesh>& meshes) {
    obj.meshCount = static_cast<int32_t>(meshes.size());
    obj.meshes = meshes.empty() ? nullptr : std::make_unique<cMesh[]>(meshes.size());
    for (size_t i = 0; i < meshes.size(); ++i) obj.meshes[i] = std::move(meshes[i]);
    meshes.clear();
}
