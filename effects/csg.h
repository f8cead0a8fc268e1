// Stencil CSG: the intersection of two closed objects, or the first with the second
// cut away, resolved per pixel with depth and stencil passes. Both objects leave
// the normal drawing while they are operands and are drawn here instead.
#pragma once

#include <cstdint>
#include <vector>

#include "script/command.h"

struct Engine;

struct cCSG {
    int32_t object1 = 0;              // A, the base solid
    int32_t object2 = 0;              // B, the tool solid
    bool intersect = true;            // A and B, else A without B
    bool active = false;
    std::vector<int32_t> operands;    // every object this element has marked
};

// A new element in the lowest free slot (object1 cut to 16 bits). The slot, or -1.
int newCsg(Engine& e, int object1, int object2);
// Gives the marked objects back to the normal drawing, then removes the element.
void deleteCsg(Engine& e, int slot);
CommandResult csgCommand(Engine& e, cCSG& c, const CommandRecord& rec);
// One element's passes.
void drawCsg(Engine& e, cCSG& c);
// The frame step: every element in slot order.
void drawCsgs(Engine& e);
