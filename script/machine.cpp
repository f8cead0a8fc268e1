// The machine: runs the flat code of bytecode.h. No recursion and no allocation
// beyond the return stack of index subroutines: native stack use is the same for
// any script.
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "core/diagnostics.h"
#include "platform/platform.h"
#include "script/bytecode.h"

// The classic 15-bit linear congruential generator.
int nextRandom(Interpreter& interp) {
    // Unsigned arithmetic wraps modulo 2^32, and bits 16 to 30 of the new state are returned,
    // giving 0 to 32767; the state persists in the interpreter between calls.
    interp.randomState = interp.randomState * 1103515245u + 12345u;
    return int((interp.randomState >> 16) & 0x7fff);
}

namespace {

float remainderOf(float left, float right) {
    // Both operands are truncated first, so 7.9 rem 2.5 is 7 % 2 = 1; the sign follows the
    // dividend, so -7 rem 3 is -1.
    int32_t a = toInt(left), b = toInt(right);
    // A divisor of 0 gives 0; so does -1, whose remainder is always 0 (and
    // INT_MIN % -1 would trap).
    if (b == 0 || b == -1) return 0.0f;
    return float(a % b);
}

float randomBetween(Interpreter& it, float lowValue, float highValue) {
    // Bounds are truncated and ordered, so (5, 2) acts as (2, 5): span 4, and the result is 2 plus
    // a draw modulo 4, one of 2 to 5.
    int64_t low = toInt(lowValue), high = toInt(highValue);
    if (high < low) std::swap(low, high);
    int64_t span = high - low + 1;   // 1 to 2^32: no overflow in 64 bits
    return float(low + nextRandom(it) % span);
}

int postRecord(Interpreter& it, PostSpec& p) {
    // The template record is copied, so each post leaves the PostSpec unchanged; a null args entry
    // keeps the template's constant for that slot.
    CommandRecord rec = p.record;
    float* slots[5] = {&rec.a0, &rec.a1, &rec.a2, &rec.a3, &rec.a4};
    for (int k = 0; k < 5; ++k)
        if (p.args[k]) *slots[k] = *p.args[k];
    // reported lives on the PostSpec, so a cut name is printed once per post site however often it
    // runs.
    if (p.cutName && !p.reported) {
        p.reported = true;
        debugPrint("script: name '%s' is longer than %d characters, sent as '%s'", p.cutName,
                   kCommandNameSize - 1, rec.name);
    }
    if (!it.options.sink.post) return 0;
    // The sink's answer is returned; only PostWait keeps it.
    return it.options.sink.post(it.options.sink.context, rec, p.wait);
}

void sleepFor(Interpreter& it, float duration) {
    // Truncated to whole milliseconds, so 0.9 sleeps 0 ms.
    int ms = toInt(duration);
    if (ms < 0) ms = 0;
    if (it.options.sleep)
        it.options.sleep(it.options.sleepContext, ms);
    else
        platform::sleepMs(ms);
}

}  // namespace

