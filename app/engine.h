// The engine's life: the record's defaults, start-up, scene clearing and shutdown.
// The record itself is core/engine.h.
#pragma once

#include <string>

#include "core/engine.h"

struct StartOptions {
    std::string dataFolder;   // empty: "Data/" beside the executable
    bool visible = true;      // tests open a hidden window
    bool startScript = true;  // tests drive the engine without a script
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
