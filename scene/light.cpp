/*
 * Lights occupy the engine's light slots, with slot i driving GL_LIGHT0 + i. newLight creates an
 * inactive light and, when a context exists, pushes its default colours and position to GL.
 * lightCommand applies script records by name. placeLights runs under the camera transform: it
 * re-sends the positions of free lights and moves object-bound lights to their objects. Without a
 * context, the command path touches only the record.
 */
#include "scene/light.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>

#include "core/engine.h"
#include "scene/camera.h"
#include "scene/object.h"
#include "script/command.h"
#include "script/vocabulary.h"

int newLight(Engine& e, int object) {
    int slot = e.lights.firstFree();
    if (slot < 0) return -1;
    auto l = std::make_unique<cLight>();
    // GL light names are consecutive, so slot 3 drives GL_LIGHT3. The light is not enabled until
    // an "active" record arrives.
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
    // Free lights take script coordinates, so their z is negated here. Lights that follow an
    // object receive its position, which is already in OpenGL convention.
    if (l.object == -1) z = -z;
    // Only a real change marks the view dirty, so placeLights re-sending an unmoved object light
    // every frame causes no frustum retests.
    if (x != l.position[0] || y != l.position[1] || z != l.position[2]) markAllDirty(e);
    l.position = {x, y, z};
    l.glPosition = {x, y, z, 1};
    // GL transforms GL_POSITION by the modelview that is current at this call.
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

namespace {

struct LightTarget {
    Engine& e;
    cLight& l;
    bool gl;   // a context exists: GL state follows the record
};

void setLightColour(LightTarget& t, std::array<float, 4>& colour, GLenum what, const CommandRecord& r) {
    // The alpha component is always set to 1; a4 is not read.
    colour = {r.a1, r.a2, r.a3, 1};
    if (t.gl) glLightfv(t.l.glLight, what, colour.data());
}

// Spot exponent, cutoff and attenuation are kept only in GL state, not in the cLight record, so
// without a context they are dropped.
void setLightValue(const LightTarget& t, GLenum what, float value) {
    if (t.gl) glLightf(t.l.glLight, what, value);
}

using Row = CommandRow<LightTarget>;

// In matching order: the first word the name contains wins.
constexpr Row kLightRows[] = {
    {"active",
     [](LightTarget& t, const CommandRecord& r) {
         t.l.active = toInt(r.a1) != 0;
         if (t.gl) (t.l.active ? glEnable : glDisable)(t.l.glLight);
         markAllDirty(t.e);
     }},
    {"diffuse", [](LightTarget& t, const CommandRecord& r) { setLightColour(t, t.l.diffuse, GL_DIFFUSE, r); }},
    {"ambient", [](LightTarget& t, const CommandRecord& r) { setLightColour(t, t.l.ambient, GL_AMBIENT, r); }},
    {"specular", [](LightTarget& t, const CommandRecord& r) { setLightColour(t, t.l.specular, GL_SPECULAR, r); }},
    {"position", [](LightTarget& t, const CommandRecord& r) { setLightPosition(t.e, t.l, r.a1, r.a2, r.a3); }},
    {"object", [](LightTarget& t, const CommandRecord& r) { t.l.object = toInt(r.a1); }},
    {"exponent", [](LightTarget& t, const CommandRecord& r) { setLightValue(t, GL_SPOT_EXPONENT, r.a1); }},
    {"cutoff", [](LightTarget& t, const CommandRecord& r) { setLightValue(t, GL_SPOT_CUTOFF, r.a1); }},
    {"attenuation",
     [](LightTarget& t, const CommandRecord& r) { setLightValue(t, GL_CONSTANT_ATTENUATION, r.a1); }},
    {"direction",
     [](LightTarget& t, const CommandRecord& r) {
         if (!t.gl) return;
         const GLfloat dir[3] = {r.a1, r.a2, r.a3};
         glLightfv(t.l.glLight, GL_SPOT_DIRECTION, dir);
     }},
};
static_assert(rowsFollow(kLightRows, kLightWords), "the words of script/vocabulary.h, in order");

}  // namespace

CommandResult lightCommand(Engine& e, cLight& l, const CommandRecord& rec) {
    const int i = matchRow(rec.name, kLightRows);
    if (i < 0) return kCommandUnrecognised;
    // The context flag is read once per record and shared by all the calls the row makes.
    LightTarget target{e, l, e.hasContext};
    kLightRows[i].run(target, rec);
    return kCommandDone;
}
