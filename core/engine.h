// The engine record: the one owner of all scene state, the settings, the camera,
// the element tables and the texture table. It belongs to the render thread; the
// script thread reaches it only through the command queue.
//
// The record is declared here, below every element kind, so each floor can use it;
// its life (defaults, start-up, scene clearing, shutdown) is app/engine.cpp's.
// Fields are grouped by who writes them; every default is written once, in the
// member initialisers, and resetEngine puts each group back to them.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "core/capacity.h"
#include "core/diagnostics.h"
#include "core/element_table.h"
#include "core/frame_phase.h"
#include "core/gl_state.h"
#include "core/texture_slot.h"

// Element kinds: each is declared by its own files above this floor.
struct cObject;
struct cLight;
struct cFramer;
struct cDeform;
struct cShadow;
struct cCSG;
struct cFlare;
struct cWater;
struct cFluide;
struct cTexgfx;
struct cParticle;
struct cSkybox;
struct cBlur;
struct cGlow;
struct cBloom;
struct cRadio;
struct ScriptRunner;
struct FontTables;
struct Inspector;
struct CommandLog;

constexpr const char* kEngineTitle = "Valdrin 2.11";

// Built-in controls, in record order (virtual-key codes).
enum KeyBinding : int {
    kKeyBack, kKeyForward, kKeyTurnLeft, kKeyTurnRight, kKeyScreenshot, kKeyQuit, kKeyStereo,
    kKeyEyeAngleDown, kKeyEyeAngleUp, kKeyEyeSepDown, kKeyEyeSepUp, kKeyFocus, kKeyDrawMode,
    kKeyGeometry, kKeyOverlay, kKeyBindingCount
};

// Written by the window procedure (mouse and keys).
struct InputState {
    int32_t keyState = 0;            // last key; -1/-2 while the left/right button is held
    int16_t prevMouseY = 0, prevMouseX = 0;
    int16_t mouseY = 0, mouseX = 0;
};

// Set at start-up from what the driver offers; a missing extension clears its switch.
struct Capabilities {
    bool hasContext = false;
    bool headless = false;           // offscreen surface: no window, no input
    bool anisotropic = true;
    int32_t anisotropyLevel = 2;
    bool swapInterval = true;
    bool multisample = true;
    int32_t sampleCount = 2;         // requested, then what the driver gave
    int32_t samplesAsked = 2;        // what the command line (or the default) asked for
    bool bufferObjects = true;       // vertex data rewritten every frame goes through buffer objects
    bool framebufferObjects = true;  // screen effects' scratch passes draw into one
    bool arbPrograms = true;
    bool embossEnable = true;
    bool normalMapEnable = true;
    bool envMapEnable = true;
    bool lightmapEnable = true;
    bool flareOcclusion = true;
    int16_t maxTextureSize = 0;      // 0 = no limit; capped by the driver's maximum
    // Built-in ARB vertex programs (-1 = none).
    int32_t dot3SpecularProgram = -1;
    int32_t dot3Program = -1;
    int32_t embossProgram = -1;
    // Folders, resolved once.
    std::string dataFolder = "/";
    std::string exeFolder = "/";
    int16_t windowTop = 140, windowLeft = 360;
};

// Changed by scene commands of the script and by the built-in keys.
struct SceneSettings {
    int32_t wantedFrameRate = 1000;  // 100 or more: no pacing
    float moveStep = 10.0f;
    float turnStep = 1.0f;
    float eyeAngle = 0.3f;
    float eyeSeparation = 0.4f;
    bool stereo = false;
    int32_t filterMode = 6;
    bool trilinear = true;
    bool shadowCsgEnable = true;
    float alphaRef = 0.0f;           // 0: effects are not alpha-tested
    bool overlay = false;
    int32_t geometryMode = 0;
    int32_t collide = 0;
    int32_t keyboard = 1;
    int32_t focus = -1;              // -1 free look, -2 orbit, >= 0 object slot
    std::array<int32_t, kKeyBindingCount> keys{40, 38, 37, 39, 71, 27, 83, 49, 50, 51, 52, 67, 68, 73, 70};
    int32_t defaultPrimitive = 4;    // GL_TRIANGLES or GL_LINES for new objects
    // Projection, background and fog.
    float fov = 60.0f;
    float farPlane = 80000.0f, nearPlane = 1.0f;
    float fogStart = 1.0f, fogEnd = 1.0f;
    std::array<float, 4> clearColour{0, 0, 0, 1};
    // Camera (also moved by the keys, the orbit and camera animators).
    std::array<float, 3> camPos{};   // translation loaded last by applyCamera
    std::array<float, 3> camRot{};   // degrees about x, y, z
    std::array<float, 3> camScale{1, 1, 1};
    float orbitPitch = 0.0f, orbitYaw = 90.0f, orbitRadius = 0.0f;
    // Fade (scene "fade"; stepped by the frame loop).
    std::array<float, 4> fadeColour{1, 1, 1, 1};
    int32_t fadeStepTick = 0;
    float fadeStep = 0.0f;
    bool fadeActive = false;
};

