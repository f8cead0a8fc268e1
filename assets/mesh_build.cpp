// Helpers the mesh readers share: file reading and building object meshes from
// parsed blocks.
#include "assets/mesh_local.h"
#include "assets/mesh_readers.h"

#include <algorithm>
#include <cstring>


namespace {
// Larger mesh files are read as if truncated there (a device or a runaway file must
// not take all memory).
constexpr size_t kMaxFileBytes = size_t(1) << 30;
}  // namespace

bool readWholeFile(FILE* file, std::vector<uint8_t>& bytes) {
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

void setTexCoords(cMesh& mesh, const float* uv, int32_t count) {
    int32_t n = std::max(count, mesh.vertexCount);
    mesh.texCoords = std::make_unique<float[]>(2 * static_cast<size_t>(n));
    if (count > 0) memcpy(mesh.texCoords.get(), uv, 2 * sizeof(float) * static_cast<size_t>(count));
    mesh.texCoordCount = n;
}

namespace {

// A mesh from vertex positions (and their coordinates, when the block had any)
// gathered through `ids`, with one group holding `faces` (local indices).
void buildMesh(const MeshBlock& block, const int32_t* ids, int32_t vertexCount,
               const std::vector<int32_t>& faces, std::vector<cMesh>& meshes) {
    cMesh& m = meshes.emplace_back();
    m.vertexCount = vertexCount;
    m.vertices = std::make_unique_for_overwrite<float[]>(3 * static_cast<size_t>(vertexCount));
    m.normals = std::make_unique<float[]>(3 * static_cast<size_t>(vertexCount));
    m.texCoords = std::make_unique<float[]>(2 * static_cast<size_t>(vertexCount));
    m.texCoordCount = vertexCount;
    const int32_t uvCount = static_cast<int32_t>(block.texCoords.size() / 2);
    float* v = m.vertices.get();
    float* uv = m.texCoords.get();
    for (int32_t i = 0; i < vertexCount; ++i) {
        int32_t src = ids ? ids[i] : i;
        memcpy(v + 3 * i, block.vertices.data() + 3 * static_cast<size_t>(src), 3 * sizeof(float));
        if (src < uvCount) memcpy(uv + 2 * i, block.texCoords.data() + 2 * static_cast<size_t>(src), 2 * sizeof(float));
    }
    m.materialCount = 1;
    m.materials = std::make_unique<cMaterial[]>(1);
    cMaterial& g = m.materials[0];
    g.faceCount = static_cast<int32_t>(faces.size() / 3);
    g.indices = std::make_unique_for_overwrite<uint16_t[]>(faces.size());
    for (size_t k = 0; k < faces.size(); ++k) g.indices[k] = static_cast<uint16_t>(faces[k]);
    g.faceNormals = std::make_unique<float[]>(faces.size());
}

}  // namespace

void appendBlockMeshes(const MeshBlock& block, std::vector<cMesh>& meshes) {
    const int32_t n = static_cast<int32_t>(block.vertices.size() / 3);
    if (n <= kMaxMeshVertices) {
        buildMesh(block, nullptr, n, block.faces, meshes);
        return;
    }
    // Too many vertices for 16-bit indices: cut the face list into runs whose
    // vertices fit, renumbering each run's vertices in order of first use.
    std::vector<int32_t> local(static_cast<size_t>(n));
    std::vector<int32_t> stamp(static_cast<size_t>(n), -1);
    std::vector<int32_t> ids;
    std::vector<int32_t> faces;
    int32_t run = 0;
    ids.reserve(kMaxMeshVertices);
    for (size_t f = 0; f < block.faces.size(); f += 3) {
        int fresh = 0;
        for (int k = 0; k < 3; ++k) {
            int32_t v = block.faces[f + k];
            // A corner repeated inside the face must be counted once.
            bool seen = stamp[v] == run;
            for (int j = 0; j < k && !seen; ++j) seen = block.faces[f + j] == v;
            fresh += seen ? 0 : 1;
        }
        if (static_cast<int32_t>(ids.size()) + fresh > kMaxMeshVertices) {
            buildMesh(block, ids.data(), static_cast<int32_t>(ids.size()), faces, meshes);
            ids.clear();
            faces.clear();
            ++run;
        }
        for (int k = 0; k < 3; ++k) {
            int32_t v = block.faces[f + k];
            if (stamp[v] != run) {
                stamp[v] = run;
                local[v] = static_cast<int32_t>(ids.size());
                ids.push_back(v);
            }
            faces.push_back(local[v]);
        }
    }
    // Vertices no face uses are not carried into the cut meshes.
    if (!faces.empty())
        buildMesh(block, ids.data(), static_cast<int32_t>(ids.size()), faces, meshes);
}

void adoptMeshes(MeshSet& obj, std::vector<cMesh>& meshes) {
    obj.meshCount = static_cast<int32_t>(meshes.size());
    obj.meshes = meshes.empty() ? nullptr : std::make_unique<cMesh[]>(meshes.size());
    for (size_t i = 0; i < meshes.size(); ++i) obj.meshes[i] = std::move(meshes[i]);
    meshes.clear();
}
