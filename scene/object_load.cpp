// Objects from mesh files: creation in the object table, and the readers' mesh data
// turned into the object's meshes with their textures and normals.
#include <GL/gl.h>

#include <algorithm>
#include <cctype>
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

// A base texture with alpha makes its group transparent, as loadMaterialMaps does.
void markAlpha(Engine& e, cObject& obj, cMaterial& mat) {
    // Id 0 means the group has no base texture, and ids outside the texture table are ignored.
    // Only a four-component (RGBA) image counts as having alpha. The flag is set on the group and
    // on the whole object, and is never cleared here.
    const int id = mat.texture[kTexBase];
    if (id > 0 && id < kTextureSlots && e.textures[id].components == 4) {
        mat.transparent = true;
        obj.hasTransparency = true;
    }
}

// loadMaterialTextures for each request whose name stays inside the data folder.
// Without a GL context (unit tests) there are no textures to make. A refused name
// and a texture with no file are named once each, so the author learns why a
// surface is bare.
void assignTextures(Engine& e, cObject& obj, const std::vector<TextureRequest>& requests) {
    if (!e.hasContext) return;
    for (const TextureRequest& r : requests) {
        // A request may name a mesh or group the object lacks. Such requests are dropped silently
        // so that nothing indexes past the mesh or material arrays.
        if (r.mesh < 0 || r.mesh >= obj.meshCount) continue;
        if (r.group < 0 || r.group >= obj.meshes[r.mesh].materialCount) continue;
        if (r.name.empty()) continue;
        // Names come from the file: they may not reach outside the data folder.
        if (!isConfinedName(r.name.c_str())) {
            // The report key is the name alone, so the same refused name met again in another mesh
            // or object prints nothing more.
            if (firstReport(e.reported, "texture name " + r.name))
                debugPrint("texture name \"%s\" in mesh %s refused: it holds a path separator or \"..\"",
                           r.name.c_str(), obj.name);
            continue;
        }
        // This first tries the lookup by base name, which also sets the object's transparency and
        // bump flags from the maps it finds.
        loadMaterialTextures(e, obj, r.mesh, r.group, r.name.c_str());
        cMaterial& mat = obj.meshes[r.mesh].materials[r.group];
        // A map written with an extension the lookup does not add ("wood.tga") is
        // found by its whole name; its companions keep the base name.
        const bool whole = !r.file.empty() && r.file != r.name && isConfinedName(r.file.c_str());
        // The whole-name load runs only when the base-name lookup left the slot empty. markAlpha
        // is needed because this load bypasses loadMaterialMaps and its alpha check.
        if (mat.texture[kTexBase] == 0 && whole && imageFileExists(e.dataFolder + r.file)) {
            mat.texture[kTexBase] = loadTexture(e, r.file.c_str(), GL_REPEAT);
            markAlpha(e, obj, mat);
        }
        // A report is made only when nothing was loaded and neither the bare name nor the whole
        // file exists. A file that exists but failed to load is not reported here.
        if (mat.texture[kTexBase] == 0 && !imageFileExists(e.dataFolder + r.name) &&
            !(whole && imageFileExists(e.dataFolder + r.file)) && firstReport(e.reported, "image " + r.name))
            debugPrint("image %s named by mesh %s not loaded: no file %s, %s.jpg or %s.png", r.name.c_str(),
                       obj.name, r.name.c_str(), r.name.c_str(), r.name.c_str());
    }
}

// A mesh file that is there but gives no meshes is named once, with the reason.
void reportMesh(Engine& e, const std::string& path, const char* why) {
    // The message shows only the file part, but the report key uses the full path, so two folders
    // with the same file name are each reported once.
    size_t slash = path.rfind('/');
    std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    if (firstReport(e.reported, "mesh " + path)) debugPrint("mesh %s not loaded: %s", file.c_str(), why);
}

}  // namespace

