// The inspector: a window of panels over the running scene (F1 opens and closes it)
// showing the element tables, where the frame's time goes, the texture table and
// the script's own log, with the elements' fields editable through the same command
// path a script statement takes. It is drawn after the frame's picture is captured
// (screenshots, `--capture` frames), so no written picture ever holds it; closed,
// it costs the frame nothing. Render thread only.
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "script/command.h"

struct Engine;

// F1's virtual-key code.
constexpr int kInspectorKey = 112;

enum class InspectorPanel : uint8_t { Scene, Frame, Textures, Script };

// Opens or closes it.
void toggleInspector(Engine& e);
bool inspectorOpen(const Engine& e);
// Brings a panel to the front at the next drawing (benchmarks; the viewer clicks its tab).
void showInspectorPanel(Engine& e, InspectorPanel panel);
// The render thread's time in the inspector per drawn frame, as its Frame panel last
// averaged it (half a second); 0 before the first average.
double inspectorFrameMs(const Engine& e);
// Called by the window procedure for every message: F1 toggles (and goes on to the
// engine's controls as any key does); while open, every input message also goes to
// the inspector, and true means the inspector keeps it (the pointer is over it, or
// a text field has the keyboard), so the scene's controls do not see it.
bool inspectorTakesMessage(Engine& e, const platform::Message& msg);
// Start of a frame (before anything is timed): the previous frame's times are counted.
void inspectorFrameStart(Engine& e);
// After the drain: the edits made in the inspector since the last frame run, in
// order, as the script's records do (runCommand) and into the same command log.
void runInspectorEdits(Engine& e);
// Queues one edit for the next frame; false when too many wait already.
bool queueInspectorEdit(Engine& e, const CommandRecord& rec);
// End of the frame, after every capture of the picture and before the swap: builds
// and draws the panels, then resynchronises the GL state cache.
void drawInspector(Engine& e);
// Shutdown, with the GL context current: the widgets' context and their texture go.
void releaseInspector(Engine& e);
