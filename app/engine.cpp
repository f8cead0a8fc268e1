// The engine's life: defaults, start-up, scene clearing and shutdown.
#include "app/engine.h"

#include <FreeImage.h>
#include <GL/gl.h>

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "app/command_log.h"
#include "app/element_kinds.h"
#include "app/gl_context.h"
#include "app/inspector.h"
#include "app/script_runner.h"
#include "assets/font_descriptor.h"
#include "assets/texture_table.h"
#include "core/gl_entry.h"
#include "platform/platform.h"

Engine* gEngine = nullptr;

namespace {

int freeImageUsers = 0;   // FreeImage is initialised once per process, counted per engine

// clearScene's order: singletons first, then the tables, CSG before the objects (a
// CSG element clears its objects' operand marks when released), lights last.
constexpr uint8_t kSingletonReleaseOrder[] = {kClassRadio, kClassSkybox, kClassBlur, kClassGlow, kClassBloom};
constexpr uint8_t kTableReleaseOrder[] = {kClassTexgfx, kClassFlare, kClassParticle, kClassDeform,
                                          kClassWater,  kClassFluid, kClassShadow,   kClassCsg,
                                          kClassObject, kClassFramer, kClassLight};

void releaseKind(Engine& e, uint8_t classId) {
    const ElementKind* k = kindOf(classId);
    if (!k) return;
    for (int i = 0; i < k->slots.capacity; ++i)
        if (k->slots.occupied(e, i)) k->destroy(e, i);
}

}  // namespace

Engine::Engine() {
    resetEngine(*this);
    // The inspector's Script panel shows what the script printed.
    printHook = logPrintedLine;
    printHookContext = this;
}

Engine::~Engine() {
    if (freeImageUsers > 0 && --freeImageUsers == 0) FreeImage_DeInitialise();
}

void resetEngine(Engine& e) {
    static_cast<InputState&>(e) = InputState{};
    static_cast<Capabilities&>(e) = Capabilities{};
    static_cast<SceneSettings&>(e) = SceneSettings{};
    static_cast<FrameState&>(e) = FrameState{};
    e.frameHooks = elementFrameHooks();
    resyncGlState(e.gl);
    e.objects.clear();
    e.shadows.clear();
    e.flares.clear();
    e.csgs.clear();
    e.lights.clear();
    e.waters.clear();
    e.fluids.clear();
    e.texgfxs.clear();
    e.particles.clear();
    e.deformers.clear();
    e.framers.clear();
    e.skybox.clear();
    e.blur.clear();
    e.glow.clear();
    e.bloom.clear();
    e.radio.clear();
    e.runner.reset();
    e.commandLog = makeOwned<CommandLog>();
    e.fontTexture = 0;
    e.font.reset();
    e.cubeMapTexture = 0;
    for (auto& t : e.textures) t = TextureSlot{};
    e.reported = ReportedNames{};
    e.frameTick = static_cast<int32_t>(platform::tickCount());
    if (freeImageUsers++ == 0) FreeImage_Initialise(FALSE);
    // A capture plays the same on every run: the render thread's random numbers too.
    srand(platform::fixedClock() ? kCaptureSeed : static_cast<unsigned>(time(nullptr)));
}

void resolveFolders(std::string& exeFolder, std::string& dataFolder) {
    exeFolder = platform::executableFolder();
    dataFolder = exeFolder + "Data/";
    // An installed program has no Data/ beside it: it plays the installed demo.
    const std::string installed = installedShareFolder(exeFolder) + "demo/";
    if (!platform::isDirectory(dataFolder) && platform::isDirectory(installed)) dataFolder = installed;
}


bool startEngine(const StartOptions& options) {
    if (gEngine) return false;
    platform::keepFreedMemory();
    // The start-up values of every switch are the record's defaults.
    Engine* e = new Engine();
    gEngine = e;

    resolveFolders(e->exeFolder, e->dataFolder);
    if (!options.dataFolder.empty()) {
        e->dataFolder = options.dataFolder;
        if (e->dataFolder.back() != '/') e->dataFolder += '/';
    }

    if (options.samples >= 0) {
        e->multisample = options.samples > 0;
        e->sampleCount = options.samples;
    }
    e->samplesAsked = e->multisample ? e->sampleCount : 0;
    if (!createWindowAndContext(*e, 360, 140, options.width, options.height, options.visible, options.surface)) {
        debugPrint(e->headless ? "cannot create the offscreen surface and its OpenGL context"
                               : "cannot create the window and its OpenGL context");
        return false;
    }
    e->endOnScriptError = options.endOnScriptError;
    if (options.startScript) {
        e->runner = adopt(startScript(*e));
        if (e->runner->threadFailed) return false;
    }
    // A script with errors leaves a watched scene empty; an unwatched run ends.
    e->running = !(e->endOnScriptError && e->scriptFailed);
    return true;
}

bool clearScene(Engine& e, bool releaseRunner) {
    for (uint8_t c : kSingletonReleaseOrder) releaseKind(e, c);
    if (releaseRunner && e.runner) releaseScript(e);
    for (uint8_t c : kTableReleaseOrder) releaseKind(e, c);
    for (const ElementKind& k : elementKinds()) k.slots.count(e) = 0;

    // The font stays: the overlay and the labels keep their text after a cleanup.
    // Identifier 0 also means "none": without a cube map it names the font's slot,
    // which a cleanup must not take away.
    const int cube = e.cubeMapTexture;
    if (cube > kFontSlot && cube < kTextureSlots && e.textures[cube].inUse &&
        strncmp(e.textures[cube].name, "CUBEMAP", 7) == 0)
        deleteTexture(e, cube);
    e.cubeMapTexture = 0;
    return true;
}

void releaseEngine() {
    Engine* e = gEngine;
    if (!e) return;
    e->running = false;
    if (e->hasContext) platform::makeContextCurrent();
    clearScene(*e, true);
    if (e->hasContext && ext.glDeleteProgramsARB) {
        for (int32_t* p : {&e->dot3Program, &e->dot3SpecularProgram, &e->embossProgram}) {
            if (*p != -1) {
                GLuint name = static_cast<GLuint>(*p);
                ext.glDeleteProgramsARB(1, &name);
            }
            *p = -1;
        }
    }
    deleteAllTextures(*e);
    e->font.reset();
    releaseInspector(*e);
    if (e->hasContext) destroyWindowAndContext(*e);
    delete e;
    gEngine = nullptr;
}
