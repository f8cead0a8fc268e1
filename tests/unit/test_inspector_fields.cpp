// The inspector's Scene panel without GL: every field it offers to edit is set by
// the record it sends (the statement of that field's word) and read back as the
// script wrote it; the records are laid out as the script's are, and the command
// log and the record's script form read as the manual writes statements.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <string>

#include "app/command_log.h"
#include "app/dispatcher.h"
#include "app/engine.h"
#include "app/inspector_local.h"
#include "app/inspector_scene.h"
#include "assets/texture_table.h"
#include "script/vocabulary.h"
#include "tests/support/box_object.h"
#include "tests/support/commands.h"

namespace {

// One element of a kind in slot 0 (singletons in their one slot).
bool makeElement(Engine& e, int classId) {
    if (classId == kClassObject) {
        testobj::place(e, 0, {testobj::boxShape(1)});
        return true;
    }
    const ElementKind* k = kindOf(classId);
    if (!k || !k->create) return false;
    CommandRecord rec = cmd(kClassNew, k->newWord, -1, 0);
    executeCommand(e, rec);
    return k->slots.occupied(e, 0);
}

// Fields whose statement does more than store what it is given, each with why.
const std::set<std::string> kNotStoredAsGiven = {
    "cBloom active",      // switched on only where the combiner extensions are
    "cWater defobj",      // binds only to a mesh that exists
    "cTexgfx reflect",    // its middle value is not kept
};

// Fields whose command takes only some values: one it takes.
const std::map<std::string, std::array<float, 4>> kAcceptedValues = {
    {"cParticle test", {0}},              // 0 or 1
    {"cFlare test", {1}},                 // 0 to 2
    {"cFlare lens", {2, 1, 7, 1}},        // filled is a switch
    {"cSkybox size", {1000}},             // stored halved: an even size
    {"scene tfilter", {1}},               // 0 to 6
};

TEST(InspectorFields, EveryEditableFieldReadsBackWhatItsStatementSet) {
    Engine e;
    // Textures 1 and 2 exist, so texture fields can name them.
    for (int t = 1; t <= 2; ++t) recordSlot(e.textures[size_t(t)], 0, 3, 64, 64, "t");
    int checked = 0;
    auto check = [&](const KindView& view, int slot) {
        const ElementKind* kind = kindOf(view.classId);
        const std::string kindWord = kind ? kind->word : "scene";
        for (const FieldRow& f : view.fields) {
            if (!f.word || kNotStoredAsGiven.count(kindWord + " " + f.word)) continue;
            float was[4] = {}, want[4] = {}, got[4] = {};
            f.read(e, slot, was);
            // Values the command accepts that differ from the present ones: whole
            // steps (some float fields hold counts), or the few a command restricts.
            for (int i = 0; i < f.count; ++i) {
                switch (f.widget) {
                    case FieldWidget::Flag: want[i] = was[i] == 0 ? 1.0f : 0.0f; break;
                    case FieldWidget::Int:
                    case FieldWidget::Float: want[i] = was[i] + float(i + 1); break;
                    case FieldWidget::Colour: want[i] = 0.25f * float(i + 1); break;
                }
            }
            if (auto o = kAcceptedValues.find(kindWord + " " + f.word); o != kAcceptedValues.end())
                for (int i = 0; i < f.count; ++i) want[i] = o->second[size_t(i)];
            const CommandRecord rec = editRecord(view.classId, slot, f.word, want, f.count);
            EXPECT_TRUE(executeCommand(e, rec).recognised) << kindWord << " " << f.word;
            f.read(e, slot, got);
            for (int i = 0; i < f.count; ++i)
                EXPECT_FLOAT_EQ(got[i], want[i]) << kindWord << " " << f.label << " value " << i;
            ++checked;
        }
    };
    check(sceneView(), 0);
    for (const KindView& view : kindViews()) {
        ASSERT_TRUE(makeElement(e, view.classId)) << view.title;
        check(view, 0);
    }
    EXPECT_GT(checked, 100);
}

// The panel's words are the vocabulary's: each one is a word of its class, taken as
// itself by the dispatcher's rule, and given no more values than it reads.
TEST(InspectorFields, EveryWordIsOneOfItsClassInTheVocabulary) {
    auto check = [](const KindView& view) {
        const CommandClassInfo* c = commandClassInfo(view.classId);
        ASSERT_NE(c, nullptr) << view.title;
        auto known = [&](const char* word, int count) {
            const CommandWord* w = exactWord(*c, word);
            ASSERT_NE(w, nullptr) << view.title << " " << word;
            EXPECT_EQ(wordFor(*c, word), w) << view.title << " " << word << " is taken as another word";
            EXPECT_LE(count, valueCount(*w)) << view.title << " " << word;
        };
        for (const FieldRow& f : view.fields)
            if (f.word) known(f.word, f.count);
        for (const ActionRow& a : view.actions) known(a.word, 0);
    };
    check(sceneView());
    for (const KindView& view : kindViews()) check(view);
}

TEST(InspectorFields, EditRecordsAreLaidOutAsTheScriptsAre) {
    const float v[3] = {1, 2, 3};
    struct {
        int classId;
        CommandRecord expected;
    } cases[] = {
        {kClassObject, cmd(kClassObject, "position", 4, 1, 2, 3)},
        {kClassScene, cmd(kClassScene, "position", 1, 2, 3)},
        {kClassSkybox, cmd(kClassSkybox, "position", 1, 2, 3)},
        {kClassRadio, cmd(kClassRadio, "position", 1, 2, 3)},
        {kClassBlur, cmd(kClassBlur, "position", 4, 1, 2, 3)},
    };
    for (const auto& c : cases) {
        const CommandRecord r = editRecord(c.classId, 4, "position", v, 3);
        EXPECT_EQ(memcmp(&r, &c.expected, sizeof r), 0) << c.classId;
    }
}

TEST(InspectorFields, RecordsReadAsStatements) {
    struct {
        CommandRecord rec;
        const char* text;
    } cases[] = {
        {cmd(kClassObject, "position", 2, 10, 0, -5), "object 2 position(10, 0, -5)"},
        {cmd(kClassObject, "update", 7), "object 7 update"},
        {cmd(kClassScene, "color", 1, 0.5f), "scene color(1, 0.5)"},
        {cmd(kClassSkybox, "rotation", 0, 45), "skybox rotation(0, 45)"},
        {cmd(kClassLoad, "house", -1), "load(\"house\")"},
        {cmd(kClassNew, "cLight", 3), "new cLight(3)"},
        {cmd(kClassStatus, "keystate", 112), "status keystate(112)"},
    };
    for (const auto& c : cases) {
        char text[128];
        describeRecord(c.rec, text, sizeof text);
        EXPECT_STREQ(text, c.text);
    }
}

TEST(CommandLog, KeepsTheLastEntriesOldestFirstAndTheCommandThatStopped) {
    CommandLog log;
    const int n = kCommandLogEntries + 3;
    for (int i = 0; i < n; ++i) {
        CommandResult r{i != 1, i};
        logCommand(log, cmd(kClassScene, "transp", float(i)), r, false, i);
    }
    ASSERT_EQ(heldCommands(log), kCommandLogEntries);
    for (int i = 0; i < kCommandLogEntries; ++i) {
        const CommandLogEntry& entry = heldCommand(log, i);
        EXPECT_EQ(entry.serial, uint64_t(n - kCommandLogEntries + i + 1));
        EXPECT_EQ(entry.record.a0, float(n - kCommandLogEntries + i));
    }
    // Long gone from the entries, still known.
    EXPECT_EQ(log.stopped.serial, 2u);
    EXPECT_FALSE(log.stopped.recognised);
}

}  // namespace
