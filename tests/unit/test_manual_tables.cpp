// The manual's command tables are the vocabulary's (tools/manual_tables.h): every
// class with words has its marked table in docs/scripting.md, and each says what
// the vocabulary says, in its order.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tools/manual_tables.h"

namespace {

TEST(ManualTables, AreTheVocabularys) {
    std::ifstream in(std::string(VALDRIN_SOURCE_DIR) + "/docs/scripting.md", std::ios::binary);
    std::stringstream manual;
    manual << in.rdbuf();
    ASSERT_FALSE(manual.str().empty());
    std::vector<std::string> unmarked, unknown;
    const std::string made = withCommandTables(manual.str(), unmarked, unknown);
    EXPECT_TRUE(unmarked.empty()) << "classes without a marked table in docs/scripting.md: " << unmarked.front();
    EXPECT_TRUE(unknown.empty()) << "a mark names no class: " << unknown.front();
    EXPECT_EQ(made, manual.str())
        << "docs/scripting.md's command tables differ from script/vocabulary.h: run "
           "`cmake --build build --target update_manual`";
}

// What the tables show of a word: its values with the optional ones in brackets,
// an alias beside its word, neighbours that read and do the same on one row.
TEST(ManualTables, ShowEachWordsValues) {
    const std::string framer = commandTable(*commandClassInfo(kClassFramer));
    EXPECT_NE(framer.find("| `total`, `totalkeys` | n, step | appends n keys"), std::string::npos) << framer;
    const std::string made = commandTable(*commandClassInfo(kClassNew));
    EXPECT_NE(made.find("| `cShadow` | object[, caster] |"), std::string::npos) << made;
    EXPECT_NE(made.find("| `cRad` (`cRadio`) | — |"), std::string::npos) << made;
    EXPECT_NE(commandTable(*commandClassInfo(kClassObject)).find("| `range` | [start, end, speed] |"), std::string::npos);
    // A description holding a bar keeps the table whole.
    static constexpr CommandWord words[] = {{"a", {"x"}, "either | or"}};
    const CommandClassInfo c{kClassScene, "scene", nullptr, false, false, 0, words, OtherNames::Unrecognised, ""};
    EXPECT_EQ(commandTable(c), "| word | values | effect |\n|---|---|---|\n| `a` | x | either \\| or |\n");
    // A manual whose mark is unknown, and one without a class's table.
    std::vector<std::string> unmarked, unknown;
    withCommandTables("<!-- command table: nothing -->\n<!-- end of command table -->\n", unmarked, unknown);
    EXPECT_EQ(unknown, std::vector<std::string>{"nothing"});
    EXPECT_EQ(unmarked.size(), 20u);
}

}  // namespace
