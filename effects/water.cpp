#include "effects/water.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/engine.h"
#include "effects/surface_local.h"
#include "scene/object.h"
#include "script/command.h"
#include "script/vocabulary.h"

namespace {

constexpr float kDiagonalWeight = 0.70710677f;

struct WaterTarget {
    Engine& e;
    cWater& w;
};
using Row = CommandRow<WaterTarget>;

int16_t toShort(float v) { return static_cast<int16_t>(toInt(v)); }

// Lifts vertex (x, y) to h. A position outside the grid (a `coord` beyond it, or the
// block's second column on the last one) lifts nothing rather than wrapping into
// the next row or past the mesh.
void lift(float* v, int gridSize, int x, int y, float h) {
    if (x < 0 || y < 0 || x >= gridSize || y >= gridSize) return;
    v[3 * (x + y * gridSize) + 1] = h;
}

void disturb(cWater& w, cMesh& m) {
    const int W = w.gridSize;
    // A random position needs rand() mod (W - 1): a grid of fewer than two columns
    // has none, so the disturbance is skipped.
    if ((w.dropX < 0 || w.dropY < 0) && W < 2) return;
    const int x = w.dropX >= 0 ? w.dropX : std::rand() % (W - 1);
    const int y = w.dropY >= 0 ? w.dropY : std::rand() % (W - 1);
    float* v = m.vertices.get();
    const float h = w.dropHeight;
    switch (w.dropShape) {
        case 0:
            lift(v, W, x, y, h);
            lift(v, W, x + 1, y, h);
            lift(v, W, x, y + 1, h);
            lift(v, W, x + 1, y + 1, h);
            break;
        case 1:
            for (int c = x; c <= W - 2; ++c) lift(v, W, c, y, h);
            break;
        case 2: lift(v, W, x, y, h); break;
        default: break;
    }
}

// Pairwise spring forces: every interior vertex against its eight neighbours, each
// pair's difference added to one side and taken from the other. Border vertices
// take forces from their interior neighbours but start none of their own.
void springForces(const float* v, float* force, int W) {
    const int offsets[8] = {-1, 1, -W, W, -W - 1, -W + 1, W - 1, W + 1};
    const float weights[8] = {1, 1, 1, 1, kDiagonalWeight, kDiagonalWeight, kDiagonalWeight, kDiagonalWeight};
    for (int y = 1; y + 1 < W; ++y)
        for (int x = 1; x + 1 < W; ++x) {
            const int b = x + y * W;
            const float hb = v[3 * b + 1];
            float fb = 0.0f;
            for (int k = 0; k < 8; ++k) {
                const int n = b + offsets[k];
                const float d = (hb - v[3 * n + 1]) * weights[k];
                fb -= d;
                force[n] += d;
            }
            force[b] += fb;
        }
}

void stepWater(cWater& w, cMesh& m) {
    const int32_t n = w.vertexCount;
    float* v = m.vertices.get();
    float* force = w.force.get();
    float* velocity = w.velocity.get();
    std::fill(force, force + n, 0.0f);
    springForces(v, force, w.gridSize);
    // Vertices past the W × W grid (a mesh that is not square) get no force but
    // are damped like the rest.
    const float W = static_cast<float>(w.gridSize);
    const float stiffness = w.stiffness;
    for (int32_t i = 0; i < n; ++i) {
        velocity[i] += force[i] * stiffness;
        float& h = v[3 * i + 1];
        h = h + velocity[i] - h / W;
    }
}

// In matching order: the first word the name contains wins.
constexpr Row kWaterRows[] = {
    {"active", [](WaterTarget& t, const CommandRecord& r) { t.w.active = toInt(r.a1) != 0; }},
    {"defobj", [](WaterTarget& t, const CommandRecord& r) { bindWater(t.e, t.w, toInt(r.a1), toInt(r.a2)); }},
    {"speed",
     [](WaterTarget& t, const CommandRecord& r) {
         t.w.stepInterval = toShort(r.a1);
         t.w.dropInterval = toShort(r.a2);
         t.w.nextStep = tickAdd(t.e.frameTick, t.w.stepInterval);
         t.w.nextDrop = tickAdd(t.e.frameTick, t.w.dropInterval);
     }},
    {"wave",
     [](WaterTarget& t, const CommandRecord& r) {
         t.w.dropShape = toShort(r.a1);
         t.w.dropHeight = r.a2;
         t.w.stiffness = r.a3;
     }},
    {"coord",
     [](WaterTarget& t, const CommandRecord& r) {
         t.w.dropX = toShort(r.a1);
         t.w.dropY = toShort(r.a2);
     }},
    {"sorttriangles",
     [](WaterTarget& t, const CommandRecord&) {
         // Only the mesh the element is bound to: an unbound element names no grid.
         if (!t.w.bound) return;
         if (cMesh* m = boundGridMesh(t.e, t.w.objectIndex, t.w.meshIndex, t.w.vertexCount))
             sortGridTriangles(*m, t.w.gridSize);
     }},
};
static_assert(rowsFollow(kWaterRows, kWaterWords), "the words of script/vocabulary.h, in order");

}  // namespace

int gridSizeOf(int32_t vertexCount) {
    if (vertexCount <= 0) return 0;
    int64_t w = static_cast<int64_t>(std::sqrt(static_cast<double>(vertexCount)));
    while (w * w > vertexCount) --w;
    while ((w + 1) * (w + 1) <= vertexCount) ++w;
    return static_cast<int>(w);
}