// Out-of-range or absent meshes and materials return without effect. The object's transparency and
// bump flags are only ever raised here, so flags set by earlier groups remain.
void loadMaterialTextures(Engine& e, cObject& obj, int mesh, int material, const char* baseName) {
    if (!obj.meshes || mesh < 0 || mesh >= obj.meshCount) return;
    cMesh& m = obj.meshes[mesh];
    if (!m.materials || material < 0 || material >= m.materialCount) return;
    // The result is a set of bits: kMapsTransparent and kMapsNormal each map to one object flag.
    const int found = loadMaterialMaps(e, m.materials[material], baseName);
    if (found & kMapsTransparent) obj.hasTransparency = true;
    if (found & kMapsNormal) obj.bump = true;
}

// On a parse failure the object is not touched. The order matters: the meshes must be in the
// object before assignTextures range-checks requests against them, and normals come last.
bool load3dsBuffer(Engine& e, cObject& obj, const uint8_t* data, size_t size) {
    std::vector<cMesh> meshes;
    std::vector<TextureRequest> requests;
    if (!parse3ds(data, size, meshes, requests)) return false;
    adoptMeshes(obj, meshes);
    assignTextures(e, obj, requests);
    computeNormals(obj);
    return true;
}

// The file is always closed here, except when it is null, so the caller must not close it again.
bool load3dsFile(Engine& e, cObject& obj, FILE* file) {
    if (!file) return false;
    ByteArray bytes;
    // On a read error the bytes read so far are walked like a truncated file.
    readWholeFile(file, bytes);
    fclose(file);
    return load3dsBuffer(e, obj, bytes.data(), bytes.size());
}

namespace {

// The template serves both ByteArray and std::vector<uint8_t>.
template <typename Bytes>
bool readDataFile(const std::string& path, Bytes& bytes) {
    FILE* f = platform::openDataFile(path, "rb");
    // False means only that the file could not be opened. A read error still returns true with the
    // bytes read so far.
    if (!f) return false;
    // On a read error the bytes read so far are used.
    readWholeFile(f, bytes);
    fclose(f);
    return true;
}

// The lookup name of a map file: its name without the extension.
std::string mapBase(const std::string& file) {
    // "wood.tga" gives "wood". A name with no dot, or one whose only dot is first (".tga"), is
    // returned whole.
    const size_t dot = file.rfind('.');
    return dot == std::string::npos || dot == 0 ? file : file.substr(0, dot);
}

// Joins what a file's load noted into its one line.
void addNote(std::string& notes, const std::string& note) {
    // Empty notes are ignored. Example: adding "a" and then "b" gives "a; b".
    if (note.empty()) return;
    if (!notes.empty()) notes += "; ";
    notes += note;
}

// The key prefix differs from reportMesh, so one file can print both a failure line and a notes
// line, each once.
void reportNotes(Engine& e, const std::string& path, const std::string& notes) {
    if (notes.empty()) return;
    const size_t slash = path.rfind('/');
    const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    if (firstReport(e.reported, "mesh notes " + path)) debugPrint("mesh %s: %s", file.c_str(), notes.c_str());
}

}  // namespace

// Each entry is the raw text of one library line. All libraries append to the same material list.
static void readObjMaterials(const std::string& folder, const std::vector<std::string>& libraries,
                      std::vector<MtlMaterial>& materials, std::string& notes, std::vector<std::string>* mtlNotes) {
    for (const std::string& line : libraries) {
        // One name, or several separated by blanks.
        auto exists = [&](const std::string& n) {
            FILE* f = platform::openDataFile(folder + n, "rb");
            if (f) fclose(f);
            return f != nullptr;
        };
        std::vector<std::string> names;
        // The whole line is taken as one name when it has no blank, or when the full text names an
        // existing file. Example: "my lib.mtl" is kept whole if that file exists, while "a.mtl
        // b.mtl" is split into two names.
        if (line.find_first_of(" \t") == std::string::npos || (isConfinedName(line.c_str()) && exists(line))) {
            names.push_back(line);
        } else {
            size_t at = 0;
            while (at < line.size()) {
                size_t end = line.find_first_of(" \t", at);
                if (end == std::string::npos) end = line.size();
                // Runs of blanks would give empty pieces; these are skipped.
                if (end > at) names.push_back(line.substr(at, end - at));
                // This steps past the one separator; at == size ends the loop after the last
                // piece.
                at = end + 1;
            }
        }
        for (std::string name : names) {
            name = withoutDotSlash(name);
            if (!isConfinedName(name.c_str())) {
                addNote(notes, "material library \"" + name + "\" refused: it holds a path separator or \"..\"");
                continue;
            }
            std::vector<uint8_t> bytes;
            // A missing library is only noted. Groups that used its materials are then reported as
            // missing materials in finishObjMaterials.
            if (!readDataFile(folder + name, bytes)) {
                addNote(notes, "material library " + name + " not found");
                continue;
            }
            std::string skipped;
            // parseMtl appends to the shared list. Because lookup takes the first match by name,
            // an earlier library wins when two define the same material.
            parseMtl(reinterpret_cast<const char*>(bytes.data()), bytes.size(), materials, skipped);
            // With mtlNotes null, as in meshFileTextures, the skipped-statement notes are dropped.
            if (!skipped.empty() && mtlNotes) mtlNotes->push_back("material library " + name + ": skipped " + skipped);
        }
    }
}

