// The inspector's frame: ImGui fed from the engine's own messages (no window-system
// glue: only platform/ talks to GLFW), its panels, and its drawing with ImGui's
// fixed-function OpenGL 2 renderer, after which the GL state cache is resynchronised.
#include "app/inspector.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <backends/imgui_impl_opengl2.h>
#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <cstring>

#include "app/inspector_local.h"
#include "app/script_runner.h"
#include "core/engine.h"
#include "core/gl_entry.h"
#include "core/gl_state.h"
#include "script/vocabulary.h"

namespace {

// The Frame panel's averages are published every half second; the plotted history keeps ten
// seconds of frames.
constexpr int64_t kAverageWindowNs = 500'000'000;
constexpr int64_t kHistoryNs = 10'000'000'000;

Inspector& inspectorOf(Engine& e) {
    // Created on first use and owned by Engine; inspectorOpen and inspectorFrameMs check for null
    // instead, so they never create it.
    if (!e.inspector) e.inspector = makeOwned<Inspector>();
    return *e.inspector;
}

// ImGui's table of keys is indexed by our virtual-key codes.
void mapKeys(ImGuiIO& io) {
    // Enter and keypad Enter share code 13; the letters are the ones ImGui's text fields use with
    // Ctrl for their shortcuts.
    const std::pair<ImGuiKey, int> keys[] = {
        {ImGuiKey_Tab, 9},         {ImGuiKey_LeftArrow, 37}, {ImGuiKey_RightArrow, 39}, {ImGuiKey_UpArrow, 38},
        {ImGuiKey_DownArrow, 40},  {ImGuiKey_PageUp, 33},    {ImGuiKey_PageDown, 34},   {ImGuiKey_Home, 36},
        {ImGuiKey_End, 35},        {ImGuiKey_Insert, 45},    {ImGuiKey_Delete, 46},     {ImGuiKey_Backspace, 8},
        {ImGuiKey_Space, 32},      {ImGuiKey_Enter, 13},     {ImGuiKey_Escape, 27},     {ImGuiKey_KeyPadEnter, 13},
        {ImGuiKey_A, 'A'},         {ImGuiKey_C, 'C'},        {ImGuiKey_V, 'V'},         {ImGuiKey_X, 'X'},
        {ImGuiKey_Y, 'Y'},         {ImGuiKey_Z, 'Z'},
    };
    for (const auto& [key, vk] : keys) io.KeyMap[key] = vk;
}

void makeContext(Inspector& in) {
    // Made once; a later opening reuses the context and its renderer.
    if (in.context) return;
    // Whatever context was current before is restored afterwards, so creating this one leaves it
    // current only for the calls below.
    ImGuiContext* previous = ImGui::GetCurrentContext();
    in.context = ImGui::CreateContext();
    ImGui::SetCurrentContext(in.context);
    ImGuiIO& io = ImGui::GetIO();
    // Nothing is written into the working folder.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    io.BackendPlatformName = "valdrin messages";
    mapKeys(io);
    ImGui::StyleColorsDark();
    ImGui::GetStyle().Alpha = 0.95f;
    // drawInspector does nothing while this is false.
    in.rendererReady = ImGui_ImplOpenGL2_Init();
    if (previous) ImGui::SetCurrentContext(previous);
}

// The keys held are forgotten while closed: what ImGui last saw of them is stale.
void forgetInput(Inspector& in) {
    in.keyDown.fill(false);
    in.keyUpWaiting.fill(false);
    in.buttonUpWaiting.fill(false);
    // Before the first opening there is no ImGui context, and only the inspector's own tables are
    // cleared.
    if (!in.context) return;
    ImGui::SetCurrentContext(in.context);
    ImGuiIO& io = ImGui::GetIO();
    std::fill(std::begin(io.KeysDown), std::end(io.KeysDown), false);
    std::fill(std::begin(io.MouseDown), std::end(io.MouseDown), false);
    io.KeyCtrl = io.KeyShift = io.KeyAlt = io.KeySuper = false;
}

void applyKey(Inspector& in, ImGuiIO& io, int vk, bool down) {
    // The modifiers are recomputed from the whole held table on every change: codes 16, 17 and 18
    // give Shift, Ctrl and Alt, and either 91 or 92 gives Super.
    in.keyDown[vk] = down;
    io.KeysDown[vk] = down;
    io.KeyShift = in.keyDown[16];
    io.KeyCtrl = in.keyDown[17];
    io.KeyAlt = in.keyDown[18];
    io.KeySuper = in.keyDown[91] || in.keyDown[92];
}

void setKey(Inspector& in, ImGuiIO& io, int vk, bool down) {
    // Codes outside 1 to 255 are ignored, since they fall outside keyDown.
    if (vk <= 0 || vk >= int(in.keyDown.size())) return;
    if (down) {
        // A new press is unseen until the next NewFrame, and it cancels a release still waiting
        // from an earlier press.
        in.keySeen[vk] = false;
        in.keyUpWaiting[vk] = false;
    } else if (in.keyDown[vk] && !in.keySeen[vk]) {
        in.keyUpWaiting[vk] = true;
        return;
    }
    applyKey(in, io, vk, down);
}

// Button 0 is left and 1 is right, and the same deferral as setKey applies, judged from ImGui's
// own MouseDown flag.
void setButton(Inspector& in, ImGuiIO& io, int button, bool down) {
    if (down) {
        in.buttonSeen[button] = false;
        in.buttonUpWaiting[button] = false;
    } else if (io.MouseDown[button] && !in.buttonSeen[button]) {
        in.buttonUpWaiting[button] = true;
        return;
    }
    io.MouseDown[button] = down;
}

// Before a NewFrame: the releases that waited for their press to be seen. (Not
// after the NewFrame that saw it: ImGui checks that the modifier keys do not change
// within a frame.)
void releaseWaitingInput(Inspector& in, ImGuiIO& io) {
    // A parked release is applied only once its press has been through a NewFrame (keySeen set by
    // markInputSeen).
    for (int vk = 0; vk < int(in.keyDown.size()); ++vk) {
        if (in.keyUpWaiting[vk] && in.keySeen[vk]) {
            in.keyUpWaiting[vk] = false;
            applyKey(in, io, vk, false);
        }
    }
    for (int b = 0; b < 2; ++b) {
        if (in.buttonUpWaiting[b] && in.buttonSeen[b]) {
            in.buttonUpWaiting[b] = false;
            io.MouseDown[b] = false;
        }
    }
}

// After a NewFrame: every press so far has been seen.
void markInputSeen(Inspector& in) {
    // Presses that arrive after this stay unseen until setKey or setButton clear their flag.
    in.keySeen.fill(true);
    in.buttonSeen.fill(true);
}

// Adds the finished frame's timed stretches to the running average.
void countTimes(Inspector& in) {
    // sumFrames is counted by drawInspector. The sum is published as a per-frame average once at
    // least half a second has passed and at least one frame was drawn; until then the sum keeps
    // growing.
    FrameAverages& a = in.averages;
    auto add = [](PhaseTimes& into, const PhaseTimes& t) {
        for (int i = 0; i < kFramePhaseCount; ++i) into.phaseNs[i] += t.phaseNs[i];
        for (int i = 0; i < kHookOwners; ++i) into.ownerNs[i] += t.ownerNs[i];
        into.commandsNs += t.commandsNs;
        into.swapNs += t.swapNs;
    };
    add(a.sum, in.times);
    // in.times starts empty for the next frame; Engine::phaseTimes points at it while the
    // inspector is open.
    in.times = PhaseTimes{};
    const int64_t now = phaseClockNs();
    if (a.sumStartNs == 0) a.sumStartNs = now;
    if (now - a.sumStartNs < kAverageWindowNs || a.sumFrames == 0) return;
    const int n = a.sumFrames;
    PhaseTimes& s = a.shown;
    for (int i = 0; i < kFramePhaseCount; ++i) s.phaseNs[i] = a.sum.phaseNs[i] / n;
    for (int i = 0; i < kHookOwners; ++i) s.ownerNs[i] = a.sum.ownerNs[i] / n;
    s.commandsNs = a.sum.commandsNs / n;
    s.swapNs = a.sum.swapNs / n;
    a.shownFrames = n;
    a.inspectorMs = double(a.inspectorSumNs) / n / 1e6;
    // frameMs is wall time per drawn frame, not the sum of the phases. Example: 30 draws in 500 ms
    // give 16.7 ms, and the panel's "rest" row is the gap between this and the timed stretches.
    a.frameMs = double(now - a.sumStartNs) / n / 1e6;
    a.sum = PhaseTimes{};
    a.sumFrames = 0;
    a.inspectorSumNs = 0;
    a.sumStartNs = now;
}

void recordFrameTime(Inspector& in, int64_t now) {
    FrameHistory& h = *in.history;
    // The first draw after opening has no previous draw to measure from, so nothing is recorded.
    if (in.lastDrawNs != 0) {
        // The new entry goes just past the newest one. When the buffer is full it overwrites the
        // oldest and first moves on. Example: first 16380 and count 10 write at index 6.
        const int at = (h.first + h.count) % FrameHistory::kCapacity;
        h.ms[at] = float(double(now - in.lastDrawNs) / 1e6);
        h.at[at] = now;
        if (h.count < FrameHistory::kCapacity)
            ++h.count;
        else
            h.first = (h.first + 1) % FrameHistory::kCapacity;
    }
    // Entries whose clock is more than ten seconds older than now are dropped from the front.
    while (h.count > 0 && now - h.at[h.first] > kHistoryNs) {
        h.first = (h.first + 1) % FrameHistory::kCapacity;
        --h.count;
    }
}

// States ImGui's renderer does not set for itself, put where it needs them: one
// texture unit with a plain 2D texture, no fog, alpha test, programs or buffer objects.
struct SavedStates {
    // 0 means no program was bound, and none is rebound afterwards.
    GLint glslProgram = 0;
    bool vertexProgram = false, fragmentProgram = false;
    GLint arrayBuffer = 0, elementBuffer = 0;
};

SavedStates prepareStates(Engine& e) {
    GlStateCache& gl = e.gl;
    SavedStates saved;
    // Each piece of state is touched only when its extension's entry point was loaded.
    if (ext.glUseProgram) {
        glGetIntegerv(GL_CURRENT_PROGRAM, &saved.glslProgram);
        if (saved.glslProgram) ext.glUseProgram(0);
    }
    if (e.arbPrograms && ext.glBindProgramARB) {
        // Only the enable flags are saved and switched off; the bound ARB programs are left as
        // they are.
        saved.vertexProgram = glIsEnabled(GL_VERTEX_PROGRAM_ARB);
        saved.fragmentProgram = glIsEnabled(GL_FRAGMENT_PROGRAM_ARB);
        glDisable(GL_VERTEX_PROGRAM_ARB);
        glDisable(GL_FRAGMENT_PROGRAM_ARB);
    }
    if (ext.glBindBufferARB) {
        // Buffer objects are unbound so that ImGui's client-side vertex arrays read from memory
        // pointers; the saved bindings come back in restoreStates.
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING_ARB, &saved.arrayBuffer);
        glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING_ARB, &saved.elementBuffer);
        ext.glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
        ext.glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
    }
    GLint units = 1;
    // Without multitexture only unit 0 is handled.
    if (ext.glActiveTextureARB) glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
    // Units are walked from the highest down to 0, so unit 0, with only 2D texturing on, is the
    // active unit afterwards. Units beyond kGlCachedUnits are left alone, since the cache cannot
    // hold them.
    for (int u = std::min<int>(units, kGlCachedUnits) - 1; u >= 0; --u) {
        setActiveTexture(gl, u);
        setUnitSwitch(gl, kGlTextureCube, false);
        setUnitSwitch(gl, kGlTexGenS, false);
        setUnitSwitch(gl, kGlTexGenT, false);
        setUnitSwitch(gl, kGlTexGenR, false);
        setUnitSwitch(gl, kGlTexture2D, u == 0);
        if (u > 0) {
            setClientTexture(gl, u);
            setClientArray(gl, kGlTexCoordArray, false);
        }
    }
    // Client texture coordinate arrays on units above 0 were switched off in the loop; the client
    // unit goes back to 0 for ImGui's own arrays.
    setClientTexture(gl, 0);
    glMatrixMode(GL_TEXTURE);
    // The texture matrix of unit 0 is pushed and reset so that a scene's texture transform does
    // not move the font lookups; restoreStates pops it.
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    setSwitch(gl, kGlFog, false);
    setSwitch(gl, kGlAlphaTest, false);
    setSwitch(gl, kGlPolygonOffsetFill, false);
    setSwitch(gl, kGlNormalize, false);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // The default framebuffer is bound so that the panels land in the window.
    if (e.framebufferObjects && ext.glBindFramebuffer) ext.glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return saved;
}

