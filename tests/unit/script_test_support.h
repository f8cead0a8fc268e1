// Helpers shared by the script-language tests: a recording command sink, a
// one-line description of a syntax tree, and a plain recursive tree walker that
// follows the evaluation rules literally (the reference the compiled interpreter
// is checked against).
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "script/interpreter.h"
#include "script/syntax_tree.h"

namespace script_test {

// Indexed by the enum's value, so the names must stay in the order of NodeKind's enumerators, and
// the array holds exactly kNodeKindCount entries.
inline const char* kindName(NodeKind k) {
    static const char* const names[kNodeKindCount] = {
        "Sequence", "Empty", "ExpressionStatement", "Print", "While", "If", "IfElse", "ErrorStatement",
        "Sleep", "ObjectCommand", "DeformCommand", "SceneCommand", "SkyboxCommand", "FlareCommand",
        "LightCommand", "WaterCommand", "BloomCommand", "BlurCommand", "ShadowCommand", "CsgCommand",
        "GlowCommand", "FluidCommand", "FramerCommand", "Load", "Delete", "New", "TexgfxCommand",
        "ParticleCommand", "RadioCommand", "Status", "Sin", "Cos", "Tan", "Asin", "Acos", "Atan", "Sqrt",
        "Random", "Equal", "NotEqual", "Greater", "Less", "GreaterEqual", "LessEqual", "Assign", "Add",
        "Subtract", "Multiply", "Divide", "Variable", "Number", "Negate", "Time", "Target", "Increment",
        "Decrement", "AddAssign", "SubtractAssign", "DivideAssign", "MultiplyAssign", "For", "Remainder",
        "RemainderAssign", "Int", "And", "Or", "Not", "ExpressionList", "Call", "Exit"};
    return names[int(k)];
}

// %g drops trailing zeros, so 2.0 prints as "2" and 0.5 as "0.5".
inline std::string formatFloat(float v) {
    char buf[32];
    snprintf(buf, sizeof buf, "%g", double(v));
    return buf;
}

// Kind[:symbol][=number](children up to the last present one; "_" for an absent one).
// A null node (function definition, return) is "_".
inline std::string describe(const SyntaxNode* n) {
    // Printing a null node as "_" lets describe recurse into absent children without checking them
    // first.
    if (!n) return "_";
    std::string s = kindName(n->kind);
    if (n->symbol) s += ":" + n->symbol->name;
    if (n->kind == NodeKind::Number) s += "=" + formatFloat(n->value);
    // Only children up to the last non-null one are written. If child[1] is set and child[0] is
    // null, the result is "Kind(_, X)"; a leaf gives just its kind, e.g. "Number=3".
    int last = -1;
    for (int k = 0; k < 5; ++k)
        if (n->child[k]) last = k;
    if (last < 0) return s;
    s += "(";
    for (int k = 0; k <= last; ++k) {
        if (k) s += ", ";
        s += describe(n->child[k]);
    }
    return s + ")";
}

// The statements of a top-level list, in order, each described.
inline std::vector<std::string> statements(const SyntaxNode* root) {
    std::vector<std::string> out;
    // Each Sequence holds the earlier statements in child[0] and one statement in child[1].
    // Walking down child[0] and inserting each statement at the front therefore yields source
    // order. The walk ends at the first node that is not a Sequence.
    for (const SyntaxNode* n = root; n && n->kind == NodeKind::Sequence; n = n->child[0])
        out.insert(out.begin(), describe(n->child[1]));
    return out;
}

struct Recorder {
    struct Entry {
        CommandRecord rec;
        bool wait;
    };
    // Every post in arrival order, whether it waits or not.
    std::vector<Entry> entries;
    std::vector<int> results;   // handed out in turn to waiting posts; then 0
    size_t nextResult = 0;

    // Non-waiting posts return 0 and consume no result. A waiting post takes the next queued
    // result, so results {4, 9} give 4, then 9, then 0 for every later waiting post.
    static int post(void* context, const CommandRecord& rec, bool wait) {
        auto* r = static_cast<Recorder*>(context);
        r->entries.push_back({rec, wait});
        if (!wait) return 0;
        return r->nextResult < r->results.size() ? r->results[r->nextResult++] : 0;
    }
    // The context is this Recorder, so it must outlive any interpreter that holds the sink.
    CommandSink sink() { return CommandSink{&Recorder::post, this}; }
};

// Records the requested milliseconds instead of sleeping; the context is the vector to append to.
inline void recordSleep(void* context, int ms) { static_cast<std::vector<int>*>(context)->push_back(ms); }

// A parsed and run script with everything it produced.
struct Run {
    ScriptProgram program;
    Recorder recorder;
    std::vector<int> sleeps;
    // Declared after program and recorder, so it is destroyed before them.
    Interpreter interp;
    RunStatus status = RunStatus::Finished;
    std::string parseOutput;

