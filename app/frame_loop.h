// The render thread's loop: messages, then frames. A frame is beginFrame (clock,
// commands, animation, pacing, pre-render hooks, clear), renderScene (once, or once
// per eye in stereo) and endFrame (post-render hooks, debug views, fade, overlay,
// swap, counters, pacing governor).
#pragma once

struct Engine;

// Messages, then frames, while running; betweenFrames (when given) runs before
// each frame (the script reload of `valdrin --watch`).
void runMainLoop(Engine& e, void (*betweenFrames)(Engine&) = nullptr);
// One frame: false when it was not due (pacing) or the engine stopped.
bool runFrame(Engine& e);
bool beginFrame(Engine& e);
// beginFrame up to the pacing gate: clock, commands, updates; false when the frame
// is not due or the engine stopped.
bool advanceFrame(Engine& e);
void endFrame(Engine& e);
// endFrame's two halves: everything up to the swap (the picture is complete in the
// back buffer, captured, with the inspector drawn over it), then the swap and what
// follows it.
void completeFrame(Engine& e);
void presentFrame(Engine& e);
// A capture's frame before the first one it writes (`--capture N --from K`): the
// clock, the commands, the updates, the fade and the counters move on as in a
// drawn frame. It is also drawn, its screenshots dropped, when `draw` is set or
// drawingCarriesOver (drew says which); false when the frame was not due or the
// engine stopped.
bool runUnseenFrame(Engine& e, bool draw, bool& drew);
// True when drawing a frame of this scene changes more than its picture, so later
// frames depend on it having been drawn (particles, flares, texture graphics, blur,
// glow, bloom, shadows, CSG).
bool drawingCarriesOver(const Engine& e);
// The element rows' updates (animators, surfaces, deformers), before the pacing gate.
void updateElements(Engine& e);
void startFade(Engine& e, float r, float g, float b, float alpha, float step);
void stepFade(Engine& e);
// The fade's step without its quad (stepFade draws, then advances).
void advanceFade(Engine& e);
void drawGeometryView(Engine& e);
void drawOverlay(Engine& e);

// Frame counter and pacing governor of endFrame (steps 9 and 10).
void countFrame(Engine& e);
void governFrameRate(Engine& e);

// Draws one last frame for screenshots requested by commands that also stopped
// the engine (`scene save; scene stop;`), so the files are still written.
void flushScreenshots(Engine& e);