void restoreStates(Engine& e, const SavedStates& saved) {
    glMatrixMode(GL_TEXTURE);
    // Pops the texture matrix pushed in prepareStates.
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    if (ext.glBindBufferARB) {
        ext.glBindBufferARB(GL_ARRAY_BUFFER_ARB, static_cast<GLuint>(saved.arrayBuffer));
        ext.glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, static_cast<GLuint>(saved.elementBuffer));
    }
    if (saved.vertexProgram) glEnable(GL_VERTEX_PROGRAM_ARB);
    if (saved.fragmentProgram) glEnable(GL_FRAGMENT_PROGRAM_ARB);
    if (saved.glslProgram && ext.glUseProgram) ext.glUseProgram(static_cast<GLuint>(saved.glslProgram));
    // ImGui's renderer switched client arrays, the blend function and more behind
    // the cache's back: every state is asked of GL again by its next request.
    resyncGlState(e.gl);
}

void drawPanels(Engine& e, Inspector& in) {
    // Position and size apply only the first time the window is shown. No ini file is kept, so
    // each run starts from them again.
    ImGui::SetNextWindowPos(ImVec2(8, 8), ImGuiCond_FirstUseEver);
    const ImGuiIO& io = ImGui::GetIO();
    // Example: a 1280×720 client gives 520×704; an 800×300 client gives 520×284, kept at least 200
    // high.
    ImGui::SetNextWindowSize(ImVec2(std::min(520.0f, io.DisplaySize.x - 16), std::max(200.0f, io.DisplaySize.y - 16)),
                             ImGuiCond_FirstUseEver);
    if (ImGui::Begin("Inspector (F1)", nullptr, ImGuiWindowFlags_NoCollapse)) {
        if (ImGui::BeginTabBar("panels")) {
            struct Tab {
                const char* name;
                void (*draw)(Engine&, Inspector&);
            };
            static const Tab kTabs[] = {{"Scene", drawScenePanel},
                                        {"Frame", drawFramePanel},
                                        {"Textures", drawTexturesPanel},
                                        {"Script", drawScriptPanel}};
            for (int i = 0; i < int(std::size(kTabs)); ++i) {
                // showPanel selects its tab on this one draw; it is reset to -1 below, so the
                // viewer's clicks decide from then on.
                const ImGuiTabItemFlags flags = in.showPanel == i ? ImGuiTabItemFlags_SetSelected : 0;
                if (ImGui::BeginTabItem(kTabs[i].name, nullptr, flags)) {
                    kTabs[i].draw(e, in);
                    ImGui::EndTabItem();
                }
            }
            in.showPanel = -1;
            ImGui::EndTabBar();
        }
    }
    // End is called whether or not Begin returned true, as ImGui requires.
    ImGui::End();
}

}  // namespace

