// The Scene panel's description of each kind: the fields it shows, as a script
// writes them, with the command word that sets each one; the commands without
// values it offers as buttons. Edits are the records those statements send.
#pragma once

#include <cstdint>
#include <span>

#include "app/element_kinds.h"
#include "script/command.h"

struct Engine;

enum class FieldWidget : uint8_t { Float, Int, Flag, Colour };

struct FieldRow {
    const char* label;
    const char* word;      // the command that sets it; null: shown only
    FieldWidget widget;
    int count;             // values, 1 to 4
    // The values as a statement writes them (z negated back where the command negates it).
    void (*read)(const Engine& e, int slot, float* values);
};

struct ActionRow {
    const char* word;
    const char* what;
};

struct KindView {
    uint8_t classId;
    const char* title;
    std::span<const FieldRow> fields;
    std::span<const ActionRow> actions;
    void (*summary)(const Engine& e, int slot, char* out, int size);
};

// The record of the statement `<class> <slot> <word>(values…)`: the element's slot in
// a0 for the element classes, the values from a0 for scene, skybox and baker.
CommandRecord editRecord(int classId, int slot, const char* word, const float* values, int count);
// Every element kind's view, in the panel's order, and the scene settings' view.
std::span<const KindView> kindViews();
const KindView& sceneView();
const KindView* findView(int classId);
bool elementExists(const Engine& e, int classId, int slot);
