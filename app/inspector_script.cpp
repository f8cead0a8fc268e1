// The Script panel: the script's state, the error that stopped it, the last
// commands executed with their results, and a copy of its variables.
#include <imgui.h>

#include <algorithm>
#include <cstdio>

#include "app/command_log.h"
#include "app/inspector_local.h"
#include "app/script_runner.h"
#include "core/engine.h"
#include "platform/platform.h"
#include "script/vocabulary.h"

namespace {

// Variables are copied at most once per this interval. 250,000,000 ns is a quarter of a second, so
// the copy is refreshed about four times a second while the panel is drawn.
constexpr int64_t kSnapshotIntervalNs = 250'000'000;

// The state checks run in a fixed order and the first match wins. A runner whose queue has ended
// reads "ended" even when it is no longer running, and "sleeping" appears only for a script that
// is still running.
void statusLine(const Engine& e) {
    const ScriptRunner* r = e.runner.get();
    if (!r) {
        ImGui::TextDisabled("no script runner");
        return;
    }
    if (!r->threadStarted) {
        ImGui::TextDisabled("no script running (script.txt missing, unreadable or with errors)");
        return;
    }
    const CommandQueue& q = *r->queue;
    const char* state = q.ended.load()      ? "ended"
                        : !r->running        ? "stopped: its commands are no longer executed"
                        : q.sleeping.load()  ? "sleeping"
                                             : "running";
    // The second figure is the queue's capacity, so "3 of N" shows how near the script is to
    // filling the queue.
    ImGui::Text("script %s; %d of %d queue slots waiting", state, pendingRecords(q), kQueueSlots);
}

// Builds one row for each logged command. An unrecognised record is coloured red even when the
// inspector sent it, so blue marks only recognised inspector edits.
void entryRow(const CommandLogEntry& entry) {
    char text[256];
    describeRecord(entry.record, text, sizeof text);
    ImGui::TableNextRow();
    ImGui::TableSetColumnIndex(0);
    ImGui::Text("%llu", static_cast<unsigned long long>(entry.serial));
    ImGui::TableSetColumnIndex(1);
    if (!entry.recognised)
        ImGui::TextColored(ImVec4(1, 0.4f, 0.4f, 1), "%s", text);
    else if (entry.fromInspector)
        ImGui::TextColored(ImVec4(0.5f, 0.8f, 1, 1), "%s", text);
    else
        ImGui::TextUnformatted(text);
    ImGui::TableSetColumnIndex(2);
    if (!entry.recognised)
        ImGui::TextColored(ImVec4(1, 0.4f, 0.4f, 1), "unrecognised");
    else
        ImGui::Text("%d", entry.result);
    // Inspector edits are labelled before the line number is checked. A record with no positive
    // line number is credited to the script as a whole.
    ImGui::TableSetColumnIndex(3);
    if (entry.fromInspector)
        ImGui::TextUnformatted("inspector");
    else if (entry.record.line > 0)
        ImGui::Text("line %d", entry.record.line);
    else
        ImGui::TextUnformatted("script");
}

// The list clipper builds only the rows in view, so however many commands the log holds, each
// frame pays only for the visible ones.
void commandTable(const Engine& e, Inspector& in) {
    const CommandLog* log = e.commandLog.get();
    if (!log) return;
    const int n = heldCommands(*log);
    ImGui::Text("last %d of %llu commands (blue: edits made here)", n, static_cast<unsigned long long>(log->total));
    ImGui::SameLine();
    ImGui::Checkbox("follow", &in.followLog);
    const ImGuiTableFlags flags = ImGuiTableFlags_RowBg | ImGuiTableFlags_ScrollY | ImGuiTableFlags_BordersInnerV |
                                  ImGuiTableFlags_Resizable;
    // The table is a fixed fourteen text lines tall. When BeginTable returns false, EndTable must
    // not be called, hence the bare return.
    if (!ImGui::BeginTable("commands", 4, flags, ImVec2(0, ImGui::GetTextLineHeightWithSpacing() * 14))) return;
    // Freezing the first row keeps the column headers in place while the rows scroll.
    ImGui::TableSetupScrollFreeze(0, 1);
    ImGui::TableSetupColumn("#", ImGuiTableColumnFlags_WidthFixed, 56);
    ImGui::TableSetupColumn("statement", ImGuiTableColumnFlags_WidthStretch);
    ImGui::TableSetupColumn("result", ImGuiTableColumnFlags_WidthFixed, 84);
    ImGui::TableSetupColumn("from", ImGuiTableColumnFlags_WidthFixed, 72);
    ImGui::TableHeadersRow();
    ImGuiListClipper clipper;
    clipper.Begin(n);
    while (clipper.Step())
        for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) entryRow(heldCommand(*log, i));
    // With follow on, this scrolls to the bottom after the rows every frame, so the newest command
    // stays in view.
    if (in.followLog) ImGui::SetScrollHereY(1.0f);
    ImGui::EndTable();
}

