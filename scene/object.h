// Scene objects: a loaded mesh file placed in the world, its meshes and material
// groups, placement with cached world corners, bounds, normals and tangent frames.
// Everything inside the record is in OpenGL convention (script z is negated on entry).
#pragma once

#include <array>
#include <cstdint>
#include <memory>

struct Engine;

using Vec3 = std::array<float, 3>;
using Corners = std::array<Vec3, 8>;   // order: see computeBounds

// Texture slots of a material group, in record order.
enum MaterialTexture : int {
    kTexBase, kTexEmboss, kTexInverseEmboss, kTexNormal, kTexSpecular, kTexEnvironment,
    kTexLightmap, kMaterialTextures
};

struct cMaterial {
    std::unique_ptr<uint16_t[]> indices;        // 3 per face
    std::unique_ptr<float[]> faceNormals;       // 3 per face
    int32_t faceCount = 0;
    std::array<float, 4> ambient{0.2f, 0.2f, 0.2f, 1.0f};
    std::array<float, 4> diffuse{0.8f, 0.8f, 0.8f, 1.0f};   // alpha = opacity
    std::array<float, 4> specular{0, 0, 0, 1};
    float shininess = 0.0f;
    std::array<int16_t, kMaterialTextures> texture{};
    bool transparent = false;
    std::unique_ptr<int32_t[]> lightmapCoords;  // 4 per face corner; null: use texture coordinates
    std::unique_ptr<float[]> tangents;          // 3 vectors per face
    std::unique_ptr<float[]> binormals;         // 3 vectors per face
};

struct cMesh {
    std::unique_ptr<float[]> vertices;          // 3 per vertex
    std::unique_ptr<float[]> texCoords;         // 2 per coordinate
    std::unique_ptr<cMaterial[]> materials;
    std::unique_ptr<float[]> normals;           // 3 per vertex
    int32_t vertexCount = 0;
    int32_t texCoordCount = 0;
    int32_t materialCount = 0;
    Corners localCorners{};
    Corners worldCorners{};
    int16_t visible = 0;
    int32_t blendMode = 0;                      // tmode
    char name[8] = {};                          // 7 significant characters
};

struct cObject {
    Vec3 scale{1, 1, 1};
    Vec3 position{};
    Vec3 rotation{};
    std::array<float, 16> matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::array<float, 4> colour{0.75f, 0.75f, 0.75f, 1.0f};
    int32_t meshCount = 0;
    std::unique_ptr<cMesh[]> meshes;
    int32_t primitive = 4;                      // GL_TRIANGLES or GL_LINES
    bool active = false;
    Engine* engine = nullptr;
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
