// The engine record: the one owner of all scene state, the settings, the camera,
// the element tables and the texture table. It belongs to the render thread; the
// script thread reaches it only through the command queue.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "app/diagnostics.h"
#include "assets/texture_table.h"

struct cObject;
struct cLight;
struct cFramer;
struct cDeform;
struct ScriptRunner;

constexpr int kTableSlots = 999;   // slots of every table class
constexpr int kLightSlots = 8;
constexpr const char* kEngineTitle = "Valdrin 2.11";

// High-water counts, in the record's order.
enum CountIndex : int {
    kObjectCount, kShadowCount, kCsgCount, kLightCount, kFlareCount, kWaterCount,
    kFluidCount, kTexgfxCount, kParticleCount, kDeformCount, kFramerCount, kCountKinds
};

// Fixed table of owning slots. A slot index is an element's identity.
template <class T, int N>
struct ElementTable {
    std::array<std::unique_ptr<T>, N> slot;

    static constexpr int capacity() { return N; }
    T* at(int i) const { return i >= 0 && i < N ? slot[i].get() : nullptr; }
    // Lowest empty slot, or -1 when the table is full.
    int firstFree() const {
        for (int i = 0; i < N; ++i)
            if (!slot[i]) return i;
        return -1;
    }
    // Puts an element into slot i and raises the high-water count to cover it.
    T& fill(int i, std::unique_ptr<T> element, int32_t& count) {
        slot[i] = std::move(element);
        if (count < i + 1) count = i + 1;
        return *slot[i];
    }
    // Empties slot i; the count drops to one past the highest occupied slot.
    void empty(int i, int32_t& count) {
        slot[i].reset();
        count = highWater();
    }
    // One past the highest occupied slot.
    int highWater() const {
        for (int i = N; i > 0; --i)
            if (slot[i - 1]) return i;
        return 0;
    }
};

// Built-in controls, in record order (virtual-key codes).
enum KeyBinding : int {
    kKeyBack, kKeyForward, kKeyTurnLeft, kKeyTurnRight, kKeyScreenshot, kKeyQuit, kKeyStereo,
    kKeyEyeAngleDown, kKeyEyeAngleUp, kKeyEyeSepDown, kKeyEyeSepUp, kKeyFocus, kKeyDrawMode,
    kKeyGeometry, kKeyOverlay, kKeyBindingCount
};

struct Engine {
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // ---- input state (window procedure) ----
    int32_t keyState = 0;            // last key; -1/-2 while the left/right button is held
    int16_t prevMouseY = 0, prevMouseX = 0;
    int16_t mouseY = 0, mouseX = 0;

    // ---- render size and window placement ----
    int16_t height = 0, width = 0;
    int16_t windowTop = 140, windowLeft = 360;

    // ---- frame pacing and counters (frame loop) ----
    int32_t wantedFrameRate = 1000;  // 100 or more: no pacing
    int32_t frameDelay = 0;          // ms the governor adds to the frame interval
    int32_t frameRate = 0;           // frames counted in the last full second
    int32_t framesThisSecond = 0;

    // ---- settings changed by scene commands ----
    int16_t maxTextureSize = 0;      // 0 = no limit
    float moveStep = 10.0f;
    float turnStep = 1.0f;
    float eyeAngle = 0.3f;
    float eyeSeparation = 0.4f;
    int32_t filterMode = 6;
    bool stereo = false;

    // ---- capability switches (start-up, cleared when the driver lacks them) ----
    bool anisotropic = true;
    int32_t anisotropyLevel = 2;
    bool trilinear = true;
    bool swapInterval = true;
    bool multisample = true;
    int32_t sampleCount = 2;
    bool envMapEnable = true;
    bool shadowCsgEnable = true;
    bool fogActive = false;
    bool arbPrograms = true;
    bool embossEnable = true;
    bool normalMapEnable = true;
    bool flareOcclusion = true;
    float alphaRef = 0.0f;
    bool overlay = false;
    int32_t geometryMode = 0;
    bool lightmapEnable = true;
    int32_t collide = 0;
    int32_t keyboard = 1;
    int32_t focus = -1;              // -1 free look, -2 orbit, >= 0 object slot
    std::array<int32_t, kKeyBindingCount> keys{};