void stoppingError(const Engine& e) {
    const CommandLog* log = e.commandLog.get();
    // A stopped serial of zero means no command has stopped the script, and then nothing is shown.
    if (!log || !log->stopped.serial) return;
    const CommandRecord& rec = log->stopped.record;
    char text[256];
    describeRecord(rec, text, sizeof text);
    // What the drain printed, word for word.
    const ImVec4 red(1, 0.4f, 0.4f, 1);
    ImGui::TextColored(red, "script error");
    ImGui::TextColored(red, "unrecognized command: <%s>", rec.name);
    ImGui::TextColored(red, "    %s", unrecognisedReason(rec).c_str());
    // The serial and description let the failed statement be found in the command table below.
    ImGui::TextDisabled("command %llu, %s; no later command of the script runs",
                        static_cast<unsigned long long>(log->stopped.serial), text);
}

void printedLines(const Engine& e, Inspector& in) {
    const CommandLog* log = e.commandLog.get();
    if (!log) return;
    const int n = heldPrintedLines(*log);
    if (n == 0) {
        ImGui::TextDisabled("nothing printed yet");
        return;
    }
    ImGui::Text("last %d of %llu lines", n, static_cast<unsigned long long>(log->printedTotal));
    // The box is one line taller than the held lines, up to eight lines. Three lines held give
    // four line-heights, twenty give nine, and beyond that the box scrolls.
    const float height = ImGui::GetTextLineHeightWithSpacing() * float(std::min(n, 8) + 1);
    // Unlike BeginTable, BeginChild needs EndChild whatever it returns, so the false branch still
    // ends it.
    if (!ImGui::BeginChild("printed", ImVec2(0, height), true)) {
        ImGui::EndChild();
        return;
    }
    ImGuiListClipper clipper;
    clipper.Begin(n);
    while (clipper.Step())
        for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
            const PrintedLine& p = heldPrintedLine(*log, i);
            ImGui::TextDisabled("%5d", p.line);
            ImGui::SameLine();
            ImGui::TextUnformatted(p.text);
        }
    // This shares the command table's follow flag, so one checkbox keeps both lists at their
    // newest entry.
    if (in.followLog) ImGui::SetScrollHereY(1.0f);
    ImGui::EndChild();
}

void refreshVariables(Engine& e, Inspector& in) {
    ScriptRunner* r = e.runner.get();
    const SnapshotExchange* from = r ? r->variables.get() : nullptr;
    // A reloaded script is another run: its copies count from the start again.
    if (in.variablesFrom != from) {
        in.variablesFrom = from;
        in.variables = VariableSnapshot{};
        in.lastSnapshotNs = 0;
    }
    if (!from) return;
    const int64_t now = phaseClockNs();
    if (now - in.lastSnapshotNs < kSnapshotIntervalNs) return;
    in.lastSnapshotNs = now;
    // A copy is read first and a new one requested second, so what is shown answers the previous
    // request and can be up to one interval old.
    readSnapshot(*r->variables, *r->queue, in.variables);
    // A copy made by the script thread arrives by the next look.
    if (!r->queue->ended.load()) requestSnapshot(*r->variables, *r->queue);
}

