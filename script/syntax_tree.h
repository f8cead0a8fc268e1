// The parsed form of a scene script: a tree of fixed-size nodes and the list of the
// script's names. The whole script is parsed before any of it runs; the interpreter
// (script/interpreter.h) then evaluates the tree from its root.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The numbers are part of the tree's contract: tools and tests refer to them.
enum class NodeKind : int32_t {
    Sequence = 0, Empty = 1, ExpressionStatement = 2, Print = 3, While = 4, If = 5, IfElse = 6,
    ErrorStatement = 7, Sleep = 8,
    ObjectCommand = 9, DeformCommand = 10, SceneCommand = 11, SkyboxCommand = 12, FlareCommand = 13,
    LightCommand = 14, WaterCommand = 15, BloomCommand = 16, BlurCommand = 17, ShadowCommand = 18,
    CsgCommand = 19, GlowCommand = 20, FluidCommand = 21, FramerCommand = 22,
    Load = 23, Delete = 24, New = 25, TexgfxCommand = 26, ParticleCommand = 27, RadioCommand = 28,
    Status = 29,
    Sin = 30, Cos = 31, Tan = 32, Asin = 33, Acos = 34, Atan = 35, Sqrt = 36, Random = 37,
    Equal = 38, NotEqual = 39, Greater = 40, Less = 41, GreaterEqual = 42, LessEqual = 43,
    Assign = 44, Add = 45, Subtract = 46, Multiply = 47, Divide = 48,
    Variable = 49, Number = 50, Negate = 51, Time = 52, Target = 53, Increment = 54, Decrement = 55,
    AddAssign = 56, SubtractAssign = 57, DivideAssign = 58, MultiplyAssign = 59,
    For = 60, Remainder = 61, RemainderAssign = 62, Int = 63, And = 64, Or = 65, Not = 66,
    ExpressionList = 67, Call = 68, Exit = 69,
};
constexpr int kNodeKindCount = 70;

enum SymbolType : int32_t { kSymbolVariable = 0, kSymbolArray = 2, kSymbolFunction = 3 };

// One element count past which an array is refused: beyond 2^24 not every index is
// a 32-bit float any more, so the upper elements could not all be reached.
constexpr int32_t kMaxArrayElements = 1 << 24;
// All arrays of one script together.
constexpr int64_t kMaxScriptArrayElements = int64_t(1) << 26;

struct FreeDeleter {
    void operator()(float* p) const { std::free(p); }
};

// One per distinct name and scope, kept in creation order.
struct Symbol {
    std::string name;
    float value = 0;
    int32_t type = kSymbolVariable;
    int32_t line = 0;                   // line counter when the symbol was created
    Symbol* next = nullptr;
    std::unique_ptr<float[], FreeDeleter> storage;   // set by an array statement (parse time)
    int32_t size = 0;                   // element count of storage
    std::vector<Symbol*> parameters;    // a function's parameters in source order
    Symbol* scope = nullptr;            // function whose body the name appeared in; null at top level

    bool hasStorage() const { return storage != nullptr; }
};

struct SyntaxNode {
    NodeKind kind = NodeKind::Empty;
    float value = 0;                    // last result; a number node's number
    Symbol* symbol = nullptr;
    SyntaxNode* child[5] = {};
    uint32_t flags = 0;                 // filled in by the interpreter's analysis
    int32_t line = 0;                   // named nodes (load, new, delete, status): their line
};

struct ScopedNameHash {
    size_t operator()(const std::pair<const Symbol*, std::string_view>& k) const {
        return std::hash<std::string_view>()(k.second) ^ (std::hash<const void*>()(k.first) * 31);
    }
};

// Everything one parse produced. Owns every node, symbol and array; they live as long
// as the program record (the runner keeps it until shutdown).
struct ScriptProgram {
    SyntaxNode* root = nullptr;
    int errorCount = 0;                 // syntax errors, argument-count errors, refused arrays
    int parseResult = 0;                // 0 accepted, 1 aborted, 2 parse stack exhausted
    int lineCount = 0;                  // line counter at the end of the parse
    Symbol* symbols = nullptr;          // list head, creation order

    // Storage. Deques keep addresses stable while they grow.
    std::deque<SyntaxNode> nodes;
    std::deque<Symbol> symbolStore;
    Symbol* lastSymbol = nullptr;
    std::unordered_map<std::pair<const Symbol*, std::string_view>, Symbol*, ScopedNameHash> byName;
    int64_t arrayElements = 0;

    ScriptProgram() = default;
    ScriptProgram(const ScriptProgram&) = delete;
    ScriptProgram& operator=(const ScriptProgram&) = delete;
};

// Parses a whole script into a fresh program. Syntax errors go to standard output
// ("Script error\nline N: syntax error"), argument-count errors to the debugger
// output; both count in program.errorCount. Returns program.parseResult.
int parseScript(ScriptProgram& program, std::string_view text);

// The command class a node's record is sent with (script/command.h): the scene
// statements', load's, new's, delete's, status' and print's; -1 for other kinds.
int commandClassOf(NodeKind kind);
// Scene statements of element classes hold the element number in child 0 and their
// values after it; the others' values start at child 0.
bool hasElementChild(NodeKind kind);

SyntaxNode* newNode(ScriptProgram& program, NodeKind kind, SyntaxNode* c0 = nullptr,
                    SyntaxNode* c1 = nullptr, SyntaxNode* c2 = nullptr, SyntaxNode* c3 = nullptr,
                    SyntaxNode* c4 = nullptr);
SyntaxNode* newNumber(ScriptProgram& program, float value);

// The symbol named `name` in `scope` (null: top level), or null.
Symbol* findSymbol(const ScriptProgram& program, std::string_view name, const Symbol* scope = nullptr);
// The symbol named `name` in `scope`, created (variable, value 0) when there is none.
Symbol* resolveSymbol(ScriptProgram& program, std::string_view name, Symbol* scope, int line);

// Gives a symbol zeroed storage for `count` elements (the float truncated toward zero).
// False when the count is beyond the limits above or memory runs out; the symbol then
// is an array of 0 elements.
bool allocateArray(ScriptProgram& program, Symbol* symbol, float count);

// The token stream of a text as the parser sees it (tools and tests).
struct ScriptToken {
    int token = 0;          // token number of the grammar (T_ID …), never 0
    float number = 0;       // T_NUM
    std::string text;       // T_ID
    int line = 0;           // line counter after the token
};
std::vector<ScriptToken> scanScript(std::string_view text);
