#include "scene/light.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>

#include "core/engine.h"
#include "scene/camera.h"
#include "scene/object.h"
#include "script/command.h"

int newLight(Engine& e, int object) {
    int slot = e.lights.firstFree();
    if (slot < 0) return -1;
    auto l = std::make_unique<cLight>();
    l->glLight = GL_LIGHT0 + slot;
    l->object = object;
    if (e.hasContext) {
        glLightfv(l->glLight, GL_AMBIENT, l->ambient.data());
        glLightfv(l->glLight, GL_DIFFUSE, l->diffuse.data());
        glLightfv(l->glLight, GL_SPECULAR, l->specular.data());
        glLightfv(l->glLight, GL_POSITION, l->glPosition.data());
        glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 1);
    }
    e.lights.fill(slot, std::move(l));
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
    if (int hw = e.lights.highWater(); hw > 0) e.lights.count = hw;
}

void setLightPosition(Engine& e, cLight& l, float x, float y, float z) {
    if (l.object == -1) z = -z;
    if (x != l.position[0] || y != l.position[1] || z != l.position[2]) markAllDirty(e);
    l.position = {x, y, z};
    l.glPosition = {x, y, z, 1};
    if (e.hasContext) glLightfv(l.glLight, GL_POSITION, l.glPosition.data());
}

void placeLights(Engine& e) {
    for (int i = 0; i < e.lights.count; ++i) {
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
