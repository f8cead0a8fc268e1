/*
 * Helpers shared by the effects: attachment points on object meshes, 16-bit truncation of offsets,
 * and camera axes for camera-facing quads.
 */
#include <GL/gl.h>

#include "effects/attachment.h"
#include "effects/effects_local.h"
#include "scene/object.h"
#include "script/command.h"

bool attachmentPoint(const cObject& obj, const VertexAttachment& a, Vec3& out) {
    if (a.mesh < 0 || a.mesh >= obj.meshCount) return false;
    const cMesh& m = obj.meshes[a.mesh];
    if (!m.visible || a.vertex < 0 || a.vertex >= m.vertexCount) return false;
    // Vertices are stored as three floats each, so vertex 5 starts at index 15.
    const float* v = &m.vertices[3 * static_cast<size_t>(a.vertex)];
    out = {v[0] + a.offset[0], v[1] + a.offset[1], v[2] + a.offset[2]};
    return true;
}

float truncateTo16(float v) {
    // Modular narrowing (C++20): 70000 → 4464.
    return static_cast<float>(static_cast<int16_t>(toInt(v)));
}

void cameraAxes(float size, Vec3& right, Vec3& up) {
    GLfloat m[16];
    // The first and second rows of the column-major modelview give the right and up axes.
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    right = {size * m[0], size * m[4], size * m[8]};
    up = {size * m[1], size * m[5], size * m[9]};
}
