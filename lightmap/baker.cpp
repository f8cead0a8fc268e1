#include "lightmap/baker.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "assets/mesh_readers.h"
#include "assets/texture_table.h"
#include "core/diagnostics.h"
#include "effects/screen_pass.h"
#include "lightmap/atlas.h"
#include "lightmap/lightmap_local.h"
#include "platform/platform.h"
#include "scene/camera.h"
#include "scene/object.h"
#include "scene/projection.h"
#include "scene/scene_render.h"
#include "script/vocabulary.h"

namespace {

// How far along the face normal a sample view looks: its target point.
constexpr float kTargetDistance = 100000.0f;
// Progress goes to standard error and the window title this often (milliseconds).
constexpr uint32_t kReportInterval = 500;
// The time a bake's first samples take tells how long the whole will: a bake that
// will take longer than a minute says so once that much is measured.
constexpr uint32_t kEstimateAfterMs = 250;
constexpr int64_t kEstimateAfterSamples = 30;
constexpr double kLongBakeSeconds = 60;

// ---- progress of a calc ----

struct BakeProgress {
    int64_t total = 0, done = 0;
    int groups = 0;
    uint32_t start = 0, lastReport = 0;
    bool estimated = false;
    bool stopped = false;    // a quit was asked for: the bake ends without a result
    int quitKey = 0;