// Threaded dispatch: every handler jumps straight to the next one.
RunStatus execute(Interpreter& it, const CompiledCode& compiled) {
    // Indexed by pc->op, so the entries follow the VALDRIN_SCRIPT_OPS order; &&label and goto* are
    // the GNU labels-as-values extension.
    static const void* const labels[] = {
#define VALDRIN_OP_LABEL(name) &&L_##name,
        VALDRIN_SCRIPT_OPS(VALDRIN_OP_LABEL)
#undef VALDRIN_OP_LABEL
    };
    const Instr* const base = compiled.code.data();
    const Instr* pc = base;
    // The budget is counted in a local and written back at stop, so successive execute calls on
    // one interpreter draw from one budget.
    uint64_t steps = it.stepsLeft;
    RunStatus status = RunStatus::Finished;
    // Asked from another thread to end (a reload): looked at on every loop step,
    // after every post and after every sleep, so no loop or wait outlasts it. With
    // attend set the flag only says that something was asked, and attend decides.
    const std::atomic<bool>* const stopFlag = it.options.stop;
    bool (*const attend)(void*) = it.options.attend;
    void* const attendContext = it.options.attendContext;

#define DISPATCH() goto* labels[pc->op]
#define NEXT()     \
    do {           \
        ++pc;      \
        DISPATCH(); \
    } while (0)
#define JUMP(to)            \
    do {                    \
        pc = base + (to);   \
        DISPATCH();         \
    } while (0)
// The flag is read with a relaxed load at each check; without attend a set flag stops the run at
// once, with attend the callback decides.
#define CHECK_STOP()                                                   \
    do {                                                               \
        if (stopFlag && stopFlag->load(std::memory_order_relaxed) &&   \
            (!attend || attend(attendContext))) {                      \
            status = RunStatus::Stopped;                               \
            goto stop;                                                 \
        }                                                              \
    } while (0)
// Checked before the decrement: with 3 steps left, the fourth counted step ends the run as
// BudgetSpent. Only taken loop-backs and Gosub count, so forward jumps and straight-line code
// spend nothing.
#define COUNT_STEP()                          \
    do {                                      \
        if (steps == 0) {                     \
            status = RunStatus::BudgetSpent;  \
            goto stop;                        \
        }                                     \
        --steps;                              \
        CHECK_STOP();                         \
    } while (0)
#define LOOP(to)      \
    do {              \
        COUNT_STEP(); \
        JUMP(to);     \
    } while (0)
// Both operands are read before dst is written, so dst may be the same slot as a or b.
#define BINARY(expr)                \
    do {                            \
        const float x = *pc->a;     \
        const float y = *pc->b;     \
        *pc->dst = (expr);          \
        NEXT();                     \
    } while (0)
#define UNARY(expr)                 \
    do {                            \
        const float x = *pc->a;     \
        *pc->dst = (expr);          \
        NEXT();                     \
    } while (0)

    // Every handler ends in a jump or in goto stop, so control never falls from one label into the
    // next.
    DISPATCH();

L_End:
    goto stop;
L_Jump:
    JUMP(pc->jump);
L_JumpIfZero:
    if (*pc->a == 0.0f) JUMP(pc->jump);
    NEXT();
L_LoopIfNonZero:
    // Taken backward jumps go through LOOP, which counts a step and checks the stop flag; leaving
    // the loop costs nothing.
    if (*pc->a != 0.0f) LOOP(pc->jump);
    NEXT();
// NaN compares false everywhere: "unless" is the negation, never the opposite test.
L_JumpUnlessEqual:
    if (!(*pc->a == *pc->b)) JUMP(pc->jump);
    NEXT();
L_JumpUnlessNotEqual:
    if (!(*pc->a != *pc->b)) JUMP(pc->jump);
    NEXT();
L_JumpUnlessGreater:
    if (!(*pc->a > *pc->b)) JUMP(pc->jump);
    NEXT();
L_JumpUnlessLess:
    if (!(*pc->a < *pc->b)) JUMP(pc->jump);
    NEXT();
L_JumpUnlessGreaterEqual:
    if (!(*pc->a >= *pc->b)) JUMP(pc->jump);
    NEXT();
L_JumpUnlessLessEqual:
    if (!(*pc->a <= *pc->b)) JUMP(pc->jump);
    NEXT();
L_LoopIfEqual:
    if (*pc->a == *pc->b) LOOP(pc->jump);
    NEXT();
L_LoopIfNotEqual:
    if (*pc->a != *pc->b) LOOP(pc->jump);
    NEXT();
L_LoopIfGreater:
    if (*pc->a > *pc->b) LOOP(pc->jump);
    NEXT();
L_LoopIfLess:
    if (*pc->a < *pc->b) LOOP(pc->jump);
    NEXT();
L_LoopIfGreaterEqual:
    if (*pc->a >= *pc->b) LOOP(pc->jump);
    NEXT();
L_LoopIfLessEqual:
    if (*pc->a <= *pc->b) LOOP(pc->jump);
    NEXT();
// Fused update and test: the new value goes to dst, then is compared with the float bound aux
// points to. With a = 3, b = 1, bound 5 and <, it stores 4 and loops, since 4 < 5. Falling through
// advances two slots, so the slot after the instruction is never run from here.
#define STEP_LOOP(expr, cmp)                               \
    do {                                                   \
        const float v = (expr);                            \
        *pc->dst = v;                                      \
        if (v cmp *static_cast<const float*>(pc->aux)) {   \
            LOOP(pc->jump);                                \
        }                                                  \
        pc += 2;                                           \
        DISPATCH();                                        \
    } while (0)
L_AddLoopIfEqual:
    STEP_LOOP(*pc->a + *pc->b, ==);
L_AddLoopIfNotEqual:
    STEP_LOOP(*pc->a + *pc->b, !=);
L_AddLoopIfGreater:
    STEP_LOOP(*pc->a + *pc->b, >);
L_AddLoopIfLess:
    STEP_LOOP(*pc->a + *pc->b, <);
L_AddLoopIfGreaterEqual:
    STEP_LOOP(*pc->a + *pc->b, >=);
L_AddLoopIfLessEqual:
    STEP_LOOP(*pc->a + *pc->b, <=);
L_SubLoopIfEqual:
    STEP_LOOP(*pc->a - *pc->b, ==);
L_SubLoopIfNotEqual:
    STEP_LOOP(*pc->a - *pc->b, !=);
L_SubLoopIfGreater:
    STEP_LOOP(*pc->a - *pc->b, >);
L_SubLoopIfLess:
    STEP_LOOP(*pc->a - *pc->b, <);
L_SubLoopIfGreaterEqual:
    STEP_LOOP(*pc->a - *pc->b, >=);
L_SubLoopIfLessEqual:
    STEP_LOOP(*pc->a - *pc->b, <=);
#undef STEP_LOOP
L_Gosub:
    COUNT_STEP();
    // Pushes the index of the instruction after the Gosub; counting the step bounds runaway index
    // subroutines under a budget.
    it.returnStack.push_back(int32_t(pc - base) + 1);
    JUMP(pc->jump);
L_Return: {
    // Pops the address of the matching Gosub; the stack is cleared at stop, so an early stop
    // leaves nothing behind for the next run.
    int32_t back = it.returnStack.back();
    it.returnStack.pop_back();
    JUMP(back);
}
L_Move:
    *pc->dst = *pc->a;
    NEXT();
// The value goes to the variable through aux and also to dst, so an assignment can serve as an
// expression's value.
L_StoreVar: {
    const float v = *pc->a;
    *static_cast<float*>(pc->aux) = v;
    *pc->dst = v;
    NEXT();
}
L_Add:
    BINARY(x + y);
L_Sub:
    BINARY(x - y);
L_Mul:
    BINARY(x * y);
L_Div:
    // Float division: dividing by 0 gives an infinity or NaN under IEEE rules, unlike Rem, which
    // gives 0.
    BINARY(x / y);
L_Rem:
    BINARY(remainderOf(x, y));
L_Equal:
    BINARY(x == y ? 1.0f : 0.0f);
L_NotEqual:
    BINARY(x != y ? 1.0f : 0.0f);
L_Greater:
    BINARY(x > y ? 1.0f : 0.0f);
L_Less:
    BINARY(x < y ? 1.0f : 0.0f);
L_GreaterEqual:
    BINARY(x >= y ? 1.0f : 0.0f);
L_LessEqual:
    BINARY(x <= y ? 1.0f : 0.0f);
// The logical operators truncate first: 0.5 is false for them.
L_And:
    BINARY(toInt(x) != 0 && toInt(y) != 0 ? 1.0f : 0.0f);
L_Or:
    BINARY(toInt(x) != 0 || toInt(y) != 0 ? 1.0f : 0.0f);
L_Not:
    UNARY(toInt(x) == 0 ? 1.0f : 0.0f);
L_Negate:
    UNARY(-x);
L_Int:
    // Truncates toward zero with saturation: -2.7 gives -2, and NaN gives 0.
    UNARY(float(toInt(x)));
// Trigonometry and roots in double precision, stored as float.
L_Sin:
    UNARY(float(std::sin(double(x))));
L_Cos:
    UNARY(float(std::cos(double(x))));
L_Tan:
    UNARY(float(std::tan(double(x))));
L_Asin:
    UNARY(float(std::asin(double(x))));
L_Acos:
    UNARY(float(std::acos(double(x))));
L_Atan:
    UNARY(float(std::atan(double(x))));
L_Sqrt:
    UNARY(float(std::sqrt(double(x))));
L_Random0:
    *pc->dst = float(nextRandom(it) / 32767.0);
    NEXT();
L_Random2:
    BINARY(randomBetween(it, x, y));
L_Time:
    *pc->dst = float(platform::tickCount());
    NEXT();
// Elements outside the array read 0 and are never written.
L_LoadElem: {
    const Symbol* s = static_cast<const Symbol*>(pc->aux);
    // The unsigned compare also rejects negatives: index -1 becomes 4294967295 and reads 0.
    const int32_t k = toInt(*pc->a);
    *pc->dst = uint32_t(k) < uint32_t(s->size) ? s->storage[size_t(k)] : 0.0f;
    NEXT();
}
L_StoreElem: {
    Symbol* s = static_cast<Symbol*>(pc->aux);
    // The value is left in dst whether or not the index was in range.
    const float v = *pc->b;
    const int32_t k = toInt(*pc->a);
    if (uint32_t(k) < uint32_t(s->size)) s->storage[size_t(k)] = v;
    *pc->dst = v;
    NEXT();
}
L_LoadElemRem: {
    const Symbol* s = static_cast<const Symbol*>(pc->aux);
    // The index is reduced modulo the divisor held in jump before the bounds test: 13 with jump 10
    // reads element 3. A negative index stays negative under C++ % and reads 0.
    const int32_t k = toInt(*pc->a) % pc->jump;
    *pc->dst = uint32_t(k) < uint32_t(s->size) ? s->storage[size_t(k)] : 0.0f;
    NEXT();
}
L_StoreElemRem: {
    Symbol* s = static_cast<Symbol*>(pc->aux);
    const float v = *pc->b;
    const int32_t k = toInt(*pc->a) % pc->jump;
    if (uint32_t(k) < uint32_t(s->size)) s->storage[size_t(k)] = v;
    *pc->dst = v;
    NEXT();
}
L_IncVar: {
    // Increments the variable aux points to in place and leaves the new value in dst too.
    float* x = static_cast<float*>(pc->aux);
    const float v = *x + 1.0f;
    *x = v;
    *pc->dst = v;
    NEXT();
}
L_DecVar: {
    float* x = static_cast<float*>(pc->aux);
    const float v = *x - 1.0f;
    *x = v;
    *pc->dst = v;
    NEXT();
}
L_Sleep:
    // The stop flag is checked once the sleep returns, not during it.
    sleepFor(it, *pc->a);
    CHECK_STOP();
    NEXT();
L_Exit:
    if (it.options.exitEndsProcess) {
        // std::_Exit skips stdio cleanup, so stdout is flushed first or buffered script output
        // would be lost.
        fflush(stdout);
        std::_Exit(0);
    }
    status = RunStatus::Exited;
    goto stop;
L_Post:
    // A plain post discards the sink's answer; PostWait below stores it in dst as a float.
    postRecord(it, *static_cast<PostSpec*>(pc->aux));
    CHECK_STOP();
    NEXT();
L_PostWait:
    *pc->dst = float(postRecord(it, *static_cast<PostSpec*>(pc->aux)));
    CHECK_STOP();
    NEXT();

stop:
    // Every exit from the machine passes here, saving the remaining budget and emptying the return
    // stack.
    it.stepsLeft = steps;
    it.returnStack.clear();
    return status;

#undef DISPATCH
#undef NEXT
#undef JUMP
#undef LOOP
#undef COUNT_STEP
#undef CHECK_STOP
#undef BINARY
#undef UNARY
}
