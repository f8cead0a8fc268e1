// Mesh files: the 3D Studio and Wavefront readers and the engine's own gfx file.
// The readers parse bytes in memory into mesh data, with no GL and no scene: every
// count, length and offset is checked against the bytes really present, and bad
// input gives a clean failure, never a read past a buffer. The scene builds its
// objects from what they hand back (scene/object_load.cpp); the fuzzers drive them
// on their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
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
};

// Reads the rest of an open file into memory (at most 1 GiB); false on a read error,
// with the bytes read before it kept.
bool readWholeFile(FILE* file, std::vector<uint8_t>& bytes);

// The parsers. They build meshes only: textures and normals are the loader's
// (scene/object_load.cpp), so they run without GL and the fuzzers link them alone.

// The 3DS chunk walk and conversion; false when the data does not start with the
// main chunk.
bool parse3ds(const uint8_t* data, size_t size, std::vector<cMesh>& meshes,
              std::vector<TextureRequest>& textures);

// OBJ lines into meshes (one per block, or more for blocks above 65,536 vertices).
void parseObj(const char* text, size_t size, std::vector<cMesh>& meshes);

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
