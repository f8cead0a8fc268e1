// The render thread's loop: messages, then frames. A frame is beginFrame (clock,
// commands, animation, pacing, pre-render hooks, clear), renderScene (once, or once
// per eye in stereo) and endFrame (post-render hooks, debug views, fade, overlay,
// swap, counters, pacing governor).
#pragma once

struct Engine;

void runMainLoop(Engine& e);
bool beginFrame(Engine& e);
void endFrame(Engine& e);
// The element rows' updates (animators, surfaces, deformers), before the pacing gate.
void updateElements(Engine& e);
void startFade(Engine& e, float r, float g, float b, float alpha, float step);
void stepFade(Engine& e);
void drawGeometryView(Engine& e);
void drawOverlay(Engine& e);

// Frame counter and pacing governor of endFrame (steps 9 and 10).
void countFrame(Engine& e);
void governFrameRate(Engine& e);

// Draws one last frame for screenshots requested by commands that also stopped
// the engine (`scene save; scene stop;`), so the files are still written.
void flushScreenshots(Engine& e);
