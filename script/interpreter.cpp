// The public face of the interpreter: binds a run to its program, compiles each
// subtree once (compiler.cpp) on its first evaluation and runs the code
// (machine.cpp).
#include "script/interpreter.h"

#include <ctime>

#include "script/bytecode.h"

Interpreter::Interpreter() = default;
Interpreter::~Interpreter() = default;

void startInterpreter(Interpreter& interp, ScriptProgram& program, const ScriptRunOptions& options) {
    interp.program = &program;
    interp.options = options;
    interp.stepsLeft = options.stepBudget ? options.stepBudget : UINT64_MAX;
    interp.compiled.clear();
    seedRandom(interp, options.seed ? options.seed : uint32_t(std::time(nullptr)));
}

void seedRandom(Interpreter& interp, uint32_t seed) { interp.randomState = seed; }

RunStatus evaluate(Interpreter& interp, SyntaxNode* node) {
    if (!node) return RunStatus::Finished;
    std::unique_ptr<CompiledCode>& code = interp.compiled[node];
    if (!code) {
        code = std::make_unique<CompiledCode>();
        compileSubtree(*code, node);
    }
    return execute(interp, *code);
}

void storeTarget(Interpreter& interp, SyntaxNode* target, float value) {
    Symbol* s = target ? target->symbol : nullptr;
    if (!s) return;
    if (!s->hasStorage()) {
        s->value = value;
        return;
    }
    SyntaxNode* index = target->child[0];
    if (!index) return;   // an array name without an index: dropped
    evaluate(interp, index);
    int32_t k = toInt(index->value);
    if (uint32_t(k) < uint32_t(s->size)) s->storage[size_t(k)] = value;
}

RunStatus runScript(ScriptProgram& program, const ScriptRunOptions& options) {
    Interpreter interp;
    startInterpreter(interp, program, options);
    return evaluate(interp, program.root);
}
