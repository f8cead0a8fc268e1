// What an editor knows of a scene script: the engine's own parse of it (quiet), its
// tokens, the parser's errors and the findings of `--check` placed in the text, and
// every name in it with the symbol it stands for. Completion, hover and definitions
// are answered from these and from the command vocabulary (script/vocabulary.h), so
// the editor never disagrees with the engine. Places are byte offsets of the text
// as the scanner reads it (platform::scriptTextOf); the language server maps them
// to the editor's lines and columns.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/check.h"
#include "script/syntax_tree.h"
#include "script/vocabulary.h"

struct ScriptDiagnostic {
    ScriptSpan where = kNoSpan;
    bool warning = false;
    std::string message;
};

// What a name in the text is.
enum class NameRole : uint8_t {
    Read,           // a variable or array element read
    Written,        // assigned, incremented or decremented
    Called,         // a function call
    Declared,       // an array statement, a function definition, a parameter
    Printed,        // print "name";
    CommandWord,    // the word of a scene statement
    ClassName,      // the name after new, delete or status
    FileName,       // the quoted name of load("…")
};

struct NamePlace {
    ScriptSpan where = kNoSpan;
    const Symbol* symbol = nullptr;
    NameRole role = NameRole::Read;
    uint8_t commandClass = 0;       // CommandWord, ClassName, FileName: the statement's class
};

// An entry of the outline: a variable, array, function or loop, with what it holds.
struct OutlineEntry {
    enum Kind : uint8_t { Variable, Array, Function, Loop } kind = Variable;
    std::string name;
    std::string detail;
    ScriptSpan range = kNoSpan;     // the whole construct
    ScriptSpan selection = kNoSpan; // its name (a loop: its keyword)
    std::vector<OutlineEntry> children;
};

struct CompletionItem {
    enum Kind : uint8_t { Keyword, Variable, Function, Command, ClassName, FileName } kind = Keyword;
    std::string label;
    std::string detail;             // one line: the form to write
    std::string documentation;
    std::string snippet;            // the text to insert with ${n:value} placeholders
    std::string sortText;           // keeps the vocabulary's matching order
};

// Where a symbol stands as a script name (variable, array, function, parameter).
struct SymbolPlaces {
    const NamePlace* first = nullptr;
    const NamePlace* firstWritten = nullptr;
    int count = 0;
};

struct ScriptAnalysis {
    std::string text;               // as the scanner read it
    std::string dataFolder;         // ends in '/'; empty when the script has no folder
    ScriptProgram program;
    std::vector<PlacedToken> tokens;
    std::vector<ScriptDiagnostic> diagnostics;
    std::vector<NamePlace> names;   // in text order
    std::unordered_map<const Symbol*, SymbolPlaces> places;   // of the symbols that are script names
    std::vector<const SyntaxNode*> loops;   // For and While, in text order
};

// Parses and checks a script. `dataFolder` (ending in '/', or empty for a script
// that is not in a folder: no file is then looked up) is the script's folder;
// `lookups` keeps what was learnt of it for the next analysis.
std::unique_ptr<ScriptAnalysis> analyseScript(std::string text, const std::string& dataFolder,
                                              AssetLookups* lookups = nullptr);

// The name the offset is in or just after, or null.
const NamePlace* nameAt(const ScriptAnalysis& a, int32_t offset);
// Whether the name stands for something of the script itself (variable, array,
// function, parameter) rather than a word of the vocabulary or a file.
bool isScriptName(NameRole role);
// Where a script name is defined: its array statement, function definition or
// parameter; else its first assignment; else its first use.
ScriptSpan definitionOf(const ScriptAnalysis& a, const Symbol* symbol);

// Markdown describing what is at the offset, with the span it covers; empty when
// there is nothing to say.
std::string hoverAt(const ScriptAnalysis& a, int32_t offset, ScriptSpan& where);

// What may be written at the offset: the items whose label holds the letters of
// the word begun, in order (as editors filter), at most kMaxCompletionItems of
// them, those beginning with it first.
constexpr size_t kMaxCompletionItems = 200;
struct Completion {
    // What the place asks for: a name in quotes (a file, the skybox's word, a
    // printed variable), a word after a class keyword or new, delete and status, or
    // anything a statement or an expression may hold.
    enum Place : uint8_t { Nothing, Quoted, Word, Statement, Expression } place = Nothing;
    std::vector<CompletionItem> items;
    int32_t prefixBegin = 0;        // where the word being completed begins (the offset when none is)
    bool incomplete = false;        // more items fit than were given: ask again as the word grows
};
Completion completeAt(const ScriptAnalysis& a, int32_t offset);

// The variables, arrays, functions and loops, nested as they are in the text.
std::vector<OutlineEntry> outlineOf(const ScriptAnalysis& a);

// The statement keywords and built-ins completion offers (tests hold them to the scanner).
std::vector<std::string> languageKeywords();
