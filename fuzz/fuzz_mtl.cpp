// libFuzzer target: the MTL reader over arbitrary text. Colours stay in [0, 1],
// opacity too, shininess in OpenGL's range, names and map names whole strings.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "assets/mesh_readers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<MtlMaterial> materials;
    std::string skipped;
    parseMtl(reinterpret_cast<const char*>(data), size, materials, skipped);
    auto unit = [](float v) { return v >= 0.0f && v <= 1.0f; };
    for (const MtlMaterial& m : materials) {
        for (int k = 0; k < 3; ++k)
            if (!unit(m.ambient[k]) || !unit(m.diffuse[k]) || !unit(m.specular[k])) __builtin_trap();
        if (!unit(m.opacity) || !(m.shininess >= 0.0f && m.shininess <= 128.0f)) __builtin_trap();
        if (m.name.size() > size || m.map.size() > size) __builtin_trap();
    }
    return 0;
}