    // ---- element tables (render thread; slots created and deleted by commands) ----
    ElementTable<cObject, kTableSlots> objects;
    ElementTable<cLight, kLightSlots> lights;
    ElementTable<cDeform, kTableSlots> deformers;
    ElementTable<cFramer, kTableSlots> framers;
    std::unique_ptr<ScriptRunner> runner;
    std::array<int32_t, kCountKinds> counts{};

    // ---- camera and projection ----
    float fov = 60.0f;
    std::array<float, 3> camPos{};   // translation loaded last by applyCamera
    std::array<float, 3> camRot{};   // degrees about x, y, z
    float orbitPitch = 0.0f, orbitYaw = 90.0f, orbitRadius = 0.0f;
    std::array<float, 3> camScale{1, 1, 1};
    float fogStart = 1.0f, fogEnd = 1.0f;
    std::array<float, 4> clearColour{0, 0, 0, 1};
    float farPlane = 80000.0f, nearPlane = 1.0f;
    std::array<int32_t, 4> viewport{};

    // ---- folders (set once at start-up) ----
    std::string dataFolder = "/";
    std::string exeFolder = "/";

    // ---- built-in programs (-1 = none) ----
    int32_t dot3SpecularProgram = -1;
    int32_t dot3Program = -1;
    int32_t embossProgram = -1;

    // ---- per-frame timing ----
    int32_t frameTick = 0;
    int32_t lastSecondTick = 0;
    int32_t lastFrameTick = 0;
    int32_t defaultPrimitive = 4;    // GL_TRIANGLES or GL_LINES for new objects
    bool running = false;
    bool viewChanged = true;
    bool auxiliaryPass = false;      // the scene is being rendered into a texture
    std::array<float, 16> modelview{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::array<std::array<float, 4>, 6> frustum{};
    int32_t triangleCount = 0;

    // ---- GL context ----
    bool hasContext = false;

    // ---- font (text drawing) ----
    int16_t fontTexture = 0;
    struct Glyph {
        uint16_t code, x, y, w, h;
        int16_t xoff, yoff, advance;
    };
    struct Kerning {
        uint16_t first, second;
        int16_t amount;
    };
    std::unique_ptr<Glyph[]> glyphs;
    int32_t glyphCount = 0;
    std::unique_ptr<Kerning[]> kerning;
    int32_t kerningCount = 0;

    int32_t cubeMapTexture = 0;      // global environment cube map

    // ---- fade ----
    std::array<float, 4> fadeColour{1, 1, 1, 1};
    int32_t fadeStepTick = 0;
    float fadeStep = 0.0f;
    bool fadeActive = false;

    // ---- screenshots requested and not yet written (saved at the end of a frame) ----
    int32_t pendingScreenshots = 0;

    // ---- the texture table ----
    std::array<TextureSlot, kTextureSlots> textures{};
};

// Frame ticks are milliseconds that wrap at 32 bits; compare and add them only
// through these, so timers keep working across the wrap.
inline int32_t tickAdd(int32_t tick, int32_t ms) {
    return static_cast<int32_t>(static_cast<uint32_t>(tick) + static_cast<uint32_t>(ms));
}
inline bool tickBefore(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)) < 0;
}

// The process-wide engine reference: set by startEngine, cleared by releaseEngine.
extern Engine* gEngine;

struct StartOptions {
    std::string dataFolder;   // empty: "Data/" beside the executable
    bool visible = true;      // tests open a hidden window
    bool startScript = true;  // tests drive the engine without a script
};

void resetEngine(Engine& e);
bool startEngine(const StartOptions& options = StartOptions{});
void resolveFolders(std::string& exeFolder, std::string& dataFolder);
bool clearScene(Engine& e, bool releaseRunner);
void releaseEngine();
// The scene `draw` switch and the draw-mode key: GL_TRIANGLES or GL_LINES for new
// objects and every existing one.
void setDefaultPrimitive(Engine& e, int primitive);
