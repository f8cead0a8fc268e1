// Shared by the mesh readers only: the construction of meshes from per-block vectors.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "assets/mesh.h"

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

// Appends the block to the mesh list as one mesh with one material group, or as
// several meshes of at most kMaxMeshVertices vertices when it is larger (each face
// goes whole to one of them; vertices shared across the cut are duplicated).
// The group's colours are set by the caller afterwards.
void appendBlockMeshes(const MeshBlock& block, std::vector<cMesh>& meshes);
