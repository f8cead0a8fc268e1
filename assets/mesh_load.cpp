// The readers' entry points for the engine: parse a file into new meshes, hand them
// to the object, then assign the textures the file names and compute normals.
#include <GL/gl.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/diagnostics.h"
#include "app/engine.h"
#include "assets/mesh_local.h"
#include "assets/mesh_readers.h"
#include "assets/texture_table.h"
#include "platform/platform.h"
#include "scene/object.h"

namespace {

// loadMaterialTextures for each request whose name stays inside the data folder.
// Without a GL context (unit tests) there are no textures to make.
void assignTextures(Engine& e, cObject& obj, const std::vector<TextureRequest>& requests) {
    if (!e.hasContext) return;
    for (const TextureRequest& r : requests) {
        if (r.mesh < 0 || r.mesh >= obj.meshCount) continue;
        if (r.group < 0 || r.group >= obj.meshes[r.mesh].materialCount) continue;
        // Names come from the file: they may not reach outside the data folder.
        if (r.name.empty() || !isConfinedName(r.name.c_str())) continue;
        loadMaterialTextures(e, obj, r.mesh, r.group, r.name.c_str());
    }
}

// The whole file, or what could be read of it.
bool readFile(const std::string& path, std::vector<uint8_t>& bytes) {
    FILE* f = platform::openDataFile(path, "rb");
    if (!f) return false;
    bool ok = readWholeFile(f, bytes);
    fclose(f);
    return ok;
}

}  // namespace

bool load3dsBuffer(Engine& e, cObject& obj, const uint8_t* data, size_t size) {
    std::vector<cMesh> meshes;
    std::vector<TextureRequest> requests;
    if (!parse3ds(data, size, meshes, requests)) return false;
    adoptMeshes(obj, meshes);
    assignTextures(e, obj, requests);
    computeNormals(obj);
    return true;
}

bool load3dsFile(Engine& e, cObject& obj, FILE* file) {
    if (!file) return false;
    std::vector<uint8_t> bytes;
    // On a read error the bytes read so far are walked like a truncated file.
    readWholeFile(file, bytes);
    fclose(file);
    return load3dsBuffer(e, obj, bytes.data(), bytes.size());
}

bool loadObjBuffer(Engine&, cObject& obj, const char* text, size_t size) {
    std::vector<cMesh> meshes;
    parseObj(text, size, meshes);
    adoptMeshes(obj, meshes);
    computeNormals(obj);
    return true;
}

bool loadObjFile(Engine& e, cObject& obj, const std::string& path) {
    FILE* f = platform::openDataFile(path, "rb");
    if (!f) return false;
    std::vector<uint8_t> bytes;
    // On a read error the text read so far is parsed.
    readWholeFile(f, bytes);
    fclose(f);
    return loadObjBuffer(e, obj, reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

bool readGfxBuffer(Engine& e, cObject& obj, const uint8_t* data, size_t size, int* version) {
    GfxContent c;
    if (!parseGfx(data, size, c)) return false;
    adoptMeshes(obj, c.meshes);
    assignTextures(e, obj, c.bases);
    if (e.hasContext && e.lightmapEnable) {
        // Baked lightmaps replace the "_LITE" companion. The baker saves them in lower
        // case; the texture lookup finds files without regard to case.
        for (auto [mesh, group] : c.lightmapped) {
            char name[300];
            snprintf(name, sizeof name, "%s_%d%d_LITE", obj.name, mesh, group);
            obj.meshes[mesh].materials[group].texture[kTexLightmap] = loadTexture(e, name, GL_REPEAT);
        }
    }
    // Version 1 stored no normals.
    if (c.version < 2) computeNormals(obj);
    if (version) *version = c.version;
    return true;
}

bool readGfxFile(Engine& e, cObject& obj, const std::string& path) {
    std::vector<uint8_t> bytes;
    int version = 0;
    if (!readFile(path, bytes) || !readGfxBuffer(e, obj, bytes.data(), bytes.size(), &version)) return false;
    if (version < 2) {
        debugPrint("*** warning %s will be updated ***", path.c_str());
        std::string out = path;
        writeGfxFile(e, obj, out);
    }
    return true;
}
