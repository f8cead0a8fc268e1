// Routing and matching of command records, and the scene commands' effects on the
// engine record (no GL context: the record is what these commands change).
#include <gtest/gtest.h>

#include <cstring>

#include "app/engine.h"
#include "app/dispatcher.h"
#include "app/element_kinds.h"
#include "script/vocabulary.h"
#include "tests/support/commands.h"

// matchCommand returns the index of the first table word the name contains, scanning in table
// order and matching case-sensitively. "myfogcolorx" contains both fogcolor (1) and color (2) and
// gets 1. "fogrange2" is taken as fogrange. "colour", "Color" and the empty name match nothing and
// give -1.
TEST(Matching, FirstContainedWordInTableOrderWins) {
    static const char* const words[] = {"fogrange", "fogcolor", "color", "position"};
    struct {
        const char* name;
        int expected;
    } cases[] = {{"fogrange", 0}, {"fogrange2", 0}, {"myfogcolorx", 1}, {"color", 2},
                 {"colour", -1},  {"Color", -1},    {"positionXYZ", 3}, {"", -1}};
    for (auto c : cases) EXPECT_EQ(matchCommand(c.name, words), c.expected) << c.name;
}

// toInt truncates (2.9 to 2, -2.9 to -2), clamps to the int32 range and gives 0 for NaN. toFlag
// treats 0.5 as off and -1 as on.
TEST(Conversion, IntegersTruncateTowardZeroAndSaturate) {
    EXPECT_EQ(toInt(2.9f), 2);
    EXPECT_EQ(toInt(-2.9f), -2);
    EXPECT_EQ(toInt(1e20f), 2147483647);
    EXPECT_EQ(toInt(-1e20f), -2147483647 - 1);
    EXPECT_EQ(toInt(__builtin_nanf("")), 0);
    EXPECT_FALSE(toFlag(0.5f));
    EXPECT_TRUE(toFlag(-1.0f));
}

// position and rotation read back through class 53's words. The position's x and y come back
// negated: 1,2,3 gives -1,-2,3. Only the rotation's x is negated: 10,20,30 gives -10,20,30.
// viewChanged is set afterwards.
TEST(SceneCommands, CameraPositionAndRotationUseTheScriptZConvention) {
    Engine e;
    EXPECT_TRUE(executeCommand(e, cmd(0, "position", 1, 2, 3)).recognised);
    EXPECT_EQ(executeCommand(e, cmd(53, "cCamPX")).result, -1);
    EXPECT_EQ(executeCommand(e, cmd(53, "cCamPY")).result, -2);
    EXPECT_EQ(executeCommand(e, cmd(53, "cCamPZ")).result, 3);
    executeCommand(e, cmd(0, "rotation", 10, 20, 30));
    EXPECT_EQ(executeCommand(e, cmd(53, "cCamRX")).result, -10);
    EXPECT_EQ(executeCommand(e, cmd(53, "cCamRY")).result, 20);
    EXPECT_EQ(executeCommand(e, cmd(53, "cCamRZ")).result, 30);
    EXPECT_TRUE(e.viewChanged);
}

