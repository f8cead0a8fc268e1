// Points on a mesh object that flares and particle emitters ride on: a vertex of
// one of the object's meshes plus an offset, in the object's own space.
#pragma once

#include <cstdint>

#include "assets/mesh.h"

struct cObject;

struct VertexAttachment {
    int16_t mesh = 0;
    int16_t vertex = 0;
    Vec3 offset{};
};

// The attachment's point in object space: the vertex plus the offset. False when the
// mesh or the vertex does not exist, or the mesh failed its frustum test this frame.
bool attachmentPoint(const cObject& obj, const VertexAttachment& a, Vec3& out);

// The `offset` rule: each value truncated to an integer, then to 16 bits
// (70000 becomes 4464).
float truncateTo16(float v);
