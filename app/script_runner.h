// The script runner: parses script.txt before the first frame, runs it on its own
// thread, and drains the command queue on the render thread at most every 10 ms.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "script/command.h"
#include "script/command_queue.h"
#include "script/variable_snapshot.h"

struct Engine;

struct ScriptRunner {
    Engine* engine = nullptr;
    bool running = false;          // commands are drained while set (render thread)
    int32_t nextDue = 0;           // frame tick from which the next drain may run
    int32_t interval = 10;
    // How long a drain round waits, after the last record that arrived, for a script
    // that was waiting for room to fill the ring again.
    int refillWaitUs = 2000;
    bool threadFailed = false;     // the script parsed but its thread could not start
    bool threadStarted = false;
    bool settleWarned = false;
    // The script asks `status selection`, which reads the depth of the frame drawn
    // last: a capture starting past its first frame draws the frames before it.
    bool readsDrawnFrame = false;
    // Shared with the script thread, which is never joined: whichever of the two
    // lives longer frees them.
    std::shared_ptr<CommandQueue> queue;
    std::shared_ptr<SnapshotExchange> variables;   // null until a script thread starts
};

// Reads and parses "<data folder>script.txt" and starts the script thread when it
// parsed without errors. Always returns a runner (not running without a script).
std::unique_ptr<ScriptRunner> startScript(Engine& e);
bool scriptRunning(const ScriptRunner& r);
// Executes one record the way the drain does (the dispatcher) and keeps it in the
// engine's command log; the inspector's edits come this way too.
CommandResult runCommand(Engine& e, const CommandRecord& rec, bool fromInspector);
// Executes what the script sent, at most once per interval and at most 100 records
// per interval: after a frame longer than the interval, one round for each interval
// mark passed (up to 5), while the script keeps the ring full. Stops after a record
// that asks to hold the rest, and while a requested screenshot is not yet taken.
void drainCommands(ScriptRunner& r);
// Ends the script thread early (a reload): it is woken out of any sleep or wait,
// posts nothing more and ends at its next step; records not yet executed are
// dropped, never half executed. False when it did not end within seconds.
bool stopScript(ScriptRunner& r);
// With a fixed clock: executes what the script sends until it sleeps past the
// current tick, ends, or waits for a screenshot's frame, so every run of a script
// gives the same frames.
void settleScript(ScriptRunner& r);
// The script's random seed while the clock is fixed.
constexpr uint32_t kCaptureSeed = 20261215;
// Releases the engine's runner (shutdown): drains stop; the thread ends with the process.
void releaseScript(Engine& e);
