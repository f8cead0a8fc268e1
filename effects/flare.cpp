#include "effects/flare.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/engine.h"
#include "effects/effects_local.h"
#include "platform/platform.h"
#include "scene/frustum.h"
#include "scene/object.h"
#include "scene/object_render.h"
#include "scene/scene_render.h"
#include "script/command.h"
#include "script/vocabulary.h"

namespace {

constexpr float kTwoPi = 6.2831855f;   // 2π in single precision
constexpr int kFlareOwnStyle = -1;

// ---- the six arrangements ----

// Types 0 and 4, in the flare's colour.
constexpr ChainElement kLensPlain[] = {
    {0.7f, 0.2f, {}, kFlareOwnStyle},  {0.4f, 0.4f, {}, kFlareOwnStyle},  {0.2f, 0.5f, {}, kFlareOwnStyle},
    {-0.2f, 0.3f, {}, kFlareOwnStyle}, {-0.6f, 0.4f, {}, kFlareOwnStyle}, {-0.8f, 0.6f, {}, kFlareOwnStyle},
    {-1.2f, 0.3f, {}, kFlareOwnStyle},
};
constexpr ChainElement kLensRainbow[] = {
    {0.6f, 0.3f, {1.0f, 0.3f, 0.3f}, kFlareOwnStyle},  {0.3f, 0.6f, {0.8f, 0.8f, 0.3f}, kFlareOwnStyle},
    {-0.1f, 0.4f, {0.3f, 1.0f, 0.3f}, kFlareOwnStyle}, {-0.4f, 0.2f, {0.3f, 0.8f, 0.8f}, kFlareOwnStyle},
    {-0.7f, 0.5f, {0.3f, 0.3f, 1.0f}, kFlareOwnStyle}, {-0.9f, 0.5f, {0.8f, 0.3f, 0.8f}, kFlareOwnStyle},
    {1.4f, 0.2f, {0.3f, 0.3f, 0.8f}, kFlareOwnStyle},  {1.8f, 0.4f, {0.3f, 0.3f, 0.8f}, kFlareOwnStyle},
};
constexpr ChainElement kLensBlue[] = {
    {0.5f, 0.6f, {0.2f, 0.8f, 1.0f}, kFlareOwnStyle},  {-0.1f, 0.3f, {0.2f, 0.8f, 1.0f}, kFlareOwnStyle},
    {-0.5f, 0.3f, {0.2f, 0.8f, 1.0f}, kFlareOwnStyle}, {-0.9f, 0.6f, {0.2f, 0.8f, 1.0f}, kFlareOwnStyle},
    {1.2f, 0.3f, {0.2f, 0.8f, 1.0f}, kFlareOwnStyle},  {1.4f, 0.6f, {0.2f, 0.8f, 1.0f}, kFlareOwnStyle},
    {0.7f, 0.3f, {1.0f, 1.0f, 0.5f}, kFlareOwnStyle},  {-1.1f, 0.3f, {1.0f, 1.0f, 0.5f}, kFlareOwnStyle},
    {-1.0f, 1.0f, {1.0f, 1.0f, 0.4f}, kFlareOwnStyle},
};
constexpr ChainElement kLensMixed[] = {
    {-1.0f, 0.6f, {}, 0}, {-0.8f, 0.4f, {}, 0}, {-0.6f, 0.6f, {}, 1}, {0.4f, 0.6f, {}, 0},
    {0.2f, 0.8f, {}, 0},  {0.3f, 0.6f, {}, 1},  {1.2f, 0.4f, {}, 0},
};
constexpr ChainElement kLensWarm[] = {
    {-1.0f, 1.0f, {0.4f, 0.4f, 0.6f}, 0},  {-0.6f, 0.5f, {0.3f, 0.5f, 0.2f}, 0},
    {-0.3f, 0.4f, {0.0f, 0.0f, 1.0f}, 1},  {-0.25f, 0.2f, {0.3f, 0.5f, 0.2f}, 0},
    {0.0f, 0.4f, {0.7f, 0.5f, 0.2f}, 0},   {0.1f, 0.6f, {0.7f, 0.5f, 0.2f}, 1},
    {0.2f, 0.1f, {0.7f, 0.5f, 0.2f}, 0},   {0.5f, 0.2f, {0.7f, 0.5f, 0.2f}, 0},
    {0.7f, 0.1f, {0.2f, 0.5f, 0.7f}, 0},   {1.7f, 0.3f, {0.4f, 0.4f, 0.6f}, 0},
};

template <int N>
constexpr ChainLayout layout(const ChainElement (&elements)[N], bool flareColour) {
    return {elements, N, flareColour};
}

// The rim angles of one element: 0, step, 2·step … while below 2π, accumulated in
// single precision (six segments close the hexagon with a seventh vertex; four
// leave the last wedge open).
template <class F>
void forEachRimAngle(int segments, F f) {
    if (segments < 1) return;
    const float step = kTwoPi / static_cast<float>(segments);
    float a = 0;
    do {
        f(a);
        a += step;
    } while (a < kTwoPi);
}

int16_t currentTextureId(const cFlare& f) {
    if (f.textures.empty()) return 0;
    return f.textures[static_cast<size_t>(std::clamp<int>(f.currentTexture, 0, int(f.textures.size()) - 1))];
}

// Window coordinates of a point under the current matrices and the saved viewport.
bool projectPoint(const Engine& e, const Vec3& p, double& wx, double& wy, double& wz) {
    GLdouble mv[16], pr[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, mv);
    glGetDoublev(GL_PROJECTION_MATRIX, pr);
    return gluProject(p[0], p[1], p[2], mv, pr, e.viewport.data(), &wx, &wy, &wz) == GL_TRUE;
}

void drawSprite(Engine& e, const cFlare& f, const Vec3& p, const Vec3& right, const Vec3& up) {
    float c[4][3];
    quadCorners(p, right, up, c);
    glColor4fv(f.colour.data());
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex3fv(c[0]);
    glTexCoord2f(1, 0);
    glVertex3fv(c[1]);
    glTexCoord2f(1, 1);
    glVertex3fv(c[2]);
    glTexCoord2f(0, 1);
    glVertex3fv(c[3]);
    glEnd();
    e.triangleCount += 2;
}

void drawElement(const ChainElement& el, const float rgb[3], int segments, bool filled, float x, float y,
                 float h) {
    const float cx = el.k * x, cy = el.k * y, radius = el.r * h;
    // Filled: a disc bright at its centre; otherwise a ring bright at its rim.
    const float lit[4] = {rgb[0], rgb[1], rgb[2], h / 2};
    const float dark[4] = {0, 0, 0, 0};
    glBegin(GL_TRIANGLE_FAN);
    glColor4fv(filled ? lit : dark);
    glVertex2f(cx, cy);
    glColor4fv(filled ? dark : lit);
    forEachRimAngle(segments, [&](float a) { glVertex2f(cx + std::sin(a) * radius, cy + std::cos(a) * radius); });
    glEnd();
}

// The chain of one source at position (current matrices): glare wash and the
// elements of the lens type, in normalised device coordinates. depthOn is the
// depth test the draw runs with, restored afterwards.
void drawChain(Engine& e, cFlare& f, const Vec3& position, bool depthOn) {
    // Passes that render the scene into a texture take no lens effects.
    if (e.auxiliaryPass) return;
    const auto& vp = e.viewport;
    if (vp[2] <= 0 || vp[3] <= 0) return;
    double wx, wy, wz;
    if (!projectPoint(e, position, wx, wy, wz)) return;
    const float x = static_cast<float>((wx - vp[0]) / vp[2] * 2 - 1);
    const float y = static_cast<float>((wy - vp[1]) / vp[3] * 2 - 1);
    const float h = chainIntensity(x, y, f.colour[3], f.lensStrength);
    ChainLayout layouts[2];
    const int layoutCount = chainLayouts(f.lensType, layouts);
    const bool ownStyles = f.lensType == 3 || f.lensType == 5;
    if (h > 0) {
        GlStateCache& gl = e.gl;
        setFrontFace(gl, GL_CW);
        setSwitch(gl, kGlDepthTest, false);
        setUnitSwitch(gl, kGlTexture2D, false);
        setShadeModel(gl, GL_SMOOTH);
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        if (f.glare != 0) {
            glColor4f(f.colour[0], f.colour[1], f.colour[2], f.glare * h);
            glBegin(GL_QUADS);
            glVertex3f(-1, 1, 0);
            glVertex3f(1, 1, 0);
            glVertex3f(1, -1, 0);
            glVertex3f(-1, -1, 0);
            glEnd();
        }
        for (int l = 0; l < layoutCount; ++l)
            for (int i = 0; i < layouts[l].count; ++i) {
                const ChainElement& el = layouts[l].elements[i];
                const float* rgb = layouts[l].useFlareColour ? f.colour.data() : el.colour.data();
                const bool filled = el.filled == kFlareOwnStyle ? f.filled : el.filled != 0;
                drawElement(el, rgb, f.segments, filled, x, y, h);
            }
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
        setShadeModel(gl, GL_FLAT);
        setSwitch(gl, kGlDepthTest, depthOn);
        setUnitSwitch(gl, kGlTexture2D, true);
        glBindTexture(GL_TEXTURE_2D, textureName(e, currentTextureId(f)));
    }
    // Lens types 3 and 5 set the style per element and leave it cleared.
    if (ownStyles) f.filled = false;
}

// ---- commands ----

struct FlareTarget {
    Engine& e;
    cFlare& f;
};
using Row = CommandRow<FlareTarget>;

int16_t to16(float v) { return static_cast<int16_t>(toInt(v)); }

// In matching order: the first word the name contains wins.
constexpr Row kFlareRows[] = {
    {"active", [](FlareTarget& t, const CommandRecord& r) { t.f.active = toFlag(r.a1); }},
    {"test",
     [](FlareTarget& t, const CommandRecord& r) {
         const int v = toInt(r.a1);
         if (v >= kFlareTestNone && v <= kFlareTestOcclusion) t.f.testMode = v;
         if (!t.e.flareOcclusion && t.f.testMode > kFlareTestDepth) t.f.testMode = kFlareTestDepth;
     }},
    {"speed",
     [](FlareTarget& t, const CommandRecord& r) {
         // An interval below 1 ms would divide the step by zero (or turn it
         // negative), and one above 255 ms would make it 0 so the flare never
         // fades in: the interval is kept within 1..32767 and the step at least 1.
         const int interval = std::clamp<int32_t>(toInt(r.a1), 1, INT16_MAX);
         t.f.fadeInterval = static_cast<int16_t>(interval);
         t.f.fadeStep = static_cast<int16_t>(std::max(1, 255 / interval));
     }},
    {"color", [](FlareTarget& t, const CommandRecord& r) { t.f.colour = {r.a1, r.a2, r.a3, r.a4}; }},
    {"size", [](FlareTarget& t, const CommandRecord& r) { t.f.size = r.a1; }},
    {"texture",
     [](FlareTarget& t, const CommandRecord& r) {
         if (static_cast<int>(t.f.textures.size()) < kFlareListLimit) t.f.textures.push_back(to16(r.a1));
         t.f.currentTexture = 0;
     }},
    {"change", [](FlareTarget& t, const CommandRecord& r) { t.f.textureInterval = to16(r.a1); }},
    {"position", [](FlareTarget& t, const CommandRecord& r) { t.f.position = {r.a1, r.a2, -r.a3}; }},
    {"add",
     [](FlareTarget& t, const CommandRecord& r) {
         t.f.objectIndex = toInt(r.a1);
         if (static_cast<int>(t.f.attachments.size()) < kFlareListLimit)
             t.f.attachments.push_back({to16(r.a2), to16(r.a3), Vec3{}});
     }},
    {"offset",
     [](FlareTarget& t, const CommandRecord& r) {
         // An index past the listed points has nothing to move: a later `add`
         // starts its point at offset 0.
         const int i = toInt(r.a1);
         if (i < 0 || i >= static_cast<int>(t.f.attachments.size())) return;
         t.f.attachments[static_cast<size_t>(i)].offset = {truncateTo16(r.a2), truncateTo16(r.a3),
                                                           truncateTo16(r.a4)};
     }},
    {"lens",
     [](FlareTarget& t, const CommandRecord& r) {
         t.f.lensStrength = r.a1;
         t.f.glare = r.a2;
         t.f.segments = to16(r.a3);
         t.f.filled = r.a4 != 0;
     }},
    {"set", [](FlareTarget& t, const CommandRecord& r) { t.f.lensType = to16(r.a1); }},
};
static_assert(rowsFollow(kFlareRows, kFlareWords), "the words of script/vocabulary.h, in order");

}  // namespace

