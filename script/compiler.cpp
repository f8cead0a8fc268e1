// The compiler: turns a subtree into the flat code of bytecode.h, once per subtree.
// It walks the tree with a stack of frames of its own (heap memory), one per node
// being compiled, so that neither long statement lists nor the deepest nesting the
// parser accepts grow the native stack.
#include <algorithm>
#include <unordered_map>
#include <vector>

#include "script/bytecode.h"

namespace {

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

// ---- stages --------------------------------------------------------------------

// A frame's stage names the step of its node that runs next. Every step advances it
// by one, so a shape's stages run in the order they are listed here; a step whose
// child is absent pushes nothing and the next stage follows at once. Each step
// either emits what comes before a child and pushes that child, or emits the node's
// tail and pops it.
enum SequenceStage { SequenceUnroll, SequenceStatements };   // the second repeats per statement
enum ExpressionStatementStage { StatementExpression, StatementDone };
// A loop tests its condition on entry (a branch past the loop), then once more after
// the body to branch back to the body's top (LoopBack); the entry branch lands at Exit.
enum WhileStage { WhileCondition, WhileBody, WhileLoopBack, WhileExit };
enum ForStage { ForInit, ForCondition, ForBody, ForStep, ForLoopBack, ForExit };
// The condition's branch skips the then statement; Join is where both paths meet.
enum IfStage { IfCondition, IfThen, IfJoin };
enum IfElseStage { IfElseCondition, IfElseThen, IfElseOtherwise, IfElseJoin };
enum SleepStage { SleepDuration, SleepEmit };
enum PrintStage { PrintValue, PrintPost };
// Children 0-4 in order (any may be absent), then the record.
enum CommandStage { CommandArgument0, CommandArgument1, CommandArgument2, CommandArgument3,
                    CommandArgument4, CommandPost };
enum UnaryStage { UnaryOperand, UnaryEmit };
enum RandomStage { RandomLow, RandomHigh, RandomEmit };
enum BinaryStage { BinaryLeft, BinaryRight, BinaryEmit };
enum ElementReadStage { ElementIndex, ElementLoad };
// A variable (or a name without storage to write) assigned or updated.
enum AssignStage { AssignValue, AssignStore };
enum UpdateStage { UpdateValue, UpdateApply };
// An array element assigned or updated.
enum ElementAssignStage { ElementAssignValue, ElementAssignIndex, ElementAssignStore };
enum ElementUpdateStage { ElementUpdateIndex, ElementUpdateRead, ElementUpdateApply, ElementUpdateStore };
enum ListStage { ListHead, ListTail, ListDone };
enum CallStage { CallArguments, CallValue };

// ---- compiler ------------------------------------------------------------------

enum class Branch : uint8_t { None, IfFalse, LoopTrue };

struct Frame {
    SyntaxNode* n = nullptr;
    float* dst = nullptr;       // where the node's result goes (its own value, or an assigned variable)
    int32_t stage = 0;          // one of its shape's stages above
    int32_t mark = -1, mark2 = -1;
    uint32_t seqBegin = 0, seqEnd = 0;
    bool fold = false;          // the parent reads a scalar variable in place
    bool wantValue = true;
    Branch branch = Branch::None;
    bool branched = false;      // a comparison emitted the branch itself
    int32_t loopTarget = 0;
};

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
        p.record.line = n->line;
        p.wait = wait;
        if (n->symbol && !setCommandName(p.record, n->symbol->name.c_str())) p.cutName = n->symbol->name.c_str();
        return p;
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
        int32_t k = toInt(index->child[1]->value);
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

