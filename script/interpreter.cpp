// The interpreter compiles a subtree once into flat register code and runs that.
// Registers are the nodes' own value fields and the symbols' values. A result that
// only feeds an assignment to a variable or a branch goes straight there and skips
// its node, and a scalar variable read as an operand is used in place when nothing
// evaluated after it could change it first: neither is observable in the script.
// The compiler walks the tree with a stack of its own (heap memory), and the code
// has no recursion: native stack use is the same for any script.
#include "script/interpreter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>

#include "core/diagnostics.h"
#include "platform/platform.h"

namespace {

// ---- code ----------------------------------------------------------------------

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
    bool reported = false;
};

const float kZero = 0.0f;
const float kOne = 1.0f;

// ---- analysis ------------------------------------------------------------------

enum : uint32_t {
    kAnalysed = 1,
    kStores = 2,          // assigns a variable or an element somewhere in the subtree
    kImpure = 4,          // stores, draws a random number, reads the clock or posts
    kIndexedUpdate = 8,   // an increment or compound assignment of an array element
};

bool isStoreKind(NodeKind k) {
    switch (k) {
        case NodeKind::Assign: case NodeKind::Increment: case NodeKind::Decrement:
        case NodeKind::AddAssign: case NodeKind::SubtractAssign: case NodeKind::DivideAssign:
        case NodeKind::MultiplyAssign: case NodeKind::RemainderAssign:
            return true;
        default:
            return false;
    }
}

bool isComparison(NodeKind k) { return k >= NodeKind::Equal && k <= NodeKind::LessEqual; }

// Post-order over the subtree without recursion (statement lists and left-associative
// operator chains are as deep as the script is long).
void analyse(SyntaxNode* root) {
    std::vector<std::pair<SyntaxNode*, bool>> stack;
    stack.emplace_back(root, false);
    while (!stack.empty()) {
        auto [n, expanded] = stack.back();
        stack.pop_back();
        if (!n || (n->flags & kAnalysed)) continue;
        if (!expanded) {
            stack.emplace_back(n, true);
            for (SyntaxNode* c : n->child)
                if (c && !(c->flags & kAnalysed)) stack.emplace_back(c, false);
            continue;
        }
        uint32_t f = kAnalysed;
        for (SyntaxNode* c : n->child)
            if (c) f |= c->flags & (kStores | kImpure | kIndexedUpdate);
        if (isStoreKind(n->kind)) {
            f |= kStores | kImpure;
            if (n->kind != NodeKind::Assign && n->child[0] && n->child[0]->child[0]) f |= kIndexedUpdate;
        }
        switch (n->kind) {
            case NodeKind::Random: case NodeKind::Time: case NodeKind::Load: case NodeKind::Delete:
            case NodeKind::New: case NodeKind::Status:
                f |= kImpure;
                break;
            default:
                break;
        }
        n->flags = f;
    }
}

bool stores(const SyntaxNode* n) { return n && (n->flags & kStores); }
bool impure(const SyntaxNode* n) { return n && (n->flags & kImpure); }

bool isScalarVariable(const SyntaxNode* n) {
    return n && (n->kind == NodeKind::Variable || n->kind == NodeKind::Target) && n->symbol &&
           !n->symbol->hasStorage();
}

// ---- compiler ------------------------------------------------------------------

enum class Branch : uint8_t { None, IfFalse, LoopTrue };

struct Frame {
    SyntaxNode* n = nullptr;
    float* dst = nullptr;       // where the node's result goes (its own value, or an assigned variable)
    int32_t stage = 0;
    int32_t mark = -1, mark2 = -1;
    uint32_t seqBegin = 0, seqEnd = 0;
    bool fold = false;          // the parent reads a scalar variable in place
    bool wantValue = true;
    Branch branch = Branch::None;
    bool branched = false;      // a comparison emitted the branch itself
    int32_t loopTarget = 0;
};

}  // namespace

struct CompiledCode {
    std::vector<Instr> code;
    std::deque<PostSpec> posts;
};

namespace {

class Compiler {
public:
    explicit Compiler(CompiledCode& out) : out_(out) {}

