/*
 * Lets the render thread read the script's variables without racing the script thread that owns
 * them. The list of variables is fixed once from the parsed program. Values are copied either by
 * the script thread when asked, through serveSnapshot, or by the render thread while the script
 * thread is parked on a queue slot. Both paths take their serial from the one counter under the
 * exchange's lock, so a reader can tell which copy is newer.
 */
#include "script/variable_snapshot.h"

#include <unordered_set>

#include "platform/platform.h"

std::vector<const Symbol*> findVariables(const ScriptProgram& program) {
    std::unordered_set<const Symbol*> used;
    // A symbol counts when any Variable or Target node refers to it, or when it is an array.
    // Walking the symbol chain, rather than the set, keeps creation order.
    for (const SyntaxNode& n : program.nodes)
        if ((n.kind == NodeKind::Variable || n.kind == NodeKind::Target) && n.symbol) used.insert(n.symbol);
    std::vector<const Symbol*> out;
    for (const Symbol* s = program.symbols; s; s = s->next)
        if (s->type != kSymbolFunction && (used.count(s) || s->hasStorage() || s->type == kSymbolArray))
            out.push_back(s);
    return out;
}

void copyVariables(const std::vector<const Symbol*>& variables, VariableSnapshot& out) {
    out.variables.clear();
    for (const Symbol* s : variables) {
        VariableValue v;
        v.name = s->scope ? s->scope->name + "." + s->name : s->name;
        v.array = s->hasStorage() || s->type == kSymbolArray;
        v.value = s->value;
        if (s->hasStorage()) {
            v.size = s->size;
            // Example: an array of 100 elements is reported with size 100 and its first 64 values.
            const int32_t kept = s->size < kSnapshotElements ? s->size : kSnapshotElements;
            v.elements.assign(s->storage.get(), s->storage.get() + kept);
        }
        out.variables.push_back(std::move(v));
    }
    out.tick = platform::tickCount();
}

void requestSnapshot(SnapshotExchange& x, CommandQueue& q) {
    // Both flags use release stores, so the script thread that sees attention and then wanted also
    // sees what the render thread wrote before.
    x.wanted.store(true, std::memory_order_release);
    q.attention.store(true, std::memory_order_release);
}

void serveSnapshot(SnapshotExchange& x, bool final) {
    if (!x.program) return;
    // exchange clears the request in the same step as reading it, so one request yields one copy.
    // A final call publishes even when nobody asked.
    if (!x.wanted.exchange(false, std::memory_order_acq_rel) && !final) return;
    // The copy is made before taking the lock, on the thread that owns the values; the lock covers
    // only the serial and the hand-over.
    VariableSnapshot copy;
    copyVariables(x.variables, copy);
    copy.final = final;
    std::lock_guard<std::mutex> hold(x.lock);
    copy.serial = ++x.made;
    x.latest = std::move(copy);
    // The program goes with the thread that ends here.
    if (final) x.program = nullptr;
}

bool readSnapshot(SnapshotExchange& x, const CommandQueue& q, VariableSnapshot& out) {
    std::lock_guard<std::mutex> hold(x.lock);
    // x.program is read under the same lock that serveSnapshot clears it under. A copy made here
    // therefore never reads a program whose thread has ended.
    if (x.program && parkedSlot(q) >= 0) {
        // The script thread stays parked until this thread frees that slot.
        copyVariables(x.variables, out);
        // The serial comes from the shared counter, so any copy the script thread publishes later
        // compares as newer than this one.
        out.serial = ++x.made;
        out.final = false;
        return true;
    }
    // An equal serial means out already holds this copy.
    if (x.latest.serial <= out.serial) return false;
    out = x.latest;
    return true;
}