// All rows act on one engine in order, so each check also sees what earlier rows left. fogrange2
// is taken as fogrange, and 10,10 leaves fog inactive. fov 0 gives 60, and clip raises a near
// plane of 0.5 to 1. draw 0 and draw 1 give primitives 1 and 4. keybd 0.5 switches the keyboard
// off, and save queues one screenshot.
TEST(SceneCommands, SettingsTable) {
    Engine e;
    struct {
        CommandRecord rec;
        bool (*check)(const Engine&);
    } cases[] = {
        {cmd(0, "fogrange", 10, 100), [](const Engine& x) { return x.fogActive && x.fogEnd == 100; }},
        {cmd(0, "fogrange2", 10, 10), [](const Engine& x) { return !x.fogActive && x.fogStart == 10; }},
        {cmd(0, "color", 0.5f, 0.25f, 1), [](const Engine& x) { return x.clearColour[1] == 0.25f && x.clearColour[3] == 0; }},
        {cmd(0, "fogcolor", 1, 0, 0), [](const Engine& x) { return x.clearColour[0] == 1; }},
        {cmd(0, "fov", 0), [](const Engine& x) { return x.fov == 60; }},
        {cmd(0, "clip", 0.5f, 900), [](const Engine& x) { return x.nearPlane == 1 && x.farPlane == 900; }},
        {cmd(0, "camera", 2, 300, 45), [](const Engine& x) { return x.nearPlane == 2 && x.fov == 45; }},
        {cmd(0, "draw", 0), [](const Engine& x) { return x.defaultPrimitive == 1; }},
        {cmd(0, "draw", 1), [](const Engine& x) { return x.defaultPrimitive == 4; }},
        {cmd(0, "geometry", 3), [](const Engine& x) { return x.geometryMode == 3; }},
        {cmd(0, "transp", 0.5f), [](const Engine& x) { return x.alphaRef == 0.5f; }},
        {cmd(0, "keybd", 0), [](const Engine& x) { return x.keyboard == 0; }},
        {cmd(0, "keybd", 0.5f), [](const Engine& x) { return x.keyboard == 0; }},
        {cmd(0, "speed", 5, 2), [](const Engine& x) { return x.moveStep == 5 && x.turnStep == 2; }},
        {cmd(0, "focus", -2), [](const Engine& x) { return x.focus == -2; }},
        {cmd(0, "collide", 1), [](const Engine& x) { return x.collide == 1; }},
        {cmd(0, "save"), [](const Engine& x) { return x.pendingScreenshots == 1; }},
        {cmd(0, "stop"), [](const Engine& x) { return !x.running; }},
        {cmd(0, "start"), [](const Engine& x) { return x.running; }},
    };
    for (auto& c : cases) {
        CommandResult r = executeCommand(e, c.rec);
        EXPECT_TRUE(r.recognised) << c.rec.name;
        // Every scene command in this table answers with result 0.
        EXPECT_EQ(r.result, 0);
        EXPECT_TRUE(c.check(e)) << c.rec.name << " " << c.rec.a0;
    }
}

// wantfps sets the target rate and zeroes the measured rate, the per-second frame count and the
// frame delay, so measuring starts over.
TEST(SceneCommands, WantFpsResetsTheCounters) {
    Engine e;
    e.frameDelay = 7;
    e.frameRate = 55;
    e.framesThisSecond = 12;
    executeCommand(e, cmd(0, "wantfps", 30));
    EXPECT_EQ(e.wantedFrameRate, 30);
    EXPECT_EQ(e.frameDelay, 0);
    EXPECT_EQ(e.frameRate, 0);
    EXPECT_EQ(e.framesThisSecond, 0);
}

TEST(SceneCommands, UnknownWordsAreNotRecognised) {
    Engine e;
    for (const char* w : {"colour", "Color", "bogus", ""})
        EXPECT_FALSE(executeCommand(e, cmd(0, w)).recognised) << w;
}

// Classes 17, 30 and 49 are accepted and do nothing: they are recognised with result 0. Classes 55
// and 200 are not recognised at all.
TEST(Routing, ReservedClassesAreIgnoredAndUnknownClassesRejected) {
    Engine e;
    for (int cls : {17, 30, 49}) {
        CommandResult r = executeCommand(e, cmd(static_cast<uint8_t>(cls), "anything"));
        EXPECT_TRUE(r.recognised);
        EXPECT_EQ(r.result, 0);
    }
    EXPECT_FALSE(executeCommand(e, cmd(55, "anything")).recognised);
    EXPECT_FALSE(executeCommand(e, cmd(200, "anything")).recognised);
}

// keystate truncates its argument before comparing it with keyState, so 38.7 matches 38.
// "selectio" does not contain the word selection, so it matches nothing.
TEST(Status, KeystateComparesTheLastKey) {
    Engine e;
    e.keyState = -1;
    EXPECT_EQ(executeCommand(e, cmd(53, "keystate", -1)).result, 1);
    EXPECT_EQ(executeCommand(e, cmd(53, "keystate", 38)).result, 0);
    e.keyState = 38;
    EXPECT_EQ(executeCommand(e, cmd(53, "keystate", 38.7f)).result, 1);
    EXPECT_FALSE(executeCommand(e, cmd(53, "selectio")).recognised);
}

