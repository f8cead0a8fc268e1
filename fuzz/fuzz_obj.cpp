// libFuzzer target: the OBJ parser over arbitrary text, then the normals and bounds
// passes. Meshes must fit 16-bit indices whatever the file held, and every group
// must name a material of the file's list.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "assets/mesh_local.h"
#include "assets/mesh_readers.h"
#include "fuzz/mesh_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ObjContent c;
    parseObj(reinterpret_cast<const char*>(data), size, c);
    const size_t meshes = c.meshes.size();
    size_t groups = 0;
    cObject obj;
    adoptMeshes(obj, c.meshes);
    checkMeshes(obj);
    for (int i = 0; i < obj.meshCount; ++i) {
        const cMesh& m = obj.meshes[i];
        if (m.vertexCount == 0 || m.vertexCount > kMaxMeshVertices || m.materialCount < 1) __builtin_trap();
        if (m.texCoordCount != m.vertexCount) __builtin_trap();
        groups += static_cast<size_t>(m.materialCount);
    }
    // Every group is listed once with a material the file named (or none).
    if (c.groups.size() != groups || obj.meshCount != static_cast<int>(meshes)) __builtin_trap();
    for (const GroupMaterial& g : c.groups) {
        if (g.mesh < 0 || g.mesh >= obj.meshCount || g.group < 0 || g.group >= obj.meshes[g.mesh].materialCount)
            __builtin_trap();
        if (g.material < -1 || g.material >= static_cast<int32_t>(c.materials.size())) __builtin_trap();
    }
    exerciseGeometry(obj);
    return 0;
}
