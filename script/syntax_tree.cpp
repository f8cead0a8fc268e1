/*
 * Builds and looks up the parts of a parsed script inside the ScriptProgram that owns them. Nodes
 * and symbols are appended to deques, so the pointers handed out stay valid as more are added.
 * Symbols are also chained in creation order and indexed by (scope, name). Arrays get calloc'd
 * storage whose element count is charged to the program's running total. commandClassOf and
 * hasElementChild map node kinds to the command classes the interpreter sends.
 */
#include "script/syntax_tree.h"

#include "script/command.h"
#include "script/interpreter.h"

// Only the kinds that become a command record have a class; expressions, control flow, Call, Exit
// and the rest fall to -1.
int commandClassOf(NodeKind k) {
    switch (k) {
        case NodeKind::SceneCommand: return kClassScene;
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
        case NodeKind::Print: return kClassPrint;
        default: return -1;
    }
}

bool hasElementChild(NodeKind k) {
    // The answer comes from the class number alone: strictly between kClassScene and
    // kElementClassCount, and neither skybox nor radio. A kind without a class reaches the same
    // comparison with -1.
    const int c = commandClassOf(k);
    return c > kClassScene && c < kElementClassCount && c != kClassSkybox && c != kClassRadio;
}

SyntaxNode* newNode(ScriptProgram& program, NodeKind kind, SyntaxNode* c0, SyntaxNode* c1,
                    SyntaxNode* c2, SyntaxNode* c3, SyntaxNode* c4) {
    SyntaxNode& n = program.nodes.emplace_back();
    n.kind = kind;
    n.child[0] = c0;
    n.child[1] = c1;
    n.child[2] = c2;
    n.child[3] = c3;
    n.child[4] = c4;
    return &n;
}

SyntaxNode* newNumber(ScriptProgram& program, float value) {
    SyntaxNode* n = newNode(program, NodeKind::Number);
    n->value = value;
    return n;
}

Symbol* findSymbol(const ScriptProgram& program, std::string_view name, const Symbol* scope) {
    // The key pairs the scope pointer with a view, so a lookup copies no string; the same name
    // under another scope is a different key.
    auto it = program.byName.find({scope, name});
    return it == program.byName.end() ? nullptr : it->second;
}

Symbol* resolveSymbol(ScriptProgram& program, std::string_view name, Symbol* scope, int line) {
    if (Symbol* found = findSymbol(program, name, scope)) return found;
    Symbol& s = program.symbolStore.emplace_back();
    s.name.assign(name);
    s.line = line;
    s.scope = scope;
    // Appending at the tail keeps the chain from program.symbols in creation order; lastSymbol
    // makes each append constant time.
    if (program.lastSymbol)
        program.lastSymbol->next = &s;
    else
        program.symbols = &s;
    program.lastSymbol = &s;
    // The key views the symbol's own name, which never moves (deque element).
    program.byName.emplace(std::pair<const Symbol*, std::string_view>(scope, s.name), &s);
    return &s;
}

bool allocateArray(ScriptProgram& program, Symbol* symbol, float count) {
    int32_t n = toInt(count);
    if (symbol->hasStorage()) {
        // A second declaration replaces the first storage.
        program.arrayElements -= symbol->size;
        symbol->storage.reset();
        symbol->size = 0;
    }
    symbol->type = kSymbolArray;
    // Example: a symbol holding 10 elements, declared again with 2.9. The total drops by 10 and
    // toInt gives 2. If the total plus 2 stays within 2^26, the symbol ends with size 2 and the
    // total rises by 2. A count of -1, or of 2^24 + 1, fails here: it still gets a one-float
    // buffer, but with size 0, and returns false.
    bool ok = n >= 0 && n <= kMaxArrayElements && program.arrayElements + n <= kMaxScriptArrayElements;
    if (!ok) n = 0;
    // At least one element is allocated so that an empty array still has storage.
    float* p = static_cast<float*>(std::calloc(size_t(n > 0 ? n : 1), sizeof(float)));
    // When the full allocation fails, the count falls back to 0 with a one-element buffer. Only
    // when even that fails does the symbol stay typed as an array with no storage, since the old
    // storage was already reset above.
    if (!p) {
        ok = false;
        n = 0;
        p = static_cast<float*>(std::calloc(1, sizeof(float)));
        if (!p) return false;
    }
    symbol->storage.reset(p);
    symbol->size = n;
    program.arrayElements += n;
    return ok;
}
