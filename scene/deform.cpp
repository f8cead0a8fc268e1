#include "scene/deform.h"

#include "app/engine.h"

int newDeformer(Engine& e, int object) {
    int slot = e.deformers.firstFree();
    if (slot < 0) return -1;
    auto d = std::make_unique<cDeform>();
    d->engine = &e;
    d->object = static_cast<int16_t>(object);
    d->nextDue = e.frameTick;
    e.deformers.slot[slot] = std::move(d);
    if (e.counts[kDeformCount] < slot + 1) e.counts[kDeformCount] = slot + 1;
    return slot;
}

void deleteDeformer(Engine& e, int slot) {
    if (!e.deformers.at(slot)) return;
    e.deformers.slot[slot].reset();
    e.counts[kDeformCount] = e.deformers.highWater();
}