    // One step of the node on top of the stack: the step its stage names.
    void step() {
        const size_t fi = stack_.size() - 1;
        const Frame f = stack_[fi];
        SyntaxNode* n = f.n;
        SyntaxNode* const* c = n->child;
        const int stage = stack_[fi].stage++;

        switch (n->kind) {
            // statement_list: statement_list statement
            // Lists are left-deep, one level per statement: the whole chain is unrolled
            // into this one frame, which then compiles one statement per step.
            case NodeKind::Sequence: {
                if (stage == SequenceUnroll) {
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
                g.stage = SequenceStatements;   // until the last statement is done
                if (uint32_t(g.mark) < g.seqEnd) {
                    SyntaxNode* s = items_[size_t(g.mark++)];
                    pushVoid(s);
                    return;
                }
                items_.resize(g.seqBegin);
                return finish();
            }

            // statement: ";" | "array" identifier "[" NUMBER "]" ";" | error ";"
            case NodeKind::Empty: case NodeKind::ErrorStatement:
                return finish();

            // statement: "print" expression ";" | "print" '"' identifier '"' ";"
            // The value (or the named variable's) goes to the renderer like a command,
            // which prints it in order with everything sent before.
            case NodeKind::Print: {
                if (stage == PrintValue && c[0]) return pushValue(c[0], true);
                PostSpec& p = newPost(n, kClassPrint, false);   // PrintPost
                Symbol* s = c[0] ? nullptr : n->symbol;
                if (c[0]) {
                    p.args[0] = loc(c[0], true);
                } else if (s && s->hasStorage()) {
                    p.record.a1 = float(s->size);
                    p.record.a2 = 1;   // an array has no value of its own: its size is printed
                } else if (s) {
                    p.args[0] = &s->value;
                }
                emit(opPost, nullptr, nullptr, nullptr, &p);
                return finish();
            }

            // simple_expression: NUMBER
            case NodeKind::Number:
                if (f.wantValue && f.dst != &n->value) emit(opMove, f.dst, &n->value);
                return finish();

            // statement: expression ";"
            case NodeKind::ExpressionStatement:
                if (stage == StatementExpression) return pushVoid(c[0]);
                return finish();   // StatementDone

            // while_statement: "while" "(" condition ")" body
            // The condition is compiled twice: once to enter, once after the body to
            // close the loop with a single branch per iteration.
            case NodeKind::While:
                if (stage == WhileCondition) return pushCondition(c[0], Branch::IfFalse, 0);
                if (stage == WhileBody) {
                    stack_[fi].mark = here() - 1;   // the entry branch
                    stack_[fi].mark2 = here();
                    return pushVoid(c[1]);
                }
                if (stage == WhileLoopBack) return pushCondition(c[0], Branch::LoopTrue, f.mark2);
                patch(f.mark, here());   // WhileExit
                return finish();

            // while_statement: "for" "(" init ";" condition ";" step ")" body
            // Laid out like while.
            case NodeKind::For:
                if (stage == ForInit) return pushVoid(c[0]);
                if (stage == ForCondition) return pushCondition(c[1], Branch::IfFalse, 0);
                if (stage == ForBody) {
                    stack_[fi].mark = here() - 1;   // the entry branch
                    stack_[fi].mark2 = here();
                    return pushVoid(c[3]);
                }
                if (stage == ForStep) return pushVoid(c[2]);
                if (stage == ForLoopBack) return pushCondition(c[1], Branch::LoopTrue, f.mark2);
                patch(f.mark, here());   // ForExit
                return finish();

            // if_statement: "if" "(" condition ")" statement
            case NodeKind::If:
                if (stage == IfCondition) return pushCondition(c[0], Branch::IfFalse, 0);
                if (stage == IfThen) {
                    stack_[fi].mark = here() - 1;   // the branch past the statement
                    return pushVoid(c[1]);
                }
                patch(f.mark, here());   // IfJoin
                return finish();

            // if_statement: "if" "(" condition ")" statement "else" statement
            case NodeKind::IfElse:
                if (stage == IfElseCondition) return pushCondition(c[0], Branch::IfFalse, 0);
                if (stage == IfElseThen) {
                    stack_[fi].mark = here() - 1;   // the branch to the else statement
                    return pushVoid(c[1]);
                }
                if (stage == IfElseOtherwise) {
                    stack_[fi].mark2 = emit(opJump);
                    patch(f.mark, here());
                    return pushVoid(c[2]);
                }
                patch(f.mark2, here());   // IfElseJoin
                return finish();

            // statement: "sleep" expression ";"
            case NodeKind::Sleep:
                if (stage == SleepDuration) return pushValue(c[0], true);
                emit(opSleep, nullptr, loc(c[0], true));   // SleepEmit
                return finish();

            // statement: "exit" ";"
            case NodeKind::Exit:
                emit(opExit);
                return finish();

            // scene_statement: command [element] name arguments ";"  (also load, new, delete, status)
            // Children 0-4 become a0-a4 of a record posted without waiting. Load,
            // delete, new and status wait for their result.
            case NodeKind::ObjectCommand: case NodeKind::DeformCommand: case NodeKind::SceneCommand:
            case NodeKind::SkyboxCommand: case NodeKind::FlareCommand: case NodeKind::LightCommand:
            case NodeKind::WaterCommand: case NodeKind::BloomCommand: case NodeKind::BlurCommand:
            case NodeKind::ShadowCommand: case NodeKind::CsgCommand: case NodeKind::GlowCommand:
            case NodeKind::FluidCommand: case NodeKind::FramerCommand: case NodeKind::TexgfxCommand:
            case NodeKind::ParticleCommand: case NodeKind::RadioCommand:
            case NodeKind::Load: case NodeKind::Delete: case NodeKind::New: case NodeKind::Status: {
                if (stage <= CommandArgument4) {
                    const int k = stage - CommandArgument0;
                    return pushValue(c[k], !laterStores(n, k));
                }
                // CommandPost
                bool wait = n->kind == NodeKind::Load || n->kind == NodeKind::Delete ||
                            n->kind == NodeKind::New || n->kind == NodeKind::Status;
                PostSpec& p = newPost(n, uint8_t(commandClassOf(n->kind)), wait);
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

            // simple_expression: "-" operand | "!" operand | function "(" expression ")"  (int, sin … sqrt)
            case NodeKind::Sin: case NodeKind::Cos: case NodeKind::Tan: case NodeKind::Asin:
            case NodeKind::Acos: case NodeKind::Atan: case NodeKind::Sqrt: case NodeKind::Negate:
            case NodeKind::Not: case NodeKind::Int:
                if (stage == UnaryOperand) return pushValue(c[0], true);
                emit(unaryOp(n->kind), f.dst, loc(c[0], true));   // UnaryEmit
                return finish();

            // simple_expression: "random" | "random" "(" low "," high ")"
            // low is evaluated before high.
            case NodeKind::Random:
                if (!c[0] && !c[1]) {
                    emit(opRandom0, f.dst);
                    return finish();
                }
                if (stage == RandomLow) return pushValue(c[0], !stores(c[1]));
                if (stage == RandomHigh) return pushValue(c[1], true);
                emit(opRandom2, f.dst, loc(c[0], !stores(c[1])), loc(c[1], true));   // RandomEmit
                return finish();

            // simple_expression: "time"
            case NodeKind::Time:
                emit(opTime, f.dst);
                return finish();

            // expression: left operator right  (and, or, comparisons, + - * / %)
            // Left then right. A comparison that decides a branch branches itself.
            case NodeKind::Equal: case NodeKind::NotEqual: case NodeKind::Greater: case NodeKind::Less:
            case NodeKind::GreaterEqual: case NodeKind::LessEqual: case NodeKind::Add:
            case NodeKind::Subtract: case NodeKind::Multiply: case NodeKind::Divide:
            case NodeKind::Remainder: case NodeKind::And: case NodeKind::Or: {
                if (stage == BinaryLeft) return pushValue(c[0], !stores(c[1]));
                if (stage == BinaryRight) return pushValue(c[1], true);
                // BinaryEmit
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

            // simple_expression: identifier | identifier "[" index "]"  (lvalue alike)
            // An element's index is truncated toward zero. An index on a name that is
            // no array is never evaluated.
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
                    if (stage == ElementIndex) return pushValue(dividend, true);
                    emit(opLoadElemRem, f.dst, loc(dividend, true), nullptr, s, k);   // ElementLoad
                } else {
                    if (stage == ElementIndex) return pushValue(c[0], true);
                    emit(opLoadElem, f.dst, loc(c[0], true), nullptr, s);   // ElementLoad
                }
                return finish();
            }

            // assign_expression: lvalue "=" assign_expression
            case NodeKind::Assign:
                return compileAssign(f, stage);

            // lvalue "++" | lvalue "--" | lvalue "+=" assign_expression  (and -= *= /= %=)
            case NodeKind::Increment: case NodeKind::Decrement:
            case NodeKind::AddAssign: case NodeKind::SubtractAssign: case NodeKind::DivideAssign:
            case NodeKind::MultiplyAssign: case NodeKind::RemainderAssign:
                return compileUpdate(f, fi, stage);

            // nonempty_exprlist: expression "," nonempty_exprlist
            case NodeKind::ExpressionList:
                if (stage == ListHead) return pushVoid(c[0]);
                if (stage == ListTail) return pushVoid(c[1]);
                return finish();   // ListDone

            // simple_expression: identifier "(" exprlist ")"
            // A call evaluates its arguments and runs no body; its value stays 0.
            case NodeKind::Call:
                if (stage == CallArguments) return pushVoid(c[0]);
                // CallValue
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
                // A statement: the value is computed straight into the variable, which
                // leaves nothing to store.
                if (stage == AssignValue) {
                    if (v) return push(v, &s->value, false, true);
                    emit(opMove, &s->value, &kZero);
                }
                return finish();
            }
            if (stage == AssignValue) return pushValue(v, true);
            emit(opStoreVar, f.dst, loc(v, true), nullptr, &s->value);   // AssignStore
            return finish();
        }
        SyntaxNode* index = (s && t) ? t->child[0] : nullptr;
        if (index) {
            const int32_t k = constantDivisor(index);
            SyntaxNode* at = k ? index->child[0] : index;
            if (stage == ElementAssignValue) return pushValue(v, !stores(index));
            if (stage == ElementAssignIndex) return pushValue(at, true);
            // ElementAssignStore
            emit(k ? opStoreElemRem : opStoreElem, f.dst, loc(at, true), loc(v, !stores(index)), s, k ? k : -1);
            return finish();
        }
        // No element to write (an array name without an index): the store is dropped.
        if (stage == AssignValue) return pushValue(v, true);
        if (f.wantValue) emit(opMove, f.dst, loc(v, true));   // AssignStore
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
            if (stage == UpdateValue) {
                if (capture) emit(opMove, &t->value, &s->value);
                return pushValue(v, true);
            }
            // UpdateApply
            emit(op, &s->value, capture ? &t->value : &s->value, value);
            if (f.wantValue && f.dst != &s->value) emit(opMove, f.dst, &s->value);
            return finish();
        }

