// The Scene panel: the scene settings and every element table by kind, each used
// slot with its active flag and a summary, and the selected element's main fields.
// Fields are shown as a script writes them (z as the script gives it) and every
// edit is the command record of the statement that sets the field, run where the
// script's records run (runInspectorEdits): it does exactly what that statement does.
#include "app/inspector_scene.h"

#include <GL/gl.h>
#include <imgui.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/inspector.h"
#include "app/inspector_local.h"
#include "core/engine.h"
#include "effects/bloom.h"
#include "effects/blur.h"
#include "effects/csg.h"
#include "effects/flare.h"
#include "effects/fluid.h"
#include "effects/glow.h"
#include "effects/particle.h"
#include "effects/shadow.h"
#include "effects/skybox.h"
#include "effects/texgfx.h"
#include "effects/water.h"
#include "lightmap/baker.h"
#include "scene/deform.h"
#include "scene/framer.h"
#include "scene/light.h"
#include "scene/object.h"
#include "script/vocabulary.h"

namespace {

// Gives the element stored in an occupied slot. The pointer from table.at is dereferenced
// unchecked, so every caller here passes a slot already known to be occupied: kindTable lists only
// occupied slots, and elementDetails checks elementExists first.
template <class T, int N>
const T& at(const ElementTable<T, N>& table, int slot) {
    return *table.at(slot);
}

// Fills all four places of a row buffer and zeroes the ones not given. A one-value row such as fov
// therefore leaves v[1..3] at 0, and the Int widget, which converts all four places, reads defined
// values.
void put(float* v, float a, float b = 0, float c = 0, float d = 0) {
    v[0] = a;
    v[1] = b;
    v[2] = c;
    v[3] = d;
}

// Copies the first n entries of any indexable container (fixed arrays, Vec3) into the row buffer
// as floats. n must not exceed 4, the size of the buffer fieldEditor passes.
template <class A>
void putAll(float* v, const A& a, int n) {
    for (int i = 0; i < n; ++i) v[i] = static_cast<float>(a[size_t(i)]);
}

// Encodes a bool as 1 or 0 for Flag rows, which fieldEditor reads back as v[0] != 0.
float on(bool b) { return b ? 1.0f : 0.0f; }
// A stored value the command negated, as the script gave it (0, not -0).
float neg(float v) { return 0.0f - v; }

// Walks the meshes in order and gives the first material of the first mesh that has any, so a mesh
// with no materials is skipped. Returns nullptr when no mesh has a material. The colour rows then
// leave the buffer at zero, opacity shows 1 and the base texture shows 0.
const cMaterial* firstMaterial(const cObject& o) {
    for (int m = 0; m < o.meshCount; ++m)
        if (o.meshes[m].materialCount > 0) return &o.meshes[m].materials[0];
    return nullptr;
}

// ---- the fields of each kind, in the order shown ----

const FieldRow kSceneFields[] = {
    {"camera position", "position", FieldWidget::Float, 3,
     [](const Engine& e, int, float* v) { put(v, neg(e.camPos[0]), neg(e.camPos[1]), e.camPos[2]); }},
    {"camera rotation", "rotation", FieldWidget::Float, 3,
     [](const Engine& e, int, float* v) { put(v, neg(e.camRot[0]), e.camRot[1], e.camRot[2]); }},
    {"background colour", "color", FieldWidget::Colour, 3,
     [](const Engine& e, int, float* v) { putAll(v, e.clearColour, 3); }},
    {"fog start, end", "fogrange", FieldWidget::Float, 2,
     [](const Engine& e, int, float* v) { put(v, e.fogStart, e.fogEnd); }},
    {"field of view", "fov", FieldWidget::Float, 1, [](const Engine& e, int, float* v) { put(v, e.fov); }},
    {"clip near, far", "clip", FieldWidget::Float, 2,
     [](const Engine& e, int, float* v) { put(v, e.nearPlane, e.farPlane); }},
    {"wanted frame rate", "wantfps", FieldWidget::Int, 1,
     [](const Engine& e, int, float* v) { put(v, float(e.wantedFrameRate)); }},
    {"alpha reference", "transp", FieldWidget::Float, 1, [](const Engine& e, int, float* v) { put(v, e.alphaRef); }},
    {"move, turn step", "speed", FieldWidget::Float, 2,
     [](const Engine& e, int, float* v) { put(v, e.moveStep, e.turnStep); }},
    {"focus", "focus", FieldWidget::Int, 1, [](const Engine& e, int, float* v) { put(v, float(e.focus)); }},
    {"keyboard controls", "keybd", FieldWidget::Flag, 1,
     [](const Engine& e, int, float* v) { put(v, on(e.keyboard != 0)); }},
    {"collide", "collide", FieldWidget::Flag, 1, [](const Engine& e, int, float* v) { put(v, on(e.collide != 0)); }},
    {"solid (draw)", "draw", FieldWidget::Flag, 1,
     [](const Engine& e, int, float* v) { put(v, on(e.defaultPrimitive == GL_TRIANGLES)); }},
    {"geometry view", "geometry", FieldWidget::Int, 1,
     [](const Engine& e, int, float* v) { put(v, float(e.geometryMode)); }},
    {"texture filter", "tfilter", FieldWidget::Int, 1,
     [](const Engine& e, int, float* v) { put(v, float(e.filterMode)); }},
    {"frame rate", nullptr, FieldWidget::Int, 1, [](const Engine& e, int, float* v) { put(v, float(e.frameRate)); }},
    {"render size", nullptr, FieldWidget::Int, 2,
     [](const Engine& e, int, float* v) { put(v, float(e.width), float(e.height)); }},
};

// Each row holds a label, the command word that sets the field, a widget, a value count and a
// reader. A row whose word is nullptr is shown disabled and is never posted. An object's z is
// stored negated, so readers negate it back: a stored z of -5 shows as 5, the value a script would
// write.
const FieldRow kObjectFields[] = {
    {"active", "active", FieldWidget::Flag, 1, [](const Engine& e, int s, float* v) { put(v, on(at(e.objects, s).active)); }},
    {"position", "position", FieldWidget::Float, 3,
     [](const Engine& e, int s, float* v) {
         // A single lookup is shared by the three components.
         const cObject& o = at(e.objects, s);
         put(v, o.position[0], o.position[1], neg(o.position[2]));
     }},
    {"rotation", "rotation", FieldWidget::Float, 3,
     [](const Engine& e, int s, float* v) {
         const cObject& o = at(e.objects, s);
         put(v, o.rotation[0], o.rotation[1], neg(o.rotation[2]));
     }},
    {"diffuse (every material)", "diffuse", FieldWidget::Colour, 3,
     [](const Engine& e, int s, float* v) {
         // The reader shows only the first material's colour, even though the label says the
         // command sets every material. With no material the three places stay at the zero
         // fieldEditor starts with.
         const cMaterial* g = firstMaterial(at(e.objects, s));
         if (g) putAll(v, g->diffuse, 3);
     }},
    {"ambient (every material)", "ambient", FieldWidget::Colour, 3,
     [](const Engine& e, int s, float* v) {
         const cMaterial* g = firstMaterial(at(e.objects, s));
         if (g) putAll(v, g->ambient, 3);
     }},
    {"specular (every material)", "specular", FieldWidget::Colour, 3,
     [](const Engine& e, int s, float* v) {
         const cMaterial* g = firstMaterial(at(e.objects, s));
         if (g) putAll(v, g->specular, 3);
     }},
    {"opacity (blend)", "blend", FieldWidget::Float, 1,
     [](const Engine& e, int s, float* v) {
         const cMaterial* g = firstMaterial(at(e.objects, s));
         // Opacity is the alpha of the first material's diffuse colour. With no material it reads
         // as fully opaque (1).
         put(v, g ? g->diffuse[3] : 1.0f);
     }},
    {"base texture (every material)", "texture", FieldWidget::Int, 1,
     [](const Engine& e, int s, float* v) {
         const cMaterial* g = firstMaterial(at(e.objects, s));
         // The base texture comes from the kTexBase entry of the first material's texture array.
         // With no material it shows 0.
         put(v, g ? float(g->texture[kTexBase]) : 0.0f);
     }},
    {"lighted", "lighted", FieldWidget::Flag, 1, [](const Engine& e, int s, float* v) { put(v, on(!at(e.objects, s).unlit)); }},
    {"transparent pass (alpha)", "alpha", FieldWidget::Flag, 1,
     [](const Engine& e, int s, float* v) { put(v, on(at(e.objects, s).hasTransparency)); }},
    {"smooth", "smooth", FieldWidget::Flag, 1, [](const Engine& e, int s, float* v) { put(v, on(at(e.objects, s).smooth)); }},
    {"fog", "fog", FieldWidget::Flag, 1, [](const Engine& e, int s, float* v) { put(v, on(at(e.objects, s).fog)); }},
    {"triangles (drawmode)", "drawmode", FieldWidget::Flag, 1,
     [](const Engine& e, int s, float* v) { put(v, on(at(e.objects, s).primitive == GL_TRIANGLES)); }},
    {"frustum test", "test", FieldWidget::Flag, 1,
     [](const Engine& e, int s, float* v) { put(v, on(at(e.objects, s).frustumTest)); }},
    {"depth writes (mask)", "mask", FieldWidget::Flag, 1,
     [](const Engine& e, int s, float* v) { put(v, on(at(e.objects, s).depthWrite)); }},
    {"alpha test (transp)", "transp", FieldWidget::Flag, 1,
     [](const Engine& e, int s, float* v) { put(v, on(at(e.objects, s).alphaTest)); }},
    {"lightmap modulates", "lmmode", FieldWidget::Flag, 1,
     [](const Engine& e, int s, float* v) { put(v, on(at(e.objects, s).lightmapModulate)); }},
    {"environment adds", "envmode", FieldWidget::Flag, 1,
     [](const Engine& e, int s, float* v) { put(v, on(at(e.objects, s).envAdd)); }},
    {"bump level", "bumplevel", FieldWidget::Float, 1,
     [](const Engine& e, int s, float* v) { put(v, at(e.objects, s).bumpLevel); }},
    {"fixed (0 world, 1 camera, 2 eye)", "fixed", FieldWidget::Int, 1,
     [](const Engine& e, int s, float* v) { put(v, float(at(e.objects, s).fixed)); }},
    {"matrix scale: on, x, y, z", "matrix", FieldWidget::Float, 4,
     [](const Engine& e, int s, float* v) {
         // Four values feed one matrix record: the flag as 1 or 0, then the x, y, z scale factors.
         const cObject& o = at(e.objects, s);
         put(v, on(o.matrixScale), o.scale[0], o.scale[1], o.scale[2]);
     }},
    {"front face (0x901 CCW, 0x900 CW, 2 no culling)", nullptr, FieldWidget::Int, 1,
     [](const Engine& e, int s, float* v) { put(v, float(at(e.objects, s).frontFace)); }},
    {"programs: vertex, fragment, GLSL", nullptr, FieldWidget::Int, 3,
     [](const Engine& e, int s, float* v) {
         // The program ids are read-only (no word), converted to float only for display in the Int
         // widget.
         const cObject& o = at(e.objects, s);
         put(v, float(o.vertexProgram), float(o.fragmentProgram), float(o.glslProgram));
     }},
    {"visible, dirty", nullptr, FieldWidget::Int, 2,
     [](const Engine& e, int s, float* v) {
         // Read-only: visible is shown as its integer value and dirty as 1 or 0.
         const cObject& o = at(e.objects, s);
         put(v, float(o.visible), on(o.dirty));
     }},
};

// A light's stored z depends on whether it follows an object, so the position reader branches on
// object == -1, as lightSummary does.
const FieldRow kLightFields[] = {
    {"active", "active", FieldWidget::Flag, 1, [](const Engine& e, int s, float* v) { put(v, on(at(e.lights, s).active)); }},
    {"position", "position", FieldWidget::Float, 3,
     [](const Engine& e, int s, float* v) {
         // The light is fetched once for the branch on its object field.
         const cLight& l = at(e.lights, s);
         // A free light's z was negated on the way in; a following one's was not.
         put(v, l.position[0], l.position[1], l.object == -1 ? neg(l.position[2]) : l.position[2]);
     }},
    {"diffuse", "diffuse", FieldWidget::Colour, 3, [](const Engine& e, int s, float* v) { putAll(v, at(e.lights, s).diffuse, 3); }},
    {"ambient", "ambient", FieldWidget::Colour, 3, [](const Engine& e, int s, float* v) { putAll(v, at(e.lights, s).ambient, 3); }},
    {"specular", "specular", FieldWidget::Colour, 3,
     [](const Engine& e, int s, float* v) { putAll(v, at(e.lights, s).specular, 3); }},
    {"follows object (-1 free)", "object", FieldWidget::Int, 1,
     [](const Engine& e, int s, float* v) { put(v, float(at(e.lights, s).object)); }},
};

// Framer rows. Editing target or speed posts the object or speed word with the slot prepended by
// editRecord.
const FieldRow kFramerFields[] = {
    {"active", "active", FieldWidget::Flag, 1, [](const Engine& e, int s, float* v) { put(v, on(at(e.framers, s).active)); }},
    {"target (-1 camera)", "object", FieldWidget::Int, 1,
     [](const Engine& e, int s, float* v) { put(v, float(at(e.framers, s).target)); }},
    {"ms per frame (speed)", "speed", FieldWidget::Int, 1,
     [](const Engine& e, int s, float* v) { put(v, float(at(e.framers, s).interval)); }},
    {"loop", "loop", FieldWidget::Flag, 1, [](const Engine& e, int s, float* v) { put(v, on(at(e.framers, s).loop)); }},
    {"position tension (trimpos)", "trimpos", FieldWidget::Float, 1,
     [](const Engine& e, int s, float* v) { put(v, at(e.framers, s).positionTension); }},
    {"rotation tension (trimangle)", "trimangle", FieldWidget::Float, 1,
     [](const Engine& e, int s, float* v) { put(v, at(e.framers, s).rotationTension); }},
    {"positions only (freeangle)", "freeangle", FieldWidget::Flag, 1,
     [](const Engine& e, int s, float* v) { put(v, on(at(e.framers, s).freeAngle)); }},
    {"keys, current frame", nullptr, FieldWidget::Int, 2,
     [](const Engine& e, int s, float* v) {
         // Key count and current frame are read-only. Keys are edited one by one in framerKeys.
         const cFramer& f = at(e.framers, s);
         put(v, float(f.keyCount), float(f.currentFrame));
     }},
};

// The object row shows two values: the object and the interval. Editing it therefore posts object
// with both. The speed row shows the same interval on its own.
const FieldRow kDeformFields[] = {
    {"active", "active", FieldWidget::Flag, 1, [](const Engine& e, int s, float* v) { put(v, on(at(e.deformers, s).active)); }},
    {"object, ms", "object", FieldWidget::Int, 2,
     [](const Engine& e, int s, float* v) {
         // One lookup feeds both values of the object record.
         const cDeform& d = at(e.deformers, s);
         put(v, float(d.object), float(d.interval));
     }},
    {"ms per step (speed)", "speed", FieldWidget::Int, 1,
     [](const Engine& e, int s, float* v) { put(v, float(at(e.deformers, s).interval)); }},
    {"spin per step", "spin", FieldWidget::Float, 3,
     [](const Engine& e, int s, float* v) { putAll(v, at(e.deformers, s).spinIncrements, 3); }},
    {"move per step (position)", "position", FieldWidget::Float, 3,
     [](const Engine& e, int s, float* v) { putAll(v, at(e.deformers, s).moveIncrements, 3); }},
    {"colour per step (blend)", "blend", FieldWidget::Float, 4,
     [](const Engine& e, int s, float* v) { putAll(v, at(e.deformers, s).colourIncrements, 4); }},
    {"scale x, y, z, step", "scale", FieldWidget::Float, 4,
     [](const Engine& e, int s, float* v) {
         // The three scale factors and the per-step increment share one scale record: x, y, z,
         // then the step.
         const cDeform& d = at(e.deformers, s);
         put(v, d.scaleFactors[0], d.scaleFactors[1], d.scaleFactors[2], d.scaleIncrement);
     }},
};

// Water rows. The defobj record carries the object and the mesh index together.
const FieldRow kWaterFields[] = {
    {"active", "active", FieldWidget::Flag, 1, [](const Engine& e, int s, float* v) { put(v, on(at(e.waters, s).active)); }},
    {"object, mesh (defobj)", "defobj", FieldWidget::Int, 2,
     [](const Engine& e, int s, float* v) {
         // Object and mesh are shown as ints in the order the defobj record takes them.
         const cWater& w = at(e.waters, s);
         put(v, float(w.objectIndex), float(w.meshIndex));
     }},
    {"step ms, drop ms (speed)", "speed", FieldWidget::Int, 2,
     [](const Engine& e, int s, float* v) {
         // The step and drop intervals go out in one speed record, step first.
         const cWater& w = at(e.waters, s);
         put(v, float(w.stepInterval), float(w.dropInterval));
     }},
    {"shape, height, stiffness (wave)", "wave", FieldWidget::Float, 3,
     [](const Engine& e, int s, float* v) {
         // The drop shape is an integer shown in a Float widget next to the height and stiffness.
         // An edit sends it as a float like the others.
         const cWater& w = at(e.waters, s);
         put(v, float(w.dropShape), w.dropHeight, w.stiffness);
     }},
    {"drop column, row (coord)", "coord", FieldWidget::Int, 2,
     [](const Engine& e, int s, float* v) {
         // The drop position is a grid column and row, both integers.
         const cWater& w = at(e.waters, s);
         put(v, float(w.dropX), float(w.dropY));
     }},
    {"bound, grid, vertices", nullptr, FieldWidget::Int, 3,
     [](const Engine& e, int s, float* v) {
         // Read-only: the bound flag as 1 or 0, the grid size and the vertex count.
         const cWater& w = at(e.waters, s);
         put(v, on(w.bound), float(w.gridSize), float(w.vertexCount));
     }},
};

// Fluid rows. The object, mesh and grid row has no word, so it can only be read.
const FieldRow kFluidFields[] = {
    {"active", "active", FieldWidget::Flag, 1, [](const Engine& e, int s, float* v) { put(v, on(at(e.fluids, s).active)); }},
    {"ms per step (speed)", "speed", FieldWidget::Int, 1,
     [](const Engine& e, int s, float* v) { put(v, float(at(e.fluids, s).stepInterval)); }},
    {"oscillation ms (duration)", "duration", FieldWidget::Int, 1,
     [](const Engine& e, int s, float* v) { put(v, float(at(e.fluids, s).oscillationTime)); }},
    {"wave time", "wavetime", FieldWidget::Float, 1, [](const Engine& e, int s, float* v) { put(v, at(e.fluids, s).waveTime); }},
    {"wave weight", "waveweight", FieldWidget::Float, 1,
     [](const Engine& e, int s, float* v) { put(v, at(e.fluids, s).waveWeight); }},
    {"object, mesh, grid (bound once)", nullptr, FieldWidget::Int, 3,
     [](const Engine& e, int s, float* v) {
         // Read-only triple: object, mesh and grid size.
         const cFluide& f = at(e.fluids, s);
         put(v, float(f.objectIndex), float(f.meshIndex), float(f.gridSize));
     }},
};

// Particle emitter rows. Position z is stored negated like an object's, while rotation, direction
// and acceleration are shown as stored.
const FieldRow kParticleFields[] = {
    {"active", "active", FieldWidget::Flag, 1, [](const Engine& e, int s, float* v) { put(v, on(at(e.particles, s).active)); }},
    {"position", "position", FieldWidget::Float, 3,
     [](const Engine& e, int s, float* v) {
         // The stored z is negated back to script form. A stored -2 shows as 2.
         const cParticle& p = at(e.particles, s);
         put(v, p.position[0], p.position[1], neg(p.position[2]));
     }},
    {"rotation", "rotation", FieldWidget::Float, 3,
     [](const Engine& e, int s, float* v) { putAll(v, at(e.particles, s).rotation, 3); }},
    {"pool size (total)", "total", FieldWidget::Int, 1,
     [](const Engine& e, int s, float* v) { put(v, float(at(e.particles, s).count)); }},
    {"start colour (rgb1)", "rgb1", FieldWidget::Colour, 3,
     [](const Engine& e, int s, float* v) { putAll(v, at(e.particles, s).startColour, 3); }},
    {"end colour (rgb2)", "rgb2", FieldWidget::Colour, 3,
     [](const Engine& e, int s, float* v) { putAll(v, at(e.particles, s).endColour, 3); }},
    {"size", "size", FieldWidget::Float, 1, [](const Engine& e, int s, float* v) { put(v, at(e.particles, s).size); }},
    {"depth test (test)", "test", FieldWidget::Int, 1,
     [](const Engine& e, int s, float* v) { put(v, float(at(e.particles, s).depthTest)); }},
    {"additive (blend)", "blend", FieldWidget::Flag, 1,
     [](const Engine& e, int s, float* v) { put(v, on(at(e.particles, s).additive != 0)); }},
    {"texture", "texture", FieldWidget::Int, 1,
     [](const Engine& e, int s, float* v) { put(v, float(at(e.particles, s).texture)); }},
    {"life ticks", "life", FieldWidget::Int, 1,
     [](const Engine& e, int s, float* v) { put(v, float(at(e.particles, s).maxLife)); }},
    {"ageing (dead)", "dead", FieldWidget::Flag, 1,
     [](const Engine& e, int s, float* v) { put(v, on(at(e.particles, s).ageing != 0)); }},
    {"direction (direct)", "direct", FieldWidget::Float, 3,
     [](const Engine& e, int s, float* v) { putAll(v, at(e.particles, s).direction, 3); }},
    {"acceleration (accel)", "accel", FieldWidget::Float, 3,
     [](const Engine& e, int s, float* v) { putAll(v, at(e.particles, s).acceleration, 3); }},
    {"spread (radius)", "radius", FieldWidget::Float, 1,
     [](const Engine& e, int s, float* v) { put(v, at(e.particles, s).spread); }},
    {"ms per tick (speed)", "speed", FieldWidget::Int, 1,
     [](const Engine& e, int s, float* v) { put(v, float(at(e.particles, s).tickInterval)); }},
    {"birth box half edges (volume)", "volume", FieldWidget::Float, 3,
     [](const Engine& e, int s, float* v) {
         // The volume is stored as full box edges and shown halved, the form the volume statement
         // takes. A stored edge of 4 shows as 2, and an edit sends the halved figure as the
         // command value.
         const Vec3& b = at(e.particles, s).volume;
         put(v, b[0] / 2, b[1] / 2, b[2] / 2);
     }},
    {"random colours (casual)", "casual", FieldWidget::Flag, 1,
     [](const Engine& e, int s, float* v) { put(v, on(at(e.particles, s).randomColours)); }},
    {"object space (space)", "space", FieldWidget::Flag, 1,
     [](const Engine& e, int s, float* v) { put(v, on(!at(e.particles, s).worldSpace)); }},
    {"object, points", nullptr, FieldWidget::Int, 2,
     [](const Engine& e, int s, float* v) {
         // Read-only: the object index and the number of attachment points.
         const cParticle& p = at(e.particles, s);
         put(v, float(p.objectIndex), float(p.attachments.size()));
     }},
};

// Flare rows. The colour row's alpha is the last visibility, so the alpha shown can move between
// frames.
const FieldRow kFlareFields[] = {
    {"active", "active", FieldWidget::Flag, 1, [](const Engine& e, int s, float* v) { put(v, on(at(e.flares, s).active)); }},
    {"position", "position", FieldWidget::Float, 3,
     [](const Engine& e, int s, float* v) {
         // The stored z is negated back, as for objects and particles.
         const cFlare& f = at(e.flares, s);
         put(v, f.position[0], f.position[1], neg(f.position[2]));
     }},
    {"colour (alpha: last visibility)", "color", FieldWidget::Colour, 4,
     [](const Engine& e, int s, float* v) { putAll(v, at(e.flares, s).colour, 4); }},
    {"size", "size", FieldWidget::Float, 1, [](const Engine& e, int s, float* v) { put(v, at(e.flares, s).size); }},
    {"test (0 none, 1 depth, 2 occlusion)", "test", FieldWidget::Int, 1,
     [](const Engine& e, int s, float* v) { put(v, float(at(e.flares, s).testMode)); }},
    {"fade ms (speed)", "speed", FieldWidget::Int, 1,
     [](const Engine& e, int s, float* v) { put(v, float(at(e.flares, s).fadeInterval)); }},
    {"texture cycle ms (change)", "change", FieldWidget::Int, 1,
     [](const Engine& e, int s, float* v) { put(v, float(at(e.flares, s).textureInterval)); }},
    {"lens: strength, glare, segments, filled", "lens", FieldWidget::Float, 4,
     [](const Engine& e, int s, float* v) {
         // Four mixed values share one lens record: strength and glare as floats, segments
         // converted from an integer, and filled as 1 or 0. All are edited in one Float widget.
         const cFlare& f = at(e.flares, s);
         put(v, f.lensStrength, f.glare, float(f.segments), on(f.filled));
     }},
    {"chain (set)", "set", FieldWidget::Int, 1,
     [](const Engine& e, int s, float* v) { put(v, float(at(e.flares, s).lensType)); }},
    {"object, points, textures", nullptr, FieldWidget::Int, 3,
     [](const Engine& e, int s, float* v) {
         // Read-only counts: the object index, the attachment points and the loaded textures.
         const cFlare& f = at(e.flares, s);
         put(v, float(f.objectIndex), float(f.attachments.size()), float(f.textures.size()));
     }},
};

// Texture graphics rows. defobj takes object, mesh and material in that order.
const FieldRow kTexgfxFields[] = {
    {"active", "active", FieldWidget::Flag, 1, [](const Engine& e, int s, float* v) { put(v, on(at(e.texgfxs, s).active)); }},
    {"object, mesh, material (defobj)", "defobj", FieldWidget::Int, 3,
     [](const Engine& e, int s, float* v) {
         // The three indices of the defobj record, read from one lookup.
         const cTexgfx& t = at(e.texgfxs, s);
         put(v, float(t.objectIndex), float(t.meshIndex), float(t.materialIndex));
     }},
    {"target", "target", FieldWidget::Int, 1, [](const Engine& e, int s, float* v) { put(v, float(at(e.texgfxs, s).target)); }},
    {"cycle ms (change)", "change", FieldWidget::Int, 1,
     [](const Engine& e, int s, float* v) { put(v, float(at(e.texgfxs, s).changeInterval)); }},
    {"scroll du, dv, ms (shift)", "shift", FieldWidget::Float, 3,
     [](const Engine& e, int s, float* v) {
         // The scroll steps are floats and the interval is an integer, shown together in one Float
         // widget for the shift record.
         const cTexgfx& t = at(e.texgfxs, s);
         put(v, t.scrollU, t.scrollV, float(t.scrollInterval));
     }},
    {"render camera position", "position", FieldWidget::Float, 3,
     [](const Engine& e, int s, float* v) { putAll(v, at(e.texgfxs, s).cameraPosition, 3); }},
    {"render camera angle", "angle", FieldWidget::Float, 3,
     [](const Engine& e, int s, float* v) { putAll(v, at(e.texgfxs, s).cameraAngles, 3); }},
    {"render ms, -, fov (reflect)", "reflect", FieldWidget::Int, 3,
     [](const Engine& e, int s, float* v) {
         // The middle place is always 0 and labelled "-". An edit of this row therefore sends 0
         // there, between the interval and the field of view.
         const cTexgfx& t = at(e.texgfxs, s);
         put(v, float(t.renderInterval), 0, float(t.fieldOfView));
     }},
    {"mode, cycling, scrolling, rendering", nullptr, FieldWidget::Int, 4,
     [](const Engine& e, int s, float* v) {
         // Read-only: the mode, then three state flags as 1 or 0.
         const cTexgfx& t = at(e.texgfxs, s);
         put(v, float(t.mode), on(t.cycling), on(t.scrolling), on(t.rendering));
     }},
};

// Shadow rows. Active has no word, so it is shown disabled. In kindTable the label is not exactly
// "active", so the table shows on/off text, and the shadow is switched on by the active button
// from kShadowActions.
const FieldRow kShadowFields[] = {
    {"active (switched on by its button)", nullptr, FieldWidget::Flag, 1,
     [](const Engine& e, int s, float* v) { put(v, on(at(e.shadows, s).active)); }},
    {"object, caster (defobj)", "defobj", FieldWidget::Int, 2,
     [](const Engine& e, int s, float* v) {
         // Shadowed object and casting object, posted together as defobj.
         const cShadow& h = at(e.shadows, s);
         put(v, float(h.object), float(h.caster));
     }},
    {"colour", "color", FieldWidget::Colour, 4, [](const Engine& e, int s, float* v) { putAll(v, at(e.shadows, s).colour, 4); }},
    {"from lights switched off (nolight)", "nolight", FieldWidget::Flag, 1,
     [](const Engine& e, int s, float* v) { put(v, on(at(e.shadows, s).nolight)); }},
    {"show the volume", "volume", FieldWidget::Flag, 1,
     [](const Engine& e, int s, float* v) { put(v, on(at(e.shadows, s).volume)); }},
    {"length (setlen)", "setlen", FieldWidget::Int, 1,
     [](const Engine& e, int s, float* v) { put(v, float(at(e.shadows, s).extrusion)); }},
};

// CSG rows. Like shadows, active is read-only here and switched on by its action button.
const FieldRow kCsgFields[] = {
    {"active (switched on by its button)", nullptr, FieldWidget::Flag, 1,
     [](const Engine& e, int s, float* v) { put(v, on(at(e.csgs, s).active)); }},
    {"intersection (opmode)", "opmode", FieldWidget::Flag, 1,
     [](const Engine& e, int s, float* v) { put(v, on(at(e.csgs, s).intersect)); }},
    {"object a (object1)", "object1", FieldWidget::Int, 1,
     [](const Engine& e, int s, float* v) { put(v, float(at(e.csgs, s).object1)); }},
    {"object b (object2)", "object2", FieldWidget::Int, 1,
     [](const Engine& e, int s, float* v) { put(v, float(at(e.csgs, s).object2)); }},
};

// Skybox rows. The stored half size is doubled for display, so halfSize 50 shows as 100, the form
// the size statement takes.
const FieldRow kSkyboxFields[] = {
    {"active", "active", FieldWidget::Flag, 1, [](const Engine& e, int s, float* v) { put(v, on(at(e.skybox, s).active)); }},
    {"size", "size", FieldWidget::Int, 1, [](const Engine& e, int s, float* v) { put(v, float(at(e.skybox, s).halfSize * 2)); }},
    {"rotation", "rotation", FieldWidget::Float, 3, [](const Engine& e, int s, float* v) { putAll(v, at(e.skybox, s).rotation, 3); }},
    {"colour", "color", FieldWidget::Colour, 3, [](const Engine& e, int s, float* v) { putAll(v, at(e.skybox, s).colour, 3); }},
    {"first face texture", nullptr, FieldWidget::Int, 1,
     [](const Engine& e, int s, float* v) { put(v, float(at(e.skybox, s).faceTexture)); }},
};

// Blur rows. The interval counts frames, not milliseconds.
const FieldRow kBlurFields[] = {
    {"active", "active", FieldWidget::Flag, 1, [](const Engine& e, int s, float* v) { put(v, on(at(e.blur, s).active)); }},
    {"tint", "color", FieldWidget::Colour, 4, [](const Engine& e, int s, float* v) { putAll(v, at(e.blur, s).tint, 4); }},
    {"frames between captures (duration)", "duration", FieldWidget::Int, 1,
     [](const Engine& e, int s, float* v) { put(v, float(at(e.blur, s).interval)); }},
    {"replay half width, height (scale)", "scale", FieldWidget::Float, 2,
     [](const Engine& e, int s, float* v) {
         // The half width and half height go out in one scale record.
         const cBlur& b = at(e.blur, s);
         put(v, b.halfWidth, b.halfHeight);
     }},
};

// Glow rows. The colour's alpha is the weight of each copy, and the texture size is read-only.
const FieldRow kGlowFields[] = {
    {"active", "active", FieldWidget::Flag, 1, [](const Engine& e, int s, float* v) { put(v, on(at(e.glow, s).active)); }},
    {"colour (alpha: copy weight)", "color", FieldWidget::Colour, 4,
     [](const Engine& e, int s, float* v) { putAll(v, at(e.glow, s).colour, 4); }},
    {"copies (numelems)", "numelems", FieldWidget::Int, 1, [](const Engine& e, int s, float* v) { put(v, float(at(e.glow, s).passes)); }},
    {"spacing (offset)", "offset", FieldWidget::Int, 1,
     [](const Engine& e, int s, float* v) { put(v, float(at(e.glow, s).passOffset)); }},
    {"texture size", nullptr, FieldWidget::Int, 1, [](const Engine& e, int s, float* v) { put(v, float(at(e.glow, s).textureSize)); }},
};

// Bloom rows. The four threshold components are edited with a four-place colour widget.
const FieldRow kBloomFields[] = {
    {"active", "active", FieldWidget::Flag, 1, [](const Engine& e, int s, float* v) { put(v, on(at(e.bloom, s).active)); }},
    {"threshold (color)", "color", FieldWidget::Colour, 4,
     [](const Engine& e, int s, float* v) { putAll(v, at(e.bloom, s).threshold, 4); }},
    {"full screen", "fullscreen", FieldWidget::Flag, 1,
     [](const Engine& e, int s, float* v) { put(v, on(at(e.bloom, s).fullscreen)); }},
    {"copies (numelems)", "numelems", FieldWidget::Int, 1, [](const Engine& e, int s, float* v) { put(v, float(at(e.bloom, s).passes)); }},
    {"spacing (offset)", "offset", FieldWidget::Int, 1,
     [](const Engine& e, int s, float* v) { put(v, float(at(e.bloom, s).passOffset)); }},
    {"texture size", nullptr, FieldWidget::Int, 1, [](const Engine& e, int s, float* v) { put(v, float(at(e.bloom, s).textureSize)); }},
};

// Baker rows. There is no active row, so kindTable falls back to the on/off text from kind.active.
// The scene, skybox and baker records carry no slot (see editRecord).
const FieldRow kRadioFields[] = {
    {"gain (litpower)", "litpower", FieldWidget::Float, 1, [](const Engine& e, int s, float* v) { put(v, at(e.radio, s).lightPower); }},
    {"lightmap side (lmsize)", "lmsize", FieldWidget::Int, 1,
     [](const Engine& e, int s, float* v) { put(v, float(at(e.radio, s).lightmapSize)); }},
    {"view side (scrsize)", "scrsize", FieldWidget::Int, 1,
     [](const Engine& e, int s, float* v) { put(v, float(at(e.radio, s).sampleSize)); }},
    {"view angle (lmangle)", "lmangle", FieldWidget::Int, 1,
     [](const Engine& e, int s, float* v) { put(v, float(at(e.radio, s).defaultViewAngle)); }},
    {"subdivision (polydiv)", "polydiv", FieldWidget::Int, 1,
     [](const Engine& e, int s, float* v) { put(v, float(at(e.radio, s).defaultSubdivision)); }},
    {"dark level", "darklevel", FieldWidget::Int, 1,
     [](const Engine& e, int s, float* v) { put(v, float(at(e.radio, s).darkLevel)); }},
    {"save files (savemode)", "savemode", FieldWidget::Flag, 1,
     [](const Engine& e, int s, float* v) { put(v, on(at(e.radio, s).saveMode)); }},
};

// Commands without values, offered as buttons.
const ActionRow kObjectActions[] = {{"update", "redo the visibility test"}, {"lmreset", "mesh coordinates for lightmaps"}};
// Action rows pair a command word with hover text. Pressing the button posts the word with no
// values.
const ActionRow kFramerActions[] = {{"start", "play from frame 0"}};
const ActionRow kWaterActions[] = {{"sorttriangles", "rewrite as grid quads"}};
const ActionRow kFluidActions[] = {{"sortfaces", "rewrite as grid quads"}};
const ActionRow kShadowActions[] = {{"active", "switch on"}};
const ActionRow kCsgActions[] = {{"active", "switch on"}};
// calc runs the bake, which blocks rendering while it lasts. texreset releases every lightmap.
const ActionRow kRadioActions[] = {{"calc", "bake (blocks the renderer)"}, {"texreset", "release every lightmap"}};
const ActionRow kSceneActions[] = {{"save", "screenshot"}};

// ---- summaries shown in the tables ----

void objectSummary(const Engine& e, int s, char* out, int n) {
    const cObject& o = at(e.objects, s);
    // z is negated back so the table shows the same position as the position row.
    snprintf(out, size_t(n), "%s  (%g, %g, %g)  %d meshes", o.name, double(o.position[0]), double(o.position[1]),
             double(neg(o.position[2])), o.meshCount);
}
// A free light shows its position with z negated back, and a following light names its object,
// matching the light position reader.
void lightSummary(const Engine& e, int s, char* out, int n) {
    const cLight& l = at(e.lights, s);
    if (l.object == -1)
        snprintf(out, size_t(n), "free  (%g, %g, %g)", double(l.position[0]), double(l.position[1]),
                 double(neg(l.position[2])));
    else
        snprintf(out, size_t(n), "follows object %d", l.object);
}
// A negative target means the framer drives the camera. Otherwise the target is an object index.
void framerSummary(const Engine& e, int s, char* out, int n) {
    const cFramer& f = at(e.framers, s);
    if (f.target < 0)
        snprintf(out, size_t(n), "camera, %d keys, frame %d", f.keyCount, f.currentFrame);
    else
        snprintf(out, size_t(n), "object %d, %d keys, frame %d", f.target, f.keyCount, f.currentFrame);
}
// One line for the deformer: its object and its interval.
void deformSummary(const Engine& e, int s, char* out, int n) {
    snprintf(out, size_t(n), "object %d every %d ms", at(e.deformers, s).object, at(e.deformers, s).interval);
}
// The "(not bound)" marker is added only when the water has no bound grid.
void waterSummary(const Engine& e, int s, char* out, int n) {
    const cWater& w = at(e.waters, s);
    snprintf(out, size_t(n), "object %d mesh %d%s", w.objectIndex, w.meshIndex, w.bound ? "" : " (not bound)");
}
// Same layout as the water summary, with the fluid's own bound flag.
void fluidSummary(const Engine& e, int s, char* out, int n) {
    const cFluide& f = at(e.fluids, s);
    snprintf(out, size_t(n), "object %d mesh %d%s", f.objectIndex, f.meshIndex, f.bound ? "" : " (not bound)");
}
// Counts live particles by scanning the whole pool for life > 0, then shows that against the pool
// size. For example, 12 of 50 alive.
void particleSummary(const Engine& e, int s, char* out, int n) {
    const cParticle& p = at(e.particles, s);
    int alive = 0;
    for (const Particle& q : p.particles) alive += q.life > 0 ? 1 : 0;
    snprintf(out, size_t(n), "%d of %d alive%s", alive, int(p.count), p.objectIndex >= 0 ? ", on an object" : "");
}
// The flare position is shown in script form, with z negated back.
void flareSummary(const Engine& e, int s, char* out, int n) {
    const cFlare& f = at(e.flares, s);
    snprintf(out, size_t(n), "(%g, %g, %g) size %g", double(f.position[0]), double(f.position[1]),
             double(neg(f.position[2])), double(f.size));
}
// Texture graphics: object, mesh, material and target in one line.
void texgfxSummary(const Engine& e, int s, char* out, int n) {
    const cTexgfx& t = at(e.texgfxs, s);
    snprintf(out, size_t(n), "object %d mesh %d material %d, target %d", t.objectIndex, t.meshIndex, t.materialIndex,
             t.target);
}
// Shadowed object and caster, as the defobj record orders them.
void shadowSummary(const Engine& e, int s, char* out, int n) {
    snprintf(out, size_t(n), "object %d cast by %d", at(e.shadows, s).object, at(e.shadows, s).caster);
}
// Reads as "a and b" for an intersection and "a without b" otherwise.
void csgSummary(const Engine& e, int s, char* out, int n) {
    const cCSG& c = at(e.csgs, s);
    snprintf(out, size_t(n), "%d %s %d", c.object1, c.intersect ? "and" : "without", c.object2);
}
// The face name is shown as stored in the skybox.
void skyboxSummary(const Engine& e, int s, char* out, int n) {
    snprintf(out, size_t(n), "faces %s", at(e.skybox, s).faceName.c_str());
}
// Used by kinds whose table line carries nothing beyond slot and active.
void plainSummary(const Engine&, int, char* out, int n) { snprintf(out, size_t(n), "-"); }

// The array length N is deduced, so a row table can grow without a separate count to keep in step.
template <int N>
std::span<const FieldRow> rows(const FieldRow (&r)[N]) {
    return r;
}
// Same as rows, for action tables.
template <int N>
std::span<const ActionRow> actions(const ActionRow (&r)[N]) {
    return r;
}

// Order here is the order of the tables in drawScenePanel and of the search in findView, which
// returns the first entry whose classId matches. Kinds with no action buttons pass an empty span.
const KindView kViews[] = {
    {kClassObject, "Objects", rows(kObjectFields), actions(kObjectActions), objectSummary},
    {kClassLight, "Lights", rows(kLightFields), {}, lightSummary},
    {kClassFramer, "Keyframe animators", rows(kFramerFields), actions(kFramerActions), framerSummary},
    {kClassDeform, "Deformers", rows(kDeformFields), {}, deformSummary},
    {kClassParticle, "Particle emitters", rows(kParticleFields), {}, particleSummary},
    {kClassFlare, "Lens flares", rows(kFlareFields), {}, flareSummary},
    {kClassWater, "Water", rows(kWaterFields), actions(kWaterActions), waterSummary},
    {kClassFluid, "Fluids", rows(kFluidFields), actions(kFluidActions), fluidSummary},
    {kClassTexgfx, "Texture graphics", rows(kTexgfxFields), {}, texgfxSummary},
    {kClassShadow, "Shadows", rows(kShadowFields), actions(kShadowActions), shadowSummary},
    {kClassCsg, "CSG", rows(kCsgFields), actions(kCsgActions), csgSummary},
    {kClassSkybox, "Skybox", rows(kSkyboxFields), {}, skyboxSummary},
    {kClassBlur, "Blur", rows(kBlurFields), {}, plainSummary},
    {kClassGlow, "Glow", rows(kGlowFields), {}, plainSummary},
    {kClassBloom, "Bloom", rows(kBloomFields), {}, plainSummary},
    {kClassRadio, "Lightmap baker", rows(kRadioFields), actions(kRadioActions), plainSummary},
};

// The scene view is kept out of kViews, so it gets no table. elementDetails reaches it through the
// kScene class check, and sceneView returns it.
const KindView kSceneView = {kClassScene, "Scene", rows(kSceneFields), actions(kSceneActions), plainSummary};

// ---- edits ----

// The record a statement setting `word` of the element to `values` sends.
void post(Engine& e, int classId, int slot, const char* word, const float* values, int count) {
    // The record is only queued here. It takes effect when the queued edits run, in the same place
    // as the script's records.
    queueInspectorEdit(e, editRecord(classId, slot, word, values, count));
}

// Draws one field row and posts a record when the user changes it. The row's reader fills the
// buffer before the widget and again on every frame, so the widget always starts from the engine's
// current value.
bool fieldEditor(Engine& e, const KindView& view, int slot, const FieldRow& f) {
    // Zeroed so rows filling fewer than four places, or readers that write nothing, leave defined
    // values.
    float v[4] = {};
    f.read(e, slot, v);
    // The label becomes the ImGui id scope, so labels within one kind's rows must be distinct for
    // their widgets to keep separate state.
    ImGui::PushID(f.label);
    bool changed = false;
    // A row with no command word stays visible but cannot be edited. BeginDisabled and EndDisabled
    // must pair, so both test the same condition.
    if (!f.word) ImGui::BeginDisabled();
    switch (f.widget) {
        case FieldWidget::Flag: {
            // The flag is decoded from v[0] and written back as exactly 1 or 0, the form the
            // record sends.
            bool b = v[0] != 0.0f;
            changed = ImGui::Checkbox(f.label, &b);
            v[0] = b ? 1.0f : 0.0f;
            break;
        }
        case FieldWidget::Int: {
            // The values come from integers through float, so int() gives them back exactly. All
            // four places are converted, which is why the buffer is zeroed.
            int n[4] = {int(v[0]), int(v[1]), int(v[2]), int(v[3])};
            // Drags count signed 32-bit ints, f.count at once, at 0.2 per pixel of mouse motion.
            changed = ImGui::DragScalarN(f.label, ImGuiDataType_S32, n, f.count, 0.2f);
            for (int i = 0; i < 4; ++i) v[i] = float(n[i]);
            break;
        }
        // Floats drag at 0.1 per pixel and are edited in place in the buffer.
        case FieldWidget::Float: changed = ImGui::DragScalarN(f.label, ImGuiDataType_Float, v, f.count, 0.1f); break;
        case FieldWidget::Colour:
            // Four-place colours also edit alpha. Float mode keeps the components as 0..1 floats,
            // with no rounding to bytes.
            changed = f.count == 4 ? ImGui::ColorEdit4(f.label, v, ImGuiColorEditFlags_Float)
                                   : ImGui::ColorEdit3(f.label, v, ImGuiColorEditFlags_Float);
            break;
    }
    if (!f.word) ImGui::EndDisabled();
    // The tooltip previews the record the current (possibly just edited) values would send,
    // followed by the word's signature and description.
    if (f.word && ImGui::IsItemHovered()) {
        char text[200];
        describeRecord(editRecord(view.classId, slot, f.word, v, f.count), text, sizeof text);
        const CommandClassInfo* c = commandClassInfo(view.classId);
        // When the class or the word is missing from the vocabulary, both tooltip lines are empty.
        const CommandWord* w = c ? exactWord(*c, f.word) : nullptr;
        ImGui::SetTooltip("%s\n%s\n%s", text, w ? commandSignature(*c, *w).c_str() : "", w ? w->description : "");
    }
    ImGui::PopID();
    // Posted after the id scope is popped and only for editable rows. While dragging, the widget
    // reports a change on each frame the value moves, so each such frame queues one record.
    if (changed && f.word) post(e, view.classId, slot, f.word, v, f.count);
    return changed;
}

// Draws one button per action on a single row and posts the word with no values when pressed.
void actionButtons(Engine& e, const KindView& view, int slot) {
    for (const ActionRow& a : view.actions) {
        char label[64];
        // The visible text is the word. The "##" suffix repeats it in the id, so equal words give
        // equal ids. snprintf cuts off words that would overflow 64 bytes.
        snprintf(label, sizeof label, "%s##%s", a.word, a.word);
        if (ImGui::SmallButton(label)) post(e, view.classId, slot, a.word, nullptr, 0);
        if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", a.what);
        // Keeps every button on one line. NewLine afterwards ends the row, so the next widget
        // starts below.
        ImGui::SameLine();
    }
    ImGui::NewLine();
}

// Any statement of the element's class, its word chosen from the vocabulary.
void commandComposer(Engine& e, Inspector& in, int classId, int slot) {
    // No composer is drawn when the class has no vocabulary or no words.
    const CommandClassInfo* c = commandClassInfo(classId);
    if (!c || c->words.empty()) return;
    // The chosen word and typed values live in the Inspector across frames. They are reset only
    // when the class changes, so values typed for one word carry over when another word of the
    // same class is chosen.
    if (in.composeClass != classId) {
        in.composeClass = classId;
        in.composeWord = 0;
        in.composeValues.fill(0);
    }
    heading("Any command");
    // Guards a stored index past the end of this class's word list, falling back to the first
    // word.
    if (in.composeWord >= int(c->words.size())) in.composeWord = 0;
    const CommandWord& chosen = c->words[size_t(in.composeWord)];
    if (ImGui::BeginCombo("word", chosen.word)) {
        for (int i = 0; i < int(c->words.size()); ++i) {
            if (ImGui::Selectable(c->words[size_t(i)].word, i == in.composeWord)) in.composeWord = i;
            // Each word's description is shown while hovering it in the list.
            if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", c->words[size_t(i)].description);
        }
        ImGui::EndCombo();
    }
    // Looked up again because a selection in the combo may have changed the index during this
    // frame, which would leave the earlier reference pointing at the old word.
    const CommandWord& w = c->words[size_t(in.composeWord)];
    // One input per value the word takes, labelled with the value's name. PushID(i) keeps the
    // inputs apart even if two names match.
    const int n = valueCount(w);
    for (int i = 0; i < n; ++i) {
        ImGui::PushID(i);
        ImGui::InputFloat(w.values[i], &in.composeValues[size_t(i)], 0, 0, "%g");
        ImGui::PopID();
    }
    char text[200];
    // The preview is built before the button, so it always shows what pressing run would send, the
    // slot included when the class needs it.
    describeRecord(editRecord(classId, slot, w.word, in.composeValues.data(), n), text, sizeof text);
    if (ImGui::Button("run")) post(e, classId, slot, w.word, in.composeValues.data(), n);
    ImGui::SameLine();
    ImGui::TextUnformatted(text);
    ImGui::TextDisabled("%s: %s", commandSignature(*c, w).c_str(), w.description);
}

// Per-mesh tree nodes for an object. Each edit posts an object word whose first value is the mesh
// index.
void objectMeshes(Engine& e, int slot) {
    const cObject& o = at(e.objects, slot);
    for (int m = 0; m < o.meshCount; ++m) {
        const cMesh& mesh = o.meshes[m];
        ImGui::PushID(m);
        if (ImGui::TreeNode("mesh", "mesh %d '%s': %d vertices, %d groups, visible %d", m, mesh.name, mesh.vertexCount,
                            mesh.materialCount, mesh.visible)) {
            // tmode takes the mesh index, then the blend mode.
            int mode = mesh.blendMode;
            if (ImGui::DragInt("blend mode (tmode)", &mode, 0.1f)) {
                const float v[2] = {float(m), float(mode)};
                post(e, kClassObject, slot, "tmode", v, 2);
            }
            for (int g = 0; g < mesh.materialCount; ++g) {
                const cMaterial& mat = mesh.materials[g];
                ImGui::PushID(g);
                ImGui::Text("group %d: %d faces%s", g, mat.faceCount, mat.transparent ? ", transparent" : "");
                // A working copy of the group's diffuse colour, compared below against the stored
                // one.
                float c[4] = {mat.diffuse[0], mat.diffuse[1], mat.diffuse[2], mat.diffuse[3]};
                if (ImGui::ColorEdit4("diffuse (matcol)", c, ImGuiColorEditFlags_Float)) {
                    // The colour is set one channel per statement. Only the channels that differ
                    // from the stored colour are posted, so dragging red alone sends matcolr with
                    // mesh, group and the new red.
                    static const char* const words[4] = {"matcolr", "matcolg", "matcolb", "matcola"};
                    for (int k = 0; k < 4; ++k) {
                        if (c[k] == mat.diffuse[size_t(k)]) continue;
                        const float v[3] = {float(m), float(g), c[k]};
                        post(e, kClassObject, slot, words[k], v, 3);
                    }
                }
                // mattex takes mesh, group and the base texture id.
                int base = mat.texture[kTexBase];
                if (ImGui::DragInt("base texture (mattex)", &base, 0.1f)) {
                    const float v[3] = {float(m), float(g), float(base)};
                    post(e, kClassObject, slot, "mattex", v, 3);
                }
                // The other texture slots are shown read-only.
                ImGui::TextDisabled("textures: emboss %d/%d normal %d specular %d environment %d lightmap %d",
                                    mat.texture[kTexEmboss], mat.texture[kTexInverseEmboss], mat.texture[kTexNormal],
                                    mat.texture[kTexSpecular], mat.texture[kTexEnvironment], mat.texture[kTexLightmap]);
                ImGui::PopID();
            }
            ImGui::TreePop();
        }
        ImGui::PopID();
    }
}

// Lists the keys of a framer under a collapsible node and edits frame, position and rotation one
// key at a time.
void framerKeys(Engine& e, int slot) {
    const cFramer& f = at(e.framers, slot);
    if (!ImGui::TreeNode("keys", "%d keys", f.keyCount)) return;
    // Bounded by both the key count and the vector size, so a count larger than the stored keys
    // never indexes past the vector.
    for (int k = 0; k < f.keyCount && k < int(f.keys.size()); ++k) {
        const FramerKey& key = f.keys[size_t(k)];
        ImGui::PushID(k);
        int frame = key.frame;
        ImGui::Text("key %d", k);
        // frames takes the key index and then the frame number.
        if (ImGui::DragInt("frame", &frame, 0.2f)) {
            const float v[2] = {float(k), float(frame)};
            post(e, kClassFramer, slot, "frames", v, 2);
        }
        float p[3] = {key.position[0], key.position[1], key.position[2]};
        // Key positions are shown and sent as stored, with no z negation. The record carries the
        // key index, then x, y, z.
        if (ImGui::DragFloat3("position", p, 0.1f)) {
            const float v[4] = {float(k), p[0], p[1], p[2]};
            post(e, kClassFramer, slot, "position", v, 4);
        }
        float r[3] = {key.rotation[0], key.rotation[1], key.rotation[2]};
        // Rotation follows the same layout as position, under the rotation word.
        if (ImGui::DragFloat3("rotation", r, 0.1f)) {
            const float v[4] = {float(k), r[0], r[1], r[2]};
            post(e, kClassFramer, slot, "rotation", v, 4);
        }
        ImGui::PopID();
    }
    ImGui::TreePop();
}

void elementDetails(Engine& e, Inspector& in) {
    // The scene is found by class id. Every other class is looked up in kViews, and an unknown
    // class draws nothing.
    const KindView* view = in.selectedClass == kClassScene ? &kSceneView : findView(in.selectedClass);
    if (!view) return;
    // Checked before any reader runs, because at() dereferences without a test. A freed slot shows
    // a note instead.
    if (view != &kSceneView && !elementExists(e, in.selectedClass, in.selectedSlot)) {
        ImGui::TextDisabled("%s %d no longer exists", classWord(in.selectedClass), in.selectedSlot);
        return;
    }
    if (view == &kSceneView)
        ImGui::Text("scene");
    else
        ImGui::Text("%s %d", classWord(view->classId), in.selectedSlot);
    ImGui::TextDisabled("values as a script writes them; each edit runs that statement");
    // Widgets take 55% of the width, leaving room for their labels. The push is matched by the pop
    // at the end.
    ImGui::PushItemWidth(ImGui::GetContentRegionAvail().x * 0.55f);
    for (const FieldRow& f : view->fields) fieldEditor(e, *view, in.selectedSlot, f);
    if (!view->actions.empty()) actionButtons(e, *view, in.selectedSlot);
    // Objects and framers get their nested mesh or key editors after the common rows and buttons.
    if (view->classId == kClassObject) objectMeshes(e, in.selectedSlot);
    if (view->classId == kClassFramer) framerKeys(e, in.selectedSlot);
    // The composer comes last for every view, the scene included. It draws nothing when the class
    // has no words.
    commandComposer(e, in, view->classId, in.selectedSlot);
    ImGui::PopItemWidth();
}

// Shows one collapsible table for a kind, listing only the occupied slots below its high-water
// count.
void kindTable(Engine& e, Inspector& in, const KindView& view, const ElementKind& kind) {
    std::vector<int> used;
    for (int i = 0; i < kind.slots.count(e); ++i)
        if (kind.slots.occupied(e, i)) used.push_back(i);
    char title[96];
    // The "###" part fixes the header's id to the title, so the collapsed or open state survives
    // the counts changing in the visible text.
    snprintf(title, sizeof title, "%s: %zu used of %d (high water %d)###%s", view.title, used.size(),
             kind.slots.capacity, kind.slots.count(e), view.title);
    if (!ImGui::CollapsingHeader(title)) return;
    if (used.empty()) {
        ImGui::TextDisabled("  none");
        return;
    }
    // Sized for up to eight rows plus the header, with more scrolling. For example, 3 used slots
    // give 4 row heights and 20 give 9.
    const float height = ImGui::GetFrameHeightWithSpacing() * float(std::min<size_t>(used.size(), 8) + 1);
    if (!ImGui::BeginTable(view.title, 3, ImGuiTableFlags_RowBg | ImGuiTableFlags_ScrollY, ImVec2(0, height))) return;
    // Freezes the header row so it stays in place while the rows scroll.
    ImGui::TableSetupScrollFreeze(0, 1);
    ImGui::TableSetupColumn("slot", ImGuiTableColumnFlags_WidthFixed, 40);
    ImGui::TableSetupColumn("active", ImGuiTableColumnFlags_WidthFixed, 44);
    ImGui::TableSetupColumn("");
    ImGui::TableHeadersRow();
    // The active column is a checkbox only when the first row is labelled exactly "active" and has
    // a word. Shadow, CSG and baker views fail that test, so their active state is shown as on/off
    // text instead.
    const FieldRow* active = !view.fields.empty() && strcmp(view.fields[0].label, "active") == 0 ? &view.fields[0] : nullptr;
    // The clipper submits only the rows in view, so a large table costs only its visible rows per
    // frame.
    ImGuiListClipper clipper;
    clipper.Begin(int(used.size()));
    while (clipper.Step()) {
        for (int r = clipper.DisplayStart; r < clipper.DisplayEnd; ++r) {
            const int slot = used[size_t(r)];
            ImGui::TableNextRow();
            ImGui::PushID(slot);
            ImGui::TableSetColumnIndex(0);
            char label[16];
            snprintf(label, sizeof label, "%d", slot);
            const bool selected = in.selectedClass == view.classId && in.selectedSlot == slot;
            // The selectable spans all columns to act as the row's click target. AllowItemOverlap
            // still lets the active checkbox drawn over it take clicks.
            if (ImGui::Selectable(label, selected, ImGuiSelectableFlags_SpanAllColumns | ImGuiSelectableFlags_AllowItemOverlap)) {
                in.selectedClass = view.classId;
                in.selectedSlot = slot;
            }
            ImGui::TableSetColumnIndex(1);
            // The column reads active state through the kind, not the field reader, so it works
            // for kinds with no active row.
            bool on = kind.active(e, slot);
            if (active && active->word) {
                if (ImGui::Checkbox("##active", &on)) {
                    const float v[1] = {on ? 1.0f : 0.0f};
                    post(e, view.classId, slot, active->word, v, 1);
                }
            } else {
                ImGui::TextUnformatted(on ? "on" : "off");
            }
            ImGui::TableSetColumnIndex(2);
            char summary[160];
            view.summary(e, slot, summary, sizeof summary);
            ImGui::TextUnformatted(summary);
            ImGui::PopID();
        }
    }
    ImGui::EndTable();
}

}  // namespace

