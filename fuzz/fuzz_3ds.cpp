// libFuzzer target: the 3DS chunk walk and conversion over arbitrary bytes, then the
// normals and bounds passes over what it built.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "assets/mesh_readers.h"
#include "fuzz/mesh_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<cMesh> meshes;
    std::vector<TextureRequest> textures;
    bool ok = parse3ds(data, size, meshes, textures);
    // Only a file without the main chunk is refused.
    if (ok != (size >= 6 && data[0] == 0x4D && data[1] == 0x4D)) __builtin_trap();
    cObject obj;
    adoptMeshes(obj, meshes);
    checkMeshes(obj);
    for (const TextureRequest& t : textures) {
        if (t.mesh < 0 || t.mesh >= obj.meshCount || t.group < 0 || t.group >= obj.meshes[t.mesh].materialCount)
            __builtin_trap();
        if (t.name.empty() || t.name.find('.') != std::string::npos) __builtin_trap();
    }
    exerciseGeometry(obj);
    return 0;
}
