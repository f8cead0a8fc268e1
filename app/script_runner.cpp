#include "app/script_runner.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "app/command_log.h"
#include "app/dispatcher.h"
#include "core/engine.h"
#include "platform/platform.h"
#include "script/interpreter.h"
#include "script/syntax_tree.h"
#include "script/variable_snapshot.h"

namespace {

constexpr int32_t kDrainWaitMs = 2;
// A capture waits this long (real time) for a script that never sleeps.
constexpr int kSettleLimitMs = 10000;

uint32_t realMilliseconds() {
    using namespace std::chrono;
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}
// Rounds one drain may take after a long frame.
constexpr int kMaxDrainRounds = 5;

// What the script thread holds: it is never joined, so it keeps these alive itself.
struct ScriptThreadState {
    std::unique_ptr<ScriptProgram> program;
    std::shared_ptr<CommandQueue> queue;
    std::shared_ptr<SnapshotExchange> variables;
};

// What the render thread asked of the script thread: to end, or a copy of the
// variables. True when the script is to end.
bool attendScript(void* context) {
    ScriptThreadState& s = *static_cast<ScriptThreadState*>(context);
    CommandQueue& q = *s.queue;
    // Cleared before looking: a request made meanwhile sets it again.
    q.attention.store(false);
    serveSnapshot(*s.variables, false);
    if (!q.stop.load()) return false;
    // A stop stays in sight of every later look (a sleep ended by it, then the
    // machine's own check), until the script has ended.
    q.attention.store(true);
    return true;
}

int postToQueue(void* context, const CommandRecord& rec, bool wait) {
    return postCommand(*static_cast<CommandQueue*>(context), rec, wait);
}

// The script's sleep: in slices, so that a reload ends it at once, and on the
// engine's clock, which a capture holds fixed while the render thread works.
void sleepOnQueue(void* context, int ms) {
    CommandQueue& q = *static_cast<ScriptThreadState*>(context)->queue;
    const int32_t until = tickAdd(static_cast<int32_t>(platform::tickCount()), ms);
    q.sleepUntil.store(until);
    q.sleeping.store(true);
    const int slice = platform::fixedClock() ? 1 : 10;
    for (;;) {
        if (q.stop.load() || (q.attention.load() && attendScript(context))) break;
        const int32_t left = static_cast<int32_t>(uint32_t(until) - platform::tickCount());
        if (left <= 0) break;
        platform::sleepMs(left < slice ? left : slice);
    }
    q.sleeping.store(false);
}

int scriptThread(void* arg) {
    // The queue was made empty for this thread (startScript); the render thread may
    // already be polling it, so it is not touched here.
    std::unique_ptr<ScriptThreadState> state(static_cast<ScriptThreadState*>(arg));
    CommandQueue& q = *state->queue;
    ScriptRunOptions options;
    options.sink.post = postToQueue;
    options.sink.context = &q;
    options.sleep = sleepOnQueue;
    options.sleepContext = state.get();
    options.stop = &q.attention;
    options.attend = attendScript;
    options.attendContext = state.get();
    // A capture plays the same on every run: the script's random numbers too.
    if (platform::fixedClock()) options.seed = kCaptureSeed;
    runScript(*state->program, options);
    // The inspector keeps showing what the script left behind.
    serveSnapshot(*state->variables, true);
    q.ended.store(true);
    return 1;
}

// A frame must capture the picture a screenshot asks for before anything after it
// in the script changes the scene.
bool screenshotWaiting(const Engine& e) { return e.hasContext && e.pendingScreenshots > 0; }

// Any status query the selection row could answer (words match by substring).
bool asksSelection(const ScriptProgram& program) {
    std::vector<const SyntaxNode*> stack;
    std::set<const SyntaxNode*> seen;
    if (program.root) stack.push_back(program.root);
    // A stack, not recursion: scripts may nest deeper than the native stack allows.
    while (!stack.empty()) {
        const SyntaxNode* n = stack.back();
        stack.pop_back();
        if (!seen.insert(n).second) continue;
        if (n->kind == NodeKind::Status && n->symbol && containsWord(n->symbol->name.c_str(), "selection")) return true;
        for (const SyntaxNode* c : n->child)
            if (c) stack.push_back(c);
    }
    return false;
}

// A script error: the scene stays as it is where someone watches it; a run nobody
// watches ends.
void scriptFailed(Engine& e) {
    e.scriptFailed = true;
    if (e.endOnScriptError) e.running = false;
}

CommandResult executeForEngine(void* context, const CommandRecord& rec) {
    Engine& e = *static_cast<Engine*>(context);
    CommandResult r = runCommand(e, rec, false);
    if (screenshotWaiting(e)) r.hold = true;
    return r;
}

}  // namespace

