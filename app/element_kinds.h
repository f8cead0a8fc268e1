// The element kinds as rows: what the dispatcher, scene clearing, the per-frame
// update and the frame phases know of each kind. Adding a kind is its own files
// (its record, handlers and drawing, on the floor where it belongs) plus one row in
// app/element_kinds.cpp; docs/architecture.md walks through it.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "core/engine.h"
#include "core/frame_phase.h"
#include "script/command.h"

struct Engine;

// How the generic code reaches a kind's table without knowing its type.
struct SlotAccess {
    int capacity;                               // 1 for singletons
    bool (*occupied)(const Engine&, int slot);
    int32_t& (*count)(Engine&);                 // high-water count
};

struct ElementKind {
    uint8_t classId;                // the command class (script/command.h)
    bool singleton;                 // one slot, a0 not used by its commands
    const char* word;               // matched by delete
    const char* newWord;            // matched by new; nullptr when new does not make it
    const char* statusWord;         // matched by status
    SlotAccess slots;
    // new: the slot, or -1 when the table is full; singletons 1 when made, 0 when one exists.
    int32_t (*create)(Engine&, const CommandRecord&);
    // Releases the element in the slot (nothing when it is empty) and empties the slot.
    void (*destroy)(Engine&, int slot);
    // The kind's own command words; the element in the slot exists.
    CommandResult (*command)(Engine&, int slot, const CommandRecord&);
    bool (*active)(const Engine&, int slot);
    // The phases it takes part in; each hook walks the kind's own table.
    std::array<FrameHook, 4> hooks;
};

// Every kind the engine has, in frame order: within a phase, hooks run in this order.
std::span<const ElementKind> elementKinds();
// The row of a command class, or nullptr when no kind has it (yet).
const ElementKind* kindOf(int classId);
// The rows' hooks flattened in row order (the engine record's frameHooks).
std::span<const FrameHook> elementFrameHooks();

// ---- row helpers: a table member of the engine record gives the rest ----

template <class T, int N>
constexpr int capacityOf(ElementTable<T, N> Engine::*) {
    return N;
}

template <auto Table>
constexpr SlotAccess slotsOf() {
    return {capacityOf(Table), [](const Engine& e, int i) { return (e.*Table).at(i) != nullptr; },
            [](Engine& e) -> int32_t& { return (e.*Table).count; }};
}

// The kind's handler called with the element itself.
template <auto Table, auto Handler>
CommandResult commandOn(Engine& e, int slot, const CommandRecord& r) {
    return Handler(e, *(e.*Table).at(slot), r);
}

// Status of every kind: the element's active flag.
template <auto Table>
bool activeOf(const Engine& e, int slot) {
    const auto* p = (e.*Table).at(slot);
    return p && p->active;
}