// Written by the frame loop and the passes of every frame.
struct FrameState {
    bool running = false;
    int16_t height = 0, width = 0;   // render size (window, or scene "size")
    int32_t frameTick = 0;
    int32_t lastSecondTick = 0;
    int32_t lastFrameTick = 0;
    int32_t frameDelay = 0;          // ms the governor adds to the frame interval
    int32_t frameRate = 0;           // frames counted in the last full second
    int32_t framesThisSecond = 0;
    int32_t triangleCount = 0;
    bool fogActive = false;
    bool viewChanged = true;
    bool auxiliaryPass = false;      // the scene is being rendered into a texture
    uint32_t updateSerial = 1;       // counts the elements' updates: mesh data changes only between two
    std::array<float, 16> modelview{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::array<int32_t, 4> viewport{};
    std::array<std::array<float, 4>, 6> frustum{};
    int32_t pendingScreenshots = 0;  // requested, written at the end of the frame
    std::string frameCapturePath;    // `valdrin --capture`: this frame is written there
    bool frameCaptureFailed = false; // that frame could not be written (the capture stops)
    // The inspector is open (F1): the frame is timed into phaseTimes and the
    // inspector drawn after the picture is captured. Both stay off otherwise.
    bool inspecting = false;
    PhaseTimes* phaseTimes = nullptr;
};

struct Engine : InputState, Capabilities, SceneSettings, FrameState {
    Engine();    // app/engine.cpp
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The element rows' frame hooks, in row order (set by resetEngine).
    std::span<const FrameHook> frameHooks;
    GlStateCache gl;

    // ---- element tables (render thread; slots created and deleted by commands) ----
    ElementTable<cObject, kTableSlots> objects;
    ElementTable<cShadow, kTableSlots> shadows;
    ElementTable<cFlare, kTableSlots> flares;
    ElementTable<cCSG, kTableSlots> csgs;
    ElementTable<cLight, kLightSlots> lights;   // its count doubles as the lighting switch
    ElementTable<cWater, kTableSlots> waters;
    ElementTable<cFluide, kTableSlots> fluids;
    ElementTable<cTexgfx, kTableSlots> texgfxs;
    ElementTable<cParticle, kTableSlots> particles;
    ElementTable<cDeform, kTableSlots> deformers;
    ElementTable<cFramer, kTableSlots> framers;
    // Singletons: one slot each.
    ElementTable<cSkybox, 1> skybox;
    ElementTable<cBlur, 1> blur;
    ElementTable<cGlow, 1> glow;
    ElementTable<cBloom, 1> bloom;
    ElementTable<cRadio, 1> radio;
    Owned<ScriptRunner> runner;
    // The last commands executed, with their results (render thread; the inspector reads it).
    Owned<CommandLog> commandLog;
    // Made on the first F1 and kept (its layout and history) until shutdown.
    Owned<Inspector> inspector;

    // ---- font and environment (assets) ----
    int16_t fontTexture = 0;
    Owned<FontTables> font;          // glyph and kerning tables; null without a descriptor
    int32_t cubeMapTexture = 0;      // global environment cube map

    // ---- the texture table ----
    std::array<TextureSlot, kTextureSlots> textures{};

    // Assets already reported as refused or failing (one line per name and run).
    ReportedNames reported;

    // ---- script errors (render thread) ----
    // A run nobody watches (a capture, a headless run) ends at a script error, which
    // the program's exit code then reports.
    bool endOnScriptError = false;
    bool scriptFailed = false;       // a syntax error, or a command that was not recognised

    // ---- script output (render thread; set by whoever shows it, kept across resets) ----
    // Called with each line a print statement writes, after standard output has it,
    // and the script line of the statement; null: nobody else listens.
    void (*printHook)(void* context, int line, const char* text) = nullptr;
    void* printHookContext = nullptr;
};

// Frame ticks are milliseconds that wrap at 32 bits; compare and add them only
// through these, so timers keep working across the wrap.
inline int32_t tickAdd(int32_t tick, int32_t ms) {
    return static_cast<int32_t>(static_cast<uint32_t>(tick) + static_cast<uint32_t>(ms));
}
inline bool tickBefore(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)) < 0;
}

// Where an installed program keeps its font and demo scene.
inline std::string installedShareFolder(const std::string& exeFolder) { return exeFolder + "../share/valdrin/"; }

// The process-wide engine reference: set by startEngine, cleared by releaseEngine.
extern Engine* gEngine;
