// libFuzzer target: the glTF reader over arbitrary bytes (JSON or GLB), every file
// it names answered with the same bytes, then the normals and bounds passes. What
// it accepts must fit 16-bit indices and name materials and images it has.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "assets/mesh_readers.h"
#include "fuzz/mesh_checks.h"

namespace {

struct Input {
    const uint8_t* data;
    size_t size;
};

bool sameBytes(void* context, const std::string&, ByteArray& bytes) {
    const Input& in = *static_cast<const Input*>(context);
    bytes.assign(in.data, in.data + in.size);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in{data, size};
    GltfContent c;
    const bool ok = parseGltf(data, size, GltfFiles{&in, sameBytes}, c);
    if (!ok && (c.error.empty() || !c.meshes.empty())) __builtin_trap();
    size_t groups = 0;
    for (const cMesh& m : c.meshes) {
        if (m.vertexCount <= 0 || m.vertexCount > kMaxMeshVertices || m.materialCount < 1) __builtin_trap();
        groups += static_cast<size_t>(m.materialCount);
    }
    if (groups != c.groups.size()) __builtin_trap();
    for (const GroupMaterial& g : c.groups)
        if (g.material < -1 || g.material >= static_cast<int32_t>(c.materials.size())) __builtin_trap();
    for (const GltfContent::Material& m : c.materials)
        if (m.image < -1 || m.image >= static_cast<int>(c.images.size())) __builtin_trap();
    cObject obj;
    adoptMeshes(obj, c.meshes);
    checkMeshes(obj);
    exerciseGeometry(obj);
    return 0;
}
