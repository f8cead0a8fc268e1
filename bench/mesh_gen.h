// Large mesh files for the loading benchmark, written once into a folder.
#pragma once

#include <string>

// An OBJ of `blocks` grid meshes (w x h vertices each, with "vt" lines and
// vertex/coordinate face pairs), the way modelling tools export several objects.
bool writeGridObj(const std::string& path, int blocks, int w, int h);

// A 3DS file of `meshes` grid meshes (w x h vertices, coordinates, one material
// group over all faces), with one material that names a texture map. Its counts
// are 16-bit: w x h and 2 (w - 1)(h - 1) must stay below 65,536.
bool writeGrid3ds(const std::string& path, int meshes, int w, int h);

// A binary glTF (.glb) of `meshes` grid meshes (w x h vertices with normals and
// coordinates, uint32 indices), each placed by its own node.
bool writeGridGlb(const std::string& path, int meshes, int w, int h);
