// Scene objects: a loaded mesh file placed in the world, its meshes and material
// groups, placement with cached world corners, bounds, normals and tangent frames.
// Everything inside the record is in OpenGL convention (script z is negated on entry).
#pragma once

#include <array>
#include <cstdint>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "assets/mesh.h"

struct Engine;

// A number no other object of this run has had: what tells a new object from a
// deleted one that stood in the same slot, even in the same memory.
uint64_t newObjectSerial();

// The meshes come first (MeshSet): mesh data from a reader becomes an object as it is.
struct cObject : MeshSet {
    Vec3 scale{1, 1, 1};
    Vec3 position{};
    Vec3 rotation{};
    std::array<float, 16> matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    int32_t primitive = 4;                      // GL_TRIANGLES or GL_LINES
    bool active = false;
    bool matrixScale = false;
    int32_t vertexProgram = -1;
    int32_t fragmentProgram = -1;
    int32_t glslProgram = -1;
    int32_t lightmapViewAngle = 120;     // the baker's defaults
    int32_t lightmapSubdivision = 1;
    bool frustumTest = true;
    bool depthWrite = true;
    bool alphaTest = false;
    bool unlit = true;
    bool envAdd = true;
    bool lightmapModulate = false;
    bool fog = true;
    bool smooth = true;
    int16_t visible = 0;
    bool hasTransparency = false;
    bool bump = false;
    bool csgOperand = false;
    int16_t fixed = 0;                          // 0 world, 1 camera-relative, 2 eye space
    int32_t cubeMap = 0;
    int32_t frontFace = 0x0901;                 // GL_CCW, GL_CW, or 2 = culling off
    Corners localCorners{};
    Corners worldCorners{};
    bool dirty = true;
    float bumpLevel = 0.008f;
    char name[256] = {};
    uint64_t serial = newObjectSerial();
};

// Creates an object in the lowest empty slot and loads its mesh file (gfx, then
// 3ds, then obj). Returns the slot, or -1 when the table is full.
int loadObject(Engine& e, const char* name);
void deleteObject(Engine& e, int slot);
void updateMatrix(cObject& obj);
void computeBounds(cObject& obj);
void computeNormals(cObject& obj);
void computeTangents(cObject& obj);
void scaleVertices(cObject& obj, float sx, float sy, float sz);
void setCull(cObject& obj, int value);
// True when a material group of any object names the texture in one of its fields.
bool materialsUse(const Engine& e, int texture);
// "lmreset": every group's lightmap coordinates released; the lightmap textures stay,
// drawn with the mesh's texture coordinates again.
void resetObjectLightmaps(cObject& obj);
// The scene `draw` switch and the draw-mode key: GL_TRIANGLES or GL_LINES for new
// objects and every existing one.
void setDefaultPrimitive(Engine& e, int primitive);

// ---- building objects from mesh files (scene/object_load.cpp) ----
// Each reader's mesh data replaces the object's meshes; the textures the file names
// are loaded (with a GL context) and the normals computed. The *Buffer forms parse
// bytes in memory.

// 3DS. False only when the data does not start with the main chunk (0x4D4D); the
// file is closed here.
bool load3dsFile(Engine& e, cObject& obj, FILE* file);
bool load3dsBuffer(Engine& e, cObject& obj, const uint8_t* data, size_t size);
// OBJ with its MTL libraries (read from the data folder). False only when the file
// cannot be opened. What was skipped or not found is said in one line per file
// (the path names it; the buffer form without a path says nothing).
bool loadObjFile(Engine& e, cObject& obj, const std::string& path);
bool loadObjBuffer(Engine& e, cObject& obj, const char* text, size_t size);
bool loadObjBuffer(Engine& e, cObject& obj, const char* text, size_t size, const std::string& path);
// One mesh file by its extension (.gfx, .3ds, .obj, .gltf, .glb), with its
// diagnostics: false when it is missing or refused (the loader then tries the next).
bool loadMeshFile(Engine& e, cObject& obj, const std::string& path);
// glTF 2.0 (.gltf with its buffers and images in the same folder, or .glb). False
// when the file is missing or refused; a refusal is reported with its reason (the
// buffer form hands it back in error instead).
bool loadGltfFile(Engine& e, cObject& obj, const std::string& path);
bool loadGltfBuffer(Engine& e, cObject& obj, const uint8_t* data, size_t size, const std::string& path,
                    std::string* error = nullptr);
// The texture names a mesh file asks for, found as loadObject finds the file (gfx,
// 3ds, obj with its material libraries, gltf, glb); file receives the extension
// used. False when none of them reads. Embedded pictures are not listed; a map
// name is found by its base name or, failing that, by the whole name (file).
struct TextureRequest;
bool meshFileTextures(const std::string& dataFolder, const std::string& name, std::string& file,
                      std::vector<TextureRequest>& textures);
// gfx. On false (missing, reserved byte set, truncated or inconsistent) the object
// is not changed, so the loader can fall back to the 3DS and OBJ files. A version-1
// file gets normals computed and is rewritten as version 2, with a warning.
bool readGfxFile(Engine& e, cObject& obj, const std::string& path);
// version receives the file's version byte when the data parsed, error the reason
// when it did not.
bool readGfxBuffer(Engine& e, cObject& obj, const uint8_t* data, size_t size, int* version = nullptr,
                   const char** error = nullptr);
// The textures of one material group from its map's base name and companions.
void loadMaterialTextures(Engine& e, cObject& obj, int mesh, int material, const char* baseName);
