// Runs a parsed scene script: values are 32-bit floats, variables live in the
// symbols, and every scene statement and load/new/delete/status becomes a
// CommandRecord handed to a CommandSink. Runs on the script thread only.
//
// The tree is compiled once into flat code before it runs, so evaluation never
// recurses through the tree: neither long statement lists nor the deepest nesting
// the parser accepts grow the native stack.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "script/command_queue.h"
#include "script/syntax_tree.h"

// Stack of the script thread (platform::startThread). Evaluation needs only the
// interpreter loop, one post to the sink and one diagnostic line.
constexpr size_t kScriptThreadStackBytes = 64000;

struct ScriptRunOptions {
    CommandSink sink;           // no post function: records are dropped, waits yield 0
    // Called for each sleep with the duration clamped to 0 or more; null sleeps the
    // calling thread (platform::sleepMs).
    void (*sleep)(void* context, int milliseconds) = nullptr;
    void* sleepContext = nullptr;
    // An exit statement flushes standard output and ends the process with code 0.
    // Cleared, it only ends the evaluation (tests, fuzzer).
    bool exitEndsProcess = true;
    // Steps before the evaluation is stopped; 0 means no limit. A step is one pass
    // back to the top of a loop, or one repeated evaluation of an element index (an
    // update of an element evaluates its index twice, so nested ones double the
    // work per level).
    uint64_t stepBudget = 0;
    // Set by another thread to end the evaluation at the next loop step, post or
    // sleep (a reload of the script); null: never.
    const std::atomic<bool>* stop = nullptr;
    // With attend set, `stop` is an attention flag instead: when the machine finds it
    // set, it calls attend, which does what another thread asked of this one (a copy
    // of the variables, script/variable_snapshot.h) and returns true when the
    // evaluation is to end. The machine looks at the flag where it did already.
    bool (*attend)(void* context) = nullptr;
    void* attendContext = nullptr;
    // Seed of the script's random generator; 0 seeds it from the clock (time).
    uint32_t seed = 0;
};

enum class RunStatus { Finished, Exited, BudgetSpent, Stopped };

struct CompiledCode;  // script/bytecode.h

// One run of one program. The program must outlive it: the compiled code points
// into its nodes and symbols.
struct Interpreter {
    ScriptProgram* program = nullptr;
    ScriptRunOptions options;
    uint32_t randomState = 1;   // the script's own generator, never shared with other threads
    uint64_t stepsLeft = 0;
    std::unordered_map<const SyntaxNode*, std::unique_ptr<CompiledCode>> compiled;
    std::vector<int32_t> returnStack;

    Interpreter();
    ~Interpreter();
    Interpreter(const Interpreter&) = delete;
    Interpreter& operator=(const Interpreter&) = delete;
};

// Binds an interpreter to a program and seeds its generator from the clock (time).
void startInterpreter(Interpreter& interp, ScriptProgram& program, const ScriptRunOptions& options);
void seedRandom(Interpreter& interp, uint32_t seed);
// The next number of the script's generator, 0 to 32767.
int nextRandom(Interpreter& interp);

// Evaluates a node and its subtree; the result is left in node->value. The value
// fields of the nodes inside are the compiled code's scratch space: a result that
// goes straight into a variable or a branch is not kept in its node.
RunStatus evaluate(Interpreter& interp, SyntaxNode* node);
// Writes a value to a variable or an array element (the index is evaluated here).
void storeTarget(Interpreter& interp, SyntaxNode* target, float value);

// The script thread's body: a fresh interpreter seeded from the clock evaluates the
// program from its root.
RunStatus runScript(ScriptProgram& program, const ScriptRunOptions& options);
