// The command vocabulary (script/vocabulary.h) against the grammar and against
// itself: the value counts each class's statements take, every word writable in
// its full form, and the nearest words offered for a misspelt one.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "script/syntax_tree.h"
#include "script/vocabulary.h"

namespace {

// A statement of the class with n values, written as an author would.
std::string statementWith(const CommandClassInfo& c, int n) {
    // Values take the grammar's three forms: nothing for n 0, a bare number for n 1, and a
    // parenthesised list for more, so n 3 makes args "(1, 2, 3)".
    std::string args;
    if (n == 1) args = " 1";
    if (n > 1) {
        args = "(";
        for (int i = 0; i < n; ++i) args += (i ? ", " : "") + std::to_string(i + 1);
        args += ")";
    }
    const std::string keyword = c.keyword;
    std::string list;
    // load puts its values after the quoted name inside its own call, so n 2 gives x = load("a",
    // 1, 2); and ignores args.
    for (int i = 0; i < n; ++i) list += ", " + std::to_string(i + 1);
    if (keyword == "load") return "x = load(\"a\"" + list + ");";
    // The quoted form is the skybox's statement without values.
    if (keyword == "skybox" && n == 0) return "skybox(\"w\");";
    // The generic statements assign the result and name a class, and here a single value is also
    // parenthesised, so n 1 gives x = new cThing(1); rather than the bare form.
    if (keyword == "new" || keyword == "delete" || keyword == "status")
        return "x = " + keyword + " cThing" + (n == 1 ? "(1)" : args) + ";";
    // Every other class writes its keyword, an element number when the class has one, the
    // placeholder word w and then the values, so an element class with n 2 gives keyword 0 w(1,
    // 2);.
    return keyword + (c.element ? " 0" : "") + " w" + args + ";";
}

// A fresh ScriptProgram each call keeps error counts from piling up across statements, and a
// statement counts as accepted only when parsing reports no error.
bool parses(const std::string& text) {
    ScriptProgram p;
    // The syntax errors the rejected forms print are not what this test reads.
    fflush(stdout);
    // GetCapturedStdout must follow to end the capture even though its text is thrown away.
    testing::internal::CaptureStdout();
    parseScript(p, text);
    testing::internal::GetCapturedStdout();
    return p.errorCount == 0;
}

}  // namespace

// valueCounts is a bit mask indexed by value count: a class whose mask has bits 1 and 3 set must
// accept exactly 1 or 3 values, so every n from 0 to kMaxCommandValues is tried against its bit.
TEST(Vocabulary, ValueCountsOfEachClassAreTheGrammars) {
    for (const CommandClassInfo& c : commandClasses()) {
        for (int n = 0; n <= kMaxCommandValues; ++n) {
            const std::string s = statementWith(c, n);
            EXPECT_EQ(parses(s), (c.valueCounts >> n & 1) != 0) << s;
        }
    }
}

TEST(Vocabulary, EveryWordCanBeWrittenWithItsValues) {
    for (const CommandClassInfo& c : commandClasses()) {
        std::set<std::string> seen;
        for (const CommandWord& w : c.words) {
            SCOPED_TRACE(std::string(c.keyword) + " " + w.word);
            EXPECT_TRUE(seen.insert(w.word).second) << "listed twice";
            // The word's full value count must be a count the class's statement accepts, or the
            // word could never be written with all its values.
            EXPECT_TRUE(c.valueCounts >> valueCount(w) & 1);
            EXPECT_LE(fewestValues(w), valueCount(w));
            // Dereferencing the first character checks that the description is not empty.
            EXPECT_NE(*w.description, 0);
            // Words name classes in the generic tables only.
            const bool generic = c.classId == kClassNew || c.classId == kClassDelete || c.classId == kClassStatus;
            if (!generic) {
                // -1 marks a word that names no class.
                EXPECT_EQ(w.names, -1);
            }
            if (w.names >= 0) {
                EXPECT_NE(commandClassInfo(w.names), nullptr);
            }
        }
    }
    // Keyword lookup maps script keywords such as fluide to their class and gives null for a name
    // that is no keyword.
    EXPECT_EQ(commandClassByKeyword("fluide")->classId, kClassFluid);
    EXPECT_EQ(commandClassByKeyword("cObject"), nullptr);
}