    void compile(SyntaxNode* root) {
        analyse(root);
        push(root, &root->value, false, true);
        while (!stack_.empty()) step();
        emit(opEnd);
        fuseLoopSteps();
    }

private:
    CompiledCode& out_;
    std::vector<Frame> stack_;
    std::vector<SyntaxNode*> items_;   // statements of the lists being compiled
    std::unordered_map<const SyntaxNode*, PostSpec*> posts_;

    int32_t here() const { return int32_t(out_.code.size()); }

    int32_t emit(Op op, float* dst = nullptr, const float* a = nullptr, const float* b = nullptr,
                 void* aux = nullptr, int32_t jump = -1) {
        Instr& i = out_.code.emplace_back();
        i.op = op;
        i.dst = dst;
        i.a = a;
        i.b = b;
        i.aux = aux;
        i.jump = jump;
        return int32_t(out_.code.size() - 1);
    }

    void patch(int32_t at, int32_t target) { out_.code[size_t(at)].jump = target; }

    void push(SyntaxNode* n, float* dst, bool fold, bool wantValue) {
        if (!n) return;
        Frame f;
        f.n = n;
        f.dst = dst;
        f.fold = fold;
        f.wantValue = wantValue;
        stack_.push_back(f);
    }
    void pushValue(SyntaxNode* n, bool fold) {
        if (n) push(n, &n->value, fold, true);
    }
    void pushVoid(SyntaxNode* n) {
        if (n) push(n, &n->value, false, false);
    }
    // A condition ends in a branch: IfFalse jumps (target patched by the parent, the
    // branch is the last instruction emitted), LoopTrue jumps back to the body.
    void pushCondition(SyntaxNode* n, Branch b, int32_t target) {
        if (!n) {
            if (b == Branch::IfFalse) emit(opJump);
            return;
        }
        Frame f;
        f.n = n;
        f.dst = &n->value;
        f.fold = true;
        f.branch = b;
        f.loopTarget = target;
        stack_.push_back(f);
    }

    // Where a child's value is after its code ran, as the parent pushed it.
    static const float* loc(const SyntaxNode* n, bool fold) {
        if (!n) return &kZero;
        if (fold && isScalarVariable(n)) return &n->symbol->value;
        return &n->value;
    }

    // A child may be read in place when no later sibling stores anything.
    static bool laterStores(const SyntaxNode* n, int k) {
        for (int j = k + 1; j < 5; ++j)
            if (stores(n->child[j])) return true;
        return false;
    }

    void finish() {
        Frame& f = stack_.back();
        if (f.branch == Branch::IfFalse && !f.branched)
            emit(opJumpIfZero, nullptr, loc(f.n, f.fold));
        else if (f.branch == Branch::LoopTrue && !f.branched)
            emit(opLoopIfNonZero, nullptr, loc(f.n, f.fold), nullptr, nullptr, f.loopTarget);
        stack_.pop_back();
    }

    // A node compiled twice (a loop condition, a repeated index) shares its record,
    // so a cut name is still reported once.
    PostSpec& newPost(const SyntaxNode* n, uint8_t cls, bool wait) {
        PostSpec*& known = posts_[n];
        if (known) return *known;
        PostSpec& p = out_.posts.emplace_back();
        known = &p;
        p.record.state = cls;
        p.wait = wait;
        if (n->symbol && !setCommandName(p.record, n->symbol->name.c_str())) p.cutName = n->symbol->name.c_str();
        return p;
    }

    static uint8_t commandClass(NodeKind k) {
        switch (k) {
            case NodeKind::ObjectCommand: return kClassObject;
            case NodeKind::TexgfxCommand: return kClassTexgfx;
            case NodeKind::WaterCommand: return kClassWater;
            case NodeKind::ParticleCommand: return kClassParticle;
            case NodeKind::FlareCommand: return kClassFlare;
            case NodeKind::LightCommand: return kClassLight;
            case NodeKind::SkyboxCommand: return kClassSkybox;
            case NodeKind::FramerCommand: return kClassFramer;
            case NodeKind::DeformCommand: return kClassDeform;
            case NodeKind::RadioCommand: return kClassRadio;
            case NodeKind::BloomCommand: return kClassBloom;
            case NodeKind::BlurCommand: return kClassBlur;
            case NodeKind::ShadowCommand: return kClassShadow;
            case NodeKind::CsgCommand: return kClassCsg;
            case NodeKind::FluidCommand: return kClassFluid;
            case NodeKind::GlowCommand: return kClassGlow;
            case NodeKind::Load: return kClassLoad;
            case NodeKind::Delete: return kClassDelete;
            case NodeKind::New: return kClassNew;
            case NodeKind::Status: return kClassStatus;
            default: return kClassScene;
        }
    }

