// Objects from mesh files: creation in the object table, and the readers' mesh data
// turned into the object's meshes with their textures and normals.
#include <GL/gl.h>

#include <cstdio>
#include <string>
#include <vector>

#include "assets/cube_map.h"
#include "assets/mesh_readers.h"
#include "assets/texture_table.h"
#include "core/diagnostics.h"
#include "core/engine.h"
#include "platform/platform.h"
#include "scene/object.h"

namespace {

// loadMaterialTextures for each request whose name stays inside the data folder.
// Without a GL context (unit tests) there are no textures to make. A refused name
// and a texture with no file are named once each, so the author learns why a
// surface is bare.
void assignTextures(Engine& e, cObject& obj, const std::vector<TextureRequest>& requests) {
    if (!e.hasContext) return;
    for (const TextureRequest& r : requests) {
        if (r.mesh < 0 || r.mesh >= obj.meshCount) continue;
        if (r.group < 0 || r.group >= obj.meshes[r.mesh].materialCount) continue;
        if (r.name.empty()) continue;
        // Names come from the file: they may not reach outside the data folder.
        if (!isConfinedName(r.name.c_str())) {
            if (firstReport(e.reported, "texture name " + r.name))
                debugPrint("texture name \"%s\" in mesh %s refused: it holds a path separator or \"..\"",
                           r.name.c_str(), obj.name);
            continue;
        }
        loadMaterialTextures(e, obj, r.mesh, r.group, r.name.c_str());
        if (obj.meshes[r.mesh].materials[r.group].texture[kTexBase] == 0 &&
            !imageFileExists(e.dataFolder + r.name) && firstReport(e.reported, "image " + r.name))
            debugPrint("image %s named by mesh %s not loaded: no file %s, %s.jpg or %s.png", r.name.c_str(),
                       obj.name, r.name.c_str(), r.name.c_str(), r.name.c_str());
    }
}

// A mesh file that is there but gives no meshes is named once, with the reason.
void reportMesh(Engine& e, const std::string& path, const char* why) {
    size_t slash = path.rfind('/');
    std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    if (firstReport(e.reported, "mesh " + path)) debugPrint("mesh %s not loaded: %s", file.c_str(), why);
}

}  // namespace

void loadMaterialTextures(Engine& e, cObject& obj, int mesh, int material, const char* baseName) {
    if (!obj.meshes || mesh < 0 || mesh >= obj.meshCount) return;
    cMesh& m = obj.meshes[mesh];
    if (!m.materials || material < 0 || material >= m.materialCount) return;
    const int found = loadMaterialMaps(e, m.materials[material], baseName);
    if (found & kMapsTransparent) obj.hasTransparency = true;
    if (found & kMapsNormal) obj.bump = true;
}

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

bool readGfxBuffer(Engine& e, cObject& obj, const uint8_t* data, size_t size, int* version, const char** error) {
    GfxContent c;
    if (!parseGfx(data, size, c)) {
        if (error) *error = c.error;
        return false;
    }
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
    FILE* f = platform::openDataFile(path, "rb");
    if (!f) return false;
    bool readOk = readWholeFile(f, bytes);
    fclose(f);
    const char* error = "it cannot be read";
    if (!readOk || !readGfxBuffer(e, obj, bytes.data(), bytes.size(), &version, &error)) {
        reportMesh(e, path, error);
        return false;
    }
    if (version < 2) {
        debugPrint("*** warning %s will be updated ***", path.c_str());
        std::string out = path;
        writeGfxFile(e, obj, out);
    }
    return true;
}

int loadObject(Engine& e, const char* name) {
    int slot = e.objects.firstFree();
    if (slot < 0) return -1;
    cObject& obj = e.objects.fill(slot, std::make_unique<cObject>());
    obj.primitive = e.defaultPrimitive;
    snprintf(obj.name, sizeof obj.name, "%s", name);

    // The engine's own file first, then 3D Studio, then Wavefront; with none of them
    // the object still exists, with no meshes.
    const std::string base = e.dataFolder + obj.name;
    bool loaded = readGfxFile(e, obj, base + ".gfx");
    if (!loaded) {
        if (FILE* f = platform::openDataFile(base + ".3ds", "rb")) {
            loaded = load3dsFile(e, obj, f);
            if (!loaded) reportMesh(e, base + ".3ds", "it does not start with the 3D Studio main chunk");
        }
    }
    if (!loaded && loadObjFile(e, obj, base + ".obj") && obj.meshCount == 0)
        reportMesh(e, base + ".obj", "it holds no faces");

    // Its own reflections, when "<name>_CUBEMAP_right" … "_front" exist.
    obj.cubeMap = loadCubeMap(e, (std::string(obj.name) + "_CUBEMAP").c_str(), false);

    computeBounds(obj);
    obj.position = {0, 0, 0};
    obj.rotation = {0, 0, 0};
    updateMatrix(obj);
    obj.dirty = true;
    computeTangents(obj);
    return slot;
}
