/*
 * Deformers live in the engine's deformer slots. newDeformer fills a slot aimed at an object, and
 * deformCommand sets its fields from script records matched by name. stepDeformers runs once per
 * frame and lets each due, active deformer grow, recolour, spin or move its object. A new deformer
 * stays inactive until an "active" record turns it on, and its first step is then due at once,
 * because nextDue starts at the creation tick.
 */
#include "scene/deform.h"

#include "core/engine.h"
#include "scene/object.h"
#include "script/command.h"
#include "script/vocabulary.h"

int newDeformer(Engine& e, int object) {
    int slot = e.deformers.firstFree();
    if (slot < 0) return -1;
    auto d = std::make_unique<cDeform>();
    d->object = static_cast<int16_t>(object);
    d->nextDue = e.frameTick;
    e.deformers.fill(slot, std::move(d));
    return slot;
}

void deleteDeformer(Engine& e, int slot) {
    if (!e.deformers.at(slot)) return;
    e.deformers.empty(slot);
}

namespace {

// In matching order: the first word the name contains wins.
constexpr CommandRow<cDeform> kDeformRows[] = {
    {"active", [](cDeform& d, const CommandRecord& r) { d.active = toInt(r.a1) != 0; }},
    {"object",
     [](cDeform& d, const CommandRecord& r) {
         // The object row also takes the step interval from a2.
         d.object = static_cast<int16_t>(toInt(r.a1));
         d.interval = static_cast<int16_t>(toInt(r.a2));
     }},
    {"speed", [](cDeform& d, const CommandRecord& r) { d.interval = static_cast<int16_t>(toInt(r.a1)); }},
    {"spin",
     [](cDeform& d, const CommandRecord& r) {
         d.spinIncrements = {r.a1, r.a2, r.a3};
         d.spinOn = true;
     }},
    {"position",
     [](cDeform& d, const CommandRecord& r) {
         d.moveIncrements = {r.a1, r.a2, r.a3};
         d.moveOn = true;
     }},
    {"blend",
     [](cDeform& d, const CommandRecord& r) {
         d.colourIncrements = {r.a1, r.a2, r.a3, r.a4};
         d.colourOn = 1;
     }},
    {"scale",
     [](cDeform& d, const CommandRecord& r) {
         d.scaleFactors = {r.a1, r.a2, r.a3};
         d.scaleIncrement = r.a4;
         d.scaleOn = true;
     }},
};
static_assert(rowsFollow(kDeformRows, kDeformWords), "the words of script/vocabulary.h, in order");

}  // namespace

// A name that no row matches leaves the deformer unchanged.
CommandResult deformCommand(Engine&, cDeform& d, const CommandRecord& r) {
    const int i = matchRow(r.name, kDeformRows);
    if (i < 0) return kCommandUnrecognised;
    kDeformRows[i].run(d, r);
    return kCommandDone;
}

void stepDeformer(Engine& e, cDeform& d) {
    cObject* o = e.objects.at(d.object);
    if (!d.active || !o || !o->active || tickBefore(e.frameTick, d.nextDue)) return;
    // The next step is scheduled from the current tick, not from the missed due time, so a late
    // frame never triggers catch-up steps.
    d.nextDue = tickAdd(e.frameTick, d.interval);
    if (d.scaleOn) {
        // A zero factor stays zero; the others grow, and growth compounds.
        for (float& f : d.scaleFactors)
            if (f != 0.0f) f += d.scaleIncrement;
        scaleVertices(*o, d.scaleFactors[0], d.scaleFactors[1], d.scaleFactors[2]);
    }
    if (d.colourOn && o->meshCount > 0 && o->meshes[0].materialCount > 0) {
        std::array<float, 4>& first = o->meshes[0].materials[0].diffuse;
        // Only the first group of the first mesh accumulates the increments. Its colour is then
        // copied to every group, so all groups end up with the same colour whatever they had
        // before.
        for (int c = 0; c < 4; ++c) first[c] += d.colourIncrements[c];
        std::array<float, 4> colour = first;
        for (int m = 0; m < o->meshCount; ++m)
            for (int g = 0; g < o->meshes[m].materialCount; ++g) {
                cMaterial& mat = o->meshes[m].materials[g];
                mat.diffuse = colour;
                // Once alpha falls below 1 the transparency flags are set, and this code does not
                // clear them again.
                if (colour[3] < 1.0f) mat.transparent = true;
            }
        if (colour[3] < 1.0f) o->hasTransparency = true;
    }
    if (d.spinOn) {
        o->rotation[0] += d.spinIncrements[0];
        o->rotation[1] += d.spinIncrements[1];
        // z is subtracted because the object record is in OpenGL convention.
        o->rotation[2] -= d.spinIncrements[2];
    }
    if (d.moveOn) {
        o->position[0] += d.moveIncrements[0];
        o->position[1] += d.moveIncrements[1];
        o->position[2] -= d.moveIncrements[2];
    }
    if (d.spinOn || d.moveOn) {
        // Only spin and move change the placement matrix; scaling acts on the vertices themselves.
        updateMatrix(*o);
        o->dirty = true;
    }
}

void stepDeformers(Engine& e) {
    for (int i = 0; i < e.deformers.count; ++i)
        if (cDeform* d = e.deformers.at(i)) stepDeformer(e, *d);
}
