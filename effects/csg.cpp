#include "effects/csg.h"

#include <GL/gl.h>

#include <algorithm>

#include "core/engine.h"
#include "effects/stencil_local.h"
#include "scene/object.h"
#include "scene/object_render.h"
#include "script/vocabulary.h"

namespace {

// What draw changes on an operand and gives back afterwards.
struct Remembered {
    int32_t frontFace;
    bool depthWrite;
    bool frustumTest;
};

Remembered remember(const cObject& o) { return {o.frontFace, o.depthWrite, o.frustumTest}; }

void giveBack(cObject& o, const Remembered& r) {
    o.frontFace = r.frontFace;
    o.depthWrite = r.depthWrite;
    o.frustumTest = r.frustumTest;
}

void drawWith(Engine& e, cObject& o, GLenum frontFace, bool depthWrite) {
    o.frontFace = static_cast<int32_t>(frontFace);
    o.depthWrite = depthWrite;
    drawObject(e, o, 0);
}

// X's chosen surface into the depth buffer, Y's front and back faces in front of it
// counted into the stencil buffer, then X drawn in colour where the parity of the
// count passes the test: odd means X's surface lies inside Y.
void countingPass(Engine& e, cObject& x, cObject& y, GLenum f, GLenum test) {
    GlStateCache& gl = e.gl;
    setDepthFunc(gl, GL_LESS);
    setSwitch(gl, kGlDepthTest, true);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    drawWith(e, x, f, true);
    setSwitch(gl, kGlStencilTest, true);
    // Counts left by the shadows, by the other pass and by earlier elements would
    // change the parity tested below.
    glClear(GL_STENCIL_BUFFER_BIT);
    glStencilFunc(GL_ALWAYS, 0, 0);
    glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
    drawWith(e, y, GL_CCW, false);
    glStencilOp(GL_KEEP, GL_KEEP, GL_DECR);
    drawWith(e, y, GL_CW, false);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glStencilFunc(test, 0, 1);
    setSwitch(gl, kGlDepthTest, false);
    y.depthWrite = true;
    drawWith(e, x, f, true);
    setSwitch(gl, kGlStencilTest, false);
}

// Any value other than 0.0 is on, as for the object switches.
bool flag(float v) { return v != 0.0f; }

void markOperand(Engine& e, cCSG& c, int slot) {
    if (cObject* o = e.objects.at(slot)) o->csgOperand = true;
    if (std::find(c.operands.begin(), c.operands.end(), slot) == c.operands.end()) c.operands.push_back(slot);
}

struct CsgTarget {
    Engine& e;
    cCSG& c;
};

using Row = CommandRow<CsgTarget>;

void activate(CsgTarget& t, const CommandRecord&) {
    Engine& e = t.e;
    cCSG& c = t.c;
    const int n = e.objects.count;
    if (!e.shadowCsgEnable || c.object1 < 0 || c.object1 >= n || c.object2 < 0 || c.object2 >= n ||
        !e.objects.at(c.object1) || !e.objects.at(c.object2))
        return;
    markOperand(e, c, c.object1);
    markOperand(e, c, c.object2);
    c.active = true;
}

void settings(CsgTarget& t, const CommandRecord& r) {
    t.c.active = false;
    t.c.object1 = static_cast<int16_t>(toInt(r.a1));
    t.c.object2 = toInt(r.a2);
    t.c.intersect = flag(r.a3);
}

constexpr Row kCsgRows[] = {
    {"active", activate},
    {"settings", settings},
    {"opmode", [](CsgTarget& t, const CommandRecord& r) { t.c.intersect = flag(r.a1); }},
    {"object1", [](CsgTarget& t, const CommandRecord& r) { t.c.object1 = toInt(r.a1); }},
    {"object2", [](CsgTarget& t, const CommandRecord& r) { t.c.object2 = toInt(r.a1); }},
};
static_assert(rowsFollow(kCsgRows, kCsgWords), "the words of script/vocabulary.h, in order");

}  // namespace

int newCsg(Engine& e, int object1, int object2) {
    const int slot = e.csgs.firstFree();
    if (slot < 0) return -1;
    auto c = std::make_unique<cCSG>();
    c->object1 = static_cast<int16_t>(object1);
    c->object2 = object2;
    e.csgs.fill(slot, std::move(c));
    return slot;
}

void deleteCsg(Engine& e, int slot) {
    cCSG* c = e.csgs.at(slot);
    if (!c) return;
    c->active = false;
    // Objects chosen before a later "settings" were marked too: all come back. They
    // skipped the opaque pass's frustum test meanwhile, so they redo it.
    auto giveBackToScene = [&](int32_t i) {
        cObject* o = e.objects.at(i);
        if (!o || !o->csgOperand) return;
        o->csgOperand = false;
        o->dirty = true;
    };
    for (int32_t i : c->operands) giveBackToScene(i);
    giveBackToScene(c->object1);
    giveBackToScene(c->object2);
    e.csgs.empty(slot);
}

CommandResult csgCommand(Engine& e, cCSG& c, const CommandRecord& rec) {
    const int i = matchRow(rec.name, kCsgRows);
    if (i < 0) return kCommandUnrecognised;
    CsgTarget target{e, c};
    kCsgRows[i].run(target, rec);
    return kCommandDone;
}

void drawCsg(Engine& e, cCSG& c) {
    if (!c.active) return;
    cObject* a = e.objects.at(c.object1);
    cObject* b = e.objects.at(c.object2);
    if (!a || !b) return;
    GlStateCache& gl = e.gl;
    setFrontFace(gl, GL_CCW);
    setSwitch(gl, kGlCullFace, true);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    setCullFace(gl, GL_BACK);

    const Remembered wasA = remember(*a), wasB = remember(*b);
    a->frustumTest = b->frustumTest = false;
    // The draw refreshes visibility only for moved objects; an operand that was never
    // drawn (B usually starts inactive) would otherwise keep counting as culled.
    updateVisibility(e, *a);
    updateVisibility(e, *b);
    b->active = true;

    // B's front surface inside A (intersection), or its back surface inside A: the
    // wall of the hole (difference).
    countingPass(e, *b, *a, c.intersect ? GL_CCW : GL_CW, GL_NOTEQUAL);
    // A's back surface as the depth the second pass counts against.
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    setSwitch(gl, kGlDepthTest, true);
    setDepthFunc(gl, GL_ALWAYS);
    drawObject(e, *a, 0);
    setDepthFunc(gl, GL_LESS);
    // A's front surface inside B (intersection) or outside it (difference).
    countingPass(e, *a, *b, GL_CCW, c.intersect ? GL_NOTEQUAL : GL_EQUAL);

    giveBack(*b, wasB);
    giveBack(*a, wasA);
    b->active = false;

    setDepthFunc(gl, GL_LEQUAL);
    setSwitch(gl, kGlDepthTest, true);
    setFrontFace(gl, GL_CW);
    setSwitch(gl, kGlCullFace, true);
    glPolygonMode(GL_FRONT, GL_FILL);
    setCullFace(gl, GL_BACK);
    resetStencilStates();
}

void drawCsgs(Engine& e) {
    if (!e.shadowCsgEnable) return;
    for (int i = 0; i < e.csgs.count; ++i)
        if (cCSG* c = e.csgs.at(i)) drawCsg(e, *c);
}