    static Op binaryOp(NodeKind k) {
        switch (k) {
            case NodeKind::Add: case NodeKind::AddAssign: return opAdd;
            case NodeKind::Subtract: case NodeKind::SubtractAssign: return opSub;
            case NodeKind::Multiply: case NodeKind::MultiplyAssign: return opMul;
            case NodeKind::Divide: case NodeKind::DivideAssign: return opDiv;
            case NodeKind::Remainder: case NodeKind::RemainderAssign: return opRem;
            case NodeKind::And: return opAnd;
            case NodeKind::Or: return opOr;
            default: return Op(opEqual + (int(k) - int(NodeKind::Equal)));
        }
    }

    static Op unaryOp(NodeKind k) {
        switch (k) {
            case NodeKind::Sin: return opSin;
            case NodeKind::Cos: return opCos;
            case NodeKind::Tan: return opTan;
            case NodeKind::Asin: return opAsin;
            case NodeKind::Acos: return opAcos;
            case NodeKind::Atan: return opAtan;
            case NodeKind::Sqrt: return opSqrt;
            case NodeKind::Negate: return opNegate;
            case NodeKind::Not: return opNot;
            default: return opInt;
        }
    }

    // The divisor of an index e % k with a constant k that the element operations
    // can apply themselves, or 0. Below 2^24 the remainder survives the trip
    // through a float unchanged; 0, 1 and -1 are left to the general path.
    static int32_t constantDivisor(const SyntaxNode* index) {
        if (!index || index->kind != NodeKind::Remainder || !index->child[0] || !index->child[1] ||
            index->child[1]->kind != NodeKind::Number)
            return 0;
        int32_t k = truncateToInt(index->child[1]->value);
        return (k >= 2 && k <= (1 << 24)) || (k <= -2 && k >= -(1 << 24)) ? k : 0;
    }

    static bool isLoopBranch(uint16_t op) { return op >= opLoopIfEqual && op <= opLoopIfLessEqual; }

    // A loop whose last step computes the value its branch tests (i++ then i < n)
    // runs both in one instruction, when nothing jumps to the branch itself. The
    // branch stays behind, never reached: the fused step skips it when the loop ends.
    void fuseLoopSteps() {
        std::vector<Instr>& code = out_.code;
        std::vector<bool> target(code.size() + 1, false);
        for (size_t i = 0; i < code.size(); ++i) {
            const uint16_t op = code[i].op;
            if (op == opJump || op == opJumpIfZero || op == opLoopIfNonZero || op == opGosub ||
                (op >= opJumpUnlessEqual && op <= opLoopIfLessEqual))
                target[size_t(code[i].jump)] = true;
            if (op == opGosub) target[i + 1] = true;
        }
        for (size_t k = 0; k + 1 < code.size(); ++k) {
            Instr& step = code[k];
            const Instr& branch = code[k + 1];
            if (!isLoopBranch(branch.op) || target[k + 1]) continue;
            bool subtract;
            const float* a;
            const float* b;
            if ((step.op == opAdd || step.op == opSub) && step.dst == branch.a) {
                subtract = step.op == opSub;
                a = step.a;
                b = step.b;
            } else if ((step.op == opIncVar || step.op == opDecVar) && step.dst == step.aux &&
                       step.dst == branch.a) {
                subtract = step.op == opDecVar;
                a = step.dst;
                b = &kOne;
            } else {
                continue;
            }
            Instr fused;
            fused.op = uint16_t((subtract ? opSubLoopIfEqual : opAddLoopIfEqual) + (branch.op - opLoopIfEqual));
            fused.dst = step.dst;
            fused.a = a;
            fused.b = b;
            fused.aux = const_cast<float*>(branch.b);
            fused.jump = branch.jump;
            step = fused;
        }
    }

