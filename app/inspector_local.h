// Shared by the inspector's files (app/inspector*.cpp) only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "core/frame_phase.h"
#include "script/command.h"
#include "script/variable_snapshot.h"

struct Engine;
struct ImGuiContext;

// Frame times of the last ten seconds, as the Frame panel plots them.
struct FrameHistory {
    static constexpr int kCapacity = 16384;   // ten seconds at up to 1600 frames a second
    std::array<float, kCapacity> ms{};       // time since the frame before, oldest first from `first`
    std::array<int64_t, kCapacity> at{};     // clock of each frame's end
    int first = 0, count = 0;
};

// What the Frame panel shows: the timed stretches averaged over about half a second.
struct FrameAverages {
    PhaseTimes sum;            // being summed
    int sumFrames = 0;
    int64_t sumStartNs = 0;
    PhaseTimes shown;          // the last finished average, per drawn frame
    int shownFrames = 0;
    double inspectorMs = 0;    // the inspector's own time, per frame
    double frameMs = 0;        // the window's length over its frames
    int64_t inspectorSumNs = 0;
};

constexpr int kInspectorEditSlots = 64;   // edits waiting for the next frame

struct Inspector {
    bool open = false;
    ImGuiContext* context = nullptr;
    int showPanel = -1;                       // a panel to bring to the front, once
    bool rendererReady = false;
    int64_t lastDrawNs = 0;
    std::array<bool, 256> keyDown{};          // virtual-key codes held, as ImGui's key table
    // A press and its release may arrive between two frames: the release then waits
    // until ImGui has seen the press (one frame), or the click would be lost.
    std::array<bool, 256> keySeen{}, keyUpWaiting{};
    std::array<bool, 2> buttonSeen{}, buttonUpWaiting{};

    // Frame panel.
    PhaseTimes times;                         // the frame being timed (Engine::phaseTimes)
    FrameAverages averages;
    std::unique_ptr<FrameHistory> history = std::make_unique<FrameHistory>();
    int64_t lastProbeNs = 0;                  // GL objects alive are counted once a second
    int liveTextures = -1, liveLists = -1;

    // Scene panel: the element shown in detail, and the statement being composed for it.
    int selectedClass = -1, selectedSlot = -1;
    int composeClass = -1, composeWord = 0;
    std::array<float, 5> composeValues{};

    // Edits waiting for the start of the next frame.
    std::array<CommandRecord, kInspectorEditSlots> edits{};
    int editCount = 0;

    // Script panel.
    VariableSnapshot variables;
    const SnapshotExchange* variablesFrom = nullptr;   // the run the copy is of
    int64_t lastSnapshotNs = 0;
    bool followLog = true;
};

// The panels (each in its own file); they draw with ImGui inside the inspector's window.
void drawScenePanel(Engine& e, Inspector& in);
void drawFramePanel(Engine& e, Inspector& in);
void drawTexturesPanel(Engine& e, Inspector& in);
void drawScriptPanel(Engine& e, Inspector& in);

// Panels' shared helpers (app/inspector.cpp).
// The script's form of a record: "object 3 position(1, 2, 3)".
void describeRecord(const CommandRecord& rec, char* out, int size);
// The element word of a command class, as the script writes it ("object", "scene").
const char* classWord(int classId);
// Whether the class's statements name an element before the word (a0 is its slot).
bool elementFirst(int classId);
// A rule with a title under it, between the groups of a panel.
void heading(const char* title);