int newFlare(Engine& e, int object) {
    const int slot = e.flares.firstFree();
    if (slot < 0) return -1;
    auto f = std::make_unique<cFlare>();
    f->objectIndex = object;
    f->testMode = e.flareOcclusion ? kFlareTestOcclusion : kFlareTestDepth;
    f->nextTextureSwitch = tickAdd(e.frameTick, 10);
    f->nextFadeStep = tickAdd(e.frameTick, 10);
    e.flares.fill(slot, std::move(f));
    return slot;
}

void deleteFlare(Engine& e, int slot) {
    cFlare* f = e.flares.at(slot);
    if (!f) return;
    f->active = false;
    e.flares.empty(slot);
}

CommandResult flareCommand(Engine& e, cFlare& f, const CommandRecord& rec) {
    const int i = matchRow(rec.name, kFlareRows);
    if (i < 0) return kCommandUnrecognised;
    FlareTarget target{e, f};
    kFlareRows[i].run(target, rec);
    return kCommandDone;
}

void advanceTextureCycle(cFlare& f, int32_t frameTick) {
    if (f.textureInterval == 0 || !tickBefore(f.nextTextureSwitch, frameTick)) return;
    // Without textures there is nothing to cycle (and no count to wrap at).
    const int n = static_cast<int>(f.textures.size());
    f.currentTexture = static_cast<int16_t>(n > 0 ? (f.currentTexture + 1) % n : 0);
    f.nextTextureSwitch = tickAdd(frameTick, f.textureInterval);
}