// wordFor accepts a name that contains a word (fogrange2, myfogcolorx) while exactWord needs the
// whole spelling; neither folds case, so Color matches nothing, and where color and fogcolor both
// occur in the name the expected pick is fogcolor.
TEST(Vocabulary, MatchingIsTheDispatchersRule) {
    const CommandClassInfo& scene = *commandClassInfo(kClassScene);
    struct {
        const char* name;
        const char* word;      // selected by the rule; null: none
        bool exact;
    } cases[] = {{"fogrange", "fogrange", true}, {"fogrange2", "fogrange", false}, {"colour", nullptr, false},
                 {"myfogcolorx", "fogcolor", false}, {"Color", nullptr, false}};
    for (auto k : cases) {
        const CommandWord* w = wordFor(scene, k.name);
        EXPECT_EQ(w ? std::string(w->word) : "", k.word ? k.word : "") << k.name;
        EXPECT_EQ(exactWord(scene, k.name) != nullptr, k.exact) << k.name;
    }
    // An alias is an exact spelling of its word; totalkeys is a word of its own.
    const CommandClassInfo& made = *commandClassInfo(kClassNew);
    // cRadio is not the listed word but an alias, so the exact lookup returns the cRad entry.
    EXPECT_STREQ(exactWord(made, "cRadio")->word, "cRad");
    // The two lookups disagree on this name: containment yields total, the exact spelling yields
    // totalkeys.
    EXPECT_STREQ(wordFor(*commandClassInfo(kClassFramer), "totalkeys")->word, "total");
    EXPECT_STREQ(exactWord(*commandClassInfo(kClassFramer), "totalkeys")->word, "totalkeys");
}

// nearestWords fills up to three pointers and returns how many it found, and didYouMean joins them
// into one sentence, empty when nothing is near, as for a run of z or an empty name; capitals do
// not count against a word, so Diffuse still suggests diffuse.
TEST(Vocabulary, NearestWordsOfAMisspeltOne) {
    struct {
        int classId;
        const char* name;
        const char* expected;   // didYouMean's text
    } cases[] = {
        {kClassObject, "difuse", "did you mean 'diffuse'?"},
        {kClassObject, "positon", "did you mean 'position'?"},
        {kClassObject, "Diffuse", "did you mean 'diffuse'?"},
        {kClassScene, "colour", "did you mean 'color'?"},
        {kClassScene, "rotate", "did you mean 'rotation'?"},
        {kClassLight, "difuse", "did you mean 'diffuse'?"},
        {kClassObject, "texure", "did you mean 'texture'?"},
        {kClassScene, "fogcolour", "did you mean 'fogcolor'?"},
        {kClassNew, "cLigth", "did you mean 'cLight'?"},
        {kClassObject, "zzzzzzzzzz", ""},
        {kClassScene, "", ""},
    };
    for (auto k : cases) {
        const CommandWord* near[3];
        // near must have room for three, the most nearestWords writes.
        const int n = nearestWords(*commandClassInfo(k.classId), k.name, near);
        EXPECT_EQ(didYouMean(near, n), k.expected) << k.name;
    }
    const CommandWord* near[3];
    // Three at most, the closest first.
    const int n = nearestWords(*commandClassInfo(kClassObject), "matcol", near);
    EXPECT_EQ(n, 3);
    // With three suggestions the last is joined by or, the rest by commas.
    EXPECT_EQ(didYouMean(near, n), "did you mean 'matcolr', 'matcolg' or 'matcolb'?");
}

