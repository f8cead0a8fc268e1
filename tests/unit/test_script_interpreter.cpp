// Values, records, decisions and evaluation order of the interpreter.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "script/interpreter.h"
#include "script_test_support.h"

namespace {

using script_test::Reference;
using script_test::runText;
using script_test::RunSettings;

// One scripted case: the script, the variable to read once it has run, and the float it must hold.
// A NaN in expected means any NaN passes.
struct ValueCase {
    const char* script;
    const char* var;
    float expected;
};

// Runs each case in a fresh interpreter through runText, then compares the named variable with the
// expected value, quoting the script when they differ.
void checkValues(const std::vector<ValueCase>& cases) {
    for (const ValueCase& c : cases) {
        auto run = runText(c.script);
        float got = run->var(c.var);
        // NaN never equals itself, so EXPECT_EQ would fail even when both values are NaN. A NaN
        // expectation is therefore checked with isnan.
        if (std::isnan(c.expected))
            EXPECT_TRUE(std::isnan(got)) << c.script;
        else
            EXPECT_EQ(got, c.expected) << c.script;
    }
}

TEST(ScriptInterpreter, Values) {
    // Worked traces: "y = 3 && 0" parses as (y = 3) && 0, so y keeps 3. "16777216 + 1" rounds back
    // to 16777216 in a 32-bit float. In the ring-buffer case the indices i % 5 for i from 0 to 11
    // hit slots 0 and 1 three times and slot 4 twice, giving 300 + 30 + 2 = 332. For x = 1e11, x %
    // 3 saturates to INT32_MAX % 3 = 1, so v[1] is written and read twice, giving 2.
    checkValues({
        // Conditions compare the float with 0; Not, And and Or truncate first.
        {"x = 0.5; a = 0; if (x) a = 1;", "a", 1},
        {"x = 0.5; b = 0; if (!x) b = 1;", "b", 1},
        {"x = 0.5; y = (x && 1);", "y", 0},
        {"x = 0.5; y = (x || 0);", "y", 0},
        {"y = (1.5 && -1.5);", "y", 1},
        {"y = (0 || 2);", "y", 1},
        // Assignment binds tighter than comparisons and the logical operators.
        {"y = 3 && 0;", "y", 3},
        {"y = 2 < 1;", "y", 2},
        {"x = 0.5; y = 7; while (x) { y = 8; x = 0; }", "y", 8},
        {"y = !0;", "y", 1},
        {"y = !-0.9;", "y", 1},
        // The increment's value is the new value, prefix and postfix alike.
        {"x = 0; y = x++ + 0;", "y", 1},
        {"x = 0; y = ++x + 0;", "y", 1},
        {"x = 5; y = x--;", "y", 4},
        {"x = 5; y = x--;", "x", 4},
        // Arithmetic in 32-bit floats.
        {"y = 16777216 + 1;", "y", 16777216.0f},
        {"y = 1 / 3;", "y", 1.0f / 3.0f},
        {"y = 0.1 * 3;", "y", 0.1f * 3.0f},
        {"y = -2 * -3 - 4 / 8;", "y", 5.5f},
        {"y = 1 / 0;", "y", INFINITY},
        {"y = -1 / 0;", "y", -INFINITY},
        {"y = 0 / 0;", "y", NAN},
        // Remainder and int truncate toward zero.
        {"y = 7 % 3;", "y", 1},
        {"y = -7 % 3;", "y", -1},
        {"y = 7 % -3;", "y", 1},
        {"y = 7.9 % 3.9;", "y", 1},
        {"y = int(2.7);", "y", 2},
        {"y = int(-2.7);", "y", -2},
        {"x = 7; x %= 4;", "x", 3},
        {"x = 3; x += 2; x -= 1; x *= 3; x /= 2;", "x", 6},
        {"x = 3; y = (x += 2) * 10;", "y", 50},
        {"y = (1 < 2) + (2 <= 2)*2 + (3 > 4)*4 + (5 >= 5)*8 + (1 == 1)*16 + (1 != 1)*32;", "y", 27},
        {"x = 0 / 0; y = (x == x) + (x != x) * 2 + (x < 1) * 4;", "y", 2},
        // Functions in double precision, stored as float.
        {"y = sqrt(16);", "y", 4},
        {"y = cos(0) + sin(0);", "y", 1},
        {"y = atan(1) * 4;", "y", float(std::atan(1.0)) * 4},
        {"y = asin(2);", "y", NAN},
        {"y = tan(1);", "y", float(std::tan(1.0))},
        {"y = acos(0.5);", "y", float(std::acos(0.5))},
        {"y = -(2);", "y", -2},
        // Loops.
        {"i = 0; s = 0; while (i < 10) { s += i; i++; }", "s", 45},
        {"s = 0; for (i = 0; i < 5; i++) s = s + i;", "s", 10},
        {"s = 0; for (i = 0; i < 5; i++) s = s + i;", "i", 5},
        {"s = 0; for (i = 0; i < 0; i++) s = 1;", "s", 0},
        {"s = 0; for (i = 0; i < 3; i++) for (j = 0; j < 4; j++) s++;", "s", 12},
        {"n = 0; while (n < 3) if (n == 1) n = 5; else n++;", "n", 5},
        {"y = 3; if (y > 2) if (y > 5) y = 1; else y = 2;", "y", 2},
        // Arrays.
        {"array v[3]; v[0] = 1; v[1] = v[0] + 1; v[2] = v[1] * 3; y = v[0] + v[1] + v[2];", "y", 9},
        {"array v[3]; y = v[2];", "y", 0},
        {"array v[3]; v[1.9] = 7; y = v[1];", "y", 7},
        {"array v[3]; v[-0.5] = 3; y = v[0];", "y", 3},
        {"array v[5]; for (i = 0; i < 5; i++) v[i] = i * i; y = v[4] + v[3];", "y", 25},
        {"array v[2]; v[1] = 4; v[1] *= 3; v[1]--; y = v[1];", "y", 11},
        // Indices that are a remainder by a constant (ring buffers).
        {"array v[5]; for (i = 0; i < 12; i++) v[i % 5] = v[i % 5] + 1; y = v[0] * 100 + v[1] * 10 + v[4];", "y", 332},
        {"array v[3]; v[-4 % 3] = 5; v[7 % -3] = 2; y = v[-4 % 3] + v[1] * 10 + v[2];", "y", 20},
        {"array v[3]; x = 100000000000; v[x % 3] = 1; y = v[x % 3] + v[1];", "y", 2},
        {"array v[3]; v[2.9 % 5] = 4; y = v[2] + v[5.5 % 1] + v[3 % 0];", "y", 4},
        // Print has no effect: its expression is not evaluated.
        {"x = 0; print x++;", "x", 1},
        // Calls only evaluate their arguments; their value is 0.
        {"function f(a) {} x = 0; y = f(x++);", "x", 1},
        {"function f(a) {} x = 0; y = f(x++);", "y", 0},
        {"function f(a, b) {} y = 5; y = f(1, y = 9) + 7;", "y", 7},
        {"function f() { x = 5; } x = 1; f();", "x", 1},
        {"function f() { return 3; } y = 1 + f();", "y", 1},
    });
}

// Array edge cases: memory outside an array is never touched.
TEST(ScriptInterpreter, ArraysOutOfRangeAndWithoutIndex) {
    // Every store outside 0..2 is dropped and every read there gives 0, including an index of
    // INT32_MIN. The NaN index truncates to 0, so that store lands in v[0].
    auto run = runText(
        "array v[3]; v[0] = 1; v[1] = 2; v[2] = 3;"
        "v[3] = 9; v[-1] = 9; v[1000000000] = 9; v[0/0] = 5;"
        "a = v[3] + v[-1] + v[100000] + v[-2147483648];"
        "b = (v[7] = 4);"      // the assignment's value is still the value
        "v[5] += 2; v[-3]++; c = v[9]++;");
    // The four reads in a are all out of range, so each adds 0.
    EXPECT_EQ(run->var("a"), 0);
    EXPECT_EQ(run->var("b"), 4);
    // v[9]++ reads 0 and yields the new value 1, but the store is dropped.
    EXPECT_EQ(run->var("c"), 1);   // read 0, new value 1, store dropped
    EXPECT_EQ(run->elem("v", 0), 5);   // NaN index truncates to 0
    EXPECT_EQ(run->elem("v", 1), 2);
    EXPECT_EQ(run->elem("v", 2), 3);

    // An array name without an index reads 0 and is never written.
    run = runText("array v[2]; v[0] = 3; a = v; b = (v = 4); v += 1; c = v++; d = v;");
    // Reading the bare name gives 0. Assigning to it still yields the assigned value, 4, and c =
    // v++ yields 1 while storing nothing, so d reads 0 again.
    EXPECT_EQ(run->var("a"), 0);
    EXPECT_EQ(run->var("b"), 4);
    EXPECT_EQ(run->var("c"), 1);
    EXPECT_EQ(run->var("d"), 0);
    EXPECT_EQ(run->elem("v", 0), 3);
    // Neither the element storage nor the symbol's own value changes when the bare name is
    // assigned.
    EXPECT_EQ(run->symbol("v")->value, 0);

    // An index on a name that is no array is never evaluated.
    run = runText("x = 2; i = 0; y = x[i++]; x[i++] = 5;");
    // The read and the store both act on x as a plain variable, and i++ inside the brackets never
    // runs, so i stays 0.
    EXPECT_EQ(run->var("y"), 2);
    EXPECT_EQ(run->var("x"), 5);
    EXPECT_EQ(run->var("i"), 0);

    // An empty array has no element at all.
    run = runText("array e[0]; e[0] = 1; y = e[0] + 1;");
    // The store to e[0] is dropped and the read gives 0, so y is 0 + 1.
    EXPECT_EQ(run->var("y"), 1);
}

// Remainder with a divisor that truncates to 0 gives 0; nothing traps.
TEST(ScriptInterpreter, RemainderAndTruncationNeverTrap) {
    // Any divisor that truncates to 0 gives a remainder of 0. INT32_MIN % -1, which would overflow
    // in integer division, also gives 0. Values beyond the int range saturate before the
    // remainder, so 1e30 % 7 is INT32_MAX % 7. A NaN truncates to 0, which is why !(0/0) is 1.
    checkValues({
        {"y = 7 % 0;", "y", 0},
        {"y = 7 % 0.5;", "y", 0},
        {"y = 7 % -0.9;", "y", 0},
        {"y = 5; y %= 0;", "y", 0},
        {"y = -2147483648 % -1;", "y", 0},
        {"y = (0/0) % 3;", "y", 0},
        {"y = 1000000000000000000000000000000 % 7;", "y", float(INT32_MAX % 7)},
        {"y = int(1000000000000000000000000000000);", "y", float(INT32_MAX)},
        {"y = int(-1000000000000000000000000000000);", "y", float(INT32_MIN)},
        {"y = int(0/0);", "y", 0},
        {"y = int(1/0);", "y", float(INT32_MAX)},
        {"y = !(0/0);", "y", 1},
    });
    // 2147483520 is the largest float below 2^31 and converts exactly. 2^31 itself lies one past
    // INT32_MAX and saturates, while -2^31 is exactly INT32_MIN.
    EXPECT_EQ(toInt(2147483520.0f), 2147483520);
    EXPECT_EQ(toInt(-2147483648.0f), INT32_MIN);
    EXPECT_EQ(toInt(2147483648.0f), INT32_MAX);
}

TEST(ScriptInterpreter, EvaluationOrderAndReEvaluatedIndices) {
    // Traces: x + x++ reads 1, then the increment yields 2, giving 3. v[i] = i++ evaluates the
    // value first, so i is already 2 when the index is taken and v[2] gets 2. In v[i++] += 10, the
    // read index i++ yields 1, reading v[1], and the store index yields 2, so v[2] gets 10 and i
    // ends at 2, giving 12. In v[i] += (i = 2), the read uses index 0 and the store uses index 2.
    checkValues({
        // Each operand's value is taken when it is evaluated, left before right.
        {"x = 1; y = x + (x = 5);", "y", 6},
        {"x = 1; y = (x = 5) + x;", "y", 10},
        {"x = 1; y = x + x++;", "y", 3},
        {"x = 1; y = x * 10 + (x += 1);", "y", 12},
        {"x = 1; x += x++;", "x", 3},
        {"x = 1; x += (x = 10);", "x", 11},
        {"x = 4; y = random(x, (x = 9) - 5);", "y", 4},
        // A plain assignment evaluates the index after the value.
        {"array v[4]; i = 1; v[i] = i++; y = v[2] * 10 + v[1];", "y", 20},
        // Compound assignments and increments evaluate the index twice: read, then store.
        {"array v[4]; i = 0; v[i++] += 10; y = v[0] * 1000 + v[1] * 100 + v[2] + i;", "y", 12},
        {"array v[4]; i = 0; v[i++]++; y = v[0] * 1000 + v[1] * 100 + v[2] * 10 + i;", "y", 12},
        {"array v[4]; i = 0; v[i] += (i = 2); y = v[0] * 100 + v[2] * 10 + i;", "y", 22},
        {"array v[4]; v[1] = 5; i = 1; v[i] += i; y = v[1];", "y", 6},
    });
}

// The compiled form against the evaluation table read literally, on generated
// scripts full of side effects inside expressions.
class ScriptGenerator {
public:
    // A fixed seed makes the whole sequence of generated scripts repeat from run to run.
    explicit ScriptGenerator(uint32_t seed) : rng_(seed) {}

