// The deepest scripts the parser accepts, and the longest lists, parse and run on a
// thread with the stack the runner gives the script thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "platform/platform.h"
#include "script/interpreter.h"
#include "script_test_support.h"

namespace {

std::string repeat(const std::string& s, int n) {
    std::string out;
    out.reserve(s.size() * size_t(n));
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// Runs fn on a thread started the way the runner starts the script thread.
void onScriptThread(const std::function<void()>& fn) {
    struct Job {
        const std::function<void()>* fn;
        std::atomic<bool> done{false};
    } job{&fn};
    ASSERT_TRUE(platform::startThread(
        [](void* p) {
            auto* j = static_cast<Job*>(p);
            (*j->fn)();
            j->done.store(true, std::memory_order_release);
            return 0;
        },
        &job, kScriptThreadStackBytes));
    while (!job.done.load(std::memory_order_acquire)) std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

struct Deep {
    std::string script;
    const char* var;
    float expected;
};

TEST(ScriptDepth, DeepestNestingRunsOnTheScriptThreadStack) {
    const int n = 9900;   // just below the 10,000-entry parse stack for one-entry levels
    const Deep cases[] = {
        {"x = " + repeat("- ", n) + "1;", "x", 1},
        {"x = " + repeat("!", n + 1) + "0;", "x", 1},
        {"x = " + repeat("(", n) + "2" + repeat(")", n) + ";", "x", 2},
        {repeat("{", n / 2) + "x = 3;" + repeat("}", n / 2), "x", 3},
        {"array a[1]; x = " + repeat("a[", n / 2) + "0" + repeat("]", n / 2) + " + 7;", "x", 7},
        {"array a[1]; " + repeat("a[", n / 2) + "0" + repeat("]", n / 2) + " = 3; x = a[0];", "x", 3},
        {"x = " + repeat("y = ", n / 2) + "4;", "x", 4},
        // Each level reads y before the levels inside it change it.
        {"y = 2; x = " + repeat("y += ", n / 2) + "1;", "x", float(1 + 2 * (n / 2))},
        {"x = " + repeat("sin(", n / 2) + "0" + repeat(")", n / 2) + ";", "x", 0},
        {"x = " + repeat("int(", n / 2) + "2.5" + repeat(")", n / 2) + ";", "x", 2},
        {repeat("if (1) ", n / 5) + "x = 5;", "x", 5},
        {repeat("while (x < 1) ", n / 5) + "x = 6;", "x", 6},
        {repeat("for (i = 0; i < 1; i++) ", n / 10) + "x = 7;", "x", 7},
        {"function f(a) {} x = 8; " + repeat("f(", n / 2) + "1" + repeat(")", n / 2) + ";", "x", 8},
        // Left-associative chains and statement lists do not grow the parse stack at
        // all: their trees are as deep as the script is long.
        {"x = 0;" + repeat("x = x + 1;", 100000), "x", 100000},
        {"x = 0" + repeat(" + 1", 100000) + ";", "x", 100000},
        {"x = 1" + repeat(" == 1", 100000) + ";", "x", 1},
        {"x = 1" + repeat(" && 1", 100000) + ";", "x", 1},
        {"x = 1" + repeat(" * 1", 100000) + ";", "x", 1},
    };
    for (const Deep& c : cases) {
        SCOPED_TRACE(c.script.substr(0, 60));
        float got = NAN;
        int errors = -1;
        testing::internal::CaptureStdout();
        onScriptThread([&] {
            ScriptProgram program;
            parseScript(program, c.script);
            errors = program.errorCount;
            if (errors == 0) {
                ScriptRunOptions options;
                options.exitEndsProcess = false;
                runScript(program, options);
                got = findSymbol(program, c.var)->value;
            }
        });
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(errors, 0) << out;
        EXPECT_EQ(got, c.expected);
    }
}

TEST(ScriptDepth, LongElseIfChain) {
    // An else-if level holds six parse-stack entries: about 1,660 levels fit.
    const int n = 1600;
    std::string text = "x = " + std::to_string(n - 1) + "; ";
    for (int i = 0; i < n; ++i) text += "if (x == " + std::to_string(i) + ") y = " + std::to_string(i) + "; else ";
    text += "y = -1;";
    float y = NAN;
    onScriptThread([&] {
        ScriptProgram program;
        testing::internal::CaptureStdout();
        parseScript(program, text);
        testing::internal::GetCapturedStdout();
        if (program.errorCount) return;
        ScriptRunOptions options;
        runScript(program, options);
        y = findSymbol(program, "y")->value;
    });
    EXPECT_EQ(y, float(n - 1));

    // Built directly, a chain far longer than any parse can produce runs too.
    float z = NAN;
    onScriptThread([&] {
        ScriptProgram program;
        Symbol* x = resolveSymbol(program, "x", nullptr, 1);
        Symbol* zs = resolveSymbol(program, "z", nullptr, 1);
        x->value = 99999;
        SyntaxNode* chain = newNode(program, NodeKind::Empty);
        for (int i = 100000; i-- > 0;) {
            SyntaxNode* var = newNode(program, NodeKind::Variable);
            var->symbol = x;
            SyntaxNode* target = newNode(program, NodeKind::Target);
            target->symbol = zs;
            SyntaxNode* then = newNode(program, NodeKind::ExpressionStatement,
                                       newNode(program, NodeKind::Assign, target, newNumber(program, float(i))));
            chain = newNode(program, NodeKind::IfElse,
                            newNode(program, NodeKind::Equal, var, newNumber(program, float(i))), then, chain);
        }
        program.root = chain;
        runScript(program, ScriptRunOptions{});
        z = zs->value;
    });
    EXPECT_EQ(z, 99999);
}

// Element updates nested in indices evaluate each index twice, so their work doubles
// per level; the code for them must still stay linear, and a budget ends the run.
TEST(ScriptDepth, NestedElementUpdatesStayLinearInCode) {
    const int n = 3000;
    ScriptProgram program;
    std::string text = "array v[2]; " + repeat("v[", n) + "0" + repeat("]++", n) + ";";
    ASSERT_EQ(parseScript(program, text), 0);
    ScriptRunOptions options;
    options.stepBudget = 100000;
    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(runScript(program, options), RunStatus::BudgetSpent);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));

    // A few levels against the evaluation table.
    for (int levels = 1; levels <= 12; ++levels) {
        std::string t = "array v[4]; v[1] = 1; " + repeat("v[", levels) + "1" + repeat("]++", levels) + ";";
        auto run = script_test::runText(t);
        ScriptProgram ref;
        parseScript(ref, t);
        script_test::Reference r;
        r.eval(ref.root);
        Symbol* a = findSymbol(run->program, "v");
        Symbol* b = findSymbol(ref, "v");
        for (int i = 0; i < 4; ++i) EXPECT_EQ(a->storage[size_t(i)], b->storage[size_t(i)]) << levels << " levels, v[" << i << "]";
    }
}

}  // namespace
