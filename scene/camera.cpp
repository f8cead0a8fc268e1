// The camera: its transform and the captured view, the dirty marking that follows
// every camera change, the selection under the view centre, the scripted orbit and
// collision of the moving camera with object boxes.
#include "scene/camera.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>

#include "core/engine.h"
#include "scene/frustum.h"
#include "scene/object.h"

namespace {

// Angles are in degrees. Because OpenGL multiplies each call onto the right, a vertex meets the z
// rotation first and the scale last.
void loadCameraRotation(const Engine& e) {
    glLoadIdentity();
    glScalef(e.camScale[0], e.camScale[1], e.camScale[2]);
    glRotatef(e.camRot[0], 1, 0, 0);
    glRotatef(e.camRot[1], 0, 1, 0);
    glRotatef(e.camRot[2], 0, 0, 1);
}

}  // namespace

void applyCamera(Engine& e) {
    glMatrixMode(GL_MODELVIEW);
    loadCameraRotation(e);
    glTranslatef(e.camPos[0], e.camPos[1], e.camPos[2]);
}

void applyEyeCamera(Engine& e, Eye eye) {
    // The width is halved as an integer, so a width of 801 gives each eye 400 pixels, with the
    // right eye starting at x = 400.
    int half = static_cast<int>(e.width * 0.5);
    bool right = eye == Eye::Right;
    glViewport(right ? half : 0, 0, half, e.height);
    glMatrixMode(GL_MODELVIEW);
    loadCameraRotation(e);
    // The right eye subtracts eyeSeparation and the left eye adds it. Each eye is then turned by
    // eyeAngle about y, in opposite directions.
    glTranslatef(e.camPos[0] + (right ? -e.eyeSeparation : e.eyeSeparation), e.camPos[1], e.camPos[2]);
    glRotatef(right ? -e.eyeAngle : e.eyeAngle, 0, 1, 0);
    captureView(e);
}

// Must run after the camera transform is loaded, since the modelview, the viewport and the frustum
// planes are all read back from current GL state.
void captureView(Engine& e) {
    glGetFloatv(GL_MODELVIEW_MATRIX, e.modelview.data());
    GLint vp[4];
    glGetIntegerv(GL_VIEWPORT, vp);
    for (int i = 0; i < 4; ++i) e.viewport[i] = vp[i];
    extractFrustum(e);
    e.viewChanged = false;
}

void markAllDirty(Engine& e) {
    e.viewChanged = true;
    for (int i = 0; i < e.objects.count; ++i)
        if (cObject* o = e.objects.at(i)) o->dirty = true;
}

namespace {

struct Box {
    float lo[3], hi[3];
};

// The box is seeded from the first corner and then grown by widen on every side, so x corners from
// 2 to 5 with widen 1 give a box from 1 to 6.
Box boxOf(const Corners& c, float widen) {
    Box b{{c[0][0], c[0][1], c[0][2]}, {c[0][0], c[0][1], c[0][2]}};
    for (const Vec3& p : c)
        for (int k = 0; k < 3; ++k) {
            b.lo[k] = std::min(b.lo[k], p[k]);
            b.hi[k] = std::max(b.hi[k], p[k]);
        }
    for (int k = 0; k < 3; ++k) {
        b.lo[k] -= widen;
        b.hi[k] += widen;
    }
    return b;
}

}  // namespace

