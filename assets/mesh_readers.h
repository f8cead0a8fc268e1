// Mesh files: the 3D Studio and Wavefront readers and the engine's own gfx file.
// The readers parse bytes in memory into mesh data, with no GL and no scene: every
// count, length and offset is checked against the bytes really present, and bad
// input gives a clean failure, never a read past a buffer. The scene builds its
// objects from what they hand back (scene/object_load.cpp); the fuzzers drive them
// on their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "assets/mesh.h"
#include "core/texture_slot.h"

struct Engine;

// Texture names found in a file, applied once the whole file has parsed.
struct TextureRequest {
    int mesh = 0;
    int group = 0;
    std::string name;   // base name, extension already removed
    std::string file;   // the name as the file wrote it, tried when the base name finds no picture
};

// A name a mesh file gives for another file, less any leading "./" (the folder
// itself); whether it stays in the data folder is checked afterwards.
inline std::string withoutDotSlash(std::string name) {
    while (name.size() > 2 && name[0] == '.' && (name[1] == '/' || name[1] == '\\')) name.erase(0, 2);
    return name;
}

// Leaves the elements a resize adds uninitialised: the readers write every one, and
// a million-vertex file should not be cleared first.
template <typename T>
struct UninitialisedAllocator : std::allocator<T> {
    template <typename U>
    struct rebind {
        using other = UninitialisedAllocator<U>;
    };
    UninitialisedAllocator() = default;
    template <typename U>
    UninitialisedAllocator(const UninitialisedAllocator<U>&) {}
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args) {
        if constexpr (sizeof...(Args) == 0) ::new (static_cast<void*>(p)) U;
        else ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};
// Bytes not cleared before they are read into.
using ByteArray = std::vector<uint8_t, UninitialisedAllocator<uint8_t>>;

// Reads the rest of an open file into memory (at most 1 GiB); false on a read error,
// with the bytes read before it kept.
bool readWholeFile(FILE* file, std::vector<uint8_t>& bytes);
bool readWholeFile(FILE* file, ByteArray& bytes);

// The parsers. They build meshes only: textures and normals are the loader's
// (scene/object_load.cpp), so they run without GL and the fuzzers link them alone.

// The 3DS chunk walk and conversion; false when the data does not start with the
// main chunk.
bool parse3ds(const uint8_t* data, size_t size, std::vector<cMesh>& meshes,
              std::vector<TextureRequest>& textures);

// The material a reader gave a group of its meshes: its number in the reader's list.
struct GroupMaterial {
    int mesh = 0;
    int group = 0;
    int32_t material = -1;   // -1: none named
};

// A Wavefront OBJ file as parsed: the meshes (one per o/g statement or run of vertex
// lines followed by faces; more where one is above 65,536 vertices), a group per
// material used, and what the loader needs to finish them.
struct ObjContent {
    std::vector<cMesh> meshes;
    std::vector<std::string> libraries;   // mtllib names, in file order
    std::vector<std::string> materials;   // usemtl names, numbered by first use
    std::vector<GroupMaterial> groups;    // every group of the meshes
    std::string skipped;                  // what was skipped or refused; empty: nothing
};
void parseObj(const char* text, size_t size, ObjContent& out);

// One material of an MTL file. Colours not given are ambient black, diffuse white,
// specular black.
struct MtlMaterial {
    std::string name;
    std::array<float, 3> ambient{0, 0, 0};
    std::array<float, 3> diffuse{1, 1, 1};
    std::array<float, 3> specular{0, 0, 0};
    float opacity = 1;       // d, or 1 - Tr
    float shininess = 0;     // Ns, cut to OpenGL's 0..128
    std::string map;         // map_Kd file name, options removed; empty: none
};
// The materials of an MTL file, in file order; skipped says what was not read.
void parseMtl(const char* text, size_t size, std::vector<MtlMaterial>& out, std::string& skipped);

// A glTF 2.0 file (.gltf with its buffers, .glb, data URIs) as parsed: the meshes of
// the default scene with the node transforms applied to their vertices (one mesh
// per node that has one, a group per primitive), their materials and images.
struct GltfContent {
    struct Material {
        std::array<float, 4> colour{1, 1, 1, 1};   // baseColorFactor
        bool blend = false;                        // alphaMode BLEND
        int image = -1;                            // baseColorTexture's image
    };
    struct Image {
        std::string file;             // a file of the data folder, or
        std::vector<uint8_t> bytes;   // the picture itself (data URI, buffer view)
    };
    std::vector<cMesh> meshes;
    std::vector<GroupMaterial> groups;   // material: into materials, -1 the default
    std::vector<Material> materials;
    std::vector<Image> images;
    std::string notes;     // what was skipped or read only in part; empty: nothing
    std::string error;     // why the file was refused
};
// Reads a file the glTF names (already checked to stay in the data folder) into
// bytes; false when there is none. Null: the file names no other file.
struct GltfFiles {
    void* context = nullptr;
    bool (*read)(void* context, const std::string& name, ByteArray& bytes) = nullptr;
};
// False when the file is refused (error says why): not glTF 2.0 JSON or GLB, an
// extension it requires that is not read, a buffer, view or accessor that does not
// fit what holds it, an index outside its vertices, a recursive node graph, a
// number that is not finite, or more vertices and triangles to build than
// kMaxGltfVertices or than kGltfVerticesPerByte for every byte read (the file and its
// buffer files) plus kGltfVertexSlack: nodes may place one mesh many times, and a
// small file must not take gigabytes. An accessor without a buffer view (zeros) has
// at most kMaxGltfZeroElements elements.
constexpr int64_t kMaxGltfVertices = int64_t(1) << 24;
constexpr int64_t kGltfVerticesPerByte = 16;
constexpr int64_t kGltfVertexSlack = int64_t(1) << 18;
constexpr int64_t kMaxGltfZeroElements = 65536;
bool parseGltf(const uint8_t* data, size_t size, const GltfFiles& files, GltfContent& out);

// A gfx file as parsed: its meshes, the base texture names of its groups and the
// groups that carry lightmap coordinates.
struct GfxContent {
    std::vector<cMesh> meshes;
    std::vector<TextureRequest> bases;
    std::vector<std::pair<int, int>> lightmapped;   // mesh, group
    int version = 0;
    const char* error = nullptr;   // why the file was rejected
};
// Memory a parse may take: this many times the file's bytes, plus the slack.
constexpr size_t kGfxMemoryFactor = 8;
constexpr size_t kGfxMemorySlack = 64 * 1024;
// False for a truncated or inconsistent file, a reserved byte other than 0, or a
// file whose meshes would take more than kGfxMemoryFactor × its size (+ slack) in
// memory (a count is paid for before anything is allocated for it).
bool parseGfx(const uint8_t* data, size_t size, GfxContent& out);
// The version-2 bytes of the meshes; base texture names are looked up in
// textures (none when it is null).
std::vector<uint8_t> encodeGfx(const MeshSet& set, const TextureSlot* textures);

// Replaces the set's meshes with the list.
void adoptMeshes(MeshSet& set, std::vector<cMesh>& meshes);

// Writes the meshes as a version-2 file. The last three characters of the path
// become "gfx" first (so "box.3ds" writes "box.gfx").
bool writeGfxFile(const Engine& e, const MeshSet& set, std::string& path);
// The bytes writeGfxFile writes.
std::vector<uint8_t> gfxBytes(const Engine& e, const MeshSet& set);
