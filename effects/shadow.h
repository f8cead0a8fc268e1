// Stencil shadows: the silhouette of a caster mesh as seen from every light,
// extruded away from the lights into one display list, counted into the stencil
// buffer each frame (depth pass) and darkened by one screen-covering quad.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "script/command.h"

struct Engine;
struct cObject;
struct cMaterial;
struct cMesh;

struct cShadow {
    bool nolight = false;                 // also cast from lights that are switched off
    bool active = false;
    bool volume = false;                  // count front faces only: shows the volume itself
    int32_t caster = 0;                   // object whose meshes form the volume
    int32_t object = 0;                   // object whose placement the volume follows
    int32_t extrusion = 100;
    uint32_t displayList = 0;             // 0 = none
    std::array<float, 4> colour{0, 0, 0, 0.6f};
};

// A new shadow in the lowest free slot: object, and caster (object when caster is
// negative as a 16-bit number). Builds the caster's adjacency. The slot, or -1.
int newShadow(Engine& e, int object, int caster);
void deleteShadow(Engine& e, int slot);
CommandResult shadowCommand(Engine& e, cShadow& s, const CommandRecord& rec);

// Edge neighbours of every face of every material of the object, kept in the
// material. Faces share an edge when its two end positions are exactly equal, in
// either order; of several faces across one edge the one with the highest index wins.
void buildAdjacency(cObject& caster);
void buildMaterialAdjacency(const cMesh& mesh, cMaterial& mat);

// The silhouette quads of the shadow's caster for every light that casts, four
// corners each in the caster's space (the lit flags are stored in the adjacency).
// Returns the number of quads.
int silhouetteQuads(Engine& e, const cShadow& s, std::vector<float>& out);
// Silhouette quads compiled into the shadow's display list (with a GL context).
void buildVolume(Engine& e, cShadow& s);
// One shadow's volumes counted into the stencil buffer.
void drawVolumes(Engine& e, cShadow& s);
// Darkens every pixel whose stencil count is not 0 with the shadow's colour.
void darken(Engine& e, const cShadow& s);
// The frame step: every shadow's volumes, then one darkening.
void drawShadows(Engine& e);