TEST(Vocabulary, DescriptionsOfCounts) {
    // valuesMask builds the bit mask from a list of counts; a count of 0 is spelt none, the last
    // two are joined by or, and value stays singular only for a lone count of 1.
    EXPECT_EQ(describeValueCounts(valuesMask({1, 3})), "1 or 3 values");
    EXPECT_EQ(describeValueCounts(valuesMask({0, 1, 2, 3, 4})), "none, 1, 2, 3 or 4 values");
    EXPECT_EQ(describeValueCounts(valuesMask({1})), "1 value");
    EXPECT_EQ(describeValues(kObjectWords[2]), "r, g, b");
    EXPECT_EQ(describeValues(kObjectWords[1]), "no values");
    // describeTakes adds the count to describeValues's names and gives a range when the fewest and
    // most values differ, as in 1 to 2 for the shadow word of new.
    EXPECT_EQ(describeTakes(kObjectWords[2]), "takes 3 values (r, g, b)");
    EXPECT_EQ(describeTakes(kObjectWords[0]), "takes 1 value (switch)");
    EXPECT_EQ(describeTakes(kObjectWords[1]), "takes no values");
    EXPECT_EQ(describeTakes(kNewWords[9]), "takes 1 to 2 values (object, caster)");
    // A signature is the keyword, E where the class has elements, the word and its value names in
    // parentheses; a word without values gets no parentheses.
    EXPECT_EQ(commandSignature(*commandClassInfo(kClassObject), kObjectWords[2]), "object E diffuse(r, g, b)");
    EXPECT_EQ(commandSignature(*commandClassInfo(kClassScene), kSceneWords[11]), "scene save");
    EXPECT_EQ(commandSignature(*commandClassInfo(kClassNew), kNewWords[9]), "new cShadow(object, caster)");
}

// The line printed after "unrecognized command: <name>": where the record came from
// and what the author may have meant.
TEST(Vocabulary, ReasonsOfUnrecognisedRecords) {
    // Each case fills a record as the parser leaves it: state holds the class id, a0 the number
    // printed after the class name where the class has elements, line the script line.
    struct Case {
        uint8_t cls;
        const char* name;
        float a0;
        int line;
        const char* reason;
    } cases[] = {
        {kClassObject, "difuse", 3, 12, "line 12, object 3: did you mean 'diffuse'?"},
        {kClassScene, "colour", 0, 4, "line 4, scene: did you mean 'color'?"},
        {kClassScene, "colour", 0, 0, "scene: did you mean 'color'?"},
        {kClassLight, "zzzzzzzz", 1, 2, "line 2, light 1: 'zzzzzzzz' is not a light command"},
        {kClassObject, "zzzzzzzz", 0, 2, "line 2, object 0: 'zzzzzzzz' is not an object command"},
        {kClassBlur, "actve", 0, 5, "line 5, blur: did you mean 'active'?"},
        {kClassLoad, "ghost", -1, 7,
         "line 7, load: no mesh, image or program file 'ghost' (.gfx, .3ds, .obj, .png, .jpg, .vp, .fp, .vert or "
         ".frag) in the data folder"},
        {kClassSkybox, "activ", 0, 3,
         "line 3, skybox: 'activ' is no skybox word, and the six face images activ_top, _bottom, _left, _right, "
         "_back, _front are not all there; did you mean 'active'?"},
        {kClassNew, "cLigth", -1, 1, "line 1, new: did you mean 'cLight'?"},
        {kClassNew, "cObject", -1, 1, "line 1, new: objects are made by load(\"name\"), not by new"},
        {kClassNew, "cWidget", -1, 1, "line 1, new: 'cWidget' is not a class new makes"},
        {kClassDelete, "cThing", 0, 1, "line 1, delete: 'cThing' is not a class delete knows"},
        {kClassStatus, "selectoin", 0, 9, "line 9, status: did you mean 'selection'?"},
        {99, "x", 0, 1, "line 1, command class 99 does not exist"},
    };
    // A line of 0 drops the "line N, " prefix, and an unknown class id such as 99 gets its own
    // message instead of a word search.
    for (const Case& c : cases) {
        CommandRecord r;
        r.state = c.cls;
        setCommandName(r, c.name);
        r.a0 = c.a0;
        r.line = c.line;
        EXPECT_EQ(unrecognisedReason(r), c.reason) << c.name;
    }
}
