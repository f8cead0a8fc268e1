// libFuzzer target: the gfx reader over arbitrary bytes. A file it accepts must come
// out of the writer in a form that reads back to the same bytes again.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "assets/mesh_readers.h"
#include "fuzz/mesh_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    GfxContent c;
    if (!parseGfx(data, size, c)) return 0;
    cObject obj;
    adoptMeshes(obj, c.meshes);
    checkMeshes(obj);
    for (auto [mesh, group] : c.lightmapped)
        if (mesh >= obj.meshCount || group >= obj.meshes[mesh].materialCount ||
            (obj.meshes[mesh].materials[group].faceCount > 0 && !obj.meshes[mesh].materials[group].lightmapCoords))
            __builtin_trap();

    std::vector<uint8_t> once = encodeGfx(obj, nullptr);
    GfxContent again;
    if (!parseGfx(once.data(), once.size(), again) || again.version != 2) __builtin_trap();
    cObject copy;
    adoptMeshes(copy, again.meshes);
    if (encodeGfx(copy, nullptr) != once) __builtin_trap();

    exerciseGeometry(obj);
    return 0;
}
