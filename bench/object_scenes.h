// The three object-drawing benchmark scenes as plain arrays, shared by the engine
// harness (object_draw.cpp) and the minimal OpenGL program (object_draw_minimal.cpp)
// so both draw exactly the same geometry, texture and placements.
#pragma once

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

// Under callgrind the measured frames are dumped on their own (a no-op otherwise).
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_ZERO_STATS
#define CALLGRIND_DUMP_STATS_AT(name)
#endif

namespace bench {

struct Mesh {
    std::vector<float> v, uv, n;  // 3, 2, 3 per vertex
    std::vector<uint16_t> idx;    // 3 per triangle
    int vertices() const { return int(v.size() / 3); }
    int triangles() const { return int(idx.size() / 3); }
};

// An object: meshes placed by a translation and a rotation about x, then y.
struct Placed {
    std::vector<const Mesh*> meshes;
    float pos[3];
    float rot[2];
};

struct Scene {
    const char* name;
    std::vector<Mesh> meshes;
    std::vector<Placed> objects;
    long triangles() const {
        long t = 0;
        for (const Placed& p : objects)
            for (const Mesh* m : p.meshes) t += m->triangles();
        return t;
    }
};

inline Mesh cube(float h) {
    Mesh m;
    auto quad = [&](std::initializer_list<float> p, float nx, float ny, float nz) {
        const uint16_t b = uint16_t(m.vertices());
        m.v.insert(m.v.end(), p);
        m.uv.insert(m.uv.end(), {0, 0, 1, 0, 1, 1, 0, 1});
        for (int k = 0; k < 4; ++k) m.n.insert(m.n.end(), {nx, ny, nz});
        m.idx.insert(m.idx.end(), {b, uint16_t(b + 1), uint16_t(b + 2), b, uint16_t(b + 2), uint16_t(b + 3)});
    };
    quad({-h, -h, h, h, -h, h, h, h, h, -h, h, h}, 0, 0, 1);
    quad({h, -h, -h, -h, -h, -h, -h, h, -h, h, h, -h}, 0, 0, -1);
    quad({h, -h, h, h, -h, -h, h, h, -h, h, h, h}, 1, 0, 0);
    quad({-h, -h, -h, -h, -h, h, -h, h, h, -h, h, -h}, -1, 0, 0);
    quad({-h, h, h, h, h, h, h, h, -h, -h, h, -h}, 0, 1, 0);
    quad({-h, -h, -h, h, -h, -h, h, -h, h, -h, -h, h}, 0, -1, 0);
    return m;
}

// Two triangles per cell of a (rows + 1) × (columns + 1) vertex grid, in the
// winding the sphere and the torus need to face outwards.
inline void gridTriangles(Mesh& m, int rows, int columns) {
    const int row = columns + 1;
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < columns; ++j) {
            const uint16_t a = uint16_t(i * row + j), b = uint16_t(a + 1), c = uint16_t(a + row),
                           d = uint16_t(c + 1);
            m.idx.insert(m.idx.end(), {a, c, d, a, d, b});
        }
}

// A sphere of rings × segments quads (two triangles each), centred at c,
// counter-clockwise seen from outside.
inline Mesh sphere(float r, int rings, int segments, float cx = 0, float cy = 0, float cz = 0) {
    Mesh m;
    for (int i = 0; i <= rings; ++i) {
        const double th = M_PI * i / rings;
        for (int j = 0; j <= segments; ++j) {
            const double ph = 2 * M_PI * j / segments;
            const float nx = float(std::sin(th) * std::cos(ph)), ny = float(std::cos(th)),
                        nz = float(-std::sin(th) * std::sin(ph));
            m.v.insert(m.v.end(), {cx + r * nx, cy + r * ny, cz + r * nz});
            m.n.insert(m.n.end(), {nx, ny, nz});
            m.uv.insert(m.uv.end(), {float(j) / segments * 4, float(i) / rings * 2});
        }
    }
    gridTriangles(m, rings, segments);
    return m;
}

// A torus of ring radius R and tube radius r: tube × ring quads (two triangles
// each), in the x-z plane, counter-clockwise seen from outside.
inline Mesh torus(float R, float r, int tube, int ring) {
    Mesh m;
    for (int i = 0; i <= tube; ++i) {
        const double ph = 2 * M_PI * i / tube;
        for (int j = 0; j <= ring; ++j) {
            const double th = 2 * M_PI * j / ring;
            const float nx = float(std::cos(ph) * std::cos(th)), ny = float(-std::sin(ph)),
                        nz = float(-std::cos(ph) * std::sin(th));
            const float d = float(R + r * std::cos(ph));
            m.v.insert(m.v.end(), {d * float(std::cos(th)), r * ny, -d * float(std::sin(th))});
            m.n.insert(m.n.end(), {nx, ny, nz});
            m.uv.insert(m.uv.end(), {float(j) / ring * 4, float(i) / tube * 2});
        }
    }
    gridTriangles(m, tube, ring);
    return m;
}

