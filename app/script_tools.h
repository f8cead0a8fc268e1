// Authoring modes of the program: `--watch` plays the script again whenever
// script.txt changes, keeping the window; `--capture N` plays it on a fixed clock
// and writes frames 1..N (or K..N) as PNG files.
#pragma once

struct Engine;

// Between frames: when script.txt changed on disk (looked at every quarter second),
// the running script is stopped, the scene cleared as "scene cleanup" does and the
// new script started; one with errors leaves the empty scene and prints them.
void reloadScriptWhenChanged(Engine& e);
// Stops the running script, clears the scene and starts script.txt again.
void reloadScript(Engine& e);

// The clock is fixed before start-up (platform::useFixedClock); each frame advances
// it by 1000 / fps ms, lets the script run until it sleeps past the new tick, draws,
// and writes "<data folder>capture/frame0001.png" and on. Frames before `from` are
// played on the same clock without being written (runUnseenFrame), so frames
// from..frames are the bytes a whole capture writes for them. False when the
// capture folder cannot be made or a frame could not be written (the capture stops
// there; the frame's old file, if any, is left whole).
bool runCapture(Engine& e, int frames, double fps, int from = 1);
