// Shared by the grid surfaces (water and fluid) only.
#pragma once

struct Engine;
struct cMesh;

// The mesh of an existing object, with its vertex data, or nullptr.
cMesh* objectMesh(Engine& e, int object, int mesh);
// Surfaces write vertex normals every step: a mesh without them gets a zeroed array.
void ensureNormals(cMesh& m);