void toggleInspector(Engine& e) {
    Inspector& in = inspectorOf(e);
    in.open = !in.open;
    e.inspecting = in.open;
    // While open, the frame's timing code fills in.times through Engine::phaseTimes; closed, the
    // pointer is null.
    e.phaseTimes = in.open ? &in.times : nullptr;
    if (in.open) {
        makeContext(in);
        forgetInput(in);
        // Opening clears the statistics so that the averages and history never mix frames from
        // before this opening.
        in.times = PhaseTimes{};
        in.averages = FrameAverages{};
        in.lastDrawNs = 0;
        *in.history = FrameHistory{};
    }
}

bool inspectorOpen(const Engine& e) { return e.inspector && e.inspector->open; }

// Creates the inspector if needed, but does not open it.
void showInspectorPanel(Engine& e, InspectorPanel panel) { inspectorOf(e).showPanel = int(panel); }

double inspectorFrameMs(const Engine& e) { return e.inspector ? e.inspector->averages.inspectorMs : 0.0; }

bool inspectorTakesMessage(Engine& e, const platform::Message& msg) {
    using platform::MessageType;
    // F1 is handled before every other check and returns false, so it still reaches windowProc's
    // key handling.
    if (msg.type == MessageType::KeyDown && msg.key == kInspectorKey) {
        toggleInspector(e);
        return false;
    }
    if (!e.inspecting) return false;
    Inspector& in = *e.inspector;
    // Without a context no ImGui state exists to feed, and the message goes to the scene.
    if (!in.context) return false;
    ImGui::SetCurrentContext(in.context);
    ImGuiIO& io = ImGui::GetIO();
    switch (msg.type) {
        case MessageType::MouseMove:
            io.MousePos = ImVec2(float(msg.x), float(msg.y));
            // WantCaptureMouse is what ImGui decided at its last NewFrame.
            return io.WantCaptureMouse;
        case MessageType::LeftDown:
        case MessageType::RightDown:
        case MessageType::LeftUp:
        case MessageType::RightUp: {
            const bool left = msg.type == MessageType::LeftDown || msg.type == MessageType::LeftUp;
            const bool down = msg.type == MessageType::LeftDown || msg.type == MessageType::RightDown;
            io.MousePos = ImVec2(float(msg.x), float(msg.y));
            // A press over the inspector is its own; so is the release of a press it took.
            const bool takes = io.WantCaptureMouse;
            setButton(in, io, left ? 0 : 1, down);
            return takes;
        }
        case MessageType::Wheel:
            // Divided by 120 so that one notch of a wheel reporting 120 per notch scrolls by 1.0.
            io.MouseWheel += float(msg.delta) / 120.0f;
            return io.WantCaptureMouse;
        case MessageType::KeyDown:
        case MessageType::KeyUp:
            setKey(in, io, msg.key, msg.type == MessageType::KeyDown);
            // A key meant for a text field, or for a widget being dragged, is not the scene's.
            return io.WantCaptureKeyboard;
        case MessageType::Char:
            // Only code points from 1 up to 0x10FFFF are passed on, but every Char message is
            // kept.
            if (msg.key > 0 && msg.key < 0x110000) io.AddInputCharacter(static_cast<unsigned>(msg.key));
            return true;
        case MessageType::Size:
        // Resizing and closing always reach the window procedure.
        case MessageType::Close: return false;
    }
    return false;
}