    // Every script starts by declaring f, whose body only writes r, and the arrays v and w. It
    // then adds 3 to 7 statements, since pick(5) yields 0 to 4.
    std::string script() {
        std::string s = "function f(p, q) { r = p; }\narray v[4]; array w[3];\n";
        int n = 3 + pick(5);
        for (int i = 0; i < n; ++i) s += statement(0) + "\n";
        return s;
    }

private:
    std::mt19937 rng_;
    // Numbers the loop counters L0, L1, … across all scripts from this generator, so no two loops
    // share a counter.
    int loops_ = 0;

    // Yields a value from 0 to n - 1; n must be positive.
    int pick(int n) { return int(rng_() % uint32_t(n)); }
    std::string var() { return std::string(1, "abc"[pick(3)]); }
    // One time in four an element of v or w, one in four the bare array name v, and otherwise one
    // of the scalars a, b or c.
    std::string lvalue(int depth) {
        switch (pick(4)) {
            case 0: return std::string(pick(2) ? "v[" : "w[") + index(depth) + "]";
            case 1: return "v";   // array without an index
            default: return var();
        }
    }
    // Often a remainder by a constant, as ring buffers index.
    std::string index(int depth) {
        // Half of all indices end with a remainder. The divisors include negative, 1 and 0, so the
        // truncate-toward-zero and zero-divisor rules are exercised inside indices.
        const char* divisors[] = {" % 2", " % 3", " % 5", " % -3", " % 1", " % 0"};
        return pick(2) ? expr(depth + 1) + divisors[pick(6)] : expr(depth + 1);
    }
    std::string expr(int depth) {
        // Past depth 3 only a variable or a constant from -1 to 3 is returned, which ends the
        // recursion.
        if (depth > 3) return pick(2) ? var() : std::to_string(pick(5) - 1);
        // Cases 0 to 14 each come up one time in twenty; the default, a plain operand, takes the
        // other five.
        switch (pick(20)) {
            case 0: return "(" + lvalue(depth) + " = " + expr(depth + 1) + ")";
            case 1: return lvalue(depth) + (pick(2) ? "++" : "--");
            case 2: return std::string(pick(2) ? "++" : "--") + lvalue(depth);
            case 3: {
                const char* ops[] = {" += ", " -= ", " *= ", " /= ", " %= "};
                return "(" + lvalue(depth) + ops[pick(5)] + expr(depth + 1) + ")";
            }
            case 4: {
                const char* ops[] = {" + ", " - ", " * ", " / ", " % ", " == ", " != ", " < ",
                                     " > ", " <= ", " >= ", " && ", " || "};
                return "(" + expr(depth + 1) + ops[pick(13)] + expr(depth + 1) + ")";
            }
            case 5: return "random(" + expr(depth + 1) + ", " + expr(depth + 1) + ")";
            case 6: return "f(" + expr(depth + 1) + ", " + expr(depth + 1) + ")";
            case 7: return std::string(pick(2) ? "-" : "!") + "(" + expr(depth + 1) + ")";
            case 8: return "int(" + expr(depth + 1) + " * 1.5)";
            case 9: return "load(\"m\", " + expr(depth + 1) + ")";
            case 10: return "status pos(" + expr(depth + 1) + ")";
            case 11: return "new cX(" + expr(depth + 1) + ", " + expr(depth + 1) + ")";
            case 12: return std::string(pick(2) ? "v[" : "w[") + index(depth) + "]";
            case 13: return "sqrt(" + expr(depth + 1) + ")";
            case 14: return "random";
            default: return pick(3) ? var() : std::to_string(pick(7) - 2);
        }
    }
    std::string statement(int depth) {
        // Past depth 2 only expression statements are produced, so nested if and for stay shallow.
        switch (depth > 2 ? 0 : pick(8)) {
            case 1: return "if (" + expr(1) + ") " + statement(depth + 1) + " else " + statement(depth + 1);
            case 2: {
                // Loop counters the generated expressions never write.
                std::string l = "L" + std::to_string(loops_++);
                // The generated expressions never write these counters and the bound is 3, so each
                // loop runs exactly three passes and every script ends.
                return "for (" + l + " = 0; " + l + " < 3; " + l + " = " + l + " + 1) { " + statement(depth + 1) +
                       " " + statement(depth + 1) + " }";
            }
            case 3:
                return "object " + expr(1) + " move(" + expr(1) + ", " + expr(1) + ", " + expr(1) + ");";
            case 4: return "scene fog(" + expr(1) + ", " + expr(1) + ", " + expr(1) + ", " + expr(1) + ", " + expr(1) + ");";
            case 5: return "sleep " + expr(1) + ";";
            default: return expr(0) + ";";
        }
    }
};

// NaN matches NaN, and == also treats +0 and -0 as equal.
bool sameFloat(float a, float b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

TEST(ScriptInterpreter, AgreesWithTheEvaluationTable) {
    ScriptGenerator gen(20240611);
    for (int round = 0; round < 3000; ++round) {
        std::string text = gen.script();
        RunSettings settings;
        // Each round gets its own seed, and the same seed is handed to the reference below so both
        // sides draw the same random numbers.
        settings.seed = uint32_t(round) + 1;
        // Replies given to the waiting posts (load, status, new) in the order they are made; the
        // reference receives the same list.
        settings.results = {3, -1, 7, 0, 2};
        auto run = runText(text, settings);
        // The generator must only produce scripts that parse; a failure here shows the offending
        // text.
        ASSERT_EQ(run->program.errorCount, 0) << text;

        ScriptProgram program;
        testing::internal::CaptureStdout();
        // The script is parsed again on its own so the reference walks a tree the interpreter has
        // not touched; stdout is captured to keep any parser output out of the log.
        parseScript(program, text);
        testing::internal::GetCapturedStdout();
        Reference ref;
        ref.randomState = settings.seed;
        ref.recorder.results = settings.results;
        ref.eval(program.root);

        SCOPED_TRACE(text);
        Symbol* s = run->program.symbols;
        // Both programs come from the same text, so their symbol lists are walked in step. Names,
        // values and every array element must agree.
        for (Symbol* r = program.symbols; r; r = r->next, s = s->next) {
            ASSERT_NE(s, nullptr);
            ASSERT_EQ(s->name, r->name);
            EXPECT_TRUE(sameFloat(s->value, r->value)) << r->name << ": " << s->value << " vs " << r->value;
            for (int i = 0; i < r->size; ++i)
                EXPECT_TRUE(sameFloat(s->storage[size_t(i)], r->storage[size_t(i)])) << r->name << "[" << i << "]";
        }
        // The posted records must match in number, then field by field: class, name, line and all
        // five arguments.
        ASSERT_EQ(run->recorder.entries.size(), ref.recorder.entries.size());
        for (size_t i = 0; i < ref.recorder.entries.size(); ++i) {
            const CommandRecord& a = run->recorder.entries[i].rec;
            const CommandRecord& b = ref.recorder.entries[i].rec;
            EXPECT_EQ(a.state, b.state);
            EXPECT_STREQ(a.name, b.name);
            EXPECT_EQ(a.line, b.line);
            EXPECT_TRUE(sameFloat(a.a0, b.a0) && sameFloat(a.a1, b.a1) && sameFloat(a.a2, b.a2) &&
                        sameFloat(a.a3, b.a3) && sameFloat(a.a4, b.a4))
                << "record " << i;
        }
        EXPECT_EQ(run->sleeps, ref.sleeps);
        // Stops at the first failing round so one bug does not print thousands of failures; the
        // trace names the script.
        if (HasFailure()) break;
    }
}

// Expected content of the single record a one-command script posts. wait tells whether the post
// waits for a reply.
struct RecordCase {
    const char* script;
    uint8_t cls;
    const char* name;
    float a[5];
    bool wait;
};

TEST(ScriptInterpreter, PostedRecords) {
    // A leading number goes to a0 and the arguments follow it. Commands without one (skybox
    // rotate, radio bake, scene) start their arguments at a0. load, new and delete without a
    // number put -1 in a0.
    const RecordCase cases[] = {
        {"object 2 position(10, 0, -5);", kClassObject, "position", {2, 10, 0, -5, 0}, false},
        {"object 0 active;", kClassObject, "active", {0, 0, 0, 0, 0}, false},
        {"object 1 a(1, 2, 3, 4);", kClassObject, "a", {1, 1, 2, 3, 4}, false},
        {"texgfx 3 a(1, 2);", kClassTexgfx, "a", {3, 1, 2, 0, 0}, false},
        {"water 1 a;", kClassWater, "a", {1, 0, 0, 0, 0}, false},
        {"particle 1 a(1, 2, 3);", kClassParticle, "a", {1, 1, 2, 3, 0}, false},
        {"flare 1 a 7;", kClassFlare, "a", {1, 7, 0, 0, 0}, false},
        {"light 4 color(0.5, 1, 2);", kClassLight, "color", {4, 0.5f, 1, 2, 0}, false},
        {"skybox rotate(1, 2, 3);", kClassSkybox, "rotate", {1, 2, 3, 0, 0}, false},
        {"skybox(\"sky\");", kClassSkybox, "sky", {0, 0, 0, 0, 0}, false},
        {"framer 1 a(1, 2);", kClassFramer, "a", {1, 1, 2, 0, 0}, false},
        {"deform 1 a 2;", kClassDeform, "a", {1, 2, 0, 0, 0}, false},
        {"radio bake(1, 2);", kClassRadio, "bake", {1, 2, 0, 0, 0}, false},
        {"bloom 0 a;", kClassBloom, "a", {0, 0, 0, 0, 0}, false},
        {"blur 0 a 1;", kClassBlur, "a", {0, 1, 0, 0, 0}, false},
        {"shadow 0 a;", kClassShadow, "a", {0, 0, 0, 0, 0}, false},
        {"csg 0 a;", kClassCsg, "a", {0, 0, 0, 0, 0}, false},
        {"fluide 0 a;", kClassFluid, "a", {0, 0, 0, 0, 0}, false},
        {"glow 0 a;", kClassGlow, "a", {0, 0, 0, 0, 0}, false},
        {"scene fog(1, 2, 3, 4, 5);", kClassScene, "fog", {1, 2, 3, 4, 5}, false},
        {"scene wantfps 30;", kClassScene, "wantfps", {30, 0, 0, 0, 0}, false},
        {"a = load(\"tree\");", kClassLoad, "tree", {-1, 0, 0, 0, 0}, true},
        {"a = load(\"tree\", 3);", kClassLoad, "tree", {3, 0, 0, 0, 0}, true},
        {"a = new cBlur;", kClassNew, "cBlur", {-1, 0, 0, 0, 0}, true},
        {"a = new cLight(1, 2);", kClassNew, "cLight", {1, 2, 0, 0, 0}, true},
        {"a = delete cObject(4);", kClassDelete, "cObject", {4, 0, 0, 0, 0}, true},
        {"a = delete cBlur;", kClassDelete, "cBlur", {-1, 0, 0, 0, 0}, true},
        {"a = status position(2);", kClassStatus, "position", {2, 0, 0, 0, 0}, true},
    };
    for (const RecordCase& c : cases) {
        RunSettings settings;
        // The one canned reply is 42, so every waiting post assigns 42 to a.
        settings.results = {42};
        auto run = runText(c.script, settings);
        ASSERT_EQ(run->recorder.entries.size(), 1u) << c.script;
        const CommandRecord& r = run->recorder.entries[0].rec;
        EXPECT_EQ(r.state, c.cls) << c.script;
        EXPECT_STREQ(r.name, c.name) << c.script;
        EXPECT_EQ((std::vector<float>{r.a0, r.a1, r.a2, r.a3, r.a4}),
                  (std::vector<float>(c.a, c.a + 5)))
            << c.script;
        EXPECT_EQ(run->recorder.entries[0].wait, c.wait) << c.script;
        // Nothing after the terminator: the record starts all zero.
        for (size_t i = strlen(r.name); i < sizeof r.name; ++i) EXPECT_EQ(r.name[i], 0) << c.script;
        if (c.wait) {
            EXPECT_EQ(run->var("a"), 42) << c.script;
        }
    }
}

TEST(ScriptInterpreter, RecordsCarryTheLineOfTheirCommandWord) {
    RunSettings settings;
    settings.results = {1, 2, 3};
    auto run = runText("scene color(1, 0, 0);\n"
                       "/* two\n lines */ object 1\n   position(1,\n 2, 3);\n"
                       "for (i = 0; i < 2; i++) {\n  light i active 1;\n}\n"
                       "a = load(\n\"tree\");\n"
                       "b = new cLight; c = status cLight(0);\n"
                       "skybox(\"sky\"); radio calc;\n",
                       settings);
    std::vector<int> lines;
    for (const auto& entry : run->recorder.entries) lines.push_back(entry.rec.line);
    EXPECT_EQ(lines, (std::vector<int>{1, 4, 7, 7, 10, 11, 11, 12, 12}));
}

// A print sends its value (or the named variable's at that point) as a record of
// its own, so the renderer writes it in order with the commands around it.
TEST(ScriptInterpreter, PrintSendsItsValueInOrder) {
    // i * 2 is sent as 0, 2 and 4, interleaved with the scene records. print "i" sends the value 3
    // i holds after the loop. For the array v the record holds 0, 4 and 1, and an unknown name
    // sends zeros.
    auto run = runText("array v[4];\nfor (i = 0; i < 3; i++) {\n  print i * 2;\n  scene a i;\n}\n"
                       "print \"i\"; print \"v\"; print \"nobody\";\n");
    struct Expected {
        uint8_t cls;
        const char* name;
        float a0, a1, a2;
        int line;
    } expected[] = {{kClassPrint, "", 0, 0, 0, 3},  {kClassScene, "a", 0, 0, 0, 4},
                    {kClassPrint, "", 2, 0, 0, 3},  {kClassScene, "a", 1, 0, 0, 4},
                    {kClassPrint, "", 4, 0, 0, 3},  {kClassScene, "a", 2, 0, 0, 4},
                    {kClassPrint, "i", 3, 0, 0, 6}, {kClassPrint, "v", 0, 4, 1, 6},
                    {kClassPrint, "nobody", 0, 0, 0, 6}};
    // Print records never wait, and each carries the line of its print.
    ASSERT_EQ(run->recorder.entries.size(), std::size(expected));
    for (size_t k = 0; k < std::size(expected); ++k) {
        const CommandRecord& r = run->recorder.entries[k].rec;
        SCOPED_TRACE(k);
        EXPECT_EQ(r.state, expected[k].cls);
        EXPECT_STREQ(r.name, expected[k].name);
        EXPECT_EQ((std::vector<float>{r.a0, r.a1, r.a2}),
                  (std::vector<float>{expected[k].a0, expected[k].a1, expected[k].a2}));
        EXPECT_EQ(r.line, expected[k].line);
        EXPECT_FALSE(run->recorder.entries[k].wait);
    }
}

TEST(ScriptInterpreter, RecordArgumentsInOrder) {
    // Arguments are evaluated in order and each value taken when it is evaluated.
    auto run = runText("i = 1; object i position(i++, i, i++); object i++ a(i++, i++, i++);");
    ASSERT_EQ(run->recorder.entries.size(), 2u);
    const CommandRecord& r = run->recorder.entries[0].rec;
    EXPECT_EQ((std::vector<float>{r.a0, r.a1, r.a2, r.a3}), (std::vector<float>{1, 2, 2, 3}));
    const CommandRecord& q = run->recorder.entries[1].rec;
    EXPECT_EQ((std::vector<float>{q.a0, q.a1, q.a2, q.a3}), (std::vector<float>{4, 5, 6, 7}));

    // Waiting posts return their results in order, after everything posted before.
    RunSettings settings;
    // status pos(1) receives 5 and load receives 6, so t is 6 + 5 = 11. The status record is the
    // third of five, after the two scenes.
    settings.results = {5, 6};
    run = runText("scene a; scene b; s = status pos(1); scene c; t = load(\"m\") + s;", settings);
    ASSERT_EQ(run->recorder.entries.size(), 5u);
    EXPECT_STREQ(run->recorder.entries[2].rec.name, "pos");
    EXPECT_EQ(run->var("s"), 5);
    EXPECT_EQ(run->var("t"), 11);
}

// The loop posts the long name three times, but the diagnostic appears only once. The name is cut
// to its first 22 characters.
TEST(ScriptInterpreter, LongNamesAreCutOnceWithADiagnostic) {
    testing::internal::CaptureStderr();
    auto run = runText("for (i = 0; i < 3; i++) a = load(\"abcdefghijklmnopqrstuvwxyz\");");
    std::string err = testing::internal::GetCapturedStderr();
    ASSERT_EQ(run->recorder.entries.size(), 3u);
    EXPECT_STREQ(run->recorder.entries[2].rec.name, "abcdefghijklmnopqrstuv");
    EXPECT_EQ(err,
              "Valdrin 2.11 - script: name 'abcdefghijklmnopqrstuvwxyz' is longer than 22 characters, "
              "sent as 'abcdefghijklmnopqrstuv'\n");
}

TEST(ScriptInterpreter, RandomNumbers) {
    // The script's own generator: the classic sequence, 0 to 32767.
    Interpreter interp;
    seedRandom(interp, 1);
    // Seeded with 1, the generator must produce exactly this sequence.
    EXPECT_EQ(nextRandom(interp), 16838);
    EXPECT_EQ(nextRandom(interp), 5758);
    EXPECT_EQ(nextRandom(interp), 10113);

    // random(1, 6) must give only whole numbers from 1 to 6. Over 6000 draws each face should
    // appear near 1000 times, hence the 800 floor, and h[0] and h[7] stay 0. rnd must give
    // fractions within [0, 1].
    auto run = runText(
        "lo = 100; hi = -100; odd = 0; array h[8];"
        "for (i = 0; i < 6000; i++) { r = random(1, 6); if (r < lo) lo = r; if (r > hi) hi = r;"
        "  if (int(r) != r) odd = 1; h[r]++; }"
        "flo = 2; fhi = -1; frac = 0;"
        "for (i = 0; i < 2000; i++) { r = rnd; if (r < flo) flo = r; if (r > fhi) fhi = r;"
        "  if (int(r) != r) frac = 1; }");
    EXPECT_EQ(run->var("lo"), 1);
    EXPECT_EQ(run->var("hi"), 6);
    EXPECT_EQ(run->var("odd"), 0);
    for (int k = 1; k <= 6; ++k) EXPECT_GT(run->elem("h", k), 800) << k;
    EXPECT_EQ(run->elem("h", 0) + run->elem("h", 7), 0);
    EXPECT_GE(run->var("flo"), 0);
    EXPECT_LE(run->var("fhi"), 1);
    EXPECT_EQ(run->var("frac"), 1);

    // high < low draws from the same range; extreme bounds neither divide by zero
    // nor overflow.
    run = runText(
        "lo = 100; hi = -100; for (i = 0; i < 500; i++) { r = random(6, 1); if (r < lo) lo = r;"
        "  if (r > hi) hi = r; }"
        "same = random(5, 5); wide = random(-2147483648, 2147483647); huge = random(0, 1000000000000000000000000000000);"
        "nan = random(0/0, 0/0);");
    // Swapped bounds still give values from 1 to 6.
    EXPECT_EQ(run->var("lo"), 1);
    EXPECT_EQ(run->var("hi"), 6);
    EXPECT_EQ(run->var("same"), 5);
    // The draw over the widest int range must stay within 32767 of the low bound, and NaN bounds
    // give 0.
    EXPECT_GE(run->var("wide"), -2147483648.0f);
    EXPECT_LE(run->var("wide"), -2147483648.0f + 32767);
    EXPECT_GE(run->var("huge"), 0);
    EXPECT_EQ(run->var("nan"), 0);

    // The same seed gives the same draws; a fresh interpreter is seeded from the clock.
    RunSettings settings;
    settings.seed = 99;
    // Two separate runs with seed 99 must draw the same value.
    EXPECT_EQ(runText("y = random(0, 30000);", settings)->var("y"),
              runText("y = random(0, 30000);", settings)->var("y"));
}

TEST(ScriptInterpreter, SleepTimeAndExit) {
    // A negative or NaN sleep becomes 0, 2.9 truncates to 2, and a huge value saturates at
    // INT32_MAX.
    auto run = runText("sleep 25; sleep -5; sleep 2.9; sleep 0/0; sleep 1000000000000;");
    EXPECT_EQ(run->sleeps, (std::vector<int>{25, 0, 2, 0, INT32_MAX}));

    // time must fall between two tick readings taken around the run.
    uint32_t before = platform::tickCount();
    run = runText("t = time;");
    EXPECT_GE(run->var("t"), float(before));
    EXPECT_LE(run->var("t"), float(platform::tickCount()));

    // exit leaves the loop and the script at once, so x = 2 never runs and the status is Exited.
    run = runText("x = 1; while (1) { exit; } x = 2;");
    EXPECT_EQ(run->status, RunStatus::Exited);
    EXPECT_EQ(run->var("x"), 1);
}

TEST(ScriptInterpreterDeathTest, ExitEndsTheProcessWithCodeZero) {
    // With default options exit ends the process. Reaching std::abort would give a non-zero code,
    // so only exit can satisfy ExitedWithCode(0).
    EXPECT_EXIT(
        {
            ScriptProgram program;
            parseScript(program, "scene a; exit; scene b;");
            ScriptRunOptions options;
            runScript(program, options);
            std::abort();
        },
        testing::ExitedWithCode(0), "");
}

TEST(ScriptInterpreter, LoopBudgetStopsEndlessLoops) {
    RunSettings settings;
    settings.stepBudget = 1000;
    auto run = runText("x = 0; while (1) x++;", settings);
    EXPECT_EQ(run->status, RunStatus::BudgetSpent);
    EXPECT_EQ(run->var("x"), 1001);   // the first pass, then 1000 passes back to the top
}

// Evaluates the whole program, then re-evaluates single nodes and stores directly into targets.
TEST(ScriptInterpreter, EvaluateAndStoreTargetOnSingleNodes) {
    ScriptProgram program;
    ASSERT_EQ(parseScript(program, "array v[3]; i = 1; x = 2; y = x * 3 + v[i];"), 0);
    Interpreter interp;
    startInterpreter(interp, program, ScriptRunOptions{});
    ASSERT_EQ(evaluate(interp, program.root), RunStatus::Finished);
    EXPECT_EQ(findSymbol(program, "y")->value, 6);
    // An expression evaluated by itself leaves its value in its node.
    SyntaxNode* assign = program.root->child[1]->child[0];
    ASSERT_EQ(assign->kind, NodeKind::Assign);
    findSymbol(program, "x")->value = 5;
    // With x now 5, the expression gives 5 * 3 + v[1] = 15, and the value goes both into the node
    // and into y.
    evaluate(interp, assign);
    EXPECT_EQ(assign->value, 15);
    EXPECT_EQ(findSymbol(program, "y")->value, 15);
    SyntaxNode* variable = assign->child[1]->child[0]->child[0];
    ASSERT_EQ(variable->kind, NodeKind::Variable);
    evaluate(interp, variable);
    EXPECT_EQ(variable->value, 5);
    // storeTarget evaluates the index itself; a name that is no array takes the value.
    Symbol* v = findSymbol(program, "v");
    // The index node holds 2.5, which truncates to element 2.
    SyntaxNode* element = newNode(program, NodeKind::Target, newNumber(program, 2.5f));
    element->symbol = v;
    storeTarget(interp, element, 8);
    EXPECT_EQ(v->storage[2], 8);
    // Index 3 is one past the end of v[3], so the store is dropped.
    element->child[0]->value = 3;   // out of range: dropped
    storeTarget(interp, element, 9);
    EXPECT_EQ(v->storage[2], 8);
    // A target with no index child on the scalar i stores straight into its value.
    SyntaxNode* scalar = newNode(program, NodeKind::Target);
    scalar->symbol = findSymbol(program, "i");
    storeTarget(interp, scalar, 4);
    EXPECT_EQ(findSymbol(program, "i")->value, 4);
}

}  // namespace
