// Token streams of small texts: rules, priorities, values and line counting.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "grammar.h"
#include "script/syntax_tree.h"

namespace {

// Compact form of a stream: token numbers with the values that matter.
struct Tok {
    int token;
    std::string text = {};
    float number = 0;
};

// Checks the count with ASSERT_EQ first, so a length mismatch returns from this helper before got
// is indexed past its end. The test itself goes on to its next case. Every failure message carries
// the scanned text.
void expectTokens(const std::string& text, const std::vector<Tok>& want) {
    std::vector<ScriptToken> got = scanScript(text);
    ASSERT_EQ(got.size(), want.size()) << "text: " << text;
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].token, want[i].token) << "token " << i << " of: " << text;
        // Only identifiers carry a name worth comparing. Keywords such as T_IF and operators are
        // checked by token number alone, so their empty text never matters.
        if (want[i].token == T_ID) {
            EXPECT_EQ(got[i].text, want[i].text) << text;
        }
        // Exact float equality holds because the expected values are float literals such as 3.5f,
        // which round the same way the scanner's value does.
        if (want[i].token == T_NUM) {
            EXPECT_EQ(got[i].number, want[i].number) << text;
        }
    }
}

TEST(ScriptLexer, TokenStreams) {
    struct Case {
        std::string text;
        std::vector<Tok> tokens;
    };
    // These cases pin down longest match and word boundaries. "x+++y" takes "++" and then "+".
    // "1.2.3" gives 1.2 and then .3, because a number holds one point. "5." gives a number and a
    // dot. Keywords match only whole, case-sensitive words, so "If", "_if", "randomly" and "rnd2"
    // stay identifiers. A lone "&" or "|" and the "\r" of "\r\n" are error tokens. A quoted name
    // scans as T_COMMAS, identifier, T_COMMAS. An unclosed block comment runs to the end of the
    // text.
    const std::vector<Case> cases = {
        {"x=3.5;", {{T_ID, "x"}, {T_ASSIGN}, {T_NUM, "", 3.5f}, {T_ENDSTMT}}},
        {".5", {{T_NUM, "", 0.5f}}},
        {"5.x", {{T_NUM, "", 5}, {T_DOT}, {T_ID, "x"}}},
        {"5.", {{T_NUM, "", 5}, {T_DOT}}},
        {"1.2.3", {{T_NUM, "", 1.2f}, {T_NUM, "", 0.3f}}},
        {"007", {{T_NUM, "", 7}}},
        {"random rnd randomly rnd2", {{T_RANDOM}, {T_RANDOM}, {T_ID, "randomly"}, {T_ID, "rnd2"}}},
        {"a&&b", {{T_ID, "a"}, {T_AND}, {T_ID, "b"}}},
        {"a&b", {{T_ID, "a"}, {TT_ERROR}, {T_ID, "b"}}},
        {"a||b a|b", {{T_ID, "a"}, {T_OR}, {T_ID, "b"}, {T_ID, "a"}, {TT_ERROR}, {T_ID, "b"}}},
        {"If if _if if_ If2", {{T_ID, "If"}, {T_IF}, {T_ID, "_if"}, {T_ID, "if_"}, {T_ID, "If2"}}},
        {"x+++y", {{T_ID, "x"}, {T_INCREMENT}, {T_ADD}, {T_ID, "y"}}},
        {"a--b", {{T_ID, "a"}, {T_DECREMENT}, {T_ID, "b"}}},
        {"a-=-b", {{T_ID, "a"}, {T_SUBFROM}, {T_SUB}, {T_ID, "b"}}},
        {"x // to the end", {{T_ID, "x"}}},
        {"x //= y\ny", {{T_ID, "x"}, {T_ID, "y"}}},
        {"/* a\nb */ y", {{T_ID, "y"}}},
        {"/*/ x */ y", {{T_ID, "y"}}},
        {"x /* never closed", {{T_ID, "x"}}},
        {"a /**/ b /***/ c /* ** */ d", {{T_ID, "a"}, {T_ID, "b"}, {T_ID, "c"}, {T_ID, "d"}}},
        {"x\r\ny", {{T_ID, "x"}, {TT_ERROR}, {T_ID, "y"}}},
        {"load(\"tree\")", {{T_LOAD}, {T_OPENPAR}, {T_COMMAS}, {T_ID, "tree"}, {T_COMMAS}, {T_CLOSEPAR}}},
        {"\ta \t b", {{T_ID, "a"}, {T_ID, "b"}}},
    };
    for (const Case& c : cases) expectTokens(c.text, c.tokens);
}

