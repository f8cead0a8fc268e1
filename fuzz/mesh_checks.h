// What every mesh reader must leave behind for any input, checked by the fuzzers
// beyond the sanitizers: indices inside their mesh, a coordinate pair per vertex,
// arrays present for every count, terminated names.
#pragma once

#include <cstring>

#include "scene/object.h"

inline void checkMeshes(const cObject& obj) {
    if (obj.meshCount < 0 || (obj.meshCount > 0) != (obj.meshes != nullptr)) __builtin_trap();
    for (int i = 0; i < obj.meshCount; ++i) {
        const cMesh& m = obj.meshes[i];
        if (m.vertexCount < 0 || m.texCoordCount < m.vertexCount) __builtin_trap();
        if (m.vertexCount > 0 && (!m.vertices || !m.normals || !m.texCoords)) __builtin_trap();
        if (strnlen(m.name, sizeof m.name) == sizeof m.name) __builtin_trap();
        if (m.materialCount < 0 || (m.materialCount > 0 && !m.materials)) __builtin_trap();
        for (int g = 0; g < m.materialCount; ++g) {
            const cMaterial& mat = m.materials[g];
            if (mat.faceCount < 0 || (mat.faceCount > 0 && (!mat.indices || !mat.faceNormals))) __builtin_trap();
            for (int k = 0; k < 3 * mat.faceCount; ++k)
                if (mat.indices[k] >= m.vertexCount) __builtin_trap();
        }
    }
}

// Runs the geometry passes over the object, touching every value they produced.
inline void exerciseGeometry(cObject& obj) {
    computeNormals(obj);
    computeBounds(obj);
    updateMatrix(obj);
    float sum = 0;
    for (int i = 0; i < obj.meshCount; ++i) {
        const cMesh& m = obj.meshes[i];
        for (int j = 0; j < 3 * m.vertexCount; ++j) sum += m.normals[j];
        for (int j = 0; j < 2 * m.texCoordCount; ++j) sum += m.texCoords[j];
    }
    volatile float sink = sum;
    (void)sink;
}
