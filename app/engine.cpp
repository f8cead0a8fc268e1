// Engine record defaults, start-up, scene clearing and shutdown.
#include "app/engine.h"

#include <FreeImage.h>
#include <GL/gl.h>

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "app/gl_context.h"
#include "app/gl_entry.h"
#include "assets/texture_table.h"
#include "platform/platform.h"
#include "scene/deform.h"
#include "scene/framer.h"
#include "scene/light.h"
#include "scene/object.h"
#include "script/script_runner.h"

Engine* gEngine = nullptr;

namespace {
int freeImageUsers = 0;   // FreeImage is initialised once per process, counted per engine
}

Engine::Engine() { resetEngine(*this); }

Engine::~Engine() {
    if (freeImageUsers > 0 && --freeImageUsers == 0) FreeImage_DeInitialise();
}

void resetEngine(Engine& e) {
    e.keyState = 0;
    e.prevMouseY = e.prevMouseX = e.mouseY = e.mouseX = 0;
    e.height = e.width = 0;
    e.windowTop = 140;
    e.windowLeft = 360;
    e.wantedFrameRate = 1000;
    e.frameDelay = e.frameRate = e.framesThisSecond = 0;
    e.maxTextureSize = 0;
    e.moveStep = 10.0f;
    e.turnStep = 1.0f;
    e.eyeAngle = 0.3f;
    e.eyeSeparation = 0.4f;
    e.filterMode = 6;
    e.stereo = false;
    e.anisotropic = true;
    e.anisotropyLevel = 2;
    e.trilinear = true;
    e.swapInterval = true;
    e.multisample = true;
    e.sampleCount = 2;
    e.envMapEnable = true;
    e.shadowCsgEnable = true;
    e.fogActive = false;
    e.arbPrograms = true;
    e.embossEnable = true;
    e.normalMapEnable = true;
    e.flareOcclusion = true;
    e.alphaRef = 0.0f;
    e.overlay = false;
    e.geometryMode = 0;
    e.lightmapEnable = true;
    e.collide = 0;
    e.keyboard = 1;
    e.focus = -1;
    e.keys = {40, 38, 37, 39, 71, 27, 83, 49, 50, 51, 52, 67, 68, 73, 70};
    for (auto& s : e.objects.slot) s.reset();
    for (auto& s : e.lights.slot) s.reset();
    for (auto& s : e.deformers.slot) s.reset();
    for (auto& s : e.framers.slot) s.reset();
    e.runner.reset();
    e.counts.fill(0);
    e.fov = 60.0f;
    e.camPos = {0, 0, 0};
    e.camRot = {0, 0, 0};
    e.orbitPitch = 0.0f;
    e.orbitYaw = 90.0f;
    e.orbitRadius = 0.0f;
    e.camScale = {1, 1, 1};
    e.fogStart = e.fogEnd = 1.0f;
    e.clearColour = {0, 0, 0, 1};
    e.farPlane = 80000.0f;
    e.nearPlane = 1.0f;
    e.viewport = {0, 0, 0, 0};
    e.dataFolder = "/";
    e.exeFolder = "/";
    e.dot3SpecularProgram = e.dot3Program = e.embossProgram = -1;
    e.frameTick = static_cast<int32_t>(platform::tickCount());
    e.lastSecondTick = e.lastFrameTick = 0;
    e.defaultPrimitive = GL_TRIANGLES;
    e.running = false;
    e.viewChanged = true;
    e.auxiliaryPass = false;
    e.modelview = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (auto& p : e.frustum) p = {0, 0, 0, 0};
    e.triangleCount = 0;
    e.fontTexture = 0;
    e.glyphs.reset();
    e.glyphCount = 0;
    e.kerning.reset();
    e.kerningCount = 0;
    e.cubeMapTexture = 0;
    e.fadeColour = {1, 1, 1, 1};
    e.fadeStepTick = 0;
    e.fadeStep = 0.0f;
    e.fadeActive = false;
    e.pendingScreenshots = 0;
    for (auto& t : e.textures) t = TextureSlot{};
    if (freeImageUsers++ == 0) FreeImage_Initialise(FALSE);
    srand(static_cast<unsigned>(time(nullptr)));
}

void resolveFolders(std::string& exeFolder, std::string& dataFolder) {
    exeFolder = platform::executableFolder();
    dataFolder = exeFolder + "Data/";
}

bool startEngine(const StartOptions& options) {
    if (gEngine) return false;
    Engine* e = new Engine();
    gEngine = e;

    e->envMapEnable = e->arbPrograms = e->embossEnable = e->lightmapEnable = true;
    e->normalMapEnable = e->flareOcclusion = true;
    e->swapInterval = e->multisample = true;
    e->sampleCount = 2;
    e->maxTextureSize = 0;
    e->fov = 60.0f;
    e->overlay = false;
    e->trilinear = e->anisotropic = true;
    e->anisotropyLevel = 2;
    e->filterMode = 6;
    e->stereo = false;
    e->wantedFrameRate = 1000;
    e->geometryMode = 0;
    e->keyboard = 1;

    resolveFolders(e->exeFolder, e->dataFolder);
    if (!options.dataFolder.empty()) {
        e->dataFolder = options.dataFolder;
        if (e->dataFolder.back() != '/') e->dataFolder += '/';
    }

    if (!createWindowAndContext(*e, 360, 140, 1200, 800, options.visible)) {
        debugPrint("cannot create the window and its OpenGL context");
        return false;
    }
    if (options.startScript) e->runner = startScript(*e);
    e->running = true;
    return true;
}

bool clearScene(Engine& e, bool releaseRunner) {
    if (releaseRunner && e.runner) releaseScript(e);

    // Table by table in the engine's release order (deformers before objects,
    // animators last); effect elements will slot in before the objects, since they
    // refer to objects while they are released.
    for (int i = 0; i < kTableSlots; ++i)
        if (e.deformers.slot[i]) deleteDeformer(e, i);
    for (int i = 0; i < kTableSlots; ++i)
        if (e.objects.slot[i]) deleteObject(e, i);
    for (int i = 0; i < kTableSlots; ++i)
        if (e.framers.slot[i]) deleteFramer(e, i);
    for (int i = 0; i < kLightSlots; ++i)
        if (e.lights.slot[i]) {
            if (e.hasContext) glDisable(e.lights.slot[i]->glLight);
            e.lights.slot[i].reset();
        }
    e.counts.fill(0);

    e.glyphs.reset();
    e.glyphCount = 0;
    e.kerning.reset();
    e.kerningCount = 0;
    // Identifier 0 also means "none": without a font or a cube map, slot 0 may hold
    // an author's texture, which a cleanup must not take away.
    auto releaseIfNamed = [&](int slot, const char* prefix) {
        if (slot >= 0 && slot < kTextureSlots && e.textures[slot].inUse &&
            strncmp(e.textures[slot].name, prefix, strlen(prefix)) == 0)
            deleteTexture(e, slot);
    };
    releaseIfNamed(e.fontTexture, "font");
    releaseIfNamed(e.cubeMapTexture, "CUBEMAP");
    e.fontTexture = 0;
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
    e->glyphs.reset();
    e->kerning.reset();
    if (e->hasContext) destroyWindowAndContext(*e);
    delete e;
    gEngine = nullptr;
}

void setDefaultPrimitive(Engine& e, int primitive) {
    e.defaultPrimitive = primitive;
    for (int i = 0; i < e.counts[kObjectCount]; ++i)
        if (cObject* o = e.objects.at(i)) o->primitive = primitive;
}
