#include "scene/object.h"

#include <GL/gl.h>

#include <cmath>

#include "app/engine.h"
#include "app/gl_entry.h"

void deleteObject(Engine& e, int slot) {
    cObject* obj = e.objects.at(slot);
    if (!obj) return;
    obj->active = false;
    if (e.hasContext && ext.glDeleteProgramsARB) {
        for (int32_t p : {obj->vertexProgram, obj->fragmentProgram}) {
            if (p != -1) {
                GLuint name = static_cast<GLuint>(p);
                ext.glDeleteProgramsARB(1, &name);
            }
        }
    }
    if (obj->glslProgram > 0 && e.hasContext && ext.glUseProgram && ext.glDeleteProgram) {
        ext.glUseProgram(0);
        ext.glDeleteProgram(static_cast<GLuint>(obj->glslProgram));
    }
    e.objects.slot[slot].reset();
    e.counts[kObjectCount] = e.objects.highWater();
}

namespace {

void transformCorners(const std::array<float, 16>& m, const Corners& in, Corners& out) {
    for (int i = 0; i < 8; ++i) {
        const Vec3& p = in[i];
        for (int k = 0; k < 3; ++k) out[i][k] = m[k] * p[0] + m[4 + k] * p[1] + m[8 + k] * p[2] + m[12 + k];
    }
}

}  // namespace

// Column-major m = m × r, with r a rotation of deg degrees about one axis
// (0 = x, 1 = y, 2 = z), as glRotatef multiplies it.
static void rotateAxis(std::array<float, 16>& m, float deg, int axis) {
    if (deg == 0.0f) return;
    double rad = deg * M_PI / 180.0;
    float c = static_cast<float>(std::cos(rad)), s = static_cast<float>(std::sin(rad));
    int a = (axis + 1) % 3, b = (axis + 2) % 3;   // the two columns the rotation mixes
    for (int r = 0; r < 4; ++r) {
        float ca = m[a * 4 + r], cb = m[b * 4 + r];
        m[a * 4 + r] = ca * c + cb * s;
        m[b * 4 + r] = cb * c - ca * s;
    }
}

void updateMatrix(cObject& obj) {
    // Translate, then rotate about x, y and z: the placement drawing applies too.
    std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    m[12] = obj.position[0];
    m[13] = obj.position[1];
    m[14] = obj.position[2];
    rotateAxis(m, obj.rotation[0], 0);
    rotateAxis(m, obj.rotation[1], 1);
    rotateAxis(m, obj.rotation[2], 2);
    obj.matrix = m;
    transformCorners(obj.matrix, obj.localCorners, obj.worldCorners);
    for (int i = 0; i < obj.meshCount; ++i)
        transformCorners(obj.matrix, obj.meshes[i].localCorners, obj.meshes[i].worldCorners);
}
