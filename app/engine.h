// The engine's life: the record's defaults, start-up, scene clearing and shutdown.
// The record itself is core/engine.h.
#pragma once

#include <string>

#include "core/engine.h"
#include "platform/platform.h"

// The window's client area (or the offscreen surface) unless `--size` says otherwise.
constexpr int kDefaultWidth = 1200, kDefaultHeight = 800;
// `--size` up to 8192 a side: 8K video fits; llvmpipe's framebuffers stop at 16384,
// and a 16384-square multisampled surface would need over 8 GB.
constexpr int kMaxSurfaceSide = 8192;

struct StartOptions {
    std::string dataFolder;   // empty: "Data/" beside the executable
    bool visible = true;      // tests open a hidden window
    bool startScript = true;  // tests drive the engine without a script
    platform::Surface surface = platform::Surface::Window;
    int width = kDefaultWidth, height = kDefaultHeight;   // `--size`: the window's client area or the offscreen surface
    int samples = -1;         // samples per pixel to ask for (0 = none); -1: the default
    bool endOnScriptError = false;   // nobody watches: a script error ends the run
};

// Every group of the record back to its defaults, every table emptied.
void resetEngine(Engine& e);
bool startEngine(const StartOptions& options = StartOptions{});
// The data folder is Data/ beside the executable; an installed program without one
// uses the demo installed under share/valdrin.
void resolveFolders(std::string& exeFolder, std::string& dataFolder);
// Releases every element in the engine's release order; the script runner too when
// releaseRunner is set (shutdown), not for the scene commands.
bool clearScene(Engine& e, bool releaseRunner);
void releaseEngine();