    void begin(int64_t samples, int groupCount, int key) {
        total = samples;
        groups = groupCount;
        quitKey = key;
        start = lastReport = platform::tickCount();
        debugPrint("baking lightmaps: %d groups, %lld samples", groups, static_cast<long long>(total));
    }
    // n samples more are done. A quit (Escape, the window closed, Ctrl+C, SIGTERM)
    // asked for meanwhile stops the bake: nothing else would be heard until its end.
    void advance(int64_t n) {
        done += n;
        const uint32_t now = platform::tickCount();
        if (!estimated && done >= kEstimateAfterSamples && now - start >= kEstimateAfterMs) estimate(now);
        if (now - lastReport >= kReportInterval) report(now);
        if (platform::quitRequested(quitKey)) stopped = true;
    }
    void estimate(uint32_t now) {
        estimated = true;
        const double seconds = double(now - start) / 1000.0 * double(total) / double(done);
        if (seconds <= kLongBakeSeconds) return;
        char length[48];
        if (seconds < 5400)
            snprintf(length, sizeof length, "%.0f minutes", seconds / 60);
        else
            snprintf(length, sizeof length, "%.1f hours", seconds / 3600);
        debugPrint("baking lightmaps: about %s for %lld samples; Escape, closing the window or Ctrl+C stops the "
                   "bake",
                   length, static_cast<long long>(total));
    }
    void report(uint32_t now) {
        lastReport = now;
        const uint32_t elapsed = now - start;
        const int percent = total > 0 ? static_cast<int>(done * 100 / total) : 100;
        const long long left =
            done > 0 ? static_cast<long long>(double(elapsed) * double(total - done) / double(done) / 1000.0 + 0.5) : -1;
        char text[160];
        if (left >= 0)
            snprintf(text, sizeof text, "baking lightmaps %d%%, %lld s left", percent, left);
        else
            snprintf(text, sizeof text, "baking lightmaps %d%%", percent);
        debugPrint("%s (%lld of %lld samples)", text, static_cast<long long>(done), static_cast<long long>(total));
        char title[200];
        snprintf(title, sizeof title, "%s - %s", kEngineTitle, text);
        platform::setWindowTitle(title);
    }
    void end() {
        const uint32_t elapsed = platform::tickCount() - start;
        if (elapsed >= kReportInterval) platform::setWindowTitle(nullptr);
        if (stopped)
            debugPrint("lightmaps: the bake was stopped after %lld of %lld samples (%.1f s); nothing of it is kept "
                       "or written",
                       static_cast<long long>(done), static_cast<long long>(total), elapsed / 1000.0);
        else
            debugPrint("lightmaps baked: %d groups, %lld samples, %.1f s", groups, static_cast<long long>(done),
                       elapsed / 1000.0);
    }
};

// ---- settings handed to objects ----

// An object the baker has not seen yet (made since its creation or its last command)
// takes the baker's current view angle and subdivision.
void adoptNewObjects(Engine& e, cRadio& r) {
    for (int i = 0; i < kTableSlots; ++i) {
        cObject* o = e.objects.at(i);
        const uint64_t serial = o ? o->serial : 0;
        if (serial == r.known[i]) continue;
        r.known[i] = serial;
        if (o) {
            o->lightmapViewAngle = r.defaultViewAngle;
            o->lightmapSubdivision = r.defaultSubdivision;
        }
    }
}

void setEveryObject(Engine& e, int32_t cObject::*field, int32_t value) {
    for (int i = 0; i < e.objects.count; ++i)
        if (cObject* o = e.objects.at(i)) o->*field = value;
}

// ---- the view of one sample ----

void setupBakeView(Engine& e, const cRadio& r, const cObject& o) {
    // Off until the baker is deleted: the gathered views show plain surfaces.
    e.embossEnable = e.normalMapEnable = e.lightmapEnable = e.envMapEnable = false;
    e.shadowCsgEnable = e.fogActive = e.multisample = false;
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(o.lightmapViewAngle, 1.0, e.nearPlane, e.farPlane);
    glMatrixMode(GL_MODELVIEW);
    glViewport(0, 0, r.bakedSampleSize, r.bakedSampleSize);
}

void drawLambert(Engine& e, const cRadio& r) {
    GlStateCache& gl = e.gl;
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    setActiveTexture(gl, 0);
    setUnitSwitch(gl, kGlTexture2D, true);
    setTexEnvMode(gl, GL_MODULATE);
    glBindTexture(GL_TEXTURE_2D, e.textures[r.lambertTexture].glName);
    setFrontFace(gl, GL_CW);
    setSwitch(gl, kGlCullFace, true);
    setSwitch(gl, kGlLighting, false);
    setSwitch(gl, kGlFog, false);
    setSwitch(gl, kGlAlphaTest, false);
    // Over the whole view: nothing of the scene may hide the weighting.
    setSwitch(gl, kGlDepthTest, false);
    glColor4f(1, 1, 1, 1);
    setSwitch(gl, kGlBlend, true);
    setBlendFunc(gl, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glCallList(r.quadList);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}

void renderSampleView(Engine& e, const cRadio& r, const Vec3& eye, const Vec3& target) {
    // The engine's camera describes the sample view (the sky and camera-relative
    // objects read it); finishBaker puts the camera back.
    lookAlong(eye, {target[0] - eye[0], target[1] - eye[1], target[2] - eye[2]}, e.camPos, e.camRot);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    clearCorner(r.bakedSampleSize, r.bakedSampleSize, false);
    glLoadIdentity();
    glRotatef(e.camRot[0], 1, 0, 0);
    glRotatef(e.camRot[1], 0, 1, 0);
    glTranslatef(e.camPos[0], e.camPos[1], e.camPos[2]);
    // Flares skip their chains and depth read-back while the scene goes into a sample.
    e.auxiliaryPass = true;
    captureView(e);
    drawSceneObjects(e);
    drawSceneEffects(e);
    e.auxiliaryPass = false;
    if (r.lambertTexture != 0) drawLambert(e, r);
    GlStateCache& gl = e.gl;
    setUnitSwitch(gl, kGlTexture2D, true);
    setSwitch(gl, kGlDepthTest, true);
    setSwitch(gl, kGlCullFace, true);
    setSwitch(gl, kGlBlend, false);
    setDepthMask(gl, true);
    glPopMatrix();
}

void measureSample(cRadio& r, int64_t n) {
    const int side = r.bakedSampleSize;
    glReadPixels(0, 0, side, side, GL_RGB, GL_UNSIGNED_BYTE, r.readBack.get());
    float average[3];
    averageColour(r.readBack.get(), side * side, average);
    const std::array<uint8_t, 3> c = sampleColour(average, r.darkLevel, r.lightPower);
    memcpy(r.sampleColours.get() + 3 * n, c.data(), 3);
}

// ---- one group ----

struct Texel {
    int x, y;
};

// Three vertices in the colours of the next three samples, then the sub-triangles in
// the order they were gathered, so every painted vertex gets the colour sampled at
// its world point.
void paintTriangle(const Texel& a, const Texel& b, const Texel& c, int64_t& counter, int depth,
                   const uint8_t* samples) {
    subdivideTriangle(
        a, b, c, depth, [](const Texel& p, const Texel& q) { return Texel{(p.x + q.x) / 2, (p.y + q.y) / 2}; },
        [&](const Texel& p0, const Texel& p1, const Texel& p2) {
            for (const Texel* p : {&p0, &p1, &p2}) {
                glColor3ubv(samples + 3 * counter++);
                glVertex2i(p->x, p->y);
            }
        });
}

void paintLightmap(Engine& e, cRadio& r, int index, int depth, const cMaterial& g, int32_t faces) {
    if (index < 1 || index > kLastLightmap || !r.lightmaps[index] || !g.lightmapCoords) return;
    const int S = r.bakedSize;
    uint8_t* buffer = r.lightmaps[index].get();
    const int32_t* coords = g.lightmapCoords.get();
    const uint8_t* samples = r.sampleColours.get();
    GlStateCache& gl = e.gl;
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    setActiveTexture(gl, 0);
    setUnitSwitch(gl, kGlTexture2D, false);
    setSwitch(gl, kGlBlend, false);
    setShadeModel(gl, GL_SMOOTH);
    // The atlas triangles wind both ways and lie in one plane.
    setSwitch(gl, kGlCullFace, false);
    setSwitch(gl, kGlDepthTest, false);
    setSwitch(gl, kGlLighting, false);
    setSwitch(gl, kGlFog, false);
    setSwitch(gl, kGlAlphaTest, false);
    // Painted in tiles when the lightmap is larger than the window it is drawn in.
    int width, height;
    drawableSize(e, width, height);
    const int tile = std::min({S, width, height});
    glPixelStorei(GL_PACK_ROW_LENGTH, S);
    for (int ty = 0; ty < S; ty += tile)
        for (int tx = 0; tx < S; tx += tile) {
            const int tw = std::min(tile, S - tx), th = std::min(tile, S - ty);
            glViewport(0, 0, tw, th);
            glMatrixMode(GL_PROJECTION);
            glLoadIdentity();
            glOrtho(tx, tx + tw, ty, ty + th, -1, 1);
            glMatrixMode(GL_MODELVIEW);
            // Black around the triangles: lower mipmap levels blend it in.
            clearCorner(tw, th, true);
            int64_t counter = 0;
            glBegin(GL_TRIANGLES);
            for (int32_t f = 0; f < faces; ++f) {
                const int32_t* c = coords + 12 * f;
                paintTriangle(Texel{c[0], c[1]}, Texel{c[4], c[5]}, Texel{c[8], c[9]}, counter, depth, samples);
            }
            glEnd();
            glReadPixels(0, 0, tw, th, GL_RGB, GL_UNSIGNED_BYTE, buffer + 3 * (static_cast<size_t>(ty) * S + tx));
        }
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    setSwitch(gl, kGlDepthTest, true);
    setSwitch(gl, kGlCullFace, true);
    setUnitSwitch(gl, kGlTexture2D, true);
}

Vec3 midpoint(const Vec3& a, const Vec3& b) {
    return {(a[0] + b[0]) * 0.5f, (a[1] + b[1]) * 0.5f, (a[2] + b[2]) * 0.5f};
}

// The object's matrix (and its draw-time scale, when set) applied to a point.
Vec3 placePoint(const cObject& o, const float* p) {
    const float s[3] = {o.matrixScale ? o.scale[0] : 1, o.matrixScale ? o.scale[1] : 1, o.matrixScale ? o.scale[2] : 1};
    const float x = p[0] * s[0], y = p[1] * s[1], z = p[2] * s[2];
    const auto& m = o.matrix;
    return {m[0] * x + m[4] * y + m[8] * z + m[12], m[1] * x + m[5] * y + m[9] * z + m[13],
            m[2] * x + m[6] * y + m[10] * z + m[14]};
}

// The point the sample views of a triangle look at: far out along its outward normal
// (as the engine computes it), placed by the object's matrix as a point. A draw-time
// scale bends the normal by its inverse.
Vec3 targetOf(const cObject& o, const cMaterial& g, int32_t f, const float* p0, const float* p1, const float* p2) {
    float n[3];
    if (g.faceNormals) {
        memcpy(n, &g.faceNormals[3 * f], sizeof n);
    } else {
        const float a[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
        const float b[3] = {p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
        n[0] = a[1] * b[2] - a[2] * b[1];
        n[1] = a[2] * b[0] - a[0] * b[2];
        n[2] = a[0] * b[1] - a[1] * b[0];
        const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        const float sign = o.frontFace == GL_CW ? -1.0f : 1.0f;
        for (float& v : n) v = len > 0 ? sign * v / len : 0;
    }
    if (o.matrixScale)
        for (int k = 0; k < 3; ++k) n[k] = o.scale[k] != 0 ? n[k] / (o.scale[k] * o.scale[k]) : n[k];
    const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    float far[3] = {0, 0, 0};
    if (len > 0)
        for (int k = 0; k < 3; ++k) far[k] = n[k] / len * kTargetDistance;
    const auto& m = o.matrix;
    return {m[0] * far[0] + m[4] * far[1] + m[8] * far[2] + m[12], m[1] * far[0] + m[5] * far[1] + m[9] * far[2] + m[13],
            m[2] * far[0] + m[6] * far[1] + m[10] * far[2] + m[14]};
}

// The views from the corners, then from the corners of the four sub-triangles while
// the depth lasts, all looking at the same target; one sample each.
void gatherTriangle(Engine& e, cRadio& r, const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& target,
                    int64_t& counter, int depth, BakeProgress& progress) {
    subdivideTriangle(a, b, c, depth, midpoint, [&](const Vec3& p0, const Vec3& p1, const Vec3& p2) {
        // Once stopped, the rest of the recursion only walks through.
        if (progress.stopped) return;
        for (const Vec3* p : {&p0, &p1, &p2}) {
            renderSampleView(e, r, *p, target);
            measureSample(r, counter++);
        }
        progress.advance(3);
    });
}

void bakeGroup(Engine& e, cRadio& r, const cObject& o, const std::vector<Vec3>& world, const BakedGroup& b,
               int depth, BakeProgress& progress) {
    const cMaterial* g = liveGroup(e, b);
    const int64_t perTriangle = samplesPerTriangle(depth);
    const int64_t samples = perTriangle * b.faces;
    if (!g) {
        progress.advance(samples);
        return;
    }
    r.sampleColours.reset(new (std::nothrow) uint8_t[3 * static_cast<size_t>(samples) + 3]());
    if (!r.sampleColours) {
        debugPrint("lightmap %s: not enough memory for %lld samples", r.names[b.index].data(),
                   static_cast<long long>(samples));
        progress.advance(samples);
        return;
    }
    const cMesh& mesh = o.meshes[b.mesh];
    const float* local = mesh.vertices.get();
    int64_t counter = 0;
    for (int32_t f = 0; f < b.faces; ++f) {
        const uint16_t* idx = &g->indices[3 * f];
        if (!local || idx[0] >= world.size() || idx[1] >= world.size() || idx[2] >= world.size()) {
            // A corner outside the mesh: the triangle stays black.
            counter += perTriangle;
            progress.advance(perTriangle);
            continue;
        }
        const Vec3 target = targetOf(o, *g, f, local + 3 * idx[0], local + 3 * idx[1], local + 3 * idx[2]);
        gatherTriangle(e, r, world[idx[0]], world[idx[1]], world[idx[2]], target, counter, depth, progress);
        if (progress.stopped) {
            r.sampleColours.reset();
            return;
        }
    }
    paintLightmap(e, r, b.index, depth, *g, b.faces);
    r.sampleColours.reset();
}

// A stopped bake gives every group it prepared back as it was before the calc (its
// own texture as the base, no lightmap) and keeps nothing for the finish to write.
void abandonBake(Engine& e, cRadio& r) {
    for (const BakedGroup& b : r.baked) {
        cMaterial* g = liveGroup(e, b);
        if (!g) continue;
        if (g->texture[kTexBase] > 0) deleteTexture(e, g->texture[kTexBase]);
        g->texture[kTexBase] = g->texture[kTexLightmap];
        g->texture[kTexLightmap] = 0;
        g->lightmapCoords.reset();
    }
    for (auto& buffer : r.lightmaps) buffer.reset();
    r.baked.clear();
}

// A second calc starts from the textures the groups had before the first one.
void putTexturesBack(Engine& e, cRadio& r) {
    for (const BakedGroup& b : r.baked)
        if (cMaterial* g = liveGroup(e, b)) std::swap(g->texture[kTexBase], g->texture[kTexLightmap]);
}

void restoreEngineState(Engine& e, cRadio& r) {
    const BakerSwitches& s = r.saved;
    e.embossEnable = s.emboss;
    e.lightmapEnable = s.lightmap;
    e.multisample = s.multisample;
    e.envMapEnable = s.envMap;
    e.shadowCsgEnable = s.shadowCsg;
    e.normalMapEnable = s.normalMap;
    e.fogActive = s.fogActive;
    e.camPos = r.savedCamPos;
    e.camRot = r.savedCamRot;
    if (!e.hasContext) return;
    if (e.multisample) setSwitch(e.gl, kGlMultisample, true);
    setProjection(e, e.nearPlane, e.farPlane, e.fov);
    glViewport(0, 0, e.width, e.height);
}

void createBaker(Engine& e, cRadio& r) {
    r.engine = &e;
    r.saved = {e.embossEnable, e.lightmapEnable, e.multisample, e.envMapEnable,
               e.shadowCsgEnable, e.normalMapEnable, e.fogActive};
    r.savedCamPos = e.camPos;
    r.savedCamRot = e.camRot;
    for (int i = 0; i < kTableSlots; ++i) {
        const cObject* o = e.objects.at(i);
        r.known[i] = o ? o->serial : 0;
    }
    setEveryObject(e, &cObject::lightmapViewAngle, r.defaultViewAngle);
    setEveryObject(e, &cObject::lightmapSubdivision, r.defaultSubdivision);
    if (!e.hasContext) return;
    setSwitch(e.gl, kGlLighting, false);
    if (e.multisample) setSwitch(e.gl, kGlMultisample, false);
    setActiveTexture(e.gl, 0);
    r.lambertTexture = loadTexture(e, "lambert", GL_REPEAT);
    setTexEnvMode(e.gl, GL_MODULATE);
    if (r.lambertTexture == 0) return;
    r.quadList = glGenLists(1);
    glNewList(r.quadList, GL_COMPILE);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 1);
    glVertex2f(-1, 1);
    glTexCoord2f(1, 1);
    glVertex2f(1, 1);
    glTexCoord2f(1, 0);
    glVertex2f(1, -1);
    glTexCoord2f(0, 0);
    glVertex2f(-1, -1);
    glEnd();
    glEndList();
}

// ---- commands ----

struct RadioTarget {
    Engine& e;
    cRadio& r;
};

using Row = CommandRow<RadioTarget>;

void setDarkLevel(RadioTarget& t, const CommandRecord& rec) { t.r.darkLevel = toInt(rec.a0); }

cObject* objectAt(Engine& e, float slot) { return e.objects.at(toInt(slot)); }

constexpr Row kRadioRows[] = {
    {"calc", [](RadioTarget& t, const CommandRecord&) { calcLightmaps(t.e, t.r); }},
    {"litpower", [](RadioTarget& t, const CommandRecord& rec) { t.r.lightPower = rec.a0; }},
    {"lmsize",
     [](RadioTarget& t, const CommandRecord& rec) {
         t.r.lightmapSize = std::clamp(toInt(rec.a0), 1, kMaxLightmapSize);
     }},
    {"scrsize", [](RadioTarget& t, const CommandRecord& rec) { t.r.sampleSize = std::max(1, toInt(rec.a0)); }},
    {"lmangle",
     [](RadioTarget& t, const CommandRecord& rec) {
         t.r.defaultViewAngle = toInt(rec.a0);
         setEveryObject(t.e, &cObject::lightmapViewAngle, t.r.defaultViewAngle);
     }},
    {"lmoangle",
     [](RadioTarget& t, const CommandRecord& rec) {
         if (cObject* o = objectAt(t.e, rec.a0)) o->lightmapViewAngle = toInt(rec.a1);
     }},
    {"polydiv",
     [](RadioTarget& t, const CommandRecord& rec) {
         t.r.defaultSubdivision = toInt(rec.a0);
         setEveryObject(t.e, &cObject::lightmapSubdivision, t.r.defaultSubdivision);
     }},
    {"polyodiv",
     [](RadioTarget& t, const CommandRecord& rec) {
         if (cObject* o = objectAt(t.e, rec.a0)) o->lightmapSubdivision = toInt(rec.a1);
     }},
    {"darklevel", setDarkLevel},
    {"lowshadow", setDarkLevel},
    {"savemode", [](RadioTarget& t, const CommandRecord& rec) { t.r.saveMode = toInt(rec.a0) != 0; }},
    {"texreset", [](RadioTarget& t, const CommandRecord&) { resetLightmapTextures(t.e); }},
};
static_assert(rowsFollow(kRadioRows, kRadioWords), "the words of script/vocabulary.h, in order");

}  // namespace

// ---- sampling rules ----

std::array<uint8_t, 3> sampleColour(const float average[3], int darkLevel, float lightPower) {
    const float dark = static_cast<float>(darkLevel);
    const bool bright = average[0] > dark || average[1] > dark || average[2] > dark;
    std::array<uint8_t, 3> out{};
    for (int k = 0; k < 3; ++k) {
        const float v = bright ? average[k] * lightPower : average[k];
        // NaN (a NaN light power) counts as dark.
        out[k] = static_cast<uint8_t>(v >= 255.0f ? 255.0f : v > 0.0f ? v : 0.0f);
    }
    return out;
}

void averageColour(const uint8_t* rgb, int count, float average[3]) {
    uint64_t sum[3] = {0, 0, 0};
    for (int i = 0; i < count; ++i)
        for (int k = 0; k < 3; ++k) sum[k] += rgb[3 * i + k];
    for (int k = 0; k < 3; ++k) average[k] = count > 0 ? static_cast<float>(double(sum[k]) / count) : 0.0f;
}

int64_t samplesPerTriangle(int depth) {
    // The corners are sampled at any depth; each level below adds four sub-triangles.
    int64_t n = 3;
    for (int d = 2; d <= depth; ++d) n = 3 + 4 * n;
    return n;
}

int bakeDepth(int subdivision) { return std::clamp(subdivision, kMinSubdivision, kMaxSubdivision); }

void lookAlong(const Vec3& eye, const Vec3& direction, Vec3& camPos, Vec3& camRot) {
    const double len = std::sqrt(double(direction[0]) * direction[0] + double(direction[1]) * direction[1] +
                                 double(direction[2]) * direction[2]);
    double x = 0, y = 0, z = -1;
    if (len > 0) {
        x = direction[0] / len;
        y = direction[1] / len;
        z = direction[2] / len;
    }
    // Rotating by a about x, then b about y, turns -z towards (cos a sin b, -sin a, -cos a cos b).
    const double a = -std::asin(std::clamp(y, -1.0, 1.0)), b = std::atan2(x, -z);
    camRot = {static_cast<float>(a * 180.0 / M_PI), static_cast<float>(b * 180.0 / M_PI), 0.0f};
    camPos = {-eye[0], -eye[1], -eye[2]};
}

// ---- lifecycle ----

int32_t newBaker(Engine& e) {
    if (e.radio.at(0)) deleteBaker(e, 0);
    auto r = std::make_unique<cRadio>();
    createBaker(e, *r);
    e.radio.fill(0, std::move(r));
    return 1;
}

void deleteBaker(Engine& e, int slot) {
    cRadio* r = e.radio.at(slot);
    if (!r) return;
    finishBaker(e, *r);
    e.radio.empty(slot);
}

CommandResult radioCommand(Engine& e, cRadio& r, const CommandRecord& rec) {
    const int i = matchRow(rec.name, kRadioRows);
    if (i < 0) return kCommandUnrecognised;
    adoptNewObjects(e, r);
    RadioTarget t{e, r};
    kRadioRows[i].run(t, rec);
    return kCommandDone;
}

void calcLightmaps(Engine& e, cRadio& r) {
    std::lock_guard<std::mutex> hold(r.lock);
    if (!e.hasContext) return;
    adoptNewObjects(e, r);
    putTexturesBack(e, r);
    int width, height;
    drawableSize(e, width, height);
    // Views are read back from the window's corner: they must lie inside it.
    r.bakedSampleSize = std::clamp(r.sampleSize, 1, std::min(width, height));
    const int groups = prepareLightmaps(e, r);
    if (r.baked.empty() || !r.readBack) {
        // Skipped groups were said; a scene with nothing to bake is said here.
        if (groups == 0) debugPrint("lightmaps: nothing to bake: no object is active, lit and has meshes");
        r.readBack.reset();
        return;
    }
    const Vec3 camPos = e.camPos, camRot = e.camRot;
    if (r.saved.multisample) setSwitch(e.gl, kGlMultisample, false);
    GLint packAlignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glDrawBuffer(GL_BACK);
    setDepthMask(e.gl, true);

    int64_t total = 0;
    for (const BakedGroup& b : r.baked)
        total += samplesPerTriangle(bakeDepth(e.objects.at(b.slot)->lightmapSubdivision)) * b.faces;
    BakeProgress progress;
    progress.begin(total, static_cast<int>(r.baked.size()), e.keys[kKeyQuit]);
    std::vector<Vec3> world;
    for (size_t k = 0; k < r.baked.size() && !progress.stopped;) {
        const int slot = r.baked[k].slot;
        const cObject& o = *e.objects.at(slot);
        const int depth = bakeDepth(o.lightmapSubdivision);
        setupBakeView(e, r, o);
        int placedMesh = -1;
        for (; k < r.baked.size() && r.baked[k].slot == slot && !progress.stopped; ++k) {
            const BakedGroup& b = r.baked[k];
            if (b.mesh != placedMesh) {
                // The mesh's vertices in world space, once per mesh.
                const cMesh& m = o.meshes[b.mesh];
                world.clear();
                for (int32_t v = 0; m.vertices && v < m.vertexCount; ++v) world.push_back(placePoint(o, &m.vertices[3 * v]));
                placedMesh = b.mesh;
            }
            bakeGroup(e, r, o, world, b, depth, progress);
            setupBakeView(e, r, o);
        }
    }
    if (progress.stopped)
        abandonBake(e, r);
    else
        uploadLightmaps(e, r);
    r.sampleColours.reset();
    r.readBack.reset();

    // The author looks at the result before deleting the baker: the camera and the
    // window's projection come back now; the switched-off features stay off.
    glPixelStorei(GL_PACK_ALIGNMENT, packAlignment);
    e.camPos = camPos;
    e.camRot = camRot;
    setProjection(e, e.nearPlane, e.farPlane, e.fov);
    glViewport(0, 0, e.width, e.height);
    progress.end();
}

void finishBaker(Engine& e, cRadio& r) {
    std::lock_guard<std::mutex> hold(r.lock);
    if (r.lambertTexture != 0) {
        deleteTexture(e, r.lambertTexture);
        r.lambertTexture = 0;
        if (r.quadList != 0 && e.hasContext) glDeleteLists(r.quadList, 1);
        r.quadList = 0;
    }
    r.readBack.reset();
    for (size_t k = 0; k < r.baked.size(); ++k) {
        const BakedGroup& b = r.baked[k];
        cMaterial* g = liveGroup(e, b);
        // Groups of objects deleted since calc are left alone; their images go.
        if (g) {
            std::swap(g->texture[kTexBase], g->texture[kTexLightmap]);
            // Coordinates released ("lmreset", "texreset") have nothing to pull in.
            if (g->lightmapCoords && g->lightmapCoords.get() == b.coords) insetGroup(b.faces, g->lightmapCoords.get());
            const std::string png = e.dataFolder + r.names[b.index].data() + ".png";
            std::string why;
            if (r.saveMode && r.lightmaps[b.index] && !saveLightmapPng(png, r.lightmaps[b.index].get(), r.bakedSize, why))
                debugPrint("lightmap %s not written: %s", png.c_str(), why.c_str());
        }
        r.lightmaps[b.index].reset();
        const bool lastOfObject = k + 1 == r.baked.size() || r.baked[k + 1].slot != b.slot;
        const cObject* o = e.objects.at(b.slot);
        if (lastOfObject && r.saveMode && o && o->serial == b.objectSerial) {
            std::string path = e.dataFolder + o->name + ".gfx";
            writeGfxFile(e, *o, path);
        }
    }
    r.baked.clear();
    restoreEngineState(e, r);
}