    Symbol* symbol(const char* name) { return findSymbol(program, name); }
    // A missing variable records a test failure and yields NaN, so the caller's own comparison
    // also fails.
    float var(const char* name) {
        Symbol* s = symbol(name);
        EXPECT_NE(s, nullptr) << "no variable " << name;
        return s ? s->value : NAN;
    }
    // Checks that the symbol has storage and that i is below its size before reading. Otherwise it
    // records a failure and yields NaN.
    float elem(const char* name, int i) {
        Symbol* s = symbol(name);
        EXPECT_TRUE(s && s->hasStorage() && i < s->size) << "no element " << name << "[" << i << "]";
        return s && s->hasStorage() && i < s->size ? s->storage[size_t(i)] : NAN;
    }
};

struct RunSettings {
    // The same starting value as Reference::randomState.
    uint32_t seed = 1;
    // Passed to the interpreter unchanged as options.stepBudget.
    uint64_t stepBudget = 0;
    // Copied into the recorder's result queue before evaluation starts.
    std::vector<int> results;
};

// Parses (expecting no error) and evaluates from the root with a recording sink,
// recorded sleeps and exit stopping the evaluation only.
inline std::unique_ptr<Run> runText(const std::string& text, const RunSettings& settings = {}) {
    auto run = std::make_unique<Run>();
    // Captures stdout during parsing, so the parser's messages can go into the failure message
    // below.
    testing::internal::CaptureStdout();
    parseScript(run->program, text);
    run->parseOutput = testing::internal::GetCapturedStdout();
    EXPECT_EQ(run->program.errorCount, 0) << text << "\n" << run->parseOutput;
    run->recorder.results = settings.results;
    ScriptRunOptions options;
    options.sink = run->recorder.sink();
    options.sleep = recordSleep;
    options.sleepContext = &run->sleeps;
    // With this off, Exit stops evaluate instead of ending the test process.
    options.exitEndsProcess = false;
    options.stepBudget = settings.stepBudget;
    startInterpreter(run->interp, run->program, options);
    // Seeded after startInterpreter and before evaluate.
    seedRandom(run->interp, settings.seed);
    // The whole program runs in this one call, and status keeps what evaluate returned.
    run->status = evaluate(run->interp, run->program.root);
    return run;
}

// ---- the reference: the evaluation table read literally ------------------------

struct Reference {
    Recorder recorder;
    std::vector<int> sleeps;
    // Starts at the same value as the default RunSettings::seed.
    uint32_t randomState = 1;
    bool exited = false;

    // Advances a 32-bit linear congruential state and returns bits 16 to 30, so results lie in
    // 0..32767. Starting from state 1, the first value is 16838.
    int rnd() {
        randomState = randomState * 1103515245u + 12345u;
        return int((randomState >> 16) & 0x7fff);
    }

    // A scalar takes v directly. For an array, a missing index child stores nothing; otherwise the
    // index is evaluated here, and an index outside 0..size-1 silently drops the write.
    void store(SyntaxNode* t, float v) {
        Symbol* s = t->symbol;
        if (!s->hasStorage()) {
            s->value = v;
            return;
        }
        if (!t->child[0]) return;
        eval(t->child[0]);
        int32_t k = toInt(t->child[0]->value);
        if (k >= 0 && k < s->size) s->storage[size_t(k)] = v;
    }

    // cls becomes the record's state, and the symbol's name becomes the command name. A waiting
    // post presets a0 to -1, which child 0 overwrites if present. Children are evaluated in order
    // 0..4, and their values land in a0..a4. The node's value is the recorder's reply.
    void post(SyntaxNode* n, uint8_t cls, bool wait) {
        CommandRecord rec;
        rec.state = cls;
        rec.line = n->line;
        setCommandName(rec, n->symbol->name.c_str());
        float* slots[5] = {&rec.a0, &rec.a1, &rec.a2, &rec.a3, &rec.a4};
        if (wait) rec.a0 = -1;
        for (int k = 0; k < 5; ++k)
            if (n->child[k]) {
                eval(n->child[k]);
                *slots[k] = n->child[k]->value;
            }
        n->value = float(Recorder::post(&recorder, rec, wait));
    }