std::unique_ptr<ScriptRunner> startScript(Engine& e) {
    // A new run (a reload too) has not been stopped by anything yet.
    if (e.commandLog) e.commandLog->stopped = CommandLogEntry{};
    auto r = std::make_unique<ScriptRunner>();
    r->engine = &e;
    r->running = false;
    r->interval = 10;
    r->nextDue = tickAdd(e.frameTick, r->interval);
    // The queue outlives the runner: a script thread may still poll it at shutdown.
    r->queue = std::shared_ptr<CommandQueue>(new CommandQueue());
    std::string text;
    std::string why;
    if (!platform::readScriptText(e.dataFolder + "script.txt", text, &why)) {
        // A missing script is a normal empty scene; one that is there but cannot be
        // read is worth a word, or the author sees nothing at all.
        if (!why.empty()) debugPrint("script.txt not read: %s; the scene stays empty", why.c_str());
        return r;
    }
    auto program = std::make_unique<ScriptProgram>();
    parseScript(*program, text);
    if (program->errorCount != 0) {
        scriptFailed(e);
        return r;
    }
    r->readsDrawnFrame = asksSelection(*program);

    r->variables = std::make_shared<SnapshotExchange>();
    r->variables->program = program.get();
    r->variables->variables = findVariables(*program);
    auto* state = new ScriptThreadState{std::move(program), r->queue, r->variables};
    if (!platform::startThread(scriptThread, state, kScriptThreadStackBytes)) {
        delete state;
        debugPrint("cannot start the script thread");
        // The program ends: start-up reports the failure (app/engine.cpp).
        r->threadFailed = true;
        return r;
    }
    r->threadStarted = true;
    r->running = true;
    return r;
}

bool scriptRunning(const ScriptRunner& r) { return r.running; }

CommandResult runCommand(Engine& e, const CommandRecord& rec, bool fromInspector) {
    CommandResult r = executeCommand(e, rec);
    if (e.commandLog) logCommand(*e.commandLog, rec, r, fromInspector, e.frameTick);
    return r;
}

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
    // A frame longer than the interval let the marks of further drains pass. Each mark
    // passed is one round of at most a ring's worth of records, taken now, so a slow
    // frame does not slow the script down: at most 100 records per 10 ms either way.
    const int32_t interval = std::max(r.interval, 1);
    int32_t late = static_cast<int32_t>(uint32_t(e.frameTick) - uint32_t(r.nextDue));
    int rounds = std::min(1 + late / interval, kMaxDrainRounds);
    // Drains keep a 10 ms cadence: the next one is due at the first mark after those
    // taken now, so frames that do not end on the marks do not stretch it. After a
    // frame longer than the rounds cover, the cadence restarts.
    r.nextDue = tickAdd(r.nextDue, rounds * interval);
    if (!tickBefore(e.frameTick, r.nextDue)) r.nextDue = tickAdd(e.frameTick, interval);
    // A full ring means the script is waiting for room: freeing the first slot wakes
    // it, and it refills the ring while a round runs. Only then are further rounds
    // worth waiting for.
    const bool scriptWaits = r.queue->full();
    for (int round = 1;; ++round) {
        DrainResult d = drainQueue(*r.queue, executeForEngine, &e, kQueueSlots);
        if (d.failed) {
            r.running = false;
            scriptFailed(e);
            return;
        }
        if (d.held || !scriptWaits || round == rounds) return;
        if (!waitForFullRing(*r.queue, r.refillWaitUs)) return;
    }
}

bool stopScript(ScriptRunner& r) {
    r.running = false;
    if (!r.threadStarted) return true;
    CommandQueue& q = *r.queue;
    stopScriptThread(q);
    // Every wait of the script thread ends on the stop flag; a few seconds is far
    // more than it needs to get there.
    for (int waited = 0; !q.ended.load() && waited < 5000; waited += 2) platform::sleepMs(2);
    if (!q.ended.load()) {
        debugPrint("the script thread did not end when asked to");
        return false;
    }
    return true;
}

void settleScript(ScriptRunner& r) {
    Engine& e = *r.engine;
    CommandQueue& q = *r.queue;
    const uint32_t startMs = realMilliseconds();
    for (;;) {
        if (!r.running || screenshotWaiting(e)) return;
        DrainResult d = drainQueue(q, executeForEngine, &e, kQueueSlots);
        if (d.failed) {
            r.running = false;
            scriptFailed(e);
            return;
        }
        if (d.held || !e.running) return;
        const bool empty = pendingRecords(q) == 0;
        if (empty && q.ended.load()) return;
        if (empty && q.sleeping.load() && tickBefore(static_cast<int32_t>(platform::tickCount()), q.sleepUntil.load()))
            return;
        if (realMilliseconds() - startMs > kSettleLimitMs) {
            if (!r.settleWarned) debugPrint("capture: the script ran %d ms without sleeping; frames go on", kSettleLimitMs);
            r.settleWarned = true;
            return;
        }
        platform::sleepMs(0);
    }
}

void releaseScript(Engine& e) {
    if (!e.runner) return;
    e.runner->running = false;
    e.runner.reset();
}
