// The element rows. Rows are in frame order: within each phase the hooks run in row
// order (updates: animators, water, fluids, texture graphics, deformers; before the
// clear: texture graphics, glow, bloom; after the scene: glow, bloom, blur; flares
// before particles; shadows before CSG; bloom's after-swap copy before the objects'
// dirty flags are cleared). A new kind's row goes where its hooks must run.
#include "app/element_kinds.h"

#include <vector>

#include "effects/csg.h"
#include "effects/shadow.h"
#include "scene/deform.h"
#include "scene/framer.h"
#include "scene/light.h"
#include "scene/object.h"
#include "scene/object_commands.h"
#include "scene/object_render.h"

namespace {

const ElementKind kKinds[] = {
    {.classId = kClassFramer,
     .singleton = false,
     .word = "cFramer",
     .newWord = "cFramer",
     .statusWord = "cFramer",
     .slots = slotsOf<&Engine::framers>(),
     // -1, the default, animates the camera.
     .create = [](Engine& e, const CommandRecord& r) { return newFramer(e, toInt(r.a0)); },
     .destroy = deleteFramer,
     .command = commandOn<&Engine::framers, framerCommand>,
     .active = activeOf<&Engine::framers>,
     .hooks = {{{FramePhase::Update, updateFramers}, {FramePhase::DebugView, drawFramerPaths}}}},
    {.classId = kClassDeform,
     .singleton = false,
     .word = "cDeform",
     .newWord = "cDeform",
     .statusWord = "cDeform",
     .slots = slotsOf<&Engine::deformers>(),
     .create = [](Engine& e, const CommandRecord& r) { return newDeformer(e, toInt(r.a0)); },
     .destroy = deleteDeformer,
     .command = commandOn<&Engine::deformers, deformCommand>,
     .active = activeOf<&Engine::deformers>,
     .hooks = {{{FramePhase::Update, stepDeformers}}}},
    {.classId = kClassLight,
     .singleton = false,
     .word = "cLight",
     .newWord = "cLight",
     .statusWord = "cLight",
     .slots = slotsOf<&Engine::lights>(),
     // The object the light follows; -1 is a free light.
     .create = [](Engine& e, const CommandRecord& r) { return newLight(e, toInt(r.a0)); },
     .destroy = deleteLight,
     .command = commandOn<&Engine::lights, lightCommand>,
     .active = activeOf<&Engine::lights>,
     .hooks = {{{FramePhase::Lights, placeLights}}}},
    {.classId = kClassObject,
     .singleton = false,
     .word = "cObject",
     .newWord = nullptr,   // objects are made by load
     .statusWord = "cObject",
     .slots = slotsOf<&Engine::objects>(),
     .create = nullptr,
     .destroy = deleteObject,
     .command = commandOn<&Engine::objects, objectCommand>,
     .active = activeOf<&Engine::objects>,
     .hooks = {{{FramePhase::Opaque, drawOpaqueObjects},
                {FramePhase::Transparent, drawTransparentObjects},
                {FramePhase::DebugView, drawObjectOverlays},
                {FramePhase::AfterSwap, clearDirtyFlags}}}},
    {.classId = kClassShadow,
     .singleton = false,
     .word = "cShadow",
     .newWord = "cShadow",
     .statusWord = "cShadow",
     .slots = slotsOf<&Engine::shadows>(),
     // The object it follows and the caster (the object itself when negative).
     .create = [](Engine& e, const CommandRecord& r) { return newShadow(e, toInt(r.a0), toInt(r.a1)); },
     .destroy = deleteShadow,
     .command = commandOn<&Engine::shadows, shadowCommand>,
     .active = activeOf<&Engine::shadows>,
     .hooks = {{{FramePhase::Stencil, drawShadows}}}},
    {.classId = kClassCsg,
     .singleton = false,
     .word = "cCSG",
     .newWord = "cCSG",
     .statusWord = "cCSG",
     .slots = slotsOf<&Engine::csgs>(),
     .create = [](Engine& e, const CommandRecord& r) { return newCsg(e, toInt(r.a0), toInt(r.a1)); },
     .destroy = deleteCsg,
     .command = commandOn<&Engine::csgs, csgCommand>,
     .active = activeOf<&Engine::csgs>,
     .hooks = {{{FramePhase::Stencil, drawCsgs}}}},
};

constexpr int kKindCount = sizeof kKinds / sizeof kKinds[0];

}  // namespace

std::span<const ElementKind> elementKinds() { return kKinds; }

const ElementKind* kindOf(int classId) {
    for (const ElementKind& k : kKinds)
        if (k.classId == classId) return &k;
    return nullptr;
}

std::span<const FrameHook> elementFrameHooks() {
    static const std::vector<FrameHook> hooks = [] {
        std::vector<FrameHook> all;
        for (const ElementKind& k : kKinds)
            for (const FrameHook& h : k.hooks)
                if (h.run) all.push_back(h);
        return all;
    }();
    return hooks;
}

static_assert(kKindCount <= kElementClassCount - 1, "one row per element class at most");