    // One step of the node on top of the stack: emit what comes before its next
    // child and push that child, or emit its tail and pop it.
    void step() {
        const size_t fi = stack_.size() - 1;
        const Frame f = stack_[fi];
        SyntaxNode* n = f.n;
        SyntaxNode* const* c = n->child;
        const int stage = stack_[fi].stage++;

        switch (n->kind) {
            // Sequence: earlier statements, then the last. Lists are left-deep, one level
            // per statement: the whole chain is unrolled here into one frame.
            case NodeKind::Sequence: {
                if (stage == 0) {
                    size_t begin = items_.size();
                    SyntaxNode* p = n;
                    for (; p && p->kind == NodeKind::Sequence; p = p->child[0])
                        if (p->child[1]) items_.push_back(p->child[1]);
                    if (p) items_.push_back(p);
                    std::reverse(items_.begin() + long(begin), items_.end());
                    stack_[fi].seqBegin = uint32_t(begin);
                    stack_[fi].seqEnd = uint32_t(items_.size());
                    stack_[fi].mark = int32_t(begin);
                }
                Frame& g = stack_[fi];
                if (uint32_t(g.mark) < g.seqEnd) {
                    SyntaxNode* s = items_[size_t(g.mark++)];
                    pushVoid(s);
                    return;
                }
                items_.resize(g.seqBegin);
                return finish();
            }

            case NodeKind::Empty: case NodeKind::Print: case NodeKind::ErrorStatement:
                return finish();

            case NodeKind::Number:
                if (f.wantValue && f.dst != &n->value) emit(opMove, f.dst, &n->value);
                return finish();

            case NodeKind::ExpressionStatement:
                if (stage == 0) return pushVoid(c[0]);
                return finish();

            // while (cond) body. The condition is compiled twice: once to enter, once
            // after the body to close the loop with a single branch per iteration.
            case NodeKind::While:
                if (stage == 0) return pushCondition(c[0], Branch::IfFalse, 0);
                if (stage == 1) {
                    stack_[fi].mark = here() - 1;
                    stack_[fi].mark2 = here();
                    return pushVoid(c[1]);
                }
                if (stage == 2) return pushCondition(c[0], Branch::LoopTrue, f.mark2);
                patch(f.mark, here());
                return finish();

            // for (init; cond; step) body, laid out like while.
            case NodeKind::For:
                if (stage == 0) return pushVoid(c[0]);
                if (stage == 1) return pushCondition(c[1], Branch::IfFalse, 0);
                if (stage == 2) {
                    stack_[fi].mark = here() - 1;
                    stack_[fi].mark2 = here();
                    return pushVoid(c[3]);
                }
                if (stage == 3) return pushVoid(c[2]);
                if (stage == 4) return pushCondition(c[1], Branch::LoopTrue, f.mark2);
                patch(f.mark, here());
                return finish();

            case NodeKind::If:
                if (stage == 0) return pushCondition(c[0], Branch::IfFalse, 0);
                if (stage == 1) {
                    stack_[fi].mark = here() - 1;
                    return pushVoid(c[1]);
                }
                patch(f.mark, here());
                return finish();

            case NodeKind::IfElse:
                if (stage == 0) return pushCondition(c[0], Branch::IfFalse, 0);
                if (stage == 1) {
                    stack_[fi].mark = here() - 1;
                    return pushVoid(c[1]);
                }
                if (stage == 2) {
                    stack_[fi].mark2 = emit(opJump);
                    patch(f.mark, here());
                    return pushVoid(c[2]);
                }
                patch(f.mark2, here());
                return finish();

            case NodeKind::Sleep:
                if (stage == 0) return pushValue(c[0], true);
                emit(opSleep, nullptr, loc(c[0], true));
                return finish();

            case NodeKind::Exit:
                emit(opExit);
                return finish();

            // Scene statements: children 0-4 become a0-a4 of a record posted without
            // waiting. Load, delete, new and status wait for their result.
            case NodeKind::ObjectCommand: case NodeKind::DeformCommand: case NodeKind::SceneCommand:
            case NodeKind::SkyboxCommand: case NodeKind::FlareCommand: case NodeKind::LightCommand:
            case NodeKind::WaterCommand: case NodeKind::BloomCommand: case NodeKind::BlurCommand:
            case NodeKind::ShadowCommand: case NodeKind::CsgCommand: case NodeKind::GlowCommand:
            case NodeKind::FluidCommand: case NodeKind::FramerCommand: case NodeKind::TexgfxCommand:
            case NodeKind::ParticleCommand: case NodeKind::RadioCommand:
            case NodeKind::Load: case NodeKind::Delete: case NodeKind::New: case NodeKind::Status: {
                if (stage < 5) return pushValue(c[stage], !laterStores(n, stage));
                bool wait = n->kind == NodeKind::Load || n->kind == NodeKind::Delete ||
                            n->kind == NodeKind::New || n->kind == NodeKind::Status;
                PostSpec& p = newPost(n, commandClass(n->kind), wait);
                if (wait) p.record.a0 = -1.0f;   // no argument
                for (int k = 0; k < 5; ++k) p.args[k] = nullptr;
                for (int k = 0; k < 5; ++k)
                    if (c[k]) p.args[k] = loc(c[k], !laterStores(n, k));
                if (wait) {
                    emit(opPostWait, f.dst, nullptr, nullptr, &p);
                } else {
                    emit(opPost, nullptr, nullptr, nullptr, &p);
                    n->value = 0;
                    if (f.wantValue && f.dst != &n->value) emit(opMove, f.dst, &n->value);
                }
                return finish();
            }

            case NodeKind::Sin: case NodeKind::Cos: case NodeKind::Tan: case NodeKind::Asin:
            case NodeKind::Acos: case NodeKind::Atan: case NodeKind::Sqrt: case NodeKind::Negate:
            case NodeKind::Not: case NodeKind::Int:
                if (stage == 0) return pushValue(c[0], true);
                emit(unaryOp(n->kind), f.dst, loc(c[0], true));
                return finish();

            // random, or random(low, high): low is evaluated before high.
            case NodeKind::Random:
                if (!c[0] && !c[1]) {
                    emit(opRandom0, f.dst);
                    return finish();
                }
                if (stage == 0) return pushValue(c[0], !stores(c[1]));
                if (stage == 1) return pushValue(c[1], true);
                emit(opRandom2, f.dst, loc(c[0], !stores(c[1])), loc(c[1], true));
                return finish();

            case NodeKind::Time:
                emit(opTime, f.dst);
                return finish();

            // Two operands, left then right. A comparison that decides a branch
            // branches itself.
            case NodeKind::Equal: case NodeKind::NotEqual: case NodeKind::Greater: case NodeKind::Less:
            case NodeKind::GreaterEqual: case NodeKind::LessEqual: case NodeKind::Add:
            case NodeKind::Subtract: case NodeKind::Multiply: case NodeKind::Divide:
            case NodeKind::Remainder: case NodeKind::And: case NodeKind::Or: {
                if (stage == 0) return pushValue(c[0], !stores(c[1]));
                if (stage == 1) return pushValue(c[1], true);
                const float* a = loc(c[0], !stores(c[1]));
                const float* b = loc(c[1], true);
                if (f.branch != Branch::None && isComparison(n->kind)) {
                    int k = int(n->kind) - int(NodeKind::Equal);
                    if (f.branch == Branch::IfFalse)
                        emit(Op(opJumpUnlessEqual + k), nullptr, a, b);
                    else
                        emit(Op(opLoopIfEqual + k), nullptr, a, b, nullptr, f.loopTarget);
                    stack_[fi].branched = true;
                } else {
                    emit(binaryOp(n->kind), f.dst, a, b);
                }
                return finish();
            }

            // A variable, or an element of an array (index truncated toward zero). An
            // index on a name that is no array is never evaluated.
            case NodeKind::Variable: case NodeKind::Target: {
                Symbol* s = n->symbol;
                if (!s) {
                    emit(opMove, f.dst, &kZero);
                } else if (!s->hasStorage()) {
                    if (!f.fold && f.wantValue) emit(opMove, f.dst, &s->value);
                } else if (!c[0]) {
                    emit(opMove, f.dst, &kZero);   // an array name without an index reads 0
                } else if (int32_t k = constantDivisor(c[0])) {
                    SyntaxNode* dividend = c[0]->child[0];
                    if (stage == 0) return pushValue(dividend, true);
                    emit(opLoadElemRem, f.dst, loc(dividend, true), nullptr, s, k);
                } else {
                    if (stage == 0) return pushValue(c[0], true);
                    emit(opLoadElem, f.dst, loc(c[0], true), nullptr, s);
                }
                return finish();
            }

            case NodeKind::Assign:
                return compileAssign(f, stage);

            case NodeKind::Increment: case NodeKind::Decrement:
            case NodeKind::AddAssign: case NodeKind::SubtractAssign: case NodeKind::DivideAssign:
            case NodeKind::MultiplyAssign: case NodeKind::RemainderAssign:
                return compileUpdate(f, fi, stage);

            case NodeKind::ExpressionList:
                if (stage == 0) return pushVoid(c[0]);
                if (stage == 1) return pushVoid(c[1]);
                return finish();

            // A call evaluates its arguments and runs no body; its value stays 0.
            case NodeKind::Call:
                if (stage == 0) return pushVoid(c[0]);
                n->value = 0;
                if (f.wantValue && f.dst != &n->value) emit(opMove, f.dst, &n->value);
                return finish();
        }
        return finish();
    }

