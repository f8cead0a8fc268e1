// Local to the interpreter: only script/*.cpp include this header. The flat code
// the compiler (compiler.cpp) makes of a subtree and the machine (machine.cpp) runs.
//
// Registers are the nodes' own value fields and the symbols' values: an instruction
// names them by address. A result that only feeds an assignment to a variable or a
// branch goes straight there and skips its node, and a scalar variable read as an
// operand is used in place when nothing evaluated after it could change it first:
// neither is observable in the script.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "script/command_queue.h"
#include "script/interpreter.h"
#include "script/syntax_tree.h"

// The compiler relies on the order inside each group (a comparison's node kind picks
// its branch by offset, a fused step keeps its branch's offset).
#define VALDRIN_SCRIPT_OPS(X)                                                                 \
    X(End) X(Jump) X(JumpIfZero) X(LoopIfNonZero)                                             \
    /* if/while/for conditions that are comparisons, in the order of the node kinds */        \
    X(JumpUnlessEqual) X(JumpUnlessNotEqual) X(JumpUnlessGreater) X(JumpUnlessLess)           \
    X(JumpUnlessGreaterEqual) X(JumpUnlessLessEqual)                                          \
    X(LoopIfEqual) X(LoopIfNotEqual) X(LoopIfGreater) X(LoopIfLess)                           \
    X(LoopIfGreaterEqual) X(LoopIfLessEqual)                                                  \
    /* a loop's last step fused with its branch: x = a + b (or a - b); loop while x op c */  \
    X(AddLoopIfEqual) X(AddLoopIfNotEqual) X(AddLoopIfGreater) X(AddLoopIfLess)               \
    X(AddLoopIfGreaterEqual) X(AddLoopIfLessEqual)                                            \
    X(SubLoopIfEqual) X(SubLoopIfNotEqual) X(SubLoopIfGreater) X(SubLoopIfLess)               \
    X(SubLoopIfGreaterEqual) X(SubLoopIfLessEqual)                                            \
    X(Gosub) X(Return)                                                                        \
    X(Move) X(StoreVar) X(Add) X(Sub) X(Mul) X(Div) X(Rem)                                    \
    X(Equal) X(NotEqual) X(Greater) X(Less) X(GreaterEqual) X(LessEqual)                      \
    X(And) X(Or) X(Not) X(Negate) X(Int)                                                      \
    X(Sin) X(Cos) X(Tan) X(Asin) X(Acos) X(Atan) X(Sqrt) X(Random0) X(Random2) X(Time)        \
    X(LoadElem) X(StoreElem) X(IncVar) X(DecVar)                                              \
    /* an element whose index is a remainder by a constant: v[e % k] */                       \
    X(LoadElemRem) X(StoreElemRem)                                                            \
    X(Sleep) X(Exit) X(Post) X(PostWait)

enum Op : uint16_t {
#define VALDRIN_OP_ENUM(name) op##name,
    VALDRIN_SCRIPT_OPS(VALDRIN_OP_ENUM)
#undef VALDRIN_OP_ENUM
};

struct Instr {
    uint16_t op = opEnd;
    int32_t jump = -1;          // instruction index: jumps, loops, gosub; divisor of the *Rem ops
    float* dst = nullptr;       // result
    const float* a = nullptr;   // operands
    const float* b = nullptr;
    void* aux = nullptr;        // Symbol* for elements, float* for variables, PostSpec*
};

// A record prepared at compile time; only the argument values change per post.
struct PostSpec {
    CommandRecord record;
    const float* args[5] = {};
    bool wait = false;
    const char* cutName = nullptr;  // the whole name, when it had to be cut
    bool reported = false;          // the cut name was reported (the machine writes it)
};

// The code of one subtree. Post specs live in a deque: instructions point at them.
struct CompiledCode {
    std::vector<Instr> code;
    std::deque<PostSpec> posts;
};

// compiler.cpp: compiles the subtree at root into out (empty on entry), ending in End.
// Marks the subtree's nodes with their analysis flags on the way.
void compileSubtree(CompiledCode& out, SyntaxNode* root);

// machine.cpp: runs the code from its first instruction to End, an exit or the end
// of the step budget.
RunStatus execute(Interpreter& it, const CompiledCode& compiled);
