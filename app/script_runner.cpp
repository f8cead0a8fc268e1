#include "app/script_runner.h"

#include <cstdio>
#include <string>

#include "core/engine.h"
#include "platform/platform.h"
#include "app/dispatcher.h"
#include "script/interpreter.h"
#include "script/syntax_tree.h"

namespace {

constexpr int32_t kDrainWaitMs = 2;

// What the script thread holds: it is never joined, so it keeps these alive itself.
struct ScriptThreadState {
    std::unique_ptr<ScriptProgram> program;
    std::shared_ptr<CommandQueue> queue;
};

int postToQueue(void* context, const CommandRecord& rec, bool wait) {
    return postCommand(*static_cast<CommandQueue*>(context), rec, wait);
}

int scriptThread(void* arg) {
    // The queue was made empty for this thread (startScript); the render thread may
    // already be polling it, so it is not touched here.
    std::unique_ptr<ScriptThreadState> state(static_cast<ScriptThreadState*>(arg));
    ScriptRunOptions options;
    options.sink.post = postToQueue;
    options.sink.context = state->queue.get();
    runScript(*state->program, options);
    return 1;
}

// A frame must capture the picture a screenshot asks for before anything after it
// in the script changes the scene.
bool screenshotWaiting(const Engine& e) { return e.hasContext && e.pendingScreenshots > 0; }

CommandResult executeForEngine(void* context, const CommandRecord& rec) {
    Engine& e = *static_cast<Engine*>(context);
    CommandResult r = executeCommand(e, rec);
    if (screenshotWaiting(e)) r.hold = true;
    return r;
}

}  // namespace

std::unique_ptr<ScriptRunner> startScript(Engine& e) {
    auto r = std::make_unique<ScriptRunner>();
    r->engine = &e;
    r->running = false;
    r->interval = 10;
    r->nextDue = tickAdd(e.frameTick, r->interval);
    // The queue outlives the runner: a script thread may still poll it at shutdown.
    r->queue = std::shared_ptr<CommandQueue>(new CommandQueue());
    std::string text;
    if (!platform::readScriptText(e.dataFolder + "script.txt", text)) return r;
    auto program = std::make_unique<ScriptProgram>();
    parseScript(*program, text);
    if (program->errorCount != 0) return r;

    auto* state = new ScriptThreadState{std::move(program), r->queue};
    if (!platform::startThread(scriptThread, state, kScriptThreadStackBytes)) {
        delete state;
        debugPrint("cannot start the script thread");
        // The program ends: start-up reports the failure (app/engine.cpp).
        r->threadFailed = true;
        return r;
    }
    r->running = true;
    return r;
}

bool scriptRunning(const ScriptRunner& r) { return r.running; }

void drainCommands(ScriptRunner& r) {
    Engine& e = *r.engine;
    // The queue waits until the frame holding the requested picture is drawn.
    if (screenshotWaiting(e)) return;
    // A drain due within a couple of milliseconds would otherwise wait a whole frame
    // while commands sit in the queue: wait for it instead (only then).
    int32_t early = static_cast<int32_t>(uint32_t(r.nextDue) - uint32_t(e.frameTick));
    if (early > 0 && early <= kDrainWaitMs && r.queue->state(r.queue->readIndex) != kSlotFree) {
        platform::sleepMs(early);
        e.frameTick = static_cast<int32_t>(platform::tickCount());
    }
    if (tickBefore(e.frameTick, r.nextDue)) return;
    // Drains keep a 10 ms cadence: the next one is due one interval after this one
    // was due, so frames that do not end on the 10 ms marks do not stretch it (at most
    // 100 drains a second either way). After a long frame the cadence restarts.
    r.nextDue = tickAdd(r.nextDue, r.interval);
    if (!tickBefore(e.frameTick, r.nextDue)) r.nextDue = tickAdd(e.frameTick, r.interval);
    if (!drainQueue(*r.queue, executeForEngine, &e)) r.running = false;
}

void releaseScript(Engine& e) {
    if (!e.runner) return;
    e.runner->running = false;
    e.runner.reset();
}
