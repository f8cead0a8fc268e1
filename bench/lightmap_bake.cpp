// The lightmap example's bake, timed, beside its floor: one sample-size render of the
// same scene plus its read-back, measured in the same run on the same engine state.
// The example's script sets the room up (on a copy of its folder, so nothing is
// written beside the build); then rounds alternate a whole "calc" (its settings:
// light power 8, subdivision 2, files not saved) and as many floor renders as the bake
// took samples, from the bake's own sample points along its face normals, with the
// baked surfaces black as while gathering.
//   bench_lightmap_bake [example folder] [rounds]
#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "app/dispatcher.h"
#include "app/engine.h"
#include "app/frame_loop.h"
#include "assets/texture_table.h"
#include "core/engine.h"
#include "effects/screen_pass.h"
#include "lightmap/baker.h"
#include "scene/camera.h"
#include "scene/object.h"
#include "scene/scene_render.h"

namespace fs = std::filesystem;

namespace {

void frame(Engine& e) {
    e.lastFrameTick = 0;
    e.frameDelay = 0;
    if (beginFrame(e)) {
        renderScene(e);
        endFrame(e);
    }
}

CommandRecord command(uint8_t cls, const char* name, float a0 = 0) {
    CommandRecord r;
    r.state = cls;
    setCommandName(r, name);
    r.a0 = a0;
    return r;
}

double processCpuMs() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double nowMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double median(std::vector<double> v) {
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

struct Viewpoint {
    Vec3 eye, direction;
};

// The bake's own sample points: the corners of every baked triangle and of its
// sub-triangles, in the bake's order, each looking along the triangle's face normal.
std::vector<Viewpoint> viewpoints(Engine& e, const cRadio& r) {
    std::vector<Viewpoint> out;
    for (const BakedGroup& b : r.baked) {
        const cObject& o = *b.object;
        const auto& m = o.matrix;
        auto place = [&](const float* p, float w) {
            return Vec3{m[0] * p[0] + m[4] * p[1] + m[8] * p[2] + w * m[12],
                        m[1] * p[0] + m[5] * p[1] + m[9] * p[2] + w * m[13],
                        m[2] * p[0] + m[6] * p[1] + m[10] * p[2] + w * m[14]};
        };
        const cMesh& mesh = o.meshes[b.mesh];
        for (int32_t f = 0; f < b.faces; ++f) {
            const uint16_t* idx = &b.material->indices[3 * f];
            const Vec3 n = place(&b.material->faceNormals[3 * f], 0);
            auto mid = [](const Vec3& p, const Vec3& q) {
                return Vec3{(p[0] + q[0]) / 2, (p[1] + q[1]) / 2, (p[2] + q[2]) / 2};
            };
            subdivideTriangle(place(&mesh.vertices[3 * idx[0]], 1), place(&mesh.vertices[3 * idx[1]], 1),
                              place(&mesh.vertices[3 * idx[2]], 1), bakeDepth(o.lightmapSubdivision), mid,
                              [&](const Vec3& a, const Vec3& bb, const Vec3& c) {
                                  for (const Vec3* p : {&a, &bb, &c}) out.push_back({*p, n});
                              });
        }
    }
    return out;
}

// The floor of one sample: the scene rendered into the sample-size corner from a
// point, and read back.
void floorRender(Engine& e, const Viewpoint& v, int side, float angle, uint8_t* pixels) {
    glViewport(0, 0, side, side);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(angle, 1.0, e.nearPlane, e.farPlane);
    glMatrixMode(GL_MODELVIEW);
    clearCorner(side, side, false);
    lookAlong(v.eye, v.direction, e.camPos, e.camRot);
    glLoadIdentity();
    glRotatef(e.camRot[0], 1, 0, 0);
    glRotatef(e.camRot[1], 0, 1, 0);
    glTranslatef(e.camPos[0], e.camPos[1], e.camPos[2]);
    e.auxiliaryPass = true;
    captureView(e);
    drawSceneObjects(e);
    drawSceneEffects(e);
    e.auxiliaryPass = false;
    glReadPixels(0, 0, side, side, GL_RGB, GL_UNSIGNED_BYTE, pixels);
}

}  // namespace

int main(int argc, char** argv) {
    const fs::path source = argc > 1 ? argv[1] : VALDRIN_BAKE_DATA;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
    char tmpl[] = "/tmp/valdrin-bake-bench-XXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    const fs::path data = tmpl;
    for (const auto& f : fs::directory_iterator(source)) {
        const std::string n = f.path().filename().string();
        if (n == "room.gfx" || n.find("_lite") != std::string::npos || n.rfind("screen", 0) == 0) continue;
        fs::copy(f.path(), data / n);
    }
    StartOptions o;
    o.dataFolder = data.string() + "/";
    if (!startEngine(o)) return 1;
    Engine& e = *gEngine;
    // The script loads the room and its lights, then waits for its key; the brazier's
    // flames need a moment to rise.
    const double start = nowMs();
    while (nowMs() - start < 60000 && !(e.objects.count >= 3 && e.particles.count >= 1)) frame(e);
    const double settle = nowMs();
    while (nowMs() - settle < 1500) frame(e);

    executeCommand(e, command(kClassNew, "cRad"));
    executeCommand(e, command(kClassRadio, "litpower", 8));
    executeCommand(e, command(kClassRadio, "polydiv", 2));
    executeCommand(e, command(kClassRadio, "savemode", 0));
    cRadio& r = *e.radio.at(0);
    std::vector<Viewpoint> points;
    std::vector<uint8_t> pixels(3 * 64 * 64);
    std::vector<double> bakeWall, bakeCpu, floorWall, floorCpu;
    int64_t samples = 0;
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    for (int k = 0; k < rounds; ++k) {
        double w = nowMs(), c = processCpuMs();
        executeCommand(e, command(kClassRadio, "calc"));
        bakeWall.push_back(nowMs() - w);
        bakeCpu.push_back(processCpuMs() - c);
        samples = 0;
        for (const BakedGroup& b : r.baked)
            samples += samplesPerTriangle(bakeDepth(b.object->lightmapSubdivision)) * b.faces;
        // After the calc the engine is as the bake left it: the same switches off, every
        // object drawn. The baked groups are drawn black, as while gathering.
        const float angle = float(r.defaultViewAngle);
        if (points.empty()) points = viewpoints(e, r);
        std::vector<uint8_t> zeros(3 * size_t(r.bakedSize) * r.bakedSize);
        const int16_t black = createRenderTexture(e, zeros.data(), r.bakedSize, r.bakedSize, GL_CLAMP);
        std::vector<int16_t> bases;
        for (const BakedGroup& b : r.baked) {
            int16_t& base = const_cast<cMaterial*>(b.material)->texture[kTexBase];
            bases.push_back(base);
            base = black;
        }
        w = nowMs();
        c = processCpuMs();
        for (int64_t s = 0; s < samples; ++s)
            floorRender(e, points[size_t(s) % points.size()], r.sampleSize, angle, pixels.data());
        floorWall.push_back(nowMs() - w);
        floorCpu.push_back(processCpuMs() - c);
        for (size_t i = 0; i < r.baked.size(); ++i) const_cast<cMaterial*>(r.baked[i].material)->texture[kTexBase] = bases[i];
        deleteTexture(e, black);
        frame(e);
    }
    const double bake = median(bakeWall), floor = median(floorWall);
    const double perSample = bake / double(samples), perFloor = floor / double(samples);
    printf("lightmap example: %zu groups, %lld samples of %d x %d, %d rounds (medians)\n", r.baked.size(),
           static_cast<long long>(samples), r.sampleSize, r.sampleSize, rounds);
    printf("bake (calc)          %8.2f s    %7.3f ms/sample   processor %7.3f ms/sample\n", bake / 1000, perSample,
           median(bakeCpu) / double(samples));
    printf("floor (render+read)  %8.2f s    %7.3f ms/sample   processor %7.3f ms/sample\n", floor / 1000, perFloor,
           median(floorCpu) / double(samples));
    printf("bake / floor         %8.2f\n", perSample / perFloor);
    executeCommand(e, command(kClassDelete, "cRadio"));
    releaseEngine();
    std::error_code ec;
    fs::remove_all(data, ec);
    return 0;
}
