// Placing an object and deciding whether it is in view: frustum planes and the
// test of the cached world corners.
#include <GL/gl.h>

#include "core/engine.h"
#include "scene/object.h"
#include "scene/object_render.h"

namespace {

using Planes = std::array<std::array<float, 4>, 6>;

// Planes from a clip matrix (column-major): fourth row plus and minus the others.
Planes planesOf(const float* clip) {
    Planes p{};
    for (int i = 0; i < 3; ++i)
        for (int c = 0; c < 4; ++c) {
            p[i * 2][c] = clip[c * 4 + 3] + clip[c * 4 + i];
            p[i * 2 + 1][c] = clip[c * 4 + 3] - clip[c * 4 + i];
        }
    return p;
}

// The planes a fixed object's world corners are tested against. Camera-relative
// objects move with the camera's translation and eye-space objects ignore the
// camera altogether, so the world frustum alone would cull them wrongly.
Planes planesFor(const Engine& e, const cObject& o) {
    if (o.fixed >= 2) {
        float proj[16];
        glGetFloatv(GL_PROJECTION_MATRIX, proj);
        return planesOf(proj);
    }
    Planes p = e.frustum;
    if (o.fixed != 0) {
        // Corner w is drawn where the world point w - camPos would be.
        for (auto& pl : p) pl[3] -= pl[0] * e.camPos[0] + pl[1] * e.camPos[1] + pl[2] * e.camPos[2];
    }
    return p;
}

// Culled when some plane has none of the eight corners inside.
bool boxOutside(const Corners& c, const Planes& planes) {
    for (const auto& p : planes) {
        bool inside = false;
        for (const Vec3& v : c) {
            if (p[0] * v[0] + p[1] * v[1] + p[2] * v[2] + p[3] > 0) {
                inside = true;
                break;
            }
        }
        if (!inside) return true;
    }
    return false;
}

}  // namespace

void pushPlacement(const Engine& e, const cObject& o) {
    glPushMatrix();
    if (o.fixed >= 2) {
        glLoadIdentity();
    } else if (o.fixed != 0) {
        glTranslatef(-e.camPos[0], -e.camPos[1], -e.camPos[2]);
    }
    // The matrix is translate, then rotate x, y, z, and is current after every
    // placement change.
    glMultMatrixf(o.matrix.data());
}

void updateVisibility(const Engine& e, cObject& o) {
    if (!o.frustumTest) {
        o.visible = 1;
        for (int i = 0; i < o.meshCount; ++i) o.meshes[i].visible = 1;
        return;
    }
    const Planes planes = planesFor(e, o);
    o.visible = boxOutside(o.worldCorners, planes) ? 0 : 1;
    if (!o.visible) return;
    for (int i = 0; i < o.meshCount; ++i)
        o.meshes[i].visible = boxOutside(o.meshes[i].worldCorners, planes) ? 0 : 1;
}