void variableTable(Engine& e, Inspector& in) {
    refreshVariables(e, in);
    const VariableSnapshot& v = in.variables;
    // A serial of zero means no copy has arrived for this run.
    if (v.serial == 0) {
        ImGui::TextDisabled("no copy of the variables yet");
        return;
    }
    // The age is the tick difference divided by 1000, shown with one decimal.
    const double age = double(platform::tickCount() - v.tick) / 1000.0;
    ImGui::Text("%zu variables, copied %.1f s ago%s", v.variables.size(), age, v.final ? " as the script ended" : "");
    const ImGuiTableFlags flags = ImGuiTableFlags_RowBg | ImGuiTableFlags_ScrollY | ImGuiTableFlags_BordersInnerV;
    if (!ImGui::BeginTable("variables", 2, flags, ImVec2(0, ImGui::GetTextLineHeightWithSpacing() * 12))) return;
    ImGui::TableSetupScrollFreeze(0, 1);
    ImGui::TableSetupColumn("name");
    ImGui::TableSetupColumn("value");
    ImGui::TableHeadersRow();
    for (const VariableValue& var : v.variables) {
        ImGui::TableNextRow();
        ImGui::TableSetColumnIndex(0);
        if (!var.array) {
            ImGui::TextUnformatted(var.name.c_str());
            ImGui::TableSetColumnIndex(1);
            ImGui::Text("%g", double(var.value));
            continue;
        }
        // Arrays become tree nodes keyed by their name, and the value column holds a short
        // preview.
        const bool open = ImGui::TreeNode(var.name.c_str(), "%s[%d]", var.name.c_str(), var.size);
        ImGui::TableSetColumnIndex(1);
        char preview[128];
        int n = 0;
        // The preview takes at most the first six elements, joined by commas, and stops early once
        // the buffer is full. Elements 1, 2.5 and 3 give "1, 2.5, 3".
        for (size_t k = 0; k < var.elements.size() && k < 6 && n < int(sizeof preview); ++k)
            n += snprintf(preview + n, sizeof preview - size_t(n), "%s%g", k ? ", " : "", double(var.elements[k]));
        // The ellipsis follows the declared size, not the elements held. A size of ten adds ",
        // ..." after the six shown.
        ImGui::Text("%s%s", preview, var.size > 6 ? ", ..." : "");
        if (!open) continue;
        for (size_t k = 0; k < var.elements.size(); ++k) {
            ImGui::TableNextRow();
            ImGui::TableSetColumnIndex(0);
            ImGui::Text("  [%zu]", k);
            ImGui::TableSetColumnIndex(1);
            ImGui::Text("%g", double(var.elements[k]));
        }
        // The copy may hold fewer elements than the declared size. A size of 100 with 64 held ends
        // with "36 more".
        if (var.size > int(var.elements.size())) {
            ImGui::TableNextRow();
            ImGui::TableSetColumnIndex(0);
            ImGui::TextDisabled("  %d more", var.size - int(var.elements.size()));
        }
        // This is reached only when TreeNode returned true, which keeps push and pop paired.
        ImGui::TreePop();
    }
    ImGui::EndTable();
}

}  // namespace

// The variable copy is refreshed and requested only from variableTable, so copies are made only
// while this panel is drawn.
void drawScriptPanel(Engine& e, Inspector& in) {
    statusLine(e);
    stoppingError(e);
    heading("Commands executed");
    commandTable(e, in);
    heading("Printed");
    printedLines(e, in);
    heading("Variables");
    variableTable(e, in);
}
