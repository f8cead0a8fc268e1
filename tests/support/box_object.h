// Objects built in memory for tests: an axis-aligned box or a square facing +z,
// counter-clockwise seen from outside, one material group, texture coordinates
// 0..1 on every face; or a flat grid facing up. No GL calls, so unit tests use them too.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "app/engine.h"
#include "scene/object.h"

namespace testobj {

struct Shape {
    std::vector<float> v, uv;
    std::vector<uint16_t> idx;

    // One face: corners a, b, c, d counter-clockwise seen from where it faces.
    void quad(std::array<float, 3> a, std::array<float, 3> b, std::array<float, 3> c,
              std::array<float, 3> d) {
        const uint16_t base = static_cast<uint16_t>(v.size() / 3);
        for (const auto& p : {a, b, c, d}) v.insert(v.end(), p.begin(), p.end());
        uv.insert(uv.end(), {0, 0, 1, 0, 1, 1, 0, 1});
        idx.insert(idx.end(), {base, uint16_t(base + 1), uint16_t(base + 2), base, uint16_t(base + 2),
                               uint16_t(base + 3)});
    }
};

inline Shape boxShape(float h) {
    Shape s;
    s.quad({-h, -h, h}, {h, -h, h}, {h, h, h}, {-h, h, h});      // +z
    s.quad({h, -h, -h}, {-h, -h, -h}, {-h, h, -h}, {h, h, -h});  // -z
    s.quad({h, -h, h}, {h, -h, -h}, {h, h, -h}, {h, h, h});      // +x
    s.quad({-h, -h, -h}, {-h, -h, h}, {-h, h, h}, {-h, h, -h});  // -x
    s.quad({-h, h, h}, {h, h, h}, {h, h, -h}, {-h, h, -h});      // +y
    s.quad({-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {-h, -h, h});  // -y
    return s;
}

inline Shape squareShape(float h) {
    Shape s;
    s.quad({-h, -h, 0}, {h, -h, 0}, {h, h, 0}, {-h, h, 0});
    return s;
}

// A flat grid of columns × rows vertices in the plane y = 0: vertex x + y·columns at
// (x·spacing, 0, -y·spacing), rows running towards -z, so its quads face up. Two
// triangles per quad, in row order.
inline Shape gridShape(int columns, int rows, float spacing) {
    Shape s;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x) {
            s.v.insert(s.v.end(), {x * spacing, 0.0f, -y * spacing});
            s.uv.insert(s.uv.end(), {float(x) / float(columns > 1 ? columns - 1 : 1),
                                     float(y) / float(rows > 1 ? rows - 1 : 1)});
        }
    for (int y = 0; y + 1 < rows; ++y)
        for (int x = 0; x + 1 < columns; ++x) {
            const uint16_t k = static_cast<uint16_t>(x + y * columns);
            const uint16_t c = static_cast<uint16_t>(columns);
            s.idx.insert(s.idx.end(), {k, uint16_t(k + 1), uint16_t(k + c + 1), k, uint16_t(k + c + 1),
                                       uint16_t(k + c)});
        }
    return s;
}

inline void addMesh(cObject& o, const Shape& s, int groups = 1) {
    auto meshes = std::make_unique<cMesh[]>(static_cast<size_t>(o.meshCount) + 1);
    for (int i = 0; i < o.meshCount; ++i) meshes[i] = std::move(o.meshes[i]);
    cMesh& m = meshes[o.meshCount];
    m.vertexCount = static_cast<int32_t>(s.v.size() / 3);
    m.vertices = std::make_unique<float[]>(s.v.size());
    std::copy(s.v.begin(), s.v.end(), m.vertices.get());
    m.normals = std::make_unique<float[]>(s.v.size());
    m.texCoordCount = m.vertexCount;
    m.texCoords = std::make_unique<float[]>(s.uv.size());
    std::copy(s.uv.begin(), s.uv.end(), m.texCoords.get());
    // The faces are shared out over the groups in order.
    const int faces = static_cast<int>(s.idx.size() / 3);
    m.materialCount = groups;
    m.materials = std::make_unique<cMaterial[]>(static_cast<size_t>(groups));
    for (int g = 0; g < groups; ++g) {
        const int from = faces * g / groups, to = faces * (g + 1) / groups;
        cMaterial& mat = m.materials[g];
        mat.faceCount = to - from;
        mat.indices = std::make_unique<uint16_t[]>(3 * static_cast<size_t>(mat.faceCount));
        std::copy(s.idx.begin() + 3 * from, s.idx.begin() + 3 * to, mat.indices.get());
        mat.diffuse = {1, 1, 1, 1};
    }
    o.meshes = std::move(meshes);
    ++o.meshCount;
}

// Bounds, normals and placement brought up to date, as a reader and loadObject leave them.
inline void finish(cObject& o) {
    computeBounds(o);
    computeNormals(o);
    updateMatrix(o);
    o.dirty = true;
}

// Puts an active object made of the shapes into the slot, at position (OpenGL z).
inline cObject& place(Engine& e, int slot, std::vector<Shape> shapes,
                      std::array<float, 3> position = {0, 0, 0}, int groups = 1) {
    auto o = std::make_unique<cObject>();
    o->active = true;
    o->primitive = 0x0004;  // GL_TRIANGLES
    for (const Shape& s : shapes) addMesh(*o, s, groups);
    o->position = position;
    finish(*o);
    e.objects.slot[slot] = adopt(std::move(o));
    e.objects.count = e.objects.highWater();
    return *e.objects.slot[slot];
}

inline void setDiffuse(cObject& o, std::array<float, 4> c) {
    for (int i = 0; i < o.meshCount; ++i)
        for (int k = 0; k < o.meshes[i].materialCount; ++k) o.meshes[i].materials[k].diffuse = c;
}

}  // namespace testobj