cMesh* boundGridMesh(Engine& e, int object, int mesh, int32_t vertexCount) {
    cMesh* m = objectMesh(e, object, mesh);
    if (!m || m->vertexCount != vertexCount || (vertexCount > 0 && !m->normals)) return nullptr;
    return m;
}

cMesh* objectMesh(Engine& e, int object, int mesh) {
    cObject* o = e.objects.at(object);
    if (!o || mesh < 0 || mesh >= o->meshCount || !o->meshes) return nullptr;
    cMesh& m = o->meshes[mesh];
    if (m.vertexCount < 0 || (m.vertexCount > 0 && !m.vertices)) return nullptr;
    return &m;
}

void ensureNormals(cMesh& m) {
    if (!m.normals) m.normals = std::make_unique<float[]>(3 * static_cast<size_t>(m.vertexCount));
}

void computeGridNormals(cMesh& m, int W) {
    const float* v = m.vertices.get();
    float* out = m.normals.get();
    for (int y = 0; y < W; ++y)
        for (int x = 0; x < W; ++x) {
            const int i = x + y * W;
            const float* c = v + 3 * i;
            const float* l = x > 0 ? c - 3 : c;
            const float* r = x + 1 < W ? c + 3 : c;
            const float* u = y > 0 ? c - 3 * W : c;
            const float* d = y + 1 < W ? c + 3 * W : c;
            const float a[3] = {r[0] - l[0], r[1] - l[1], r[2] - l[2]};
            const float b[3] = {d[0] - u[0], d[1] - u[1], d[2] - u[2]};
            // (b.z·a.y − b.y·a.z, b.x·a.z − b.z·a.x, b.y·a.x − b.x·a.y): up for a flat
            // grid whose rows run towards -z, the way its sorted triangles face.
            float n[3] = {b[2] * a[1] - b[1] * a[2], b[0] * a[2] - b[2] * a[0], b[1] * a[0] - b[0] * a[1]};
            const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            if (len != 0.0f)
                for (float& k : n) k /= len;
            std::copy(n, n + 3, out + 3 * i);
        }
}

void sortGridTriangles(cMesh& m, int W) {
    if (m.materialCount < 1 || !m.materials) return;
    cMaterial& g = m.materials[0];
    if (!g.indices) return;
    // 16-bit indices: a pair whose far corner the mesh lacks would draw from beyond
    // the vertex arrays, so that pair and every later one stay as they were.
    const int64_t limit = std::min<int64_t>(m.vertexCount, 65536);
    for (int64_t k = 0; 2 * k + 1 < g.faceCount; ++k) {
        if (k + W + 1 >= limit) break;
        uint16_t* t = &g.indices[6 * k];
        const auto at = [&](int64_t i) { return static_cast<uint16_t>(i); };
        t[0] = at(k), t[1] = at(k + 1), t[2] = at(k + W + 1);
        t[3] = at(k), t[4] = at(k + W + 1), t[5] = at(k + W);
    }
}

int newWater(Engine& e, int object) {
    const int slot = e.waters.firstFree();
    if (slot < 0) return -1;
    auto w = std::make_unique<cWater>();
    w->nextDrop = tickAdd(e.frameTick, 10);
    w->nextStep = tickAdd(e.frameTick, 10);
    cWater& made = e.waters.fill(slot, std::move(w));
    bindWater(e, made, object, 0);
    return slot;
}

void deleteWater(Engine& e, int slot) {
    cWater* w = e.waters.at(slot);
    if (!w) return;
    w->active = false;
    e.waters.empty(slot);   // the arrays go with the element
}

void bindWater(Engine& e, cWater& w, int object, int mesh) {
    if (w.bound && w.objectIndex == object && w.meshIndex == mesh &&
        boundGridMesh(e, object, mesh, w.vertexCount))
        return;
    cMesh* m = objectMesh(e, object, mesh);
    if (!m) return;
    w.objectIndex = object;
    w.meshIndex = mesh;
    if (w.stepInterval <= 0) w.stepInterval = 10;
    if (w.dropInterval <= 0) w.dropInterval = 10;
    w.vertexCount = m->vertexCount;
    w.gridSize = static_cast<int16_t>(gridSizeOf(w.vertexCount));
    const size_t n = static_cast<size_t>(w.vertexCount);
    w.velocity = std::make_unique<float[]>(n);
    w.force = std::make_unique<float[]>(n);
    ensureNormals(*m);
    m->streamed = true;
    w.bound = true;
}

CommandResult waterCommand(Engine& e, cWater& w, const CommandRecord& rec) {
    const int i = matchRow(rec.name, kWaterRows);
    if (i < 0) return kCommandUnrecognised;
    WaterTarget target{e, w};
    kWaterRows[i].run(target, rec);
    return kCommandDone;
}

void updateWater(Engine& e, cWater& w) {
    if (!w.active || !w.bound) return;
    const cObject* o = e.objects.at(w.objectIndex);
    if (!o || !o->active) return;
    cMesh* m = boundGridMesh(e, w.objectIndex, w.meshIndex, w.vertexCount);
    if (!m) return;
    const int32_t t = e.frameTick;
    if (tickBefore(t, w.nextStep)) return;
    w.nextStep = tickAdd(t, w.stepInterval);
    if (tickBefore(w.nextDrop, t)) {
        disturb(w, *m);
        w.nextDrop = tickAdd(t, w.dropInterval);
    }
    stepWater(w, *m);
    computeGridNormals(*m, w.gridSize);
}

void updateWaters(Engine& e) {
    for (int i = 0; i < e.waters.count; ++i)
        if (cWater* w = e.waters.at(i)) updateWater(e, *w);
}