// Builds the command record a script statement would produce. The class id goes in the state byte
// and the word in the name.
CommandRecord editRecord(int classId, int slot, const char* word, const float* values, int count) {
    CommandRecord rec;
    rec.state = static_cast<uint8_t>(classId);
    setCommandName(rec, word);
    // Scene, skybox and baker statements put their values from a0; the others give
    // the element first.
    const bool indexed = elementFirst(classId);
    // Only five value places exist. Values beyond what fits are dropped, one sooner when the slot
    // takes a0.
    float* a[5] = {&rec.a0, &rec.a1, &rec.a2, &rec.a3, &rec.a4};
    int next = 0;
    // Object 3 with position (1, 2, 3) gives a0=3, a1=1, a2=2, a3=3. A scene fov of 60 gives
    // a0=60.
    if (indexed) *a[next++] = float(slot);
    for (int i = 0; i < count && next < 5; ++i) *a[next++] = values[i];
    return rec;
}

std::span<const KindView> kindViews() { return kViews; }
const KindView& sceneView() { return kSceneView; }

// Linear search of kViews. The scene view is not found here.
const KindView* findView(int classId) {
    for (const KindView& v : kViews)
        if (v.classId == classId) return &v;
    return nullptr;
}

// False for an unknown class, a negative slot, a slot at or past capacity, or an unoccupied slot.
// The bounds are tested before occupied is asked.
bool elementExists(const Engine& e, int classId, int slot) {
    const ElementKind* k = kindOf(classId);
    return k && slot >= 0 && slot < k->slots.capacity && k->slots.occupied(e, slot);
}

