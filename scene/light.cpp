#include "scene/light.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>

#include "app/engine.h"
#include "app/gl_context.h"
#include "scene/object.h"
#include "script/dispatcher.h"

int newLight(Engine& e, int object) {
    int slot = e.lights.firstFree();
    if (slot < 0) return -1;
    auto l = std::make_unique<cLight>();
    l->engine = &e;
    l->glLight = GL_LIGHT0 + slot;
    l->object = object;
    if (e.hasContext) {
        glLightfv(l->glLight, GL_AMBIENT, l->ambient.data());
        glLightfv(l->glLight, GL_DIFFUSE, l->diffuse.data());
        glLightfv(l->glLight, GL_SPECULAR, l->specular.data());
        glLightfv(l->glLight, GL_POSITION, l->glPosition.data());
        glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 1);
    }
    e.lights.fill(slot, std::move(l), e.counts[kLightCount]);
    return slot;
}

void deleteLight(Engine& e, int slot) {
    cLight* l = e.lights.at(slot);
    if (!l) return;
    l->active = false;
    if (e.hasContext) glDisable(l->glLight);
    e.lights.slot[slot].reset();
    // The count doubles as the lighting switch: with no light left it keeps its value,
    // so lit objects stay lit by the global ambient term only.
    if (int hw = e.lights.highWater(); hw > 0) e.counts[kLightCount] = hw;
}

void setLightPosition(Engine& e, cLight& l, float x, float y, float z) {
    if (l.object == -1) z = -z;
    if (x != l.position[0] || y != l.position[1] || z != l.position[2]) markAllDirty(e);
    l.position = {x, y, z};
    l.glPosition = {x, y, z, 1};
    if (e.hasContext) glLightfv(l.glLight, GL_POSITION, l.glPosition.data());
}

void placeLights(Engine& e) {
    for (int i = 0; i < e.counts[kLightCount]; ++i) {
        cLight* l = e.lights.at(i);
        if (!l) continue;
        if (l->object == -1) {
            // Re-sent under the current camera, so the position is a world position.
            glLightfv(l->glLight, GL_POSITION, l->glPosition.data());
        } else if (cObject* o = e.objects.at(l->object); o && o->visible && o->active) {
            setLightPosition(e, *l, o->position[0], o->position[1], o->position[2]);
        }
    }
}

namespace {

struct Box {
    float lo[3], hi[3];
};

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
    for (int i = 0; i < e.counts[kObjectCount]; ++i) {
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
    float r = std::sqrt(e.camPos[0] * e.camPos[0] + e.camPos[1] * e.camPos[1] + e.camPos[2] * e.camPos[2]);
    e.orbitRadius = r;
    double yaw = e.orbitYaw * kPi / 180.0, pitch = e.orbitPitch * kPi / 180.0;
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

int collideCamera(Engine& e, std::array<float, 3>& newT, const std::array<float, 3>& oldT) {
    const float eyeNew[3] = {-newT[0], -newT[1], -newT[2]};
    const float eyeOld[3] = {-oldT[0], -oldT[1], -oldT[2]};
    for (int i = 0; i < e.counts[kObjectCount]; ++i) {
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
            if (!strictly(eyeOld, 0)) return 1;
            if (strictly(eyeNew, 1) && strictly(eyeOld, 2)) newT[1] = oldT[1];
            if (strictly(eyeOld, 1) && strictly(eyeNew, 2)) newT[2] = oldT[2];
            return 1;
        }
    }
    return 0;
}

CommandResult lightCommand(Engine& e, cLight& l, const CommandRecord& rec) {
    static const char* const words[] = {"active", "diffuse", "ambient", "specular", "position",
                                        "object", "exponent", "cutoff", "attenuation", "direction"};
    bool gl = e.hasContext;
    switch (matchCommand(rec.name, words)) {
        case 0:
            l.active = toInt(rec.a1) != 0;
            if (gl) (l.active ? glEnable : glDisable)(l.glLight);
            markAllDirty(e);
            break;
        case 1:
            l.diffuse = {rec.a1, rec.a2, rec.a3, 1};
            if (gl) glLightfv(l.glLight, GL_DIFFUSE, l.diffuse.data());
            break;
        case 2:
            l.ambient = {rec.a1, rec.a2, rec.a3, 1};
            if (gl) glLightfv(l.glLight, GL_AMBIENT, l.ambient.data());
            break;
        case 3:
            l.specular = {rec.a1, rec.a2, rec.a3, 1};
            if (gl) glLightfv(l.glLight, GL_SPECULAR, l.specular.data());
            break;
        case 4: setLightPosition(e, l, rec.a1, rec.a2, rec.a3); break;
        case 5: l.object = toInt(rec.a1); break;
        case 6:
            if (gl) glLightf(l.glLight, GL_SPOT_EXPONENT, rec.a1);
            break;
        case 7:
            if (gl) glLightf(l.glLight, GL_SPOT_CUTOFF, rec.a1);
            break;
        case 8:
            if (gl) glLightf(l.glLight, GL_CONSTANT_ATTENUATION, rec.a1);
            break;
        case 9:
            if (gl) {
                const GLfloat dir[3] = {rec.a1, rec.a2, rec.a3};
                glLightfv(l.glLight, GL_SPOT_DIRECTION, dir);
            }
            break;
        default: return {false, 0};
    }
    return {true, 0};
}
