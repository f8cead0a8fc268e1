// The script runner: parses script.txt before the first frame, runs it on its own
// thread, and drains the command queue on the render thread at most every 10 ms.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "script/command_queue.h"

struct Engine;

struct ScriptRunner {
    Engine* engine = nullptr;
    bool running = false;          // commands are drained while set (render thread)
    int32_t nextDue = 0;           // frame tick from which the next drain may run
    int32_t interval = 10;
    bool threadFailed = false;     // the script parsed but its thread could not start
    // Shared with the script thread, which is never joined: whichever of the two
    // lives longer frees it.
    std::shared_ptr<CommandQueue> queue;
};

// Reads and parses "<data folder>script.txt" and starts the script thread when it
// parsed without errors. Always returns a runner (not running without a script).
std::unique_ptr<ScriptRunner> startScript(Engine& e);
bool scriptRunning(const ScriptRunner& r);
void drainCommands(ScriptRunner& r);
// Releases the engine's runner (shutdown): drains stop; the thread ends with the process.
void releaseScript(Engine& e);
