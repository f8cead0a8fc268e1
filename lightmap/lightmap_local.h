// Shared by the baker and the atlas.
#pragma once

#include "lightmap/baker.h"

struct cMaterial;

// The group a record names while its object is still the one calc prepared (same
// object in the same slot, same mesh and group); null once it was deleted or replaced.
cMaterial* liveGroup(Engine& e, const BakedGroup& b);

// A lightmap side and sample side that fit the drawable the bake draws into.
void drawableSize(const Engine& e, int& width, int& height);
