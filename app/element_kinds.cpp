// The element rows. Rows are in frame order: within each phase the hooks run in row
// order (updates: animators, water, fluids, texture graphics, deformers; before the
// clear: texture graphics, glow, bloom; after the scene: glow, bloom, blur; flares
// before particles; shadows before CSG; bloom's after-swap copy before the objects'
// dirty flags are cleared). A new kind's row goes where its hooks must run; the
// lightmap baker, last, has none.
#include "app/element_kinds.h"

#include <vector>

#include "effects/bloom.h"
#include "effects/blur.h"
#include "effects/csg.h"
#include "effects/flare.h"
#include "effects/fluid.h"
#include "effects/glow.h"
#include "effects/particle.h"
#include "effects/shadow.h"
#include "effects/skybox.h"
#include "effects/texgfx.h"
#include "effects/water.h"
#include "lightmap/baker.h"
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
    {.classId = kClassWater,
     .singleton = false,
     .word = "cWater",
     .newWord = "cWater",
     .statusWord = "cWater",
     .slots = slotsOf<&Engine::waters>(),
     // Bound to mesh 0 of object a0.
     .create = [](Engine& e, const CommandRecord& r) { return newWater(e, toInt(r.a0)); },
     .destroy = deleteWater,
     .command = commandOn<&Engine::waters, waterCommand>,
     .active = activeOf<&Engine::waters>,
     .hooks = {{{FramePhase::Update, updateWaters}}}},
    {.classId = kClassFluid,
     .singleton = false,
     .word = "cFluide",
     .newWord = "cFluide",
     .statusWord = "cFluide",
     .slots = slotsOf<&Engine::fluids>(),
     // Bound to mesh 0 of object a0.
     .create = [](Engine& e, const CommandRecord& r) { return newFluid(e, toInt(r.a0)); },
     .destroy = deleteFluid,
     .command = commandOn<&Engine::fluids, fluidCommand>,
     .active = activeOf<&Engine::fluids>,
     .hooks = {{{FramePhase::Update, updateFluids}}}},
    {.classId = kClassTexgfx,
     .singleton = false,
     .word = "cTexgfx",
     .newWord = "cTexgfx",
     .statusWord = "cTextgfx",   // the status query spells it with a t after Tex
     .slots = slotsOf<&Engine::texgfxs>(),
     .create = [](Engine& e, const CommandRecord& r) { return newTexgfx(e, toInt(r.a0)); },
     .destroy = deleteTexgfx,
     .command = commandOn<&Engine::texgfxs, texgfxCommand>,
     .active = activeOf<&Engine::texgfxs>,
     .hooks = {{{FramePhase::Update, updateTexgfxs}, {FramePhase::PreRender, renderTexgfxs}}}},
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
    {.classId = kClassGlow,
     .singleton = true,
     .word = "cGlow",
     .newWord = "cGlow",
     .statusWord = "cGlow",
     .slots = slotsOf<&Engine::glow>(),
     .create = [](Engine& e, const CommandRecord&) { return newGlow(e); },
     .destroy = deleteGlow,
     .command = commandOn<&Engine::glow, glowCommand>,
     .active = activeOf<&Engine::glow>,
     .hooks = {{{FramePhase::PreRender, prepareGlow}, {FramePhase::PostRender, overlayGlow}}}},
    {.classId = kClassBloom,
     .singleton = true,
     .word = "cBloom",
     .newWord = "cBloom",
     .statusWord = "cBloom",
     .slots = slotsOf<&Engine::bloom>(),
     .create = [](Engine& e, const CommandRecord&) { return newBloom(e); },
     .destroy = deleteBloom,
     .command = commandOn<&Engine::bloom, bloomCommand>,
     .active = activeOf<&Engine::bloom>,
     // The scene variant prepares before the clear, the full-screen one after the swap.
     .hooks = {{{FramePhase::PreRender, prepareBloom},
                {FramePhase::PostRender, overlayBloom},
                {FramePhase::AfterSwap, bloomAfterSwap}}}},
    {.classId = kClassBlur,
     .singleton = true,
     .word = "cBlur",
     .newWord = "cBlur",
     .statusWord = "cBlur",
     .slots = slotsOf<&Engine::blur>(),
     .create = [](Engine& e, const CommandRecord&) { return newBlur(e); },
     .destroy = deleteBlur,
     .command = commandOn<&Engine::blur, blurCommand>,
     .active = activeOf<&Engine::blur>,
     // The replay is the cleared frame's background; the capture takes glow and bloom with it.
     .hooks = {{{FramePhase::AfterClear, replayBlur}, {FramePhase::PostRender, captureBlur}}}},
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
    {.classId = kClassSkybox,
     .singleton = true,
     .word = "cSkybox",
     .newWord = "cSkybox",
     .statusWord = "cSkybox",
     .slots = slotsOf<&Engine::skybox>(),
     .create = [](Engine& e, const CommandRecord&) { return newSkybox(e); },
     .destroy = deleteSkybox,
     .command = commandOn<&Engine::skybox, skyboxCommand>,
     .active = activeOf<&Engine::skybox>,
     .hooks = {{{FramePhase::Sky, drawSkybox}}}},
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
    {.classId = kClassFlare,
     .singleton = false,
     .word = "cFlare",
     .newWord = "cFlare",
     .statusWord = "cFlare",
     .slots = slotsOf<&Engine::flares>(),
     // The object it rides on; -1, the default, stands free.
     .create = [](Engine& e, const CommandRecord& r) { return newFlare(e, toInt(r.a0)); },
     .destroy = deleteFlare,
     .command = commandOn<&Engine::flares, flareCommand>,
     .active = activeOf<&Engine::flares>,
     .hooks = {{{FramePhase::SceneEffects, drawFlares}}}},
    {.classId = kClassParticle,
     .singleton = false,
     .word = "cParticle",
     .newWord = "cParticle",
     .statusWord = "cParticle",
     .slots = slotsOf<&Engine::particles>(),
     .create = [](Engine& e, const CommandRecord& r) { return newParticle(e, toInt(r.a0)); },
     .destroy = deleteParticle,
     .command = commandOn<&Engine::particles, particleCommand>,
     .active = activeOf<&Engine::particles>,
     .hooks = {{{FramePhase::SceneEffects, drawParticles}}}},
    {.classId = kClassRadio,
     .singleton = true,
     .word = "cRadio",
     .newWord = "cRad",   // "new cRadio" finds it too
     .statusWord = nullptr,
     .slots = slotsOf<&Engine::radio>(),
     // An existing baker is finished and replaced: always 1.
     .create = [](Engine& e, const CommandRecord&) { return newBaker(e); },
     .destroy = deleteBaker,
     .command = commandOn<&Engine::radio, radioCommand>,
     .active = [](const Engine& e, int slot) { return e.radio.at(slot) != nullptr; },
     // A bake runs inside its "calc" command; it draws in no frame phase.
     .hooks = {}},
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
                if (h.run) all.push_back({h.phase, h.run, k.classId});
        return all;
    }();
    return hooks;
}

static_assert(kKindCount <= kElementClassCount - 1, "one row per element class at most");
static_assert(kElementClassCount <= kHookOwners, "every hook's owner has its place in PhaseTimes");