        SyntaxNode* index = (s && t) ? t->child[0] : nullptr;
        if (!index) {
            // No element (an array name without an index): reads 0, the store is dropped.
            if (stage == UpdateValue && !step) return pushValue(v, true);
            emit(op, f.dst, &kZero, value);   // UpdateApply
            return finish();
        }

        // When the index has no effects and the value stores nothing, evaluating the
        // index again would give the same element: once is enough.
        const bool once = !impure(index) && (step || !stores(v));
        // Nested element updates inside the index would double at every level if the
        // index were copied: such an index becomes a subroutine run twice.
        const bool subroutine = !once && (index->flags & kIndexedUpdate);
        const float* at = loc(index, true);

        if (stage == ElementUpdateIndex) {
            if (subroutine) {
                stack_[fi].mark = emit(opJump);
                stack_[fi].mark2 = here();
            }
            return pushValue(index, true);
        }
        if (stage == ElementUpdateRead) {
            if (subroutine) {
                emit(opReturn);
                patch(f.mark, here());
                emit(opGosub, nullptr, nullptr, nullptr, nullptr, f.mark2);
            }
            emit(opLoadElem, &t->value, at, nullptr, s);
            if (!step) return pushValue(v, true);
            // ++ and -- have no value to compile: on to ElementUpdateApply.
        }
        if (stage <= ElementUpdateApply) {
            emit(op, &n->value, &t->value, value);
            if (subroutine) {
                emit(opGosub, nullptr, nullptr, nullptr, nullptr, f.mark2);
            } else if (!once) {
                stack_[fi].stage = ElementUpdateStore;   // the index again, for the store
                return pushValue(index, true);
            }
        }
        // ElementUpdateStore
        emit(opStoreElem, f.dst, at, &n->value, s);
        return finish();
    }
};

}  // namespace

void compileSubtree(CompiledCode& out, SyntaxNode* root) { Compiler(out).compile(root); }