    // target = value: the value first, then the target's index (evaluated only now).
    void compileAssign(const Frame& f, int stage) {
        SyntaxNode* n = f.n;
        SyntaxNode* t = n->child[0];
        SyntaxNode* v = n->child[1];
        Symbol* s = t ? t->symbol : nullptr;
        if (s && !s->hasStorage()) {
            if (!f.wantValue) {
                // A statement: the value is computed straight into the variable.
                if (stage == 0) {
                    if (v) return push(v, &s->value, false, true);
                    emit(opMove, &s->value, &kZero);
                }
                return finish();
            }
            if (stage == 0) return pushValue(v, true);
            emit(opStoreVar, f.dst, loc(v, true), nullptr, &s->value);
            return finish();
        }
        SyntaxNode* index = (s && t) ? t->child[0] : nullptr;
        if (index) {
            const int32_t k = constantDivisor(index);
            SyntaxNode* at = k ? index->child[0] : index;
            if (stage == 0) return pushValue(v, !stores(index));
            if (stage == 1) return pushValue(at, true);
            emit(k ? opStoreElemRem : opStoreElem, f.dst, loc(at, true), loc(v, !stores(index)), s, k ? k : -1);
            return finish();
        }
        // No element to write (an array name without an index): the store is dropped.
        if (stage == 0) return pushValue(v, true);
        if (f.wantValue) emit(opMove, f.dst, loc(v, true));
        return finish();
    }