void inspectorFrameStart(Engine& e) {
    if (!e.inspector) return;
    // Counts the previous frame's times before anything of this frame is timed.
    countTimes(*e.inspector);
}

bool queueInspectorEdit(Engine& e, const CommandRecord& rec) {
    Inspector& in = inspectorOf(e);
    // Past 64 waiting edits the edit is refused and the caller gets false.
    if (in.editCount >= kInspectorEditSlots) return false;
    in.edits[in.editCount++] = rec;
    return true;
}

void runInspectorEdits(Engine& e) {
    Inspector& in = *e.inspector;
    // Runs the edits in the order they were queued, then empties the queue; the inspector must
    // already exist.
    for (int i = 0; i < in.editCount; ++i) runCommand(e, in.edits[i], true);
    in.editCount = 0;
}

void drawInspector(Engine& e) {
    Inspector& in = *e.inspector;
    if (!in.open || !in.context || !in.rendererReady) return;
    const int64_t start = phaseClockNs();
    ImGui::SetCurrentContext(in.context);
    ImGuiIO& io = ImGui::GetIO();
    int w = 0, h = 0;
    // When the platform reports no client size, the engine's own width and height are used, and
    // each side is kept at least 1.
    platform::clientSize(w, h);
    if (w <= 0 || h <= 0) {
        w = e.width;
        h = e.height;
    }
    io.DisplaySize = ImVec2(float(std::max(w, 1)), float(std::max(h, 1)));
    // The first draw after opening uses 1/60 s. Later draws use the real gap, at least 0.1 ms, so
    // ImGui always gets a positive step. Example: draws 16 ms apart give 0.016.
    io.DeltaTime = in.lastDrawNs ? std::max(float(double(start - in.lastDrawNs) / 1e9), 1e-4f) : 1.0f / 60.0f;
    // Recorded before lastDrawNs moves on, so the entry is the gap since the previous draw.
    recordFrameTime(in, start);
    in.lastDrawNs = start;
    ++in.averages.sumFrames;

    // The order matters: parked releases go in, NewFrame sees the state, and only then are all
    // presses marked seen.
    releaseWaitingInput(in, io);
    ImGui_ImplOpenGL2_NewFrame();
    ImGui::NewFrame();
    markInputSeen(in);
    drawPanels(e, in);
    ImGui::Render();

    // ImGui::Render only builds the draw lists. The GL state is prepared just around the call that
    // draws them, and it is restored right after.
    const SavedStates saved = prepareStates(e);
    ImGui_ImplOpenGL2_RenderDrawData(ImGui::GetDrawData());
    restoreStates(e, saved);
    // The inspector's time includes its own GL drawing.
    in.averages.inspectorSumNs += phaseClockNs() - start;
}