static void finishObjMaterials(const ObjContent& c, const std::vector<MtlMaterial>& library, MeshSet& set,
                        std::vector<TextureRequest>& requests, std::vector<float>& opacity, std::string& notes) {
    std::vector<std::string> missing;
    for (const GroupMaterial& g : c.groups) {
        // A negative or out-of-range index leaves the group's material as adopted from the mesh
        // data.
        if (g.material < 0 || static_cast<size_t>(g.material) >= c.materials.size()) continue;
        const std::string& name = c.materials[static_cast<size_t>(g.material)];
        const MtlMaterial* m = nullptr;
        // This is a linear search by name, stopping at the first match.
        for (const MtlMaterial& x : library)
            if (x.name == name) {
                m = &x;
                break;
            }
        if (!m) {
            // White, as a material-less file is drawn.
            if (std::find(missing.begin(), missing.end(), name) == missing.end()) missing.push_back(name);
            continue;
        }
        cMaterial& mat = set.meshes[g.mesh].materials[g.group];
        // The library's opacity becomes the alpha of ambient, diffuse and specular. loadObjBuffer
        // later reads it back from diffuse[3].
        const float a = m->opacity;
        mat.ambient = {m->ambient[0], m->ambient[1], m->ambient[2], a};
        mat.diffuse = {m->diffuse[0], m->diffuse[1], m->diffuse[2], a};
        mat.specular = {m->specular[0], m->specular[1], m->specular[2], a};
        mat.shininess = m->shininess;
        opacity.push_back(a);
        // The request carries both the lookup base and the whole file name. Example: "brick.png"
        // gives {"brick", "brick.png"}.
        if (!m->map.empty()) requests.push_back({g.mesh, g.group, mapBase(m->map), m->map});
    }
    // At most four missing names are spelled out and the rest are counted. Example: six missing
    // names give four notes plus "2 more materials not found".
    for (size_t k = 0; k < missing.size() && k < 4; ++k) addNote(notes, "material \"" + missing[k] + "\" not found");
    if (missing.size() > 4) addNote(notes, std::to_string(missing.size() - 4) + " more materials not found");
}

