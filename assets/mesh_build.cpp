// Helpers the mesh readers share: file reading and building object meshes from
// parsed blocks.
#include "assets/mesh_local.h"

#include <algorithm>
#include <cstring>

#include "scene/object.h"

bool readWholeFile(FILE* file, std::vector<uint8_t>& bytes) {
    bytes.clear();
    long start = ftell(file);
    if (start >= 0 && fseek(file, 0, SEEK_END) == 0) {
        long end = ftell(file);
        if (end >= start && fseek(file, start, SEEK_SET) == 0) {
            bytes.resize(static_cast<size_t>(end - start));
            size_t got = fread(bytes.data(), 1, bytes.size(), file);
            bytes.resize(got);
            if (got == static_cast<size_t>(end - start)) return !ferror(file);
        }
    }
    // Not seekable, or the file changed under us: read to the end in pieces.
    uint8_t buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, file)) > 0) bytes.insert(bytes.end(), buf, buf + n);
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

void adoptMeshes(cObject& obj, std::vector<cMesh>& meshes) {
    obj.meshCount = static_cast<int32_t>(meshes.size());
    obj.meshes = meshes.empty() ? nullptr : std::make_unique<cMesh[]>(meshes.size());
    for (size_t i = 0; i < meshes.size(); ++i) obj.meshes[i] = std::move(meshes[i]);
    meshes.clear();
}
