// libFuzzer target: the OBJ parser over arbitrary text, then the normals and bounds
// passes. Meshes must fit 16-bit indices whatever the blocks held.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "assets/mesh_local.h"
#include "assets/mesh_readers.h"
#include "fuzz/mesh_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<cMesh> meshes;
    parseObj(reinterpret_cast<const char*>(data), size, meshes);
    cObject obj;
    adoptMeshes(obj, meshes);
    checkMeshes(obj);
    for (int i = 0; i < obj.meshCount; ++i) {
        const cMesh& m = obj.meshes[i];
        if (m.vertexCount == 0 || m.vertexCount > kMaxMeshVertices || m.materialCount != 1) __builtin_trap();
        if (m.texCoordCount != m.vertexCount || m.name[0] != 0) __builtin_trap();
    }
    exerciseGeometry(obj);
    return 0;
}
