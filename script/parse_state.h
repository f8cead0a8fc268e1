// What the scanner (lexer.l) and the grammar (grammar.y) share during one parse.
// Local to script/: the rest of the engine uses parseScript from syntax_tree.h.
#pragma once

#include <deque>
#include <string>

#include "script/syntax_tree.h"

// Up to five argument expressions of a scene statement, before they become children.
struct ArgPack {
    SyntaxNode* a[5] = {};
};

struct ParseState {
    ScriptProgram* program = nullptr;
    Symbol* currentFunction = nullptr;   // null outside function definitions
    int line = 1;                        // line counter: newlines consumed so far, plus 1
    int32_t offset = 0;                  // bytes consumed so far
    int32_t lineStart = 0;               // offset of the current line's first byte
    std::deque<std::string> texts;       // identifier copies from the scanner
    std::deque<ArgPack> packs;
};