// This always returns true: parse problems become notes, and an object with no faces is left for
// the caller to report.
bool loadObjBuffer(Engine& e, cObject& obj, const char* text, size_t size, const std::string& path) {
    ObjContent c;
    parseObj(text, size, c);
    std::vector<MtlMaterial> library;
    // The file's notes start with the parser's summary of skipped statements.
    std::string notes = c.skipped.empty() ? std::string() : "skipped " + c.skipped;
    std::vector<std::string> mtlNotes;
    readObjMaterials(e.dataFolder, c.libraries, library, notes, &mtlNotes);
    // Each library's note is printed once on its own line rather than joined into this file's
    // notes.
    for (const std::string& n : mtlNotes)
        if (firstReport(e.reported, n)) debugPrint("%s", n.c_str());
    std::vector<TextureRequest> requests;
    std::vector<float> opacity;
    MeshSet set;
    std::vector<GroupMaterial> groups = c.groups;
    adoptMeshes(set, c.meshes);
    finishObjMaterials(c, library, set, requests, opacity, notes);
    // Materials are finished on the local set first. The meshes then move into the object, so
    // assignTextures can range-check requests against them.
    obj.meshCount = set.meshCount;
    obj.meshes = std::move(set.meshes);
    assignTextures(e, obj, requests);
    // Opacity below 1 draws in the transparent pass (after the textures, which set
    // the flag from the picture's alpha).
    for (const GroupMaterial& g : groups) {
        // Opacity set by the library must not be undone by a texture without alpha, which is why
        // this check runs after assignTextures.
        cMaterial& mat = obj.meshes[g.mesh].materials[g.group];
        if (mat.diffuse[3] < 1.0f) {
            mat.transparent = true;
            obj.hasTransparency = true;
        }
    }
    // Normals are computed last, after all the meshes and materials are in place.
    computeNormals(obj);
    // With an empty path, from the overload or a buffer load, no notes are printed.
    if (!path.empty()) reportNotes(e, path, notes);
    return true;
}

bool loadObjBuffer(Engine& e, cObject& obj, const char* text, size_t size) {
    // With no path there is nowhere to attribute notes, so none are reported.
    return loadObjBuffer(e, obj, text, size, std::string());
}

bool loadObjFile(Engine& e, cObject& obj, const std::string& path) {
    ByteArray bytes;
    // This returns false only when the file cannot be opened. A file with no faces still returns
    // true.
    if (!readDataFile(path, bytes)) return false;
    return loadObjBuffer(e, obj, reinterpret_cast<const char*>(bytes.data()), bytes.size(), path);
}

namespace {

bool readGltfFile(void* context, const std::string& name, ByteArray& bytes) {
    // The context is the folder string set up by loadGltfBuffer. External buffers and images are
    // read relative to it.
    return readDataFile(*static_cast<const std::string*>(context) + name, bytes);
}

}  // namespace

bool loadGltfBuffer(Engine& e, cObject& obj, const uint8_t* data, size_t size, const std::string& path,
                    std::string* error) {
    std::string folder = e.dataFolder;
    const size_t slash = path.rfind('/');
    // External files resolve against the glTF file's own directory, kept with its trailing slash.
    // Example: "data/ship/ship.gltf" gives "data/ship/". A path without a slash uses the data
    // folder.
    if (slash != std::string::npos) folder = path.substr(0, slash + 1);
    // files holds a pointer to the local folder, which stays alive only for the parseGltf call.
    GltfFiles files{&folder, readGltfFile};
    GltfContent c;
    if (!parseGltf(data, size, files, c)) {
        // The parser's reason is passed out only when the caller asks for it. The object is left
        // untouched.
        if (error) *error = c.error;
        return false;
    }
    adoptMeshes(obj, c.meshes);
    const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    std::vector<TextureRequest> requests;
    std::vector<std::pair<const GroupMaterial*, int>> embedded;
    for (const GroupMaterial& g : c.groups) {
        cMaterial& mat = obj.meshes[g.mesh].materials[g.group];
        // Every group first gets black ambient and specular and white diffuse, so groups without a
        // material draw white.
        mat.ambient = {0, 0, 0, 1};
        mat.diffuse = {1, 1, 1, 1};
        mat.specular = {0, 0, 0, 1};
        if (g.material < 0) continue;
        const GltfContent::Material& m = c.materials[static_cast<size_t>(g.material)];
        // The base colour's alpha goes into all three colours; the diffuse colour takes the whole
        // base colour.
        mat.ambient[3] = mat.specular[3] = m.colour[3];
        mat.diffuse = m.colour;
        if (m.image < 0) continue;
        const GltfContent::Image& img = c.images[static_cast<size_t>(m.image)];
        // Images stored as files go through the usual name lookup. Images held in the buffer have
        // no file and are loaded from bytes after it.
        if (!img.file.empty()) requests.push_back({g.mesh, g.group, mapBase(img.file), img.file});
        else embedded.emplace_back(&g, m.image);
    }
    assignTextures(e, obj, requests);
    for (auto [g, image] : embedded) {
        // Without a GL context no textures are made, so the embedded images are skipped.
        if (!e.hasContext) break;
        cMaterial& mat = obj.meshes[g->mesh].materials[g->group];
        const std::vector<uint8_t>& bytes = c.images[static_cast<size_t>(image)].bytes;
        // Named after the file and the picture's place in it: no file of the folder.
        const std::string name = file + "#" + std::to_string(image);
        // This replaces whatever the base slot held; markAlpha then checks the new image for
        // alpha.
        mat.texture[kTexBase] = loadEmbeddedTexture(e, name.c_str(), bytes.data(), bytes.size(), GL_REPEAT);
        markAlpha(e, obj, mat);
    }
    for (const GroupMaterial& g : c.groups) {
        // Materials in blend mode draw in the transparent pass, whatever their alpha or texture.
        if (g.material < 0 || !c.materials[static_cast<size_t>(g.material)].blend) continue;
        obj.meshes[g.mesh].materials[g.group].transparent = true;
        obj.hasTransparency = true;
    }
    computeNormals(obj);
    if (!path.empty()) reportNotes(e, path, c.notes);
    return true;
}