int16_t moveFadeLevel(int16_t level, bool visible, int16_t step) {
    // Upwards a level may pass 255 by part of a step (250 → 275); downwards it
    // stops at 0.
    if (visible) return level < 255 ? static_cast<int16_t>(level + step) : level;
    return level > 0 ? static_cast<int16_t>(std::max(0, level - step)) : level;
}

bool takeFadeStep(cFlare& f, int32_t t) {
    if (!tickBefore(f.nextFadeStep, t)) return false;
    f.nextFadeStep = tickAdd(t, f.fadeInterval);
    return true;
}

float chainIntensity(float x, float y, float visibility, float strength) {
    return (1.2f - std::sqrt(x * x + y * y)) * visibility * strength;
}

int rimVertexCount(int segments) {
    int n = 0;
    forEachRimAngle(segments, [&](float) { ++n; });
    return n;
}

int chainLayouts(int lensType, ChainLayout out[2]) {
    switch (lensType) {
        case 0:
            out[0] = layout(kLensPlain, true);
            out[1] = layout(kLensRainbow, false);
            return 2;
        case 1: out[0] = layout(kLensRainbow, false); return 1;
        case 2: out[0] = layout(kLensBlue, false); return 1;
        case 3: out[0] = layout(kLensMixed, true); return 1;
        case 4: out[0] = layout(kLensPlain, true); return 1;
        case 5: out[0] = layout(kLensWarm, false); return 1;
        default: return 0;   // the glare only
    }
}

