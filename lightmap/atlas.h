// The lightmap atlas: every baked material group owns one square lightmap of
// lightmap size S texels into which its triangles are packed two to a square cell.
// Each corner gets the lightmap coordinate (x, y, 0, S), drawn as the homogeneous
// texture coordinate (x / S, y / S). Here: the layout, the black images and textures a
// bake starts from, the upload of the baked images, the finishing inset, the PNG
// files, and the "texreset" command. ("lmreset" is resetObjectLightmaps, scene/object.h.)
#pragma once

#include <cstdint>
#include <string>

struct Engine;
struct cRadio;

// Cells per side n and cell size A of a group of `faces` triangles in an S-texel map.
struct AtlasCells {
    int perSide = 0;
    int size = 0;
};
AtlasCells atlasCells(int faces, int lightmapSize);

// The corners of every triangle, 12 int32 per triangle (x, y, 0, S per corner, in
// the triangle's corner order). An even triangle spans A + 1 texels on each leg, an
// odd one A; rows that do not fit in S run on past the top of the image.
void layoutGroup(int faces, int lightmapSize, int32_t* coords);
// Every corner pulled one texel into its triangle, so lookups never reach a
// neighbour's texels (done when the baker finishes).
void insetGroup(int faces, int32_t* coords);

// "%s_%d%d_lite": object name, mesh index, group index joined without a separator
// (mesh 1 group 12 and mesh 11 group 2 both give "_112_lite").
std::string lightmapName(const char* object, int mesh, int group);
// A lightmap buffer (S × S RGB, rows bottom-up as GL reads them) as a 24-bit PNG with
// best compression, written beside the old file and then put in its place; false
// with why when it cannot be written (the old file is then left whole).
bool saveLightmapPng(const std::string& path, const uint8_t* rgb, int size, std::string& why);

// First step of calc: frustum tests off, then for every active lit object with meshes
// and each of its groups (up to index 254) a black buffer, the pre-bake texture moved
// to the lightmap field with a black render texture as the base, the name and the
// layout; the read-back buffer (allocated first: without it nothing changes).
// Records the groups in r.baked. Groups past index 254 or past the baker's memory
// budget are skipped, with a line saying how many. Returns the groups there were to
// bake, prepared or not (-1 when not even the read-back buffer could be had).
int prepareLightmaps(Engine& e, cRadio& r);
// Last step of calc: each baked group's base texture becomes its baked image.
void uploadLightmaps(Engine& e, cRadio& r);
// "texreset": every group of every object loses its lightmap texture (its slot
// released) and its lightmap coordinates.
void resetLightmapTextures(Engine& e);
