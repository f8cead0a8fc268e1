/*
 * Binds a fluid element to one mesh of an object and integrates the wave equation on its square
 * grid of vertex heights. Script commands reach the element through fluidCommand, which matches
 * the record's name against kFluidRows and runs that row on a FluidTarget pairing the engine with
 * the element. updateFluids calls updateFluid for each filled slot once per frame; the phase
 * advances on every call, but stepFluid and the normal recomputation run only when the step tick
 * is due. Until bindFluid succeeds there are no cells and no mesh, so impulse, perturb, sortfaces
 * and update do nothing.
 */
#include "effects/fluid.h"

#include <cmath>

#include "core/engine.h"
#include "effects/surface_local.h"
#include "effects/water.h"
#include "scene/object.h"
#include "script/command.h"
#include "script/vocabulary.h"

namespace {

struct FluidTarget {
    Engine& e;
    cFluide& f;
};
using Row = CommandRow<FluidTarget>;

// The cell (or vertex) of row a, column b; -1 when it lies outside the mesh.
int64_t cellIndex(const cFluide& f, float row, float column) {
    // Row-major index: with gridSize 10, row 2 and column 3 give 23; a negative index or one at or
    // past vertexCount gives -1, so callers skip the write.
    const int64_t k = static_cast<int64_t>(toInt(row)) * f.gridSize + toInt(column);
    return k >= 0 && k < f.vertexCount ? k : -1;
}

// Null while unbound, so the commands that edit the mesh do nothing before defobj has bound one.
cMesh* meshOf(FluidTarget& t) {
    return t.f.bound ? boundGridMesh(t.e, t.f.objectIndex, t.f.meshIndex, t.f.vertexCount) : nullptr;
}

// A vertex's height is its Y coordinate, v[3k+1]. With the defaults waveTime 0.004 and waveWeight
// 0.0002 the factor is 20: a vertex at 0 whose four neighbours sit at 1 has a Laplacian of 4,
// gains 80 in velocity and rises 0.32 in one step.
void stepFluid(cFluide& f, cMesh& m) {
    const int W = f.gridSize;
    float* v = m.vertices.get();
    FluidCell* cells = f.cells.get();
    // waveWeight 0 would divide by zero: the Laplacian term is then left out.
    const float factor = f.waveWeight != 0.0f ? f.waveTime / f.waveWeight : 0.0f;
    const bool drive = f.oscillating;
    // Each cell reads only the mesh heights of the previous step and itself, so the
    // order of the walk does not change the result: rows outside, for the cache.
    for (int y = 0; y < W; ++y) {
        const bool interiorRow = y >= 1 && y + 1 < W;
        for (int x = 0; x < W; ++x) {
            const int k = x + y * W;
            FluidCell& c = cells[k];
            // An oscillator's sine replaces its height; an interior oscillator then still adds its
            // velocity step, while border cells move only through an oscillator.
            if (c.oscillator && drive) c.height = std::sin(c.frequency * f.phase) * c.amplitude;
            if (interiorRow && x >= 1 && x + 1 < W) {
                const float lap = v[3 * (k + 1) + 1] + v[3 * (k - 1) + 1] + v[3 * (k - W) + 1] +
                                  v[3 * (k + W) + 1] - 4.0f * v[3 * k + 1];
                c.velocity += lap * factor;
                c.height += c.velocity * f.waveTime;
            }
        }
    }
    // Only the W × W grid takes part: vertices past it (a mesh that is not square)
    // keep their heights.
    for (int k = 0; k < W * W; ++k) v[3 * k + 1] = cells[k].height;
}

// In matching order: the first word the name contains wins.
constexpr Row kFluidRows[] = {
    {"active", [](FluidTarget& t, const CommandRecord& r) { t.f.active = r.a1 != 0.0f; }},
    {"defobj", [](FluidTarget& t, const CommandRecord& r) { bindFluid(t.e, t.f, toInt(r.a1), toInt(r.a2)); }},
    {"speed",
     [](FluidTarget& t, const CommandRecord& r) {
         // Reschedules from the current tick, so the new interval takes effect at once.
         t.f.stepInterval = toInt(r.a1);
         t.f.nextStep = tickAdd(t.e.frameTick, t.f.stepInterval);
     }},
    {"duration",
     [](FluidTarget& t, const CommandRecord& r) {
         // The next update starts the period again.
         t.f.oscillating = true;
         t.f.oscillationTime = toInt(r.a1);
         t.f.oscillationEnd = 0;
     }},
    {"wavetime", [](FluidTarget& t, const CommandRecord& r) { t.f.waveTime = r.a1; }},
    {"waveweight", [](FluidTarget& t, const CommandRecord& r) { t.f.waveWeight = r.a1; }},
    {"addimpulse",
     [](FluidTarget& t, const CommandRecord& r) {
         // Cells exist only after binding, so the index is not even computed before then.
         const int64_t k = t.f.cells ? cellIndex(t.f, r.a1, r.a2) : -1;
         if (k < 0) return;
         FluidCell& c = t.f.cells[k];
         c.oscillator = true;
         c.amplitude = r.a3;
         c.frequency = r.a4;
     }},
    {"addperturb",
     [](FluidTarget& t, const CommandRecord& r) {
         cMesh* m = meshOf(t);
         const int64_t k = m ? cellIndex(t.f, r.a1, r.a2) : -1;
         // The kick goes into the mesh, not the cell: the next step feeds it into the Laplacian of
         // this vertex and its neighbours, then overwrites it with the cell's height.
         if (k >= 0) m->vertices[3 * k + 1] = r.a3;
     }},
    {"sortfaces",
     [](FluidTarget& t, const CommandRecord&) {
         if (cMesh* m = meshOf(t)) sortGridTriangles(*m, t.f.gridSize);
     }},
    {"update", [](FluidTarget& t, const CommandRecord&) { updateFluid(t.e, t.f); }},
};
// Fails the build when the rows and the vocabulary's words fall out of order.
static_assert(rowsFollow(kFluidRows, kFluidWords), "the words of script/vocabulary.h, in order");

}  // namespace

