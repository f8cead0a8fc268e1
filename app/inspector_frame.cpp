// The Frame panel: frame times of the last ten seconds, where the render thread's
// time goes (each named phase, each element kind's hooks, the drain, the swap, the
// inspector itself), and what the frame holds (triangles, texture memory, display
// lists).
#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/element_kinds.h"
#include "app/frame_stats.h"
#include "app/inspector_local.h"
#include "app/inspector_scene.h"
#include "core/engine.h"
#include "effects/shadow.h"
#include "lightmap/baker.h"

namespace {

// One name per phase, in the same order as PhaseTimes::phaseNs.
constexpr const char* kPhaseNames[kFramePhaseCount] = {
    "Update", "PreRender", "AfterClear", "Lights", "Sky", "Opaque", "Stencil", "Transparent",
    "SceneEffects", "PostRender", "DebugView", "AfterSwap"};
// The counts of live GL objects are refreshed at most once a second.
constexpr int64_t kProbeIntervalNs = 1'000'000'000;

double ms(int64_t ns) { return double(ns) / 1e6; }

struct FrameSummary {
    float last = 0, median = 0, worst = 0, peak = 0;
    int frames = 0;
};

FrameSummary summarise(const FrameHistory& h, std::vector<float>& scratch) {
    FrameSummary s;
    // scratch receives the history oldest first; drawFramePanel then plots it as it stands.
    scratch.clear();
    for (int i = 0; i < h.count; ++i) scratch.push_back(h.ms[(h.first + i) % FrameHistory::kCapacity]);
    s.frames = int(scratch.size());
    if (scratch.empty()) return s;
    s.last = scratch.back();
    s.peak = *std::max_element(scratch.begin(), scratch.end());
    std::vector<float> sorted = scratch;
    std::sort(sorted.begin(), sorted.end());
    // The upper median: with 4 frames this is sorted[2].
    s.median = sorted[sorted.size() / 2];
    // The 95th percentile is the element at floor(size × 0.95), kept within the vector. Example:
    // 100 frames give sorted[95], and 10 frames give sorted[9].
    s.worst = sorted[std::min(sorted.size() - 1, size_t(double(sorted.size()) * 0.95))];
    return s;
}

// One row of a time table: its share drawn as a bar against the frame.
void timeRow(const char* name, double value, double frame) {
    ImGui::TableNextRow();
    ImGui::TableSetColumnIndex(0);
    ImGui::TextUnformatted(name);
    ImGui::TableSetColumnIndex(1);
    ImGui::Text("%.3f", value);
    ImGui::TableSetColumnIndex(2);
    // The share is clamped to 0–1, and the bar is empty while the frame time is still unknown (0).
    // Example: 4 ms of a 16 ms frame shows 25%.
    const float share = frame > 0 ? float(std::clamp(value / frame, 0.0, 1.0)) : 0.0f;
    char label[16];
    snprintf(label, sizeof label, "%.0f%%", double(share) * 100.0);
    ImGui::ProgressBar(share, ImVec2(-1, 0), label);
}

int64_t textureBytes(const Engine& e, int& used) {
    int64_t bytes = 0;
    used = 0;
    for (const TextureSlot& t : e.textures) {
        if (!t.inUse) continue;
        ++used;
        // Only the base level is counted: 256×256 with 4 components is 262144 bytes, and six times
        // that for a cube.
        bytes += int64_t(t.width) * t.height * t.components * (t.cube ? 6 : 1);
    }
    return bytes;
}

// Display lists the engine keeps: shadow volumes and the baker's quad.
int engineLists(const Engine& e) {
    int n = 0;
    for (int i = 0; i < e.shadows.count; ++i)
        if (const cShadow* s = e.shadows.at(i); s && s->displayList != 0) ++n;
    // Only the baker in radio slot 0 is counted.
    if (const cRadio* r = e.radio.at(0); r && r->quadList != 0) ++n;
    return n;
}

}  // namespace