bool loadGltfFile(Engine& e, cObject& obj, const std::string& path) {
    // A missing file returns false silently. A parse failure is reported once with the parser's
    // error.
    ByteArray bytes;
    if (!readDataFile(path, bytes)) return false;
    std::string error;
    if (!loadGltfBuffer(e, obj, bytes.data(), bytes.size(), path, &error)) {
        reportMesh(e, path, error.c_str());
        return false;
    }
    return true;
}

bool readGfxBuffer(Engine& e, cObject& obj, const uint8_t* data, size_t size, int* version, const char** error) {
    GfxContent c;
    if (!parseGfx(data, size, c)) {
        if (error) *error = c.error;
        return false;
    }
    adoptMeshes(obj, c.meshes);
    // The requests come from the parser as c.bases.
    assignTextures(e, obj, c.bases);
    // Lightmaps are loaded only with a GL context and with lightmaps enabled.
    if (e.hasContext && e.lightmapEnable) {
        // Baked lightmaps replace the "_LITE" companion. The baker saves them in lower
        // case; the texture lookup finds files without regard to case.
        for (auto [mesh, group] : c.lightmapped) {
            char name[300];
            // Example: object "room", mesh 2, group 3 gives "room_23_LITE".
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
    // A file that cannot be opened is not reported, so loadObject simply tries the next format.
    if (!f) return false;
    bool readOk = readWholeFile(f, bytes);
    fclose(f);
    // This default message is used when the read itself fails; a parse failure replaces it with
    // the parser's error.
    const char* error = "it cannot be read";
    if (!readOk || !readGfxBuffer(e, obj, bytes.data(), bytes.size(), &version, &error)) {
        reportMesh(e, path, error);
        return false;
    }
    // An old file is rewritten in place from the loaded object, which by now has the normals
    // computed above.
    if (version < 2) {
        debugPrint("*** warning %s will be updated ***", path.c_str());
        std::string out = path;
        writeGfxFile(e, obj, out);
    }
    return true;
}

bool loadMeshFile(Engine& e, cObject& obj, const std::string& path) {
    const size_t dot = path.rfind('.');
    // The extension is matched without regard to case: "Ship.OBJ" gives ".obj". A path with no dot
    // matches no format and returns false.
    std::string ext = dot == std::string::npos ? std::string() : path.substr(dot);
    for (char& c : ext) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    if (ext == ".gfx") return readGfxFile(e, obj, path);
    if (ext == ".3ds") {
        FILE* f = platform::openDataFile(path, "rb");
        if (!f) return false;
        // load3dsFile closes f whatever it returns.
        if (load3dsFile(e, obj, f)) return true;
        reportMesh(e, path, "it does not start with the 3D Studio main chunk");
        return false;
    }
    if (ext == ".obj") {
        if (!loadObjFile(e, obj, path)) return false;
        // An empty OBJ or glTF file still counts as loaded: it is reported, and loadObject stops
        // looking for other formats.
        if (obj.meshCount == 0) reportMesh(e, path, "it holds no faces");
        return true;
    }
    if (ext == ".gltf" || ext == ".glb") {
        if (!loadGltfFile(e, obj, path)) return false;
        if (obj.meshCount == 0) reportMesh(e, path, "it holds no triangles");
        return true;
    }
    // Unknown extensions load nothing.
    return false;
}

int loadObject(Engine& e, const char* name) {
    int slot = e.objects.firstFree();
    // -1 means the object table has no free slot.
    if (slot < 0) return -1;
    cObject& obj = e.objects.fill(slot, std::make_unique<cObject>());
    obj.primitive = e.defaultPrimitive;
    // A name longer than obj.name is cut to fit; the data file names are then built from the cut
    // name.
    snprintf(obj.name, sizeof obj.name, "%s", name);

    // The engine's own file first, then 3D Studio, then Wavefront, then glTF (last,
    // so folders that load today load the same); with none of them the object still
    // exists, with no meshes.
    const std::string base = e.dataFolder + obj.name;
    // A format whose file is missing, or a .gfx or .3ds file that fails, returns false, so the
    // next format is tried.
    for (const char* ext : {".gfx", ".3ds", ".obj", ".gltf", ".glb"})
        if (loadMeshFile(e, obj, base + ext)) break;

    // Its own reflections, when "<name>_CUBEMAP_right" … "_front" exist.
    obj.cubeMap = loadCubeMap(e, (std::string(obj.name) + "_CUBEMAP").c_str(), false);

    // Bounds need the final meshes, and the matrix is built from the zero position and rotation.
    // Tangents follow the normals computed by the loaders.
    computeBounds(obj);
    obj.position = {0, 0, 0};
    obj.rotation = {0, 0, 0};
    updateMatrix(obj);
    obj.dirty = true;
    computeTangents(obj);
    return slot;
}

bool meshFileTextures(const std::string& dataFolder, const std::string& name, std::string& file,
                      std::vector<TextureRequest>& textures) {
    // This finds which file loadObject would use and that file's texture requests, without a GL
    // context. It tries the formats in the same order as loadObject.
    const std::string base = dataFolder + name;
    std::vector<uint8_t> bytes;
    if (readDataFile(base + ".gfx", bytes)) {
        GfxContent c;
        // A .gfx file that fails to parse falls through to the next format, as loadObject does.
        if (parseGfx(bytes.data(), bytes.size(), c)) {
            file = ".gfx";
            textures = c.bases;
            return true;
        }
    }
    std::vector<cMesh> meshes;
    if (readDataFile(base + ".3ds", bytes) && parse3ds(bytes.data(), bytes.size(), meshes, textures)) {
        file = ".3ds";
        return true;
    }
    // An OBJ file that can be read counts as found even when it holds no faces or materials.
    if (readDataFile(base + ".obj", bytes)) {
        file = ".obj";
        ObjContent c;
        parseObj(reinterpret_cast<const char*>(bytes.data()), bytes.size(), c);
        std::vector<MtlMaterial> library;
        std::string notes;
        readObjMaterials(dataFolder, c.libraries, library, notes, nullptr);
        MeshSet set;
        adoptMeshes(set, c.meshes);
        std::vector<float> opacity;
        finishObjMaterials(c, library, set, textures, opacity, notes);
        return true;
    }
    for (const char* ext : {".gltf", ".glb"}) {
        if (!readDataFile(base + ext, bytes)) continue;
        std::string folder = dataFolder;
        GltfFiles files{&folder, readGltfFile};
        GltfContent c;
        // A .gltf file that fails to parse ends the search, and .glb is not tried.
        if (!parseGltf(bytes.data(), bytes.size(), files, c)) return false;
        file = ext;
        for (const GltfContent::Image& img : c.images)
            if (!img.file.empty()) textures.push_back({0, 0, mapBase(img.file), img.file});
        return true;
    }
    return false;
}
