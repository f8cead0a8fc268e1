// Shared by the mesh readers only: whole-file reading, the texture names a reader
// collects while it parses (assigned afterwards, so parsing needs no GL), and the
// construction of object meshes from per-block vectors.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct Engine;
struct cMesh;
struct cObject;

// Texture names found in a file, applied once the whole file has parsed.
struct TextureRequest {
    int mesh = 0;
    int group = 0;
    std::string name;   // base name, extension already removed
};

// Reads the rest of an open file into memory; false on a read error.
bool readWholeFile(FILE* file, std::vector<uint8_t>& bytes);

// loadMaterialTextures for each request whose name stays inside the data folder.
// Does nothing without a GL context (unit tests and fuzzers parse headless).
void assignTextures(Engine& e, cObject& obj, const std::vector<TextureRequest>& requests);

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

// The 3DS chunk walk and conversion without textures or normals: false when the data
// does not start with the main chunk.
bool parse3ds(const uint8_t* data, size_t size, std::vector<cMesh>& meshes,
              std::vector<TextureRequest>& textures);

// Replaces the object's meshes with the list.
void adoptMeshes(cObject& obj, std::vector<cMesh>& meshes);