// (a) 999 textured cubes; (b) 100 tori of 1,000 triangles; (c) one object of
// eight meshes, 100,000 triangles.
inline std::vector<Scene> makeScenes() {
    std::vector<Scene> scenes(3);
    Scene& a = scenes[0];
    a.name = "999 cubes";
    a.meshes.push_back(cube(2));
    for (int i = 0; i < 999; ++i)
        a.objects.push_back(
            {{&a.meshes[0]}, {-108.0f + 6 * (i % 37), -78.0f + 6 * (i / 37), -150}, {20, 30}});

    Scene& b = scenes[1];
    b.name = "100 tori x 1,000 tri";
    b.meshes.push_back(torus(3.5f, 1.5f, 20, 25));
    for (int i = 0; i < 100; ++i)
        b.objects.push_back(
            {{&b.meshes[0]}, {-54.0f + 12 * (i % 10), -54.0f + 12 * (i / 10), -160}, {50, 20}});

    Scene& c = scenes[2];
    c.name = "1 x 100,000 triangles";
    for (int k = 0; k < 8; ++k)
        c.meshes.push_back(sphere(11, 50, 125, -36.0f + 24 * (k % 4), k < 4 ? 12 : -12, 0));
    Placed one{{}, {0, 0, -110}, {0, 15}};
    for (const Mesh& m : c.meshes) one.meshes.push_back(&m);
    c.objects.push_back(one);
    return scenes;
}

// A 256 × 256 RGB checker with a gradient, the texture of every scene.
inline std::vector<uint8_t> texturePixels() {
    std::vector<uint8_t> p(256 * 256 * 3);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            uint8_t* t = &p[3 * (y * 256 + x)];
            const bool on = ((x / 32) + (y / 32)) % 2;
            t[0] = uint8_t(on ? 230 : x);
            t[1] = uint8_t(on ? 200 : y);
            t[2] = uint8_t(on ? 90 : 255 - x);
        }
    return p;
}

constexpr int kWidth = 1200, kHeight = 800;

struct FrameTimes {
    double wall;  // median ms between frame ends
    double cpu;   // median ms of this thread's CPU time per frame (the driver's
                  // vertex work included, the rasteriser's threads not)
    double all;   // median ms of the process's CPU time per frame, every thread:
                  // what the frame costs whatever else the machine is running
};

inline double cpuMs(clockid_t clock) {
    timespec t;
    clock_gettime(clock, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

inline double threadCpuMs() { return cpuMs(CLOCK_THREAD_CPUTIME_ID); }

// Frame times of `frame` called repeatedly: warm-up first, then as many frames as
// fit in `seconds` (at least 10). A negative `seconds` asks for exactly that many
// frames after two of warm-up: a fixed amount of work for a profiler.
template <class Frame>
FrameTimes measureFrames(Frame frame, double seconds = 3.0) {
    using clock = std::chrono::steady_clock;
    const size_t fixed = seconds < 0 ? size_t(-seconds) : 0;
    for (int i = 0; i < (fixed ? 2 : 10); ++i) frame();
    CALLGRIND_ZERO_STATS;
    std::vector<double> wall, cpu, all;
    const auto start = clock::now();
    auto last = start;
    double lastCpu = threadCpuMs(), lastAll = cpuMs(CLOCK_PROCESS_CPUTIME_ID);
    while (fixed ? wall.size() < fixed
                 : std::chrono::duration<double>(last - start).count() < seconds || wall.size() < 10) {
        frame();
        const auto now = clock::now();
        const double c = threadCpuMs(), a = cpuMs(CLOCK_PROCESS_CPUTIME_ID);
        wall.push_back(std::chrono::duration<double, std::milli>(now - last).count());
        cpu.push_back(c - lastCpu);
        all.push_back(a - lastAll);
        last = now;
        lastCpu = c;
        lastAll = a;
    }
    CALLGRIND_DUMP_STATS_AT("measured frames");
    auto median = [](std::vector<double>& v) {
        std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
        return v[v.size() / 2];
    };
    return {median(wall), median(cpu), median(all)};
}

}  // namespace bench