void drawScenePanel(Engine& e, Inspector& in) {
    // Picking the scene sets slot 0. The scene view ignores the slot, but editRecord still
    // receives it.
    if (ImGui::Selectable("Scene settings (camera, background, fog, projection, controls)",
                          in.selectedClass == kClassScene)) {
        in.selectedClass = kClassScene;
        in.selectedSlot = 0;
    }
    // The tables take 45% of the panel height, and the details child fills the rest.
    const float listHeight = ImGui::GetContentRegionAvail().y * 0.45f;
    if (ImGui::BeginChild("tables", ImVec2(0, listHeight), true)) {
        std::string none;
        // Kinds whose high-water count is zero get no table. Their titles are gathered into one
        // "none yet" line, while kinds with no kindOf entry are skipped entirely.
        for (const KindView& view : kViews) {
            const ElementKind* kind = kindOf(view.classId);
            if (!kind) continue;
            if (kind->slots.count(e) > 0)
                kindTable(e, in, view, *kind);
            else
                none += (none.empty() ? "" : ", ") + std::string(view.title);
        }
        if (!none.empty()) ImGui::TextWrapped("none yet: %s", none.c_str());
    }
    // EndChild must follow BeginChild whatever it returns, so it sits outside the if.
    ImGui::EndChild();
    if (ImGui::BeginChild("selected", ImVec2(0, 0), true)) {
        // A negative selected class means nothing has been chosen yet.
        if (in.selectedClass < 0)
            ImGui::TextDisabled("choose the scene settings or an element above");
        else
            elementDetails(e, in);
    }
    ImGui::EndChild();
}
