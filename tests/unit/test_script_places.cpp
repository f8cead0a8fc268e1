// Where the scanner and the parser place tokens, names, loops and errors: the
// offsets, lines and columns editors and checks report with.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "grammar.h"
#include "script/syntax_tree.h"

namespace {

std::string textOf(const std::string& text, const ScriptSpan& s) {
    return s.known() ? text.substr(size_t(s.begin), size_t(s.end - s.begin)) : "<none>";
}

// Both numbers start at 1, as the expectations below show.
std::string place(const ScriptSpan& s) { return std::to_string(s.line) + ":" + std::to_string(s.column); }

TEST(ScriptPlaces, TokensKnowTheirBytesLineAndColumn) {
    // Comments of both kinds and a tab between the tokens; the last line has no newline.
    const std::string text = "a = 3.5;\n// note\n/* two\nlines */\tb\n\n  c";
    std::vector<ScriptToken> tokens = scanScript(text);
    ASSERT_EQ(tokens.size(), 6u);
    const char* expected[][2] = {{"a", "1:1"}, {"=", "1:3"}, {"3.5", "1:5"}, {";", "1:8"}, {"b", "4:10"}, {"c", "6:3"}};
    for (size_t i = 0; i < tokens.size(); ++i) {
        EXPECT_EQ(textOf(text, tokens[i].where), expected[i][0]);
        EXPECT_EQ(place(tokens[i].where), expected[i][1]) << expected[i][0];
    }
}

// The placed nodes of a tree, in creation order (an index before its array), as "Kind name@line:column".
std::vector<std::string> namedNodes(const ScriptProgram& p, const std::string& text) {
    std::vector<std::string> out;
    // Nodes are visited in creation order. An index is built before its array, so v[i] lists
    // "Variable i" ahead of "Variable v".
    for (const SyntaxNode& n : p.nodes) {
        // Nodes without a place are skipped, so only nodes that name something or enclose a loop
        // statement appear.
        if (!n.where.known()) continue;
        std::string what = n.kind == NodeKind::For ? "For" : n.kind == NodeKind::While ? "While"
                           : n.kind == NodeKind::Target ? "Target" : n.kind == NodeKind::Variable ? "Variable"
                           : n.kind == NodeKind::Call ? "Call" : n.kind == NodeKind::Load ? "Load"
                           : n.kind == NodeKind::ObjectCommand ? "Object" : n.kind == NodeKind::SceneCommand ? "Scene"
                           : "Other";
        out.push_back(what + " " + textOf(text, n.where) + "@" + place(n.where));
    }
    return out;
}

TEST(ScriptPlaces, NodesKnowTheirNamesAndLoopsTheirStatements) {
    const std::string text =
        "function f(p, q) { p = q; }\n"
        "array v[4];\n"
        "for (i = 0; i < 4; i++) {\n"
        "  object load(\"box\") diffuse(v[i], 1, 1);\n"
        "}\n"
        "while (i) i--;  f(1, 2);\n"
        "scene color(0, 0, 0);\n";
    ScriptProgram p;
    // quiet keeps the parser from printing. A parse error would still fail the asserts below.
    p.quiet = true;
    ASSERT_EQ(parseScript(p, text), 0);
    ASSERT_EQ(p.errorCount, 0);
    // Load's span is the quoted name without its quotes, at column 16. Object and Scene are placed
    // on their command word. For and While span their whole statement, including the body.
    const std::vector<std::string> expected = {
        "Target p@1:20",   "Variable q@1:24", "Target i@3:6",       "Variable i@3:13", "Target i@3:20",
        "Load box@4:16",   "Variable i@4:32", "Variable v@4:30",    "Object diffuse@4:22",
        "For for (i = 0; i < 4; i++) {\n  object load(\"box\") diffuse(v[i], 1, 1);\n}@3:1",
        "Variable i@6:8",  "Target i@6:11",   "While while (i) i--;@6:1", "Call f@6:17", "Scene color@7:7",
    };
    EXPECT_EQ(namedNodes(p, text), expected);
    // Declarations: the function's name, its parameters, the array's name.
    const Symbol* f = findSymbol(p, "f");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(place(f->declared), "1:10");
    EXPECT_EQ(textOf(text, findSymbol(p, "q", f)->declared), "q");
    EXPECT_EQ(place(findSymbol(p, "q", f)->declared), "1:15");
    EXPECT_EQ(place(findSymbol(p, "v")->declared), "2:7");
    // i is only ever assigned, never declared, so its declaration span is unknown.
    EXPECT_FALSE(findSymbol(p, "i")->declared.known());
    EXPECT_EQ(lineAt(p, 0), 1);
    // lineAt and columnAt turn a byte offset into a line or column. The expectations match the
    // columns in the node list above.
    EXPECT_EQ(lineAt(p, int32_t(text.find("while"))), 6);
    EXPECT_EQ(columnAt(p, int32_t(text.find("f(1"))), 17);
}

TEST(ScriptPlaces, ErrorsAreRecordedWithTheirTokenAndPrintedUnlessQuiet) {
    struct Case {
        const char* text;
        const char* message;
        const char* found;   // the text the error sits on
        const char* where;
    } cases[] = {
        {"x = 1;\nscene color(1, 0, 0;\n", "syntax error", ";", "2:20"},
        {"a = b & c;", "syntax error", "&", "1:7"},
        {"array v[99999999999];", "array too large", "99999999999", "1:9"},
        {"function f(a) { }\nf(1, 2);", "wrong number of arguments in call to 'f' (2 instead of 1)", "f", "2:1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ScriptProgram p;
        p.quiet = true;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        parseScript(p, c.text);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        ASSERT_EQ(p.errors.size(), 1u);
        EXPECT_EQ(p.errorCount, 1);
        EXPECT_EQ(p.errors[0].message, c.message);
        EXPECT_EQ(textOf(c.text, p.errors[0].where), c.found);
        EXPECT_EQ(place(p.errors[0].where), c.where);
        // The recorded line must agree with the line of its span.
        EXPECT_EQ(p.errors[0].line, p.errors[0].where.line);
    }
    // Without quiet the engine's messages are printed as before, and recorded too.
    ScriptProgram loud;
    testing::internal::CaptureStdout();
    parseScript(loud, "x = ;");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Script error\nline 1: syntax error\n    found ';' where a value was expected\n");
    ASSERT_EQ(loud.errors.size(), 1u);
    EXPECT_EQ(loud.errors[0].reason, "found ';' where a value was expected");
    EXPECT_EQ(place(loud.errors[0].where), "1:5");
    // At the end of the text the error sits there, on an empty span.
    ScriptProgram end;
    end.quiet = true;
    parseScript(end, "x = 1;\ny = 2");
    ASSERT_EQ(end.errors.size(), 1u);
    // "x = 1;\ny = 2" is 12 bytes long, so the empty span sits exactly at the end of the text.
    EXPECT_EQ(end.errors[0].where.begin, 12);
    EXPECT_EQ(end.errors[0].where.end, 12);
}

}  // namespace
