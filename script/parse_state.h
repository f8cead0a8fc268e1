// What the scanner (lexer.l) and the grammar (grammar.y) share during one parse.
// Local to script/: the rest of the engine uses parseScript from syntax_tree.h.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "script/syntax_tree.h"

// Up to five argument expressions of a scene statement, before they become children.
struct ArgPack {
    SyntaxNode* a[5] = {};
};

// A token as the parser received it, kept for the reasons of syntax errors.
struct TokenSeen {
    int token = -1;          // -1: none yet; 0: the end of the text
    size_t start = 0;        // offset in the text
    size_t length = 0;
    int line = 1;
};

struct ParseState {
    ScriptProgram* program = nullptr;
    Symbol* currentFunction = nullptr;   // null outside function definitions
    int line = 1;                        // line counter: newlines consumed so far, plus 1
    std::deque<std::string> texts;       // identifier copies from the scanner
    std::deque<ArgPack> packs;
    // Where the scanner is: the text, the bytes matched so far and the last match.
    std::string_view text;
    size_t offset = 0;
    size_t matchStart = 0, matchLength = 0;
    // The parser's lookahead, the token before it, and the lines of the blocks
    // still open ("{" without its "}").
    TokenSeen current, previous;
    std::vector<int> openBlocks;
    bool strayBlockEnd = false;          // the last "}" closed no block
};

// The commas outside brackets from the start of text up to the ")" that closes the
// list it is in (or the next ";"): how many values of a list follow.
int listValuesAhead(std::string_view text);