    // ++, --, +=, -=, *=, /=, %=: read the target, evaluate the value, store the new
    // value. An element's index is evaluated for the read and again for the store.
    void compileUpdate(const Frame& f, size_t fi, int stage) {
        SyntaxNode* n = f.n;
        SyntaxNode* t = n->child[0];
        SyntaxNode* v = n->child[1];
        Symbol* s = t ? t->symbol : nullptr;
        const bool step = n->kind == NodeKind::Increment || n->kind == NodeKind::Decrement;
        const Op op = n->kind == NodeKind::Increment   ? opAdd
                      : n->kind == NodeKind::Decrement ? opSub
                                                       : binaryOp(n->kind);
        const float* value = step ? &kOne : loc(v, true);

        if (s && !s->hasStorage()) {
            if (step) {
                emit(n->kind == NodeKind::Increment ? opIncVar : opDecVar, f.wantValue ? f.dst : &s->value,
                     nullptr, nullptr, &s->value);
                return finish();
            }
            // The target is read before the value; when the value may change the
            // variable, the read is kept in the target's node.
            const bool capture = stores(v);
            if (stage == 0) {
                if (capture) emit(opMove, &t->value, &s->value);
                return pushValue(v, true);
            }
            emit(op, &s->value, capture ? &t->value : &s->value, value);
            if (f.wantValue && f.dst != &s->value) emit(opMove, f.dst, &s->value);
            return finish();
        }

        SyntaxNode* index = (s && t) ? t->child[0] : nullptr;
        if (!index) {
            // No element (an array name without an index): reads 0, the store is dropped.
            if (stage == 0 && !step) return pushValue(v, true);
            emit(op, f.dst, &kZero, value);
            return finish();
        }

        // When the index has no effects and the value stores nothing, evaluating the
        // index again would give the same element: once is enough.
        const bool once = !impure(index) && (step || !stores(v));
        // Nested element updates inside the index would double at every level if the
        // index were copied: such an index becomes a subroutine run twice.
        const bool subroutine = !once && (index->flags & kIndexedUpdate);
        const float* at = loc(index, true);

        if (stage == 0) {
            if (subroutine) {
                stack_[fi].mark = emit(opJump);
                stack_[fi].mark2 = here();
            }
            return pushValue(index, true);
        }
        if (stage == 1) {
            if (subroutine) {
                emit(opReturn);
                patch(f.mark, here());
                emit(opGosub, nullptr, nullptr, nullptr, nullptr, f.mark2);
            }
            emit(opLoadElem, &t->value, at, nullptr, s);
            if (!step) return pushValue(v, true);
        }
        if (stage <= 2) {
            emit(op, &n->value, &t->value, value);
            if (subroutine) {
                emit(opGosub, nullptr, nullptr, nullptr, nullptr, f.mark2);
            } else if (!once) {
                stack_[fi].stage = 3;
                return pushValue(index, true);
            }
        }
        emit(opStoreElem, f.dst, at, &n->value, s);
        return finish();
    }
};

// ---- running -------------------------------------------------------------------

float remainderOf(float left, float right) {
    int32_t a = truncateToInt(left), b = truncateToInt(right);
    // A divisor of 0 gives 0; so does -1, whose remainder is always 0 (and
    // INT_MIN % -1 would trap).
    if (b == 0 || b == -1) return 0.0f;
    return float(a % b);
}

float randomBetween(Interpreter& it, float lowValue, float highValue) {
    int64_t low = truncateToInt(lowValue), high = truncateToInt(highValue);
    if (high < low) std::swap(low, high);
    int64_t span = high - low + 1;   // 1 to 2^32: no overflow in 64 bits
    return float(low + nextRandom(it) % span);
}

int postRecord(Interpreter& it, PostSpec& p) {
    CommandRecord rec = p.record;
    float* slots[5] = {&rec.a0, &rec.a1, &rec.a2, &rec.a3, &rec.a4};
    for (int k = 0; k < 5; ++k)
        if (p.args[k]) *slots[k] = *p.args[k];
    if (p.cutName && !p.reported) {
        p.reported = true;
        debugPrint("script: name '%s' is longer than %d characters, sent as '%s'", p.cutName,
                   kCommandNameSize - 1, rec.name);
    }
    if (!it.options.sink.post) return 0;
    return it.options.sink.post(it.options.sink.context, rec, p.wait);
}

void sleepFor(Interpreter& it, float duration) {
    int ms = truncateToInt(duration);
    if (ms < 0) ms = 0;
    if (it.options.sleep)
        it.options.sleep(it.options.sleepContext, ms);
    else
        platform::sleepMs(ms);
}

// Threaded dispatch: every handler jumps straight to the next one.
RunStatus execute(Interpreter& it, const CompiledCode& compiled) {
    static const void* const labels[] = {
#define VALDRIN_OP_LABEL(name) &&L_##name,
        VALDRIN_SCRIPT_OPS(VALDRIN_OP_LABEL)
#undef VALDRIN_OP_LABEL
    };
    const Instr* const base = compiled.code.data();
    const Instr* pc = base;
    uint64_t steps = it.stepsLeft;
    RunStatus status = RunStatus::Finished;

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
#define COUNT_STEP()                          \
    do {                                      \
        if (steps == 0) {                     \
            status = RunStatus::BudgetSpent;  \
            goto stop;                        \
        }                                     \
        --steps;                              \
    } while (0)
#define LOOP(to)      \
    do {              \
        COUNT_STEP(); \
        JUMP(to);     \
    } while (0)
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

    DISPATCH();

L_End:
    goto stop;
L_Jump:
    JUMP(pc->jump);
L_JumpIfZero:
    if (*pc->a == 0.0f) JUMP(pc->jump);
    NEXT();
L_LoopIfNonZero:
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
    it.returnStack.push_back(int32_t(pc - base) + 1);
    JUMP(pc->jump);
L_Return: {
    int32_t back = it.returnStack.back();
    it.returnStack.pop_back();
    JUMP(back);
}
L_Move:
    *pc->dst = *pc->a;
    NEXT();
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
    BINARY(truncateToInt(x) != 0 && truncateToInt(y) != 0 ? 1.0f : 0.0f);
L_Or:
    BINARY(truncateToInt(x) != 0 || truncateToInt(y) != 0 ? 1.0f : 0.0f);
L_Not:
    UNARY(truncateToInt(x) == 0 ? 1.0f : 0.0f);
L_Negate:
    UNARY(-x);
L_Int:
    UNARY(float(truncateToInt(x)));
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
    const int32_t k = truncateToInt(*pc->a);
    *pc->dst = uint32_t(k) < uint32_t(s->size) ? s->storage[size_t(k)] : 0.0f;
    NEXT();
}
L_StoreElem: {
    Symbol* s = static_cast<Symbol*>(pc->aux);
    const float v = *pc->b;
    const int32_t k = truncateToInt(*pc->a);
    if (uint32_t(k) < uint32_t(s->size)) s->storage[size_t(k)] = v;
    *pc->dst = v;
    NEXT();
}
L_LoadElemRem: {
    const Symbol* s = static_cast<const Symbol*>(pc->aux);
    const int32_t k = truncateToInt(*pc->a) % pc->jump;
    *pc->dst = uint32_t(k) < uint32_t(s->size) ? s->storage[size_t(k)] : 0.0f;
    NEXT();
}
L_StoreElemRem: {
    Symbol* s = static_cast<Symbol*>(pc->aux);
    const float v = *pc->b;
    const int32_t k = truncateToInt(*pc->a) % pc->jump;
    if (uint32_t(k) < uint32_t(s->size)) s->storage[size_t(k)] = v;
    *pc->dst = v;
    NEXT();
}
L_IncVar: {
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
    sleepFor(it, *pc->a);
    NEXT();
L_Exit:
    if (it.options.exitEndsProcess) {
        fflush(stdout);
        std::_Exit(0);
    }
    status = RunStatus::Exited;
    goto stop;
L_Post:
    postRecord(it, *static_cast<PostSpec*>(pc->aux));
    NEXT();
L_PostWait:
    *pc->dst = float(postRecord(it, *static_cast<PostSpec*>(pc->aux)));
    NEXT();

stop:
    it.stepsLeft = steps;
    it.returnStack.clear();
    return status;

#undef DISPATCH
#undef NEXT
#undef JUMP
#undef LOOP
#undef COUNT_STEP
#undef BINARY
#undef UNARY
}

}  // namespace

