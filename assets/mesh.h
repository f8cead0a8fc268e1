// Mesh data as the readers hand it back: meshes of vertices, texture coordinates
// and normals, each with material groups of indexed triangles and their texture
// slots. Objects (scene/object.h) are built from it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "core/gl_buffers.h"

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
    // Shadow casting: 4 per face (the neighbour face across each edge, -1 for an
    // open edge, then the face's lit flag of the last volume build); made on first
    // need for adjacencyFaces faces.
    std::unique_ptr<int32_t[]> adjacency;
    int32_t adjacencyFaces = 0;
};

struct cMesh {
    std::unique_ptr<float[]> vertices;          // 3 per vertex
    std::unique_ptr<float[]> texCoords;         // 2 per coordinate
    std::unique_ptr<cMaterial[]> materials;
    std::unique_ptr<float[]> normals;           // 3 per vertex
    // Normals the mesh file gave (3 per vertex, unit length; zero where it gave
    // none), kept by computeNormals in place of the computed ones. Null: none given.
    std::unique_ptr<float[]> givenNormals;
    int32_t vertexCount = 0;
    int32_t texCoordCount = 0;
    int32_t materialCount = 0;
    Corners localCorners{};
    Corners worldCorners{};
    int16_t visible = 0;
    int32_t blendMode = 0;                      // tmode
    char name[8] = {};                          // 7 significant characters
    // Rewritten every frame (water, fluid): drawn from a buffer object where the
    // context has them, refilled once per update of the elements (what the draw
    // caches, hence mutable).
    bool streamed = false;
    mutable StreamBuffer stream;
    mutable uint32_t streamSerial = 0;          // update serial of the last refill; 0 never
};

// A mesh's indices are 16-bit: at most this many vertices per mesh.
constexpr int32_t kMaxMeshVertices = 65536;

// A list of meshes as one owner: what a mesh file holds.
struct MeshSet {
    int32_t meshCount = 0;
    std::unique_ptr<cMesh[]> meshes;
};