void releaseInspector(Engine& e) {
    if (!e.inspector) return;
    Inspector& in = *e.inspector;
    if (in.context) {
        ImGui::SetCurrentContext(in.context);
        // The renderer is shut down only if it was started, with this context current.
        if (in.rendererReady) ImGui_ImplOpenGL2_Shutdown();
        ImGui::DestroyContext(in.context);
        in.context = nullptr;
    }
    // The engine's pointers are cleared before the inspector is freed, so nothing is left pointing
    // at its times.
    e.inspecting = false;
    e.phaseTimes = nullptr;
    e.inspector.reset();
}

void heading(const char* title) {
    ImGui::Spacing();
    ImGui::Separator();
    ImGui::TextUnformatted(title);
}

const char* classWord(int classId) {
    if (classId == kClassPrint) return "print";
    const CommandClassInfo* c = commandClassInfo(classId);
    // Unknown class ids read as "class".
    return c ? c->keyword : "class";
}

bool elementFirst(int classId) {
    const CommandClassInfo* c = commandClassInfo(classId);
    return c && c->element;
}

void describeRecord(const CommandRecord& rec, char* out, int size) {
    const float a[5] = {rec.a0, rec.a1, rec.a2, rec.a3, rec.a4};
    // The record does not say how many values the statement gave: trailing zeros are left out.
    auto values = [&](int from, char* to, int room) {
        // Example: values 1, 2, 0, 0, 0 from index 0 give "1, 2". Values 0, 3, 0, 0, 0 give "0,
        // 3", since only trailing zeros go. All zeros give nothing and return false, so no
        // parentheses are written.
        int last = 4;
        while (last >= from && a[last] == 0.0f) --last;
        int n = 0;
        for (int i = from; i <= last && n < room; ++i)
            n += snprintf(to + n, size_t(room - n), "%s%g", i == from ? "" : ", ", double(a[i]));
        return last >= from;
    };
    char args[160] = "";
    const int c = rec.state;
    // A load is written with its name quoted and no values.
    if (c == kClassLoad) {
        snprintf(out, size_t(size), "load(\"%s\")", rec.name);
    } else if (c == kClassPrint) {
        snprintf(out, size_t(size), "print: %s", printedLine(rec).c_str());
    } else if (c >= kClassDelete && c <= kClassStatus) {
        const bool any = values(0, args, sizeof args);
        snprintf(out, size_t(size), "%s %s%s%s%s", classWord(c), rec.name, any ? "(" : "", args, any ? ")" : "");
    } else {
        // Scene, skybox and baker commands take their values from a0, the others from a1.
        const bool indexed = elementFirst(c);
        const bool any = values(indexed ? 1 : 0, args, sizeof args);
        char element[24] = "";
        // Example: an object record with a0 3 and a1 to a3 1, 2, 3 gives element " 3" and args "1,
        // 2, 3".
        if (indexed) snprintf(element, sizeof element, " %d", toInt(rec.a0));
        snprintf(out, size_t(size), "%s%s %s%s%s%s", classWord(c), element, rec.name, any ? "(" : "", args,
                 any ? ")" : "");
    }
}