void drawFramePanel(Engine& e, Inspector& in) {
    // Kept across calls to reuse its memory; after summarise it holds the times that PlotLines
    // draws.
    static std::vector<float> times;
    const FrameSummary f = summarise(*in.history, times);
    ImGui::Text("frame %.2f ms   median %.2f ms   95th percentile %.2f ms   (%d frames, 10 s)", double(f.last),
                double(f.median), double(f.worst), f.frames);
    ImGui::Text("frame rate %d   triangles %d", e.frameRate, e.triangleCount);
    char overlay[48];
    snprintf(overlay, sizeof overlay, "peak %.1f ms", double(f.peak));
    // The plot's top leaves 10% above the peak and is never below 20 ms.
    const float top = std::max(f.peak * 1.1f, 20.0f);
    ImGui::PlotLines("##frametimes", times.data(), int(times.size()), 0, overlay, 0.0f, top,
                     ImVec2(ImGui::GetContentRegionAvail().x, 80));

    const FrameAverages& a = in.averages;
    const PhaseTimes& t = a.shown;
    const double frame = a.frameMs;
    heading("Render thread, per drawn frame (average of the last half second)");
    if (a.shownFrames == 0)
        ImGui::TextDisabled("measuring...");
    else
        ImGui::Text("%.3f ms a frame over %d frames", frame, a.shownFrames);
    if (ImGui::BeginTable("phases", 3, ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerV)) {
        ImGui::TableSetupColumn("phase");
        ImGui::TableSetupColumn("ms", ImGuiTableColumnFlags_WidthFixed, 70);
        ImGui::TableSetupColumn("of the frame");
        ImGui::TableHeadersRow();
        // Drain, swap and inspector time start the total and each phase is added below; the "rest"
        // row is the frame minus this total, never below 0, and it is shown only once an average
        // exists.
        double accounted = ms(t.commandsNs) + ms(t.swapNs) + a.inspectorMs;
        timeRow("commands (drain)", ms(t.commandsNs), frame);
        for (int i = 0; i < kFramePhaseCount; ++i) {
            timeRow(kPhaseNames[i], ms(t.phaseNs[i]), frame);
            accounted += ms(t.phaseNs[i]);
        }
        timeRow("swap", ms(t.swapNs), frame);
        timeRow("inspector", a.inspectorMs, frame);
        if (a.shownFrames > 0) timeRow("rest (clear, camera, fade, overlay, waits)", std::max(0.0, frame - accounted), frame);
        ImGui::EndTable();
    }
    ImGui::TextDisabled("Times are the render thread's; a GPU's queued work mostly shows in the swap.");

    heading("Element kinds (their frame hooks)");
    if (ImGui::BeginTable("kinds", 3, ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerV)) {
        ImGui::TableSetupColumn("kind");
        ImGui::TableSetupColumn("ms", ImGuiTableColumnFlags_WidthFixed, 70);
        ImGui::TableSetupColumn("of the frame");
        ImGui::TableHeadersRow();
        for (const ElementKind& k : elementKinds()) {
            // Kinds without a first frame hook have no time to show.
            if (!k.hooks[0].run) continue;
            const KindView* view = findView(k.classId);
            char name[64];
            snprintf(name, sizeof name, "%s (%d)", view ? view->title : k.word, k.slots.count(e));
            // Hook times are indexed by the class id modulo kHookOwners.
            timeRow(name, ms(t.ownerNs[k.classId % kHookOwners]), frame);
        }
        ImGui::EndTable();
    }

    heading("Resources");
    const int64_t now = phaseClockNs();
    // The first draw probes at once, because lastProbeNs is 0; after that the probe runs once a
    // second.
    if (in.lastProbeNs == 0 || now - in.lastProbeNs >= kProbeIntervalNs) {
        in.lastProbeNs = now;
        in.liveTextures = liveGlTextures();
        in.liveLists = liveGlLists();
    }
    int used = 0;
    const int64_t bytes = textureBytes(e, used);
    // Bytes are shown in megabytes of 1048576 bytes.
    ImGui::Text("texture memory %.2f MB in %d of %d slots (base levels as uploaded)", double(bytes) / (1024.0 * 1024.0),
                used, kTextureSlots);
    ImGui::Text("GL textures alive %d (the inspector's font is one)", in.liveTextures);
    ImGui::Text("display lists: %d of shadows and the baker, %d alive in GL", engineLists(e), in.liveLists);
}