TEST(DeleteAll, ClearsTheSceneAndReturnsOne) {
    Engine e;
    // Only the count is set here; delete all must bring it to 0 and answer 1.
    e.objects.count = 3;
    CommandResult r = executeCommand(e, cmd(51, "all"));
    EXPECT_TRUE(r.recognised);
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(e.objects.count, 0);
}

// The kinds' words and the vocabulary's generic tables, which the dispatcher
// matches by, name the same classes with the same words.
TEST(Vocabulary, ElementRowsAgreeWithTheGenericWords) {
    // Returns the word of a generic table whose names field equals classId, or nullptr when the
    // table names no such class.
    auto wordNaming = [](int table, int classId) -> const char* {
        for (const CommandWord& w : commandClassInfo(table)->words)
            if (w.names == classId) return w.word;
        return nullptr;
    };
    // For each element kind, its class must exist with the kind's word as class name. delete must
    // use that word, and new and status must use the kind's own words. The element flag must be
    // set for every non-singleton and, among singletons, only for blur, glow and bloom.
    for (const ElementKind& k : elementKinds()) {
        SCOPED_TRACE(k.word);
        const CommandClassInfo* c = commandClassInfo(k.classId);
        ASSERT_NE(c, nullptr);
        EXPECT_STREQ(c->className, k.word);
        EXPECT_STREQ(wordNaming(kClassDelete, k.classId), k.word);
        EXPECT_STREQ(wordNaming(kClassNew, k.classId), k.newWord);
        EXPECT_STREQ(wordNaming(kClassStatus, k.classId), k.statusWord);
        EXPECT_EQ(c->element, !k.singleton || k.classId == kClassBlur || k.classId == kClassGlow ||
                                  k.classId == kClassBloom);
    }
    // Every element class of the vocabulary has its row.
    for (const CommandClassInfo& c : commandClasses()) {
        // Each class id strictly between the scene class and kElementClassCount must have a kind.
        if (c.classId > kClassScene && c.classId < kElementClassCount) {
            EXPECT_NE(kindOf(c.classId), nullptr) << c.keyword;
        }
    }
}

// print writes one line to standard output and hands the same text, with the
// statement's line, to the engine's print hook.
TEST(Print, WritesTheValueAndCallsTheHook) {
    // Each row prints one value. A plain value prints alone, a named one as "name = value", and a1
    // 10 with a2 1 prints a description of a 10-element array. The expected texts fix the number
    // format: 0.1 stays 0.1, 16777216 is printed in full, 1e20 as 1e+20 and infinity as inf.
    struct Case {
        const char* name;
        float a0, a1, a2;
        const char* line;
    } cases[] = {{"", 3, 0, 0, "3"},
                 {"", 0.1f, 0, 0, "0.1"},
                 {"", -2.5f, 0, 0, "-2.5"},
                 {"", 16777216, 0, 0, "16777216"},
                 {"", 1e20f, 0, 0, "1e+20"},
                 {"", __builtin_inff(), 0, 0, "inf"},
                 {"x", 0.5f, 0, 0, "x = 0.5"},
                 {"v", 0, 10, 1, "v = array of 10 elements"}};
    Engine e;
    std::vector<std::pair<int, std::string>> heard;
    // The lambda captures nothing, so it converts to the hook's function pointer; the vector
    // reaches it through printHookContext.
    e.printHook = [](void* context, int line, const char* text) {
        static_cast<std::vector<std::pair<int, std::string>>*>(context)->emplace_back(line, text);
    };
    e.printHookContext = &heard;
    std::string expected;
    // Standard output is captured from here until GetCapturedStdout, and each case must add
    // exactly one line.
    testing::internal::CaptureStdout();
    for (const Case& c : cases) {
        CommandRecord r = cmd(kClassPrint, c.name, c.a0, c.a1, c.a2);
        // The hook must receive this line number together with the same text.
        r.line = 7;
        EXPECT_TRUE(executeCommand(e, r).recognised);
        expected += std::string(c.line) + "\n";
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), expected);
    ASSERT_EQ(heard.size(), std::size(cases));
    for (size_t i = 0; i < heard.size(); ++i) {
        EXPECT_EQ(heard[i].first, 7);
        EXPECT_EQ(heard[i].second, cases[i].line);
    }
}
