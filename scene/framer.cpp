#include "scene/framer.h"

#include "app/engine.h"

int newFramer(Engine& e, int target) {
    int slot = e.framers.firstFree();
    if (slot < 0) return -1;
    auto f = std::make_unique<cFramer>();
    f->engine = &e;
    f->target = target;
    f->nextDue = e.frameTick;
    e.framers.slot[slot] = std::move(f);
    if (e.counts[kFramerCount] < slot + 1) e.counts[kFramerCount] = slot + 1;
    return slot;
}

void deleteFramer(Engine& e, int slot) {
    cFramer* f = e.framers.at(slot);
    if (!f) return;
    f->active = false;
    e.framers.slot[slot].reset();
    e.counts[kFramerCount] = e.framers.highWater();
}
