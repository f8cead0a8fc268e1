// Water surfaces: one mesh of an object, a square grid of W × W vertices whose Y
// coordinates are heights, rippled by a spring network. Every vertex is pulled
// towards its eight neighbours, gathers a vertical velocity and is damped back
// towards height 0, while a disturbance lifts a few vertices at a set interval. The
// heights and normals are written into the mesh; the object draws it as usual.
//
// Vertex (column x, row y) is mesh vertex x + y·W. Rows laid out towards -z give
// normals that point up and triangles (after `sorttriangles`) that face up.
#pragma once

#include <cstdint>
#include <memory>

#include "script/command.h"

struct Engine;
struct cMesh;

struct cWater {
    bool active = false;
    int32_t objectIndex = 0;
    int32_t meshIndex = 0;
    int16_t gridSize = 16;          // W = trunc(sqrt(vertexCount)), set by the binding
    int16_t stepInterval = 10;      // ms between simulation steps
    int16_t dropInterval = 10;      // ms between disturbances
    int16_t dropX = -1;             // grid column of the disturbance; -1 random each time
    int16_t dropY = -1;             // grid row; -1 random each time
    int16_t dropShape = 0;          // 0 2 × 2 block, 1 line to the row's end, 2 one vertex
    float dropHeight = 30.0f;
    int32_t vertexCount = 0;
    int32_t nextDrop = 0;           // frame tick of the next disturbance
    int32_t nextStep = 0;           // frame tick of the next step
    bool bound = false;             // bound to a mesh, arrays allocated
    float stiffness = 0.02f;        // force-to-velocity factor
    std::unique_ptr<float[]> velocity;   // vertexCount each
    std::unique_ptr<float[]> force;
};

// A new element in the lowest empty slot, bound to mesh 0 of the object (left
// unbound when there is none). Returns the slot, or -1 when the table is full.
int newWater(Engine& e, int object);
void deleteWater(Engine& e, int slot);
// Binds to mesh `mesh` of object `object`; nothing happens when that mesh does not
// exist or is the one already bound.
void bindWater(Engine& e, cWater& w, int object, int mesh);
CommandResult waterCommand(Engine& e, cWater& w, const CommandRecord& rec);
// One simulation step when it is due (and a disturbance when that is due).
void updateWater(Engine& e, cWater& w);
// Every water element, once per frame.
void updateWaters(Engine& e);

// ---- grid surfaces (the fluid shares them) ----

// W for a mesh of n vertices: the largest whole square root.
int gridSizeOf(int32_t vertexCount);
// The mesh an element bound with (object, mesh, vertexCount) works on, or nullptr
// when the object or mesh is gone or the mesh no longer has that many vertices (an
// index may outlive what it named; nothing is written then).
cMesh* boundGridMesh(Engine& e, int object, int mesh, int32_t vertexCount);
// Vertex normals of the W × W grid from the central differences of the positions
// (a missing neighbour is replaced by the vertex itself).
void computeGridNormals(cMesh& m, int gridSize);
// Rewrites the first material's triangles as grid quads: triangles 2k and 2k + 1
// become (k, k+1, k+W+1) and (k, k+W+1, k+W). An odd last triangle, and pairs that
// would name a vertex the mesh does not have, are left as they are.
void sortGridTriangles(cMesh& m, int gridSize);