Interpreter::Interpreter() = default;
Interpreter::~Interpreter() = default;

void startInterpreter(Interpreter& interp, ScriptProgram& program, const ScriptRunOptions& options) {
    interp.program = &program;
    interp.options = options;
    interp.stepsLeft = options.stepBudget ? options.stepBudget : UINT64_MAX;
    interp.compiled.clear();
    seedRandom(interp, uint32_t(std::time(nullptr)));
}

void seedRandom(Interpreter& interp, uint32_t seed) { interp.randomState = seed; }

// The classic 15-bit linear congruential generator.
int nextRandom(Interpreter& interp) {
    interp.randomState = interp.randomState * 1103515245u + 12345u;
    return int((interp.randomState >> 16) & 0x7fff);
}

RunStatus evaluate(Interpreter& interp, SyntaxNode* node) {
    if (!node) return RunStatus::Finished;
    std::unique_ptr<CompiledCode>& code = interp.compiled[node];
    if (!code) {
        code = std::make_unique<CompiledCode>();
        Compiler(*code).compile(node);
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
    int32_t k = truncateToInt(index->value);
    if (uint32_t(k) < uint32_t(s->size)) s->storage[size_t(k)] = value;
}

RunStatus runScript(ScriptProgram& program, const ScriptRunOptions& options) {
    Interpreter interp;
    startInterpreter(interp, program, options);
    return evaluate(interp, program.root);
}