// The slot is returned even when the object has no mesh 0 and the element stays unbound.
int newFluid(Engine& e, int object) {
    const int slot = e.fluids.firstFree();
    if (slot < 0) return -1;
    cFluide& made = e.fluids.fill(slot, std::make_unique<cFluide>());
    bindFluid(e, made, object, 0);
    return slot;
}

void deleteFluid(Engine& e, int slot) {
    cFluide* f = e.fluids.at(slot);
    if (!f) return;
    f->active = false;
    e.fluids.empty(slot);   // the cells go with the element
}

void bindFluid(Engine& e, cFluide& f, int object, int mesh) {
    if (f.bound) return;
    cMesh* m = objectMesh(e, object, mesh);
    if (!m) return;
    f.objectIndex = object;
    f.meshIndex = mesh;
    f.vertexCount = m->vertexCount;
    // With 110 vertices W is 10, so the last 10 vertices have cells but never step.
    f.gridSize = gridSizeOf(f.vertexCount);
    f.cells = std::make_unique<FluidCell[]>(static_cast<size_t>(f.vertexCount));
    // Every normal points straight up until the first step computes grid normals.
    ensureNormals(*m);
    for (int32_t i = 0; i < m->vertexCount; ++i) {
        float* n = &m->normals[3 * static_cast<size_t>(i)];
        n[0] = 0.0f;
        n[1] = 1.0f;
        n[2] = 0.0f;
    }
    m->streamed = true;
    f.bound = true;
}

CommandResult fluidCommand(Engine& e, cFluide& f, const CommandRecord& rec) {
    const int i = matchRow(rec.name, kFluidRows);
    if (i < 0) return kCommandUnrecognised;
    FluidTarget target{e, f};
    kFluidRows[i].run(target, rec);
    return kCommandDone;
}

void updateFluid(Engine& e, cFluide& f) {
    if (!f.active || !f.bound) return;
    const cObject* o = e.objects.at(f.objectIndex);
    if (!o || !o->active) return;
    cMesh* m = boundGridMesh(e, f.objectIndex, f.meshIndex, f.vertexCount);
    if (!m) return;
    const int32_t t = e.frameTick;
    // Zero marks a clock not started: the first update after creation, or after a duration
    // command, starts it from this tick.
    if (f.oscillationEnd == 0) f.oscillationEnd = tickAdd(t, f.oscillationTime);
    if (f.nextStep == 0) f.nextStep = tickAdd(t, f.stepInterval);
    // The phase advances on every call, including those where no step is due.
    f.phase += f.waveTime;
    if (tickBefore(t, f.nextStep)) return;
    // Once the end tick has passed, the oscillators stop until another duration command; their
    // cells keep their last heights.
    if (tickBefore(f.oscillationEnd, t)) f.oscillating = false;
    stepFluid(f, *m);
    computeGridNormals(*m, f.gridSize);
    // Rescheduled from the current tick, so late steps are not made up.
    f.nextStep = tickAdd(e.frameTick, f.stepInterval);
}

void updateFluids(Engine& e) {
    for (int i = 0; i < e.fluids.count; ++i)
        if (cFluide* f = e.fluids.at(i)) updateFluid(e, *f);
}