TEST(ScriptLexer, EveryOperatorAndKeyword) {
    // The operators are separated by spaces, so each one is scanned alone and maps to exactly one
    // token number in the order listed.
    expectTokens("++ -- += -= /= *= %= % ! && || ; ( ) { } [ ] . = + - * / == != >= <= > < , \"",
                 {{T_INCREMENT}, {T_DECREMENT}, {T_ADDTO}, {T_SUBFROM}, {T_DIVBY}, {T_MULBY}, {T_REMFROM},
                  {T_REMAINDER}, {T_NOT}, {T_AND}, {T_OR}, {T_ENDSTMT}, {T_OPENPAR}, {T_CLOSEPAR},
                  {T_BEGINCS}, {T_ENDCS}, {T_OPENBRACK}, {T_CLOSEBRACK}, {T_DOT}, {T_ASSIGN}, {T_ADD},
                  {T_SUB}, {T_MUL}, {T_DIV}, {T_EQUAL}, {T_NEQUAL}, {T_GTE}, {T_LTE}, {T_GT}, {T_LT},
                  {T_COMMA}, {T_COMMAS}});
    // Each word is one keyword token; the word "framer" scans as T_KEYFR.
    expectTokens(
        "if else print while for function return exit sleep sin cos tan asin acos atan sqrt time array int "
        "object deform delete load scene skybox shadow bloom glow blur csg flare water fluide light framer "
        "new texgfx particle radio status",
        {{T_IF}, {T_ELSE}, {T_PRINT}, {T_WHILE}, {T_FOR}, {T_FUNCTION}, {T_RETURN}, {T_EXIT}, {T_SLEEP},
         {T_SIN}, {T_COS}, {T_TAN}, {T_ASIN}, {T_ACOS}, {T_ATAN}, {T_SQRT}, {T_TIME}, {T_ARRAY}, {T_INT},
         {T_OBJECT}, {T_DEFORM}, {T_DELETE}, {T_LOAD}, {T_SCENE}, {T_SKYBOX}, {T_SHADOW}, {T_BLOOM},
         {T_GLOW}, {T_BLUR}, {T_CSG}, {T_FLARE}, {T_WATER}, {T_FLUIDE}, {T_LIGHT}, {T_KEYFR}, {T_NEW},
         {T_TEXGFX}, {T_PARTICLE}, {T_RADIO}, {T_STATUS}});
}

TEST(ScriptLexer, AnyOtherCharacterIsAnErrorToken) {
    std::string odd = "#$:?@\\^`~'\r";
    // Bytes above 0x7f, as in UTF-8 text, are not letters to the scanner, so each one is its own
    // error token.
    odd += char(0x80);
    odd += char(0xff);
    // std::string keeps the embedded NUL as a counted byte. The test expects the scanner to treat
    // it as one more error byte, not as the end of the text.
    odd += '\0';
    std::vector<ScriptToken> got = scanScript(odd);
    // One TT_ERROR per byte: with 14 bytes in odd, 14 tokens are expected.
    ASSERT_EQ(got.size(), odd.size());
    for (const ScriptToken& t : got) EXPECT_EQ(t.token, TT_ERROR);
}

TEST(ScriptLexer, NumbersAreFloats) {
    // Rounded to the nearest float, never kept in double precision.
    EXPECT_EQ(scanScript("16777217")[0].number, 16777216.0f);
    EXPECT_EQ(scanScript("0.1")[0].number, 0.1f);
    // Too many digits for a float: infinity; below the smallest float: 0.
    EXPECT_TRUE(std::isinf(scanScript(std::string(60, '9'))[0].number));
    // A 1 after 80 zeros is 1e-81, smaller than the smallest float, so it underflows to zero.
    EXPECT_EQ(scanScript("0." + std::string(80, '0') + "1")[0].number, 0.0f);
}

TEST(ScriptLexer, CountsLinesAlsoInComments) {
    std::vector<ScriptToken> got = scanScript("a\n// one\n/* two\nthree\n*/ b\n\nc");
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].line, 1);
    EXPECT_EQ(got[1].line, 5);
    EXPECT_EQ(got[2].line, 7);
}

}  // namespace