bool flareOcclusionTest(const Engine& e, const Vec3& position) {
    double wx, wy, wz;
    if (!projectPoint(e, position, wx, wy, wz)) return false;
    // Beyond the depth range (behind the eye too) or off the viewport there is no
    // depth to compare with.
    if (!(wz >= 0 && wz <= 1)) return false;
    const auto& vp = e.viewport;
    const double x = std::floor(wx), y = std::floor(wy);
    if (x < vp[0] || y < vp[1] || x >= vp[0] + vp[2] || y >= vp[1] + vp[3]) return false;
    GLfloat depth = 0;
    glReadPixels(static_cast<GLint>(x), static_cast<GLint>(y), 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    return depth >= wz;
}

void drawFlare(Engine& e, cFlare& f) {
    if (!f.active) return;
    const bool attached = f.objectIndex >= 0;
    if (!attached && f.testMode != kFlareTestNone && !pointInFrustum(e, f.position.data())) return;
    // Rendering into a texture reads no depth back.
    const int mode = e.auxiliaryPass && f.testMode == kFlareTestOcclusion ? kFlareTestDepth : f.testMode;
    advanceTextureCycle(f, e.frameTick);

    GlStateCache& gl = e.gl;
    const bool depthOn = mode == kFlareTestDepth;
    // The states it draws with are its own, not whatever drew before.
    setSwitch(gl, kGlDepthTest, depthOn);
    setDepthMask(gl, false);
    setSwitch(gl, kGlBlend, true);
    setBlendFunc(gl, GL_SRC_ALPHA, GL_ONE);
    setEffectsAlphaTest(e);
    setSwitch(gl, kGlLighting, false);
    setSwitch(gl, kGlFog, false);
    setFrontFace(gl, GL_CW);
    setSwitch(gl, kGlCullFace, true);
    setActiveTexture(gl, 0);
    setUnitSwitch(gl, kGlTexture2D, true);
    setTexEnvMode(gl, GL_MODULATE);
    // The sprite is clockwise on screen: a front face in the effects state.
    setCullFace(gl, GL_BACK);
    glBindTexture(GL_TEXTURE_2D, textureName(e, currentTextureId(f)));

    Vec3 right, up;
    if (!attached) {
        float v = 1;
        if (mode == kFlareTestOcclusion) {
            const bool visible = flareOcclusionTest(e, f.position);
            f.lastVisible = visible;
            if (takeFadeStep(f, static_cast<int32_t>(platform::tickCount())))
                f.fadeLevels[0] = moveFadeLevel(f.fadeLevels[0], visible, f.fadeStep);
            v = f.fadeLevels[0] / 255.0f;
        }
        if (v != 0) {
            cameraAxes(f.size, right, up);
            f.colour[3] = v;
            drawSprite(e, f, f.position, right, up);
            if (f.lensStrength != 0) drawChain(e, f, f.position, depthOn);
        }
    } else if (const cObject* o = e.objects.at(f.objectIndex); o && o->active && o->visible) {
        pushPlacement(e, *o);
        cameraAxes(f.size, right, up);
        // The fade clock moves at most once per draw: from the first point that
        // finds it due, every later point of this draw steps its level.
        bool fading = false;
        const int n = static_cast<int>(f.attachments.size());
        for (int i = 0; i < n; ++i) {
            Vec3 point;
            if (!attachmentPoint(*o, f.attachments[static_cast<size_t>(i)], point)) continue;
            f.position = point;
            float v = 1;
            if (mode == kFlareTestOcclusion) {
                const bool visible = flareOcclusionTest(e, point);
                f.lastVisible = visible;
                if (!fading) fading = takeFadeStep(f, static_cast<int32_t>(platform::tickCount()));
                if (fading) f.fadeLevels[static_cast<size_t>(i)] = moveFadeLevel(f.fadeLevels[i], visible, f.fadeStep);
                v = f.fadeLevels[static_cast<size_t>(i)] / 255.0f;
                if (v == 0) continue;
            }
            f.colour[3] = v;
            drawSprite(e, f, point, right, up);
            if (f.lensStrength != 0) drawChain(e, f, point, depthOn);
        }
        glPopMatrix();
    }
    setSwitch(gl, kGlDepthTest, true);
}

void drawFlares(Engine& e) {
    for (int i = 0; i < e.flares.count; ++i)
        if (cFlare* f = e.flares.at(i)) drawFlare(e, *f);
}