    // Tail positions (sequence bodies, taken branches, expression lists, calls) loop with continue
    // instead of recursing. Once exited is set, this loop stops at its next pass, and the While
    // and For loops stop after their current body.
    void eval(SyntaxNode* n) {
        while (n && !exited) {
            SyntaxNode** c = n->child;
            auto two = [&] {
                eval(c[0]);
                eval(c[1]);
            };
            switch (n->kind) {
                // c[0] holds the earlier statements and c[1] the last one, the same shape
                // statements() walks.
                case NodeKind::Sequence:
                    if (c[0]) eval(c[0]);
                    n = c[1];
                    continue;
                case NodeKind::ExpressionStatement: n = c[0]; continue;
                // The condition is evaluated before each pass, so a condition that starts false
                // never runs the body.
                case NodeKind::While:
                    eval(c[0]);
                    while (!exited && c[0]->value != 0) {
                        eval(c[1]);
                        eval(c[0]);
                    }
                    return;
                // c[0] is the init, c[1] the condition, c[3] the body and c[2] the step; on each
                // pass the body runs before the step.
                case NodeKind::For:
                    eval(c[0]);
                    eval(c[1]);
                    while (!exited && c[1]->value != 0) {
                        eval(c[3]);
                        eval(c[2]);
                        eval(c[1]);
                    }
                    return;
                // Without an else, a false condition ends the statement here.
                case NodeKind::If:
                    eval(c[0]);
                    if (c[0]->value != 0) {
                        n = c[1];
                        continue;
                    }
                    return;
                case NodeKind::IfElse:
                    eval(c[0]);
                    n = c[0]->value != 0 ? c[1] : c[2];
                    continue;
                case NodeKind::Sleep:
                    eval(c[0]);
                    // Negative durations are recorded as 0.
                    sleeps.push_back(std::max(0, toInt(c[0]->value)));
                    return;
                // Sets exited, which every enclosing loop and sequence checks before it goes on.
                case NodeKind::Exit: exited = true; return;
                // Fire-and-forget commands post with their own class number and then yield 0 as
                // their value.
                case NodeKind::ObjectCommand: post(n, 1, false); n->value = 0; return;
                case NodeKind::TexgfxCommand: post(n, 2, false); n->value = 0; return;
                case NodeKind::WaterCommand: post(n, 3, false); n->value = 0; return;
                case NodeKind::ParticleCommand: post(n, 4, false); n->value = 0; return;
                case NodeKind::FlareCommand: post(n, 5, false); n->value = 0; return;
                case NodeKind::LightCommand: post(n, 6, false); n->value = 0; return;
                case NodeKind::SkyboxCommand: post(n, 7, false); n->value = 0; return;
                case NodeKind::FramerCommand: post(n, 8, false); n->value = 0; return;
                case NodeKind::DeformCommand: post(n, 9, false); n->value = 0; return;
                case NodeKind::RadioCommand: post(n, 10, false); n->value = 0; return;
                case NodeKind::BloomCommand: post(n, 11, false); n->value = 0; return;
                case NodeKind::BlurCommand: post(n, 12, false); n->value = 0; return;
                case NodeKind::ShadowCommand: post(n, 13, false); n->value = 0; return;
                case NodeKind::CsgCommand: post(n, 14, false); n->value = 0; return;
                case NodeKind::FluidCommand: post(n, 15, false); n->value = 0; return;
                case NodeKind::GlowCommand: post(n, 16, false); n->value = 0; return;
                case NodeKind::SceneCommand: post(n, 0, false); n->value = 0; return;
                // Waiting commands keep the recorder's reply as their value.
                case NodeKind::Load: post(n, 50, true); return;
                case NodeKind::Delete: post(n, 51, true); return;
                case NodeKind::New: post(n, 52, true); return;
                case NodeKind::Status: post(n, 53, true); return;
                case NodeKind::Sin: eval(c[0]); n->value = float(std::sin(double(c[0]->value))); return;
                case NodeKind::Cos: eval(c[0]); n->value = float(std::cos(double(c[0]->value))); return;
                case NodeKind::Tan: eval(c[0]); n->value = float(std::tan(double(c[0]->value))); return;
                case NodeKind::Asin: eval(c[0]); n->value = float(std::asin(double(c[0]->value))); return;
                case NodeKind::Acos: eval(c[0]); n->value = float(std::acos(double(c[0]->value))); return;
                case NodeKind::Atan: eval(c[0]); n->value = float(std::atan(double(c[0]->value))); return;
                case NodeKind::Sqrt: eval(c[0]); n->value = float(std::sqrt(double(c[0]->value))); return;
                case NodeKind::Random:
                    if (!c[0]) {
                        // With no bounds the result is a fraction in 0..1, i.e. rnd() / 32767.
                        n->value = float(rnd() / 32767.0);
                    } else {
                        two();
                        // Reversed bounds are swapped and the range is inclusive, so Random(3, 1)
                        // draws from 1..3; a first draw of 16838 gives 1 + 16838 % 3 = 3. The
                        // arithmetic is in int64_t so that hi - lo + 1 cannot overflow int.
                        int64_t lo = toInt(c[0]->value), hi = toInt(c[1]->value);
                        if (hi < lo) std::swap(lo, hi);
                        n->value = float(lo + rnd() % (hi - lo + 1));
                    }
                    return;
                // Comparisons yield 1 or 0 as floats.
                case NodeKind::Equal: two(); n->value = c[0]->value == c[1]->value; return;
                case NodeKind::NotEqual: two(); n->value = c[0]->value != c[1]->value; return;
                case NodeKind::Greater: two(); n->value = c[0]->value > c[1]->value; return;
                case NodeKind::Less: two(); n->value = c[0]->value < c[1]->value; return;
                case NodeKind::GreaterEqual: two(); n->value = c[0]->value >= c[1]->value; return;
                case NodeKind::LessEqual: two(); n->value = c[0]->value <= c[1]->value; return;
                case NodeKind::Add: two(); n->value = c[0]->value + c[1]->value; return;
                case NodeKind::Subtract: two(); n->value = c[0]->value - c[1]->value; return;
                case NodeKind::Multiply: two(); n->value = c[0]->value * c[1]->value; return;
                // Division by zero is left to float arithmetic.
                case NodeKind::Divide: two(); n->value = c[0]->value / c[1]->value; return;
                case NodeKind::Remainder: two(); n->value = rem(c[0]->value, c[1]->value); return;
                // Both operands are always evaluated; there is no short circuit.
                case NodeKind::And: two(); n->value = toInt(c[0]->value) != 0 && toInt(c[1]->value) != 0; return;
                case NodeKind::Or: two(); n->value = toInt(c[0]->value) != 0 || toInt(c[1]->value) != 0; return;
                case NodeKind::Not: eval(c[0]); n->value = toInt(c[0]->value) == 0; return;
                case NodeKind::Negate: eval(c[0]); n->value = -c[0]->value; return;
                case NodeKind::Int: eval(c[0]); n->value = float(toInt(c[0]->value)); return;
                case NodeKind::Variable:
                case NodeKind::Target: {
                    Symbol* s = n->symbol;
                    // A scalar reads its value. An array read without an index gives 0, and so
                    // does an index outside 0..size-1.
                    if (!s->hasStorage()) {
                        n->value = s->value;
                    } else if (!c[0]) {
                        n->value = 0;
                    } else {
                        eval(c[0]);
                        int32_t k = toInt(c[0]->value);
                        n->value = k >= 0 && k < s->size ? s->storage[size_t(k)] : 0.0f;
                    }
                    return;
                }
                case NodeKind::Assign:
                    // The right side is evaluated before the target's index. The assigned value is
                    // also the value of the expression.
                    eval(c[1]);
                    store(c[0], c[1]->value);
                    n->value = c[1]->value;
                    return;
                case NodeKind::Increment:
                case NodeKind::Decrement: {
                    // Reading the target evaluates its index, and then store evaluates the index
                    // again, so an index with side effects runs twice.
                    eval(c[0]);
                    float v = n->kind == NodeKind::Increment ? c[0]->value + 1 : c[0]->value - 1;
                    store(c[0], v);
                    n->value = v;
                    return;
                }
                case NodeKind::AddAssign:
                case NodeKind::SubtractAssign:
                case NodeKind::MultiplyAssign:
                case NodeKind::DivideAssign:
                case NodeKind::RemainderAssign: {
                    // Evaluates the target's current value, then the right side, and then stores
                    // the result.
                    two();
                    float a = c[0]->value, b = c[1]->value, v;
                    switch (n->kind) {
                        case NodeKind::AddAssign: v = a + b; break;
                        case NodeKind::SubtractAssign: v = a - b; break;
                        case NodeKind::MultiplyAssign: v = a * b; break;
                        case NodeKind::DivideAssign: v = a / b; break;
                        // Only RemainderAssign reaches here.
                        default: v = rem(a, b); break;
                    }
                    store(c[0], v);
                    n->value = v;
                    return;
                }
                case NodeKind::ExpressionList:
                    // Evaluates each element in turn; the list node itself gets no value.
                    eval(c[0]);
                    n = c[1];
                    continue;
                // Continues into the call's body in c[0].
                case NodeKind::Call: n = c[0]; continue;
                default: return;   // Empty, Print, ErrorStatement, Number, Time (not generated)
            }
        }
    }

    static float rem(float a, float b) {
        // Both operands go through toInt before %, so for integer operands the result takes the
        // dividend's sign, as C++ % does. A zero divisor gives 0 instead of trapping.
        int64_t x = toInt(a), y = toInt(b);
        return y == 0 ? 0.0f : float(x % y);
    }
};

}  // namespace script_test