// Unprojects the depth under the centre pixel through the current matrices and the captured
// viewport. It then returns the lowest active, visible slot whose widened box holds that point, or
// -1 without a context or when unprojection fails.
int pickCentre(Engine& e) {
    if (!e.hasContext) return -1;
    GLdouble mv[16], proj[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, mv);
    glGetDoublev(GL_PROJECTION_MATRIX, proj);
    GLint vp[4] = {e.viewport[0], e.viewport[1], e.viewport[2], e.viewport[3]};
    GLfloat depth = 1.0f;
    glReadPixels(e.width / 2, e.height / 2, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    GLdouble p[3];
    if (gluUnProject(e.width * 0.5, e.height * 0.5, depth, mv, proj, vp, &p[0], &p[1], &p[2]) != GL_TRUE)
        return -1;
    for (int i = 0; i < e.objects.count; ++i) {
        cObject* o = e.objects.at(i);
        if (!o || !o->active || !o->visible) continue;
        Box b = boxOf(o->worldCorners, 1.0f);
        bool inside = true;
        for (int k = 0; k < 3; ++k) inside = inside && p[k] >= b.lo[k] && p[k] <= b.hi[k];
        if (inside) return i;
    }
    return -1;
}

namespace {

constexpr double kPi = 3.14159265359;

void applyOrbit(Engine& e) {
    // The orbit keeps camPos at its current distance from the origin, so a camPos at the origin
    // stays there.
    float r = std::sqrt(e.camPos[0] * e.camPos[0] + e.camPos[1] * e.camPos[1] + e.camPos[2] * e.camPos[2]);
    e.orbitRadius = r;
    double yaw = e.orbitYaw * kPi / 180.0, pitch = e.orbitPitch * kPi / 180.0;
    // For example, setSpin(0, 0) stores yaw 90, so camPos becomes (0, 0, -r) and camRot becomes
    // (0, 0, 0).
    e.camPos = {static_cast<float>(std::cos(yaw) * std::cos(pitch) * r), static_cast<float>(std::sin(pitch) * r),
                static_cast<float>(-std::sin(yaw) * std::cos(pitch) * r)};
    e.camRot = {-e.orbitPitch, 90.0f - e.orbitYaw, 0.0f};
    markAllDirty(e);
}

}  // namespace

void spinCamera(Engine& e, float dyaw, float dpitch) {
    e.orbitYaw += dyaw;
    e.orbitPitch += dpitch;
    applyOrbit(e);
}

void setSpin(Engine& e, float yaw, float pitch) {
    e.orbitYaw = yaw + 90.0f;
    e.orbitPitch = pitch;
    applyOrbit(e);
}

// The eye positions are the negated translations. Returns 1 at the first mesh box (widened by 1,
// with its borders excluded) that holds the new eye, after the restores below. Otherwise it
// returns 0 and leaves newT untouched.
int collideCamera(Engine& e, std::array<float, 3>& newT, const std::array<float, 3>& oldT) {
    const float eyeNew[3] = {-newT[0], -newT[1], -newT[2]};
    const float eyeOld[3] = {-oldT[0], -oldT[1], -oldT[2]};
    for (int i = 0; i < e.objects.count; ++i) {
        cObject* o = e.objects.at(i);
        if (!o || !o->active || !o->visible) continue;
        for (int m = 0; m < o->meshCount; ++m) {
            const cMesh& mesh = o->meshes[m];
            if (mesh.visible == 0) continue;
            Box b = boxOf(mesh.worldCorners, 1.0f);
            auto strictly = [&](const float* p, int k) { return p[k] > b.lo[k] && p[k] < b.hi[k]; };
            if (!(strictly(eyeNew, 0) && strictly(eyeNew, 1) && strictly(eyeNew, 2))) continue;
            // Entered along x: keep the old x.
            if (strictly(eyeOld, 1) && strictly(eyeOld, 2)) newT[0] = oldT[0];
            // When the old x was outside, only the x restore above can apply, and a diagonal entry
            // restores nothing.
            if (!strictly(eyeOld, 0)) return 1;
            // When the old x was inside, y is restored if the old z was inside, and z is restored
            // if the old y was inside.
            if (strictly(eyeNew, 1) && strictly(eyeOld, 2)) newT[1] = oldT[1];
            if (strictly(eyeOld, 1) && strictly(eyeNew, 2)) newT[2] = oldT[2];
            return 1;
        }
    }
    return 0;
}

