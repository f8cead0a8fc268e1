// Shared by the mesh readers only: the parsers, whole-file reading, the texture names
// a parser collects (assigned afterwards by the loader, so parsing needs no GL), and
// the construction of object meshes from per-block vectors.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "assets/texture_table.h"
#include "scene/object.h"

// Texture names found in a file, applied once the whole file has parsed.
struct TextureRequest {
    int mesh = 0;
    int group = 0;
    std::string name;   // base name, extension already removed
};

// Reads the rest of an open file into memory (at most 1 GiB); false on a read error,
// with the bytes read before it kept.
bool readWholeFile(FILE* file, std::vector<uint8_t>& bytes);

// Texture coordinates are indexed like vertices: a mesh keeps at least one pair per
// vertex, the ones the file did not supply being zero.
void setTexCoords(cMesh& mesh, const float* uv, int32_t count);

// One OBJ block as parsed: positions, per-vertex coordinates (file order) and
// triangles already made block-relative and checked against the vertex count.
struct MeshBlock {
    std::vector<float> vertices;    // 3 per vertex
    std::vector<float> texCoords;   // 2 per coordinate
    std::vector<int32_t> faces;     // 3 per face, each index in [0, vertex count)
};

// A mesh's indices are 16-bit: at most this many vertices per mesh.
constexpr int32_t kMaxMeshVertices = 65536;

// Appends the block to the mesh list as one mesh with one material group, or as
// several meshes of at most kMaxMeshVertices vertices when it is larger (each face
// goes whole to one of them; vertices shared across the cut are duplicated).
// The group's colours are set by the caller afterwards.
void appendBlockMeshes(const MeshBlock& block, std::vector<cMesh>& meshes);

// The parsers. They build meshes only: textures and normals are the loader's
// (assets/mesh_load.cpp), so they run without GL and the fuzzers link them alone.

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
};
// False for a truncated or inconsistent file or a reserved byte other than 0.
bool parseGfx(const uint8_t* data, size_t size, GfxContent& out);
// The version-2 bytes of the object's meshes; base texture names are looked up in
// textures (none when it is null).
std::vector<uint8_t> encodeGfx(const cObject& obj, const TextureSlot* textures);

// Replaces the object's meshes with the list.
void adoptMeshes(cObject& obj, std::vector<cMesh>& meshes);
