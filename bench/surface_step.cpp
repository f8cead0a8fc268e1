// One simulation step of a 256 × 256 water surface and of a 256 × 256 fluid surface
// (65,536 vertices each, the most 16-bit indices reach), through their per-frame
// update: median and mean microseconds per step of wall time and of the thread's
// processor time (which a busy machine does not inflate), and the heap allocations
// made while stepping, counted by replacing the global operator new (there should
// be none).
//   bench_surface_step [steps]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "app/engine.h"
#include "effects/fluid.h"
#include "effects/water.h"
#include "scene/object.h"

namespace {
long gAllocations = 0;   // the render thread is the only one here
}

void* operator new(std::size_t n) {
    ++gAllocations;
    void* p = std::malloc(n ? n : 1);
    if (!p) std::abort();
    return p;
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

constexpr int kGrid = 256;

// A flat grid object, rows towards -z, two triangles per quad.
void placeGrid(Engine& e, int slot) {
    auto o = std::make_unique<cObject>();
    o->active = true;
    o->meshCount = 1;
    o->meshes = std::make_unique<cMesh[]>(1);
    cMesh& m = o->meshes[0];
    const int n = kGrid * kGrid;
    m.vertexCount = m.texCoordCount = n;
    m.vertices = std::make_unique<float[]>(3 * n);
    m.normals = std::make_unique<float[]>(3 * n);
    m.texCoords = std::make_unique<float[]>(2 * n);
    for (int y = 0; y < kGrid; ++y)
        for (int x = 0; x < kGrid; ++x) {
            float* v = &m.vertices[3 * (x + y * kGrid)];
            v[0] = float(x);
            v[2] = -float(y);
        }
    m.materialCount = 1;
    m.materials = std::make_unique<cMaterial[]>(1);
    cMaterial& g = m.materials[0];
    g.faceCount = 2 * (kGrid - 1) * (kGrid - 1);
    g.indices = std::make_unique<uint16_t[]>(3 * static_cast<size_t>(g.faceCount));
    computeBounds(*o);
    updateMatrix(*o);
    e.objects.fill(slot, std::move(o));
}

struct Figures {
    double median, mean, cpuMedian;
    long allocations;
};

double threadMicros() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e6 + t.tv_nsec / 1e3;
}

double median(std::vector<double>& v) {
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

template <class Step>
Figures measure(Engine& e, int steps, Step step) {
    std::vector<double> us(static_cast<size_t>(steps)), cpu(static_cast<size_t>(steps));
    for (int i = 0; i < 50; ++i) {   // warm-up: caches, and the ripples spread
        e.frameTick += 1;
        step();
    }
    const long before = gAllocations;
    for (int i = 0; i < steps; ++i) {
        e.frameTick += 1;
        const double c0 = threadMicros();
        const auto t0 = std::chrono::steady_clock::now();
        step();
        const auto t1 = std::chrono::steady_clock::now();
        cpu[static_cast<size_t>(i)] = threadMicros() - c0;
        us[static_cast<size_t>(i)] = std::chrono::duration<double, std::micro>(t1 - t0).count();
    }
    const long allocations = gAllocations - before;
    double sum = 0;
    for (double v : us) sum += v;
    return {median(us), sum / steps, median(cpu), allocations};
}

}  // namespace

int main(int argc, char** argv) {
    const int steps = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2000;
    auto engine = std::make_unique<Engine>();
    Engine& e = *engine;
    e.frameTick = 1000;
    placeGrid(e, 0);
    placeGrid(e, 1);

    // Water: a 2 × 2 drop at the centre every 50 steps, a step every update.
    const int w = newWater(e, 0);
    cWater& water = *e.waters.at(w);
    water.dropX = water.dropY = kGrid / 2;
    water.stepInterval = 0;
    water.dropInterval = 50;
    water.nextStep = water.nextDrop = e.frameTick;
    water.active = true;

    // Fluid: four oscillators and a kick, a step every update.
    const int f = newFluid(e, 1);
    cFluide& fluid = *e.fluids.at(f);
    for (int k : {64, 96, 160, 192}) {
        FluidCell& c = fluid.cells[k + k * kGrid];
        c.oscillator = true;
        c.amplitude = 2.0f;
        c.frequency = 20.0f;
    }
    e.objects.at(1)->meshes[0].vertices[3 * (128 + 128 * kGrid) + 1] = 5.0f;
    fluid.stepInterval = 0;
    fluid.oscillationTime = 1 << 30;
    fluid.active = true;

    const Figures fw = measure(e, steps, [&] { updateWater(e, water); });
    const Figures ff = measure(e, steps, [&] { updateFluid(e, fluid); });
    std::printf("%d x %d grid, %d steps each\n", kGrid, kGrid, steps);
    for (auto [name, f] : {std::pair{"water", fw}, {"fluid", ff}})
        std::printf("%s step: median %.1f us wall (mean %.1f), median %.1f us processor; "
                    "allocations while stepping: %ld\n",
                    name, f.median, f.mean, f.cpuMedian, f.allocations);
    // A sanity figure, so the steps cannot be optimised away: the surfaces moved.
    std::printf("heights at the centre: water %.3f, fluid %.3f\n",
                e.objects.at(0)->meshes[0].vertices[3 * (130 + 130 * kGrid) + 1],
                e.objects.at(1)->meshes[0].vertices[3 * (130 + 130 * kGrid) + 1]);
    return fw.allocations == 0 && ff.allocations == 0 ? 0 : 1;
}
