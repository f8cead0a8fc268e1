/*
 * Parses a script once into a ScriptAnalysis and answers editor questions from it: hover text,
 * completions, an outline and the language's keyword list. analyseScript runs parseScript with its
 * tokens kept. It gathers each named syntax node and each declaration into one names list sorted
 * by text offset, records every symbol's first place and first assignment, notes the loops, and
 * merges the parser's errors with checkScript's findings. nameAt, hoverAt, completeAt and
 * outlineOf only read that result, mostly by binary search over names and tokens. Where the parse
 * gives no name, the tokens around the cursor decide instead, and a partial statement is re-parsed
 * to test whether a command word fits.
 */
#include "app/script_analysis.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <set>
#include <span>
#include <string_view>

#include "assets/texture_table.h"
#include "grammar.h"
#include "platform/platform.h"

namespace {

// ---- the language's own words --------------------------------------------------

struct LanguageWord {
    // word is compared with a token's whole text by hoverAt and becomes the completion label; form
    // is the hover's first line and the completion detail; snippet uses ${n:name} tab stops and $0
    // for the final cursor.
    const char* word;
    const char* form;
    const char* description;
    const char* snippet;
};

// Statements that are not scene statements (those come from the vocabulary's classes).
const LanguageWord kStatementWords[] = {
    {"if", "if (condition) statement", "runs the statement when the condition is not 0", "if (${1:condition}) "},
    {"else", "else statement", "runs when the condition of the nearest if was 0", "else "},
    {"while", "while (condition) statement", "repeats while the condition is not 0", "while (${1:condition}) "},
    {"for", "for (start; condition; step) statement", "all three parts are required",
     "for (${1:i = 0}; ${2:i < n}; ${3:i++}) "},
    {"function", "function name(parameters) { … }", "declares a function; its calls are checked, its body never runs",
     "function ${1:name}(${2}) {\n\t$0\n}"},
    {"return", "return expression;", "accepted and does nothing", "return ${1:value};"},
    {"exit", "exit;", "ends the whole program at once with exit code 0", "exit;"},
    {"sleep", "sleep ms;", "pauses the script (not the renderer) for that many milliseconds", "sleep ${1:ms};"},
    {"print", "print expression;  print \"name\";", "accepted and ignored", "print ${1:value};"},
    {"array", "array name[N];", "N elements, made when the script is read", "array ${1:name}[${2:N}];"},
};

// Built-ins of expressions besides load, new, delete and status (vocabulary classes).
const LanguageWord kExpressionWords[] = {
    {"sin", "sin(x)", "sine of x in radians", "sin(${1:x})"},
    {"cos", "cos(x)", "cosine of x in radians", "cos(${1:x})"},
    {"tan", "tan(x)", "tangent of x in radians", "tan(${1:x})"},
    {"asin", "asin(x)", "arc sine, in radians", "asin(${1:x})"},
    {"acos", "acos(x)", "arc cosine, in radians", "acos(${1:x})"},
    {"atan", "atan(x)", "arc tangent, in radians", "atan(${1:x})"},
    {"sqrt", "sqrt(x)", "square root", "sqrt(${1:x})"},
    {"int", "int(x)", "x truncated toward zero", "int(${1:x})"},
    {"random", "random  random(low, high)", "a float from 0 to 1, or an integer from low to high", "random"},
    {"rnd", "rnd  rnd(low, high)", "the same as random", "rnd"},
    {"time", "time", "milliseconds of a steady clock since the engine started", "time"},
};

// True for identifier-shaped text: letters, digits and underscores, not starting with a digit.
// "_a1" passes, "1a" and "" do not.
bool isWordText(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    return !std::isdigit(static_cast<unsigned char>(s[0]));
}

std::string_view textOf(const ScriptAnalysis& a, const ScriptSpan& s) {
    // Unknown spans and spans reaching past the text give an empty view, and end < begin is
    // refused so the length cannot wrap around as a size_t.
    if (!s.known() || s.end > int32_t(a.text.size()) || s.end < s.begin) return {};
    return std::string_view(a.text).substr(size_t(s.begin), size_t(s.end - s.begin));
}

std::string_view textOf(const ScriptAnalysis& a, const PlacedToken& t) { return textOf(a, t.where); }

// Statement classes: the scene and the element classes (not load, new, delete, status).
const CommandClassInfo* statementClass(std::string_view keyword) {
    const CommandClassInfo* c = commandClassByKeyword(keyword);
    return c && c->classId < kClassLoad ? c : nullptr;
}

// For a word with values a and b this gives "word(${1:a}, ${2:b})"; a word taking no values is
// offered bare, with no parentheses.
std::string snippetOf(const CommandWord& w) {
    const int n = valueCount(w);
    std::string s = w.word;
    if (n == 0) return s;
    s += "(";
    for (int i = 0; i < n; ++i) s += std::string(i ? ", " : "") + "${" + std::to_string(i + 1) + ":" + w.values[i] + "}";
    return s + ")";
}

std::string lineAndColumn(const ScriptSpan& s) {
    return "line " + std::to_string(s.line) + ", column " + std::to_string(s.column);
}

// The text of the line a span begins on, without its indentation.
std::string lineTextAt(const ScriptAnalysis& a, const ScriptSpan& s) {
    if (!s.known()) return "";
    // begin == 0 is handled apart because size_t(0) - 1 is npos, and rfind from npos would find
    // the text's last newline instead of none.
    const size_t newline = s.begin == 0 ? std::string::npos : a.text.rfind('\n', size_t(s.begin) - 1);
    const size_t begin = newline == std::string::npos ? 0 : newline + 1;
    size_t end = a.text.find('\n', size_t(s.begin));
    std::string line = a.text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
    const size_t first = line.find_first_not_of(" \t");
    line = first == std::string::npos ? "" : line.substr(first);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.pop_back();
    // Longer lines are cut to 117 characters plus "...", so the result is never longer than 120.
    return line.size() > 120 ? line.substr(0, 117) + "..." : line;
}

// ---- names ------------------------------------------------------------------------

NameRole roleOf(NodeKind k) {
    // Nodes of any other kind that carry a symbol, such as a statement's command word, are taken
    // as command words; new, delete and status name a class word.
    switch (k) {
        case NodeKind::Variable: return NameRole::Read;
        case NodeKind::Target: return NameRole::Written;
        case NodeKind::Call: return NameRole::Called;
        case NodeKind::Print: return NameRole::Printed;
        case NodeKind::Load: return NameRole::FileName;
        case NodeKind::New:
        case NodeKind::Delete:
        case NodeKind::Status: return NameRole::ClassName;
        default: return NameRole::CommandWord;
    }
}

// Nodes are made as the parser reduces, nearly in text order (an array's index
// before the array, a statement's values before its word): an insertion sort
// moves few places. A text far from that order falls back to a full sort.
void sortByPlace(std::vector<NamePlace>& v) {
    // Stable ordering by begin offset. The move budget is 16 per element plus 64; for 100 names
    // that is 1664 shifted places before std::sort takes over, after which names sharing a begin
    // keep no set order.
    auto before = [](const NamePlace& x, const NamePlace& y) { return x.where.begin < y.where.begin; };
    size_t moves = 0;
    const size_t budget = 16 * v.size() + 64;
    for (size_t i = 1; i < v.size(); ++i) {
        if (!before(v[i], v[i - 1])) continue;
        NamePlace p = v[i];
        size_t j = i;
        for (; j > 0 && before(p, v[j - 1]); --j) v[j] = v[j - 1];
        v[j] = p;
        // i - j is how many places the element moved left.
        moves += i - j;
        if (moves > budget) {
            std::sort(v.begin(), v.end(), before);
            return;
        }
    }
}

void collectNames(ScriptAnalysis& a) {
    for (const SyntaxNode& n : a.program.nodes) {
        // Nodes without a symbol or without a known span cannot be found by offset and are left
        // out.
        if (!n.symbol || !n.where.known()) continue;
        const int c = commandClassOf(n.kind);
        // A negative commandClassOf result is stored as class 0.
        a.names.push_back({n.where, n.symbol, roleOf(n.kind), uint8_t(c < 0 ? 0 : c)});
    }
    sortByPlace(a.names);
    // Declarations, in the order their symbols were made, are merged in.
    std::vector<NamePlace> declared;
    for (const Symbol* s = a.program.symbols; s; s = s->next)
        if (s->declared.known()) declared.push_back({s->declared, s, NameRole::Declared, 0});
    sortByPlace(declared);
    // Both halves are sorted before the merge; std::inplace_merge is stable, so at equal begins a
    // node's place comes before the declaration's.
    const long nodes = long(a.names.size());
    a.names.insert(a.names.end(), declared.begin(), declared.end());
    std::inplace_merge(a.names.begin(), a.names.begin() + nodes, a.names.end(),
                       [](const NamePlace& x, const NamePlace& y) { return x.where.begin < y.where.begin; });
    // places keeps pointers into a.names, so this must run after the insert and merge have
    // finished resizing the vector; names is not resized again after this.
    for (const NamePlace& p : a.names) {
        if (!isScriptName(p.role)) continue;
        SymbolPlaces& places = a.places[p.symbol];
        // names is in text order, so first is the earliest place and firstWritten the earliest
        // assignment; only script-name roles are counted.
        if (!places.first) places.first = &p;
        if (!places.firstWritten && p.role == NameRole::Written) places.firstWritten = &p;
        ++places.count;
    }
    for (const SyntaxNode& n : a.program.nodes)
        if ((n.kind == NodeKind::For || n.kind == NodeKind::While) && n.where.known()) a.loops.push_back(&n);
    // Loops are kept in text order for outlineOf.
    std::sort(a.loops.begin(), a.loops.end(),
              [](const SyntaxNode* x, const SyntaxNode* y) { return x->where.begin < y->where.begin; });
}

// The parser's errors and the checker's findings, in text order.
void collectDiagnostics(ScriptAnalysis& a, AssetLookups* lookups) {
    for (const ScriptError& e : a.program.errors) {
        ScriptSpan at = e.where;
        // A parser error without a span becomes an empty span at the end of the text, on the
        // error's line at column 1.
        if (!at.known()) at = {int32_t(a.text.size()), int32_t(a.text.size()), e.line, 1};
        // false marks an error rather than a warning; a reason, when there is one, follows the
        // message after a colon.
        a.diagnostics.push_back({at, false, e.reason.empty() ? e.message : e.message + ": " + e.reason});
    }
    // checkScript is only run when a data folder is known.
    if (!a.dataFolder.empty()) {
        for (const CheckFinding& f : checkScript(a.program, a.dataFolder, lookups)) {
            ScriptSpan at = f.where;
            if (!at.known()) at = {0, 0, 1, 1};
            a.diagnostics.push_back({at, f.warning, f.text});
        }
    }
    // A stable sort, so at one offset parser errors stay before checker findings, each in its own
    // order.
    std::stable_sort(a.diagnostics.begin(), a.diagnostics.end(),
                     [](const ScriptDiagnostic& x, const ScriptDiagnostic& y) { return x.where.begin < y.where.begin; });
}

const SymbolPlaces* placesOf(const ScriptAnalysis& a, const Symbol* s) {
    // Null for a symbol that appears only in non-script roles, such as a command word or a file
    // name.
    auto it = a.places.find(s);
    return it == a.places.end() ? nullptr : &it->second;
}

const NamePlace* firstWritten(const ScriptAnalysis& a, const Symbol* s) {
    const SymbolPlaces* p = placesOf(a, s);
    return p ? p->firstWritten : nullptr;
}

// ---- hover ----------------------------------------------------------------------

std::string describeWord(const CommandClassInfo& c, const std::string& name) {
    // describeWord looks the word up with wordFor; exactWord then tells an exact match from a name
    // that was taken as a word it contains.
    const CommandWord* w = wordFor(c, name.c_str());
    std::string s;
    if (w) {
        s = "`" + commandSignature(c, *w) + "`\n\n" + w->description;
        // fewestValues below valueCount means trailing values are optional.
        if (fewestValues(*w) < valueCount(*w))
            s += "\n\nThe values after the first " + std::to_string(fewestValues(*w)) + " may be left out.";
        if (!exactWord(c, name))
            s += "\n\n`" + name + "` is taken as `" + w->word + "`: it contains that word, the first of the " +
                 c.keyword + " words it contains.";
        else if (w->alias && name == w->alias)
            s += "\n\n`" + name + "` is taken as `" + w->word + "`.";
        return s;
    }
    // A skybox name that matches no word is described as the base name of six face images.
    if (c.otherNames == OtherNames::FaceSet)
        return "`skybox(\"" + name + "\")`\n\nnames the six face images " + name + "_top, _bottom, _left, _right, "
               "_back and _front of the skybox";
    s = "`" + name + "` is not a " + c.keyword + " word";
    // Up to three nearest words are offered as a suggestion.
    const CommandWord* near[3];
    const int n = nearestWords(c, name, near);
    if (n > 0) s += ": " + didYouMean(near, n);
    return s;
}

std::string describeName(const ScriptAnalysis& a, const Symbol* s) {
    const ScriptSpan def = definitionOf(a, s);
    const std::string at = def.known() ? lineAndColumn(def) : "";
    std::string text;
    // A function is shown with its parameter names and its definition place; calls give 0 and
    // never run the body.
    if (s->type == kSymbolFunction) {
        text = "`function " + s->name + "(";
        for (size_t i = 0; i < s->parameters.size(); ++i) text += (i ? ", " : "") + s->parameters[i]->name;
        text += ")`\n\ndefined at " + at;
        return text + "; a call gives 0 and never runs the body";
    }
    const std::string scope = s->scope ? " of function `" + s->scope->name + "`" : "";
    if (s->type == kSymbolArray)
        return "`array " + s->name + "[" + std::to_string(s->size) + "]`" + scope + "\n\ndeclared at " + at;
    const Symbol* owner = s->scope;
    // A symbol with a scope is a parameter only when its owner lists it; a local variable has the
    // same scope but is not in that list.
    const bool parameter =
        owner && std::find(owner->parameters.begin(), owner->parameters.end(), s) != owner->parameters.end();
    if (parameter) return "`" + s->name + "`: parameter of function `" + owner->name + "`";
    text = "`" + s->name + "`: variable" + scope + "\n\n";
    // With an assignment, the hover shows its place and the trimmed text of its line; without one,
    // it shows the place that definitionOf chose.
    if (const NamePlace* w = firstWritten(a, s))
        return text + "first assigned at " + lineAndColumn(w->where) + ":\n```\n" + lineTextAt(a, w->where) + "\n```";
    return text + "never assigned: it holds 0 (first used at " + at + ")";
}

std::string describeFile(const ScriptAnalysis& a, const std::string& name) {
    std::string s = "`load(\"" + name + "\")`\n\n";
    if (a.dataFolder.empty()) return s + "loads a mesh, image or program by its file name without extension";
    // The hover names the kind of file detectAssetKind finds in the data folder; any other result
    // means nothing loadable has that name.
    switch (detectAssetKind(a.dataFolder, name.c_str())) {
        case kAssetMesh: return s + "a mesh: makes an object and gives its slot";
        case kAssetImage: return s + "an image: loads a texture and gives its id";
        case kAssetArbVertex: return s + "an ARB vertex program: gives its id";
        case kAssetArbFragment: return s + "an ARB fragment program: gives its id";
        case kAssetGlslVertex:
        case kAssetGlslFragment: return s + "a GLSL program: gives its id";
        default: return s + "no mesh, image or program file of that name in " + a.dataFolder;
    }
}

// ---- completion ---------------------------------------------------------------

CompletionItem wordItem(const CommandClassInfo& c, const CommandWord& w, size_t order) {
    CompletionItem item;
    // Words of load, new, delete and status are class names; the other classes' words are
    // commands.
    item.kind = c.classId >= kClassLoad ? CompletionItem::ClassName : CompletionItem::Command;
    item.label = w.word;
    item.detail = commandSignature(c, w);
    item.documentation = w.description;
    // When wordFor maps this word's own text to another entry (an earlier word it contains), the
    // documentation says which one is used.
    const CommandWord* taken = wordFor(c, w.word);
    if (taken && taken != &w) item.documentation += std::string(" (written so, it is taken as ") + taken->word + ")";
    item.snippet = snippetOf(w);
    char sort[24];
    // Zero-padded to four digits so that string order follows table order: "0002" sorts before
    // "0010".
    snprintf(sort, sizeof sort, "%04zu", order);
    item.sortText = sort;
    return item;
}

void addWords(std::vector<CompletionItem>& out, const CommandClassInfo& c) {
    for (size_t i = 0; i < c.words.size(); ++i) out.push_back(wordItem(c, c.words[i], i));
}

void addLanguageWords(std::vector<CompletionItem>& out, const LanguageWord* words, size_t count,
                      CompletionItem::Kind kind) {
    for (size_t i = 0; i < count; ++i)
        out.push_back({kind, words[i].word, words[i].form, words[i].description, words[i].snippet, ""});
}

// The script's names visible at the offset: inside a function's definition that
// function's own, elsewhere the top level's (a name in a body is never the top
// level's). The word being typed is not offered to itself.
void addScriptNames(std::vector<CompletionItem>& out, const ScriptAnalysis& a, int32_t offset, int32_t prefixBegin) {
    // The function whose definition span holds the offset (begin excluded, end included); if
    // several match, the last one in the symbol list wins.
    const Symbol* inside = nullptr;
    for (const Symbol* s = a.program.symbols; s; s = s->next)
        if (s->type == kSymbolFunction && s->definition.known() && s->definition.begin < offset &&
            offset <= s->definition.end)
            inside = s;
    std::set<std::string> offered;
    for (const Symbol* s = a.program.symbols; s; s = s->next) {
        // Only symbols of that scope are offered; when inside is null these are the top level's.
        if (s->scope != inside) continue;
        const SymbolPlaces* places = placesOf(a, s);
        // A symbol with no places is skipped, and so is one whose only place is the word being
        // typed, since typing it made that symbol.
        if (!places || (places->count == 1 && places->first->where.begin == prefixBegin)) continue;
        // The set keeps one item for each name.
        if (!offered.insert(s->name).second) continue;
        CompletionItem item;
        item.label = s->name;
        item.kind = s->type == kSymbolFunction ? CompletionItem::Function : CompletionItem::Variable;
        const ScriptSpan def = definitionOf(a, s);
        if (s->type == kSymbolFunction) {
            item.detail = "function " + s->name + "(";
            item.snippet = s->name + "(";
            for (size_t i = 0; i < s->parameters.size(); ++i) {
                item.detail += (i ? ", " : "") + s->parameters[i]->name;
                item.snippet += std::string(i ? ", " : "") + "${" + std::to_string(i + 1) + ":" + s->parameters[i]->name + "}";
            }
            item.detail += ")";
            item.snippet += ")";
        } else {
            item.detail = s->type == kSymbolArray ? "array " + s->name + "[" + std::to_string(s->size) + "]"
                                                  : "variable";
            if (def.known()) item.detail += ", line " + std::to_string(def.line);
            item.snippet = s->name;
        }
        out.push_back(item);
    }
}

// The names load can find in the data folder, each with what it would load: the
// files' names without their extension, when the script can quote them (a word that
// is no keyword) and the engine's lookup finds an asset by them.
void addFileNames(std::vector<CompletionItem>& out, const ScriptAnalysis& a) {
    if (a.dataFolder.empty()) return;
    // Files are grouped by base name: "rock.obj" and "rock.png" give base "rock" with "rock.obj,
    // rock.png".
    std::map<std::string, std::string> files;   // base name -> its files
    for (const std::string& file : platform::folderFiles(a.dataFolder)) {
        const size_t dot = file.rfind('.');
        // The last dot splits the name, so "a.b.png" gives "a.b", which isWordText refuses; a name
        // whose only dot comes first, such as ".x", is skipped.
        if (dot == std::string::npos || dot == 0) continue;
        const std::string base = file.substr(0, dot);
        if (!isWordText(base)) continue;
        std::string& list = files[base];
        list += (list.empty() ? "" : ", ") + file;
    }
    for (const auto& [base, list] : files) {
        // The base scanned on its own must be exactly one T_ID token; a keyword scans as its own
        // token and is left out.
        const std::vector<ScriptToken> scanned = scanScript(base);
        if (scanned.size() != 1 || scanned[0].token != T_ID) continue;   // a keyword cannot be quoted
        const int kind = detectAssetKind(a.dataFolder, base.c_str());
        const char* what = kind == kAssetMesh            ? "mesh"
                           : kind == kAssetImage         ? "image"
                           : kind == kAssetArbVertex     ? "ARB vertex program"
                           : kind == kAssetArbFragment   ? "ARB fragment program"
                           : kind == kAssetGlslVertex || kind == kAssetGlslFragment ? "GLSL program"
                                                         : nullptr;
        // A base with no loadable asset kind gets no item. The detail lists the kind and the
        // files; the snippet is the bare base name.
        if (what) out.push_back({CompletionItem::FileName, base, std::string(what) + " (" + list + ")", "", base, ""});
    }
}

// Whether a statement with a command word at `prefixBegin` would parse: the text
// from the class keyword with a word and one value in place of what follows.
bool wordFits(const ScriptAnalysis& a, const PlacedToken& keyword, int32_t prefixBegin) {
    // For a keyword at offset 10 and prefixBegin 20, the probe is text[10, 20) followed by " w
    // 0;": a dummy word and one value where the typed word would go.
    std::string probe = a.text.substr(size_t(keyword.where.begin), size_t(prefixBegin - keyword.where.begin));
    probe += " w 0;";
    ScriptProgram p;
    p.quiet = true;
    parseScript(p, probe);
    for (const ScriptError& e : p.errors)
        if (e.message.rfind("wrong number of arguments", 0) != 0) return false;
    return p.parseResult == 0;
}

// The class whose command word would stand at `at`, after the first n tokens: the
// statement's class keyword, when a word fits there. Null when none would.
const CommandClassInfo* wordClassAt(const ScriptAnalysis& a, size_t n, int32_t at) {
    // Walks back from the token before position n. An end of statement or a brace means the word
    // would start a new statement, and the first class keyword met decides.
    for (size_t i = n; i-- > 0;) {
        const int k = a.tokens[i].token;
        if (k == T_ENDSTMT || k == T_BEGINCS || k == T_ENDCS) return nullptr;
        if (const CommandClassInfo* c = statementClass(textOf(a, a.tokens[i])))
            return wordFits(a, a.tokens[i], at) ? c : nullptr;
    }
    return nullptr;
}

bool statementStarts(const ScriptAnalysis& a, size_t n) {
    // Position 0 starts the text, so it starts a statement.
    if (n == 0) return true;
    const int t = a.tokens[n - 1].token;
    if (t == T_ENDSTMT || t == T_BEGINCS || t == T_ENDCS || t == T_ELSE) return true;
    if (t != T_CLOSEPAR) return false;
    // After the condition of if, while or for.
    int depth = 0;
    // Walks back to the parenthesis that opens the one closed at n - 1. For "if (a)" the count
    // reaches 0 at the open parenthesis and the token before it is T_IF; for a call such as "f(x)"
    // the token before is a name, so no statement starts.
    for (size_t i = n; i-- > 0;) {
        const int k = a.tokens[i].token;
        if (k == T_CLOSEPAR) ++depth;
        if (k == T_OPENPAR && --depth == 0) {
            if (i == 0) return false;
            const int before = a.tokens[i - 1].token;
            return before == T_IF || before == T_WHILE || before == T_FOR;
        }
    }
    return false;
}

// Whether the offset lies in a comment of the gap [from, offset) between tokens.
bool inComment(const ScriptAnalysis& a, int32_t from, int32_t offset) {
    // The gap begins where the previous token ends, so any comment in it lies between tokens.
    std::string_view gap = std::string_view(a.text).substr(size_t(from), size_t(offset - from));
    for (size_t i = 0; i + 1 < gap.size();) {
        if (gap[i] == '/' && gap[i + 1] == '/') {
            const size_t nl = gap.find('\n', i);
            if (nl == std::string_view::npos) return true;
            i = nl + 1;
        } else if (gap[i] == '/' && gap[i + 1] == '*') {
            const size_t close = gap.find("*/", i + 2);
            if (close == std::string_view::npos) return true;
            i = close + 2;
        } else {
            ++i;
        }
    }
    return false;
}

}  // namespace

bool isScriptName(NameRole role) {
    // Command words, class names and file names are excluded: they get no SymbolPlaces and are not
    // offered as script names.
    return role == NameRole::Read || role == NameRole::Written || role == NameRole::Called ||
           role == NameRole::Declared || role == NameRole::Printed;
}

std::unique_ptr<ScriptAnalysis> analyseScript(std::string text, const std::string& dataFolder, AssetLookups* lookups) {
    auto a = std::make_unique<ScriptAnalysis>();
    a->text = std::move(text);
    a->dataFolder = dataFolder;
    a->program.quiet = true;
    a->program.keepTokens = true;
    // The token count is guessed at a third of the text length, to limit reallocation.
    a->program.tokens.reserve(a->text.size() / 3);
    parseScript(a->program, a->text);
    // Moved out, so program.tokens is empty afterwards.
    a->tokens = std::move(a->program.tokens);
    // With parseResult 2 the kept tokens cover only the text parsed so far; a plain scan of the
    // whole text replaces them, so every later token search sees the whole text.
    if (a->program.parseResult == 2) {
        // The parse stopped before the end (nested too deeply): the rest is scanned alone.
        a->tokens.clear();
        for (const ScriptToken& t : scanScript(a->text)) a->tokens.push_back({t.token, t.where});
    }
    collectNames(*a);
    collectDiagnostics(*a, lookups);
    return a;
}

const NamePlace* nameAt(const ScriptAnalysis& a, int32_t offset) {
    // upper_bound finds the first name beginning after the offset; the one before it is the
    // candidate.
    auto after = std::upper_bound(a.names.begin(), a.names.end(), offset,
                                  [](int32_t o, const NamePlace& p) { return o < p.where.begin; });
    // The last name beginning at or before the offset, when the offset is in it or at its end.
    while (after != a.names.begin()) {
        --after;
        // End is inclusive, so a cursor just after a word still finds it: a name at [5, 8) is
        // returned for offset 8.
        if (after->where.begin <= offset && offset <= after->where.end) return &*after;
        if (after->where.end < offset) break;
    }
    return nullptr;
}

ScriptSpan definitionOf(const ScriptAnalysis& a, const Symbol* s) {
    // A declaration wins, then the first assignment, then the first place of any kind; kNoSpan
    // when the symbol has no places.
    if (s->declared.known()) return s->declared;
    const SymbolPlaces* p = placesOf(a, s);
    if (!p) return kNoSpan;
    return p->firstWritten ? p->firstWritten->where : p->first->where;
}

std::string hoverAt(const ScriptAnalysis& a, int32_t offset, ScriptSpan& where) {
    if (const NamePlace* p = nameAt(a, offset)) {
        where = p->where;
        const CommandClassInfo* c = commandClassInfo(p->commandClass);
        switch (p->role) {
            case NameRole::CommandWord:
            // A command word or class name gets no hover text when its class is unknown.
            case NameRole::ClassName: return c ? describeWord(*c, p->symbol->name) : "";
            case NameRole::FileName: return describeFile(a, p->symbol->name);
            default: return describeName(a, p->symbol);
        }
    }
    // The token at the offset (the one ending there when two meet).
    auto t = std::lower_bound(a.tokens.begin(), a.tokens.end(), offset,
                              [](const PlacedToken& k, int32_t o) { return k.where.end < o; });
    // An offset in the gap between tokens gives no hover.
    if (t == a.tokens.end() || t->where.begin > offset) return "";
    const std::string word(textOf(a, *t));
    // A word of a statement the parser could not take (an error further on) is
    // still a command word where one fits.
    if (t->token == T_ID) {
        // A name the parser never reached is described as a command word only when one would fit
        // at its place.
        const CommandClassInfo* c = wordClassAt(a, size_t(t - a.tokens.begin()), t->where.begin);
        if (!c) return "";
        where = t->where;
        return describeWord(*c, word);
    }
    if (const CommandClassInfo* c = commandClassByKeyword(word)) {
        where = t->where;
        std::string s = "`" + word + "`: " + c->description;
        // Statement classes also show their form and how many values their words take.
        if (c->classId < kClassLoad)
            s += "\n\n`" + word + (c->element ? " E word" : " word") + " …;` takes " + describeValueCounts(c->valueCounts);
        return s;
    }
    // Statement words are searched before expression words; a word in neither list gives no hover.
    for (std::span<const LanguageWord> list : {std::span<const LanguageWord>(kStatementWords),
                                               std::span<const LanguageWord>(kExpressionWords)})
        for (const LanguageWord& w : list)
            if (word == w.word) {
                where = t->where;
                return "`" + std::string(w.form) + "`\n\n" + w.description;
            }
    return "";
}

namespace {

char lower(char c) { return char(std::tolower(static_cast<unsigned char>(c))); }

// The letters of the word begun appear in the label in order, whatever their case.
bool holdsInOrder(std::string_view label, std::string_view word) {
    // Subsequence matching, ignoring case: label "setColor" holds "sco" because s, c and o appear
    // in that order.
    size_t at = 0;
    for (char c : label)
        if (at < word.size() && lower(c) == lower(word[at])) ++at;
    return at == word.size();
}

bool beginsWith(std::string_view label, std::string_view word) {
    // A prefix test that ignores case; an empty word matches every label.
    if (label.size() < word.size()) return false;
    for (size_t i = 0; i < word.size(); ++i)
        if (lower(label[i]) != lower(word[i])) return false;
    return true;
}

std::vector<CompletionItem> itemsAt(const ScriptAnalysis& a, int32_t offset, int32_t& prefixBegin,
                                    Completion::Place& place) {
    std::vector<CompletionItem> out;
    prefixBegin = offset;
    place = Completion::Nothing;
    const auto& tokens = a.tokens;
    // Tokens that begin before the offset; the last one may be the word being typed.
    size_t n = size_t(std::lower_bound(tokens.begin(), tokens.end(), offset,
                                       [](const PlacedToken& t, int32_t o) { return t.where.begin < o; }) -
                      tokens.begin());
    int32_t gapFrom = 0;
    if (n > 0) {
        const PlacedToken& last = tokens[n - 1];
        // With the offset inside or at the end of the last token: a word becomes the prefix and
        // leaves the context, so the tokens before it decide; a number or operator stops
        // completion when the offset is inside it, but not at its end.
        if (offset <= last.where.end) {
            if (!isWordText(textOf(a, last))) {
                if (offset < last.where.end) return out;   // inside a number or an operator
            } else {
                prefixBegin = last.where.begin;
                --n;
            }
        }
        gapFrom = n > 0 ? tokens[n - 1].where.end : 0;
    }
    // The comment test is needed only without a prefix, since a prefix means the offset is inside
    // or at the end of a token.
    if (prefixBegin == offset && inComment(a, gapFrom, offset)) return out;

    // tokenAt(0) is the token just before the prefix; -1 past the start of the text.
    auto tokenAt = [&](size_t back) { return back < n ? tokens[n - 1 - back].token : -1; };
    place = Completion::Quoted;
    // Inside a quoted name, a pattern of T_COMMAS after a parenthesis decides: after load the data
    // folder's files are offered, after skybox its words, and after print the script's names.
    if (tokenAt(0) == T_COMMAS && tokenAt(1) == T_OPENPAR && tokenAt(2) == T_LOAD) {
        addFileNames(out, a);
        return out;
    }
    if (tokenAt(0) == T_COMMAS && tokenAt(1) == T_OPENPAR && tokenAt(2) == T_SKYBOX) {
        addWords(out, *commandClassInfo(kClassSkybox));
        return out;
    }
    if (tokenAt(0) == T_COMMAS && tokenAt(1) == T_PRINT) {
        addScriptNames(out, a, offset, prefixBegin);
        return out;
    }
    place = Completion::Word;
    // After new, delete or status, the words of that keyword's class are offered.
    if (tokenAt(0) == T_NEW || tokenAt(0) == T_DELETE || tokenAt(0) == T_STATUS) {
        addWords(out, *commandClassByKeyword(textOf(a, tokens[n - 1])));
        return out;
    }
    if (const CommandClassInfo* c = wordClassAt(a, n, prefixBegin)) {
        addWords(out, *c);
        return out;
    }
    place = Completion::Expression;
    // At a statement start the statement keywords and the statement-class keywords are added;
    // expression words and script names are added in both cases.
    if (statementStarts(a, n)) {
        place = Completion::Statement;
        addLanguageWords(out, kStatementWords, std::size(kStatementWords), CompletionItem::Keyword);
        for (const CommandClassInfo& c : commandClasses()) {
            if (c.classId >= kClassLoad) continue;
            out.push_back({CompletionItem::Keyword, c.keyword,
                           std::string(c.keyword) + (c.element ? " E word …;" : " word …;"), c.description,
                           std::string(c.keyword) + (c.element ? " ${1:E} " : " "), ""});
        }
    }
    addLanguageWords(out, kExpressionWords, std::size(kExpressionWords), CompletionItem::Function);
    for (const CommandClassInfo& c : commandClasses()) {
        if (c.classId < kClassLoad) continue;
        const std::string k = c.keyword;
        // load is the only expression class offered with a quoted-name form.
        out.push_back({CompletionItem::Keyword, k, k == "load" ? "load(\"name\")" : k + " cClass(…)", c.description,
                       k == "load" ? "load(\"${1:name}\")" : k + " ", ""});
    }
    addScriptNames(out, a, offset, prefixBegin);
    return out;
}

}  // namespace

Completion completeAt(const ScriptAnalysis& a, int32_t offset) {
    Completion c;
    c.items = itemsAt(a, offset, c.prefixBegin, c.place);
    // The typed word runs from prefixBegin to the offset; it is empty when nothing was typed.
    const std::string_view word = std::string_view(a.text).substr(size_t(c.prefixBegin), size_t(offset - c.prefixBegin));
    if (!word.empty())
        c.items.erase(std::remove_if(c.items.begin(), c.items.end(),
                                     [&](const CompletionItem& i) { return !holdsInOrder(i.label, word); }),
                      c.items.end());
    // Past the limit, labels that begin with the word are moved to the front with their order
    // kept, the rest are cut, and incomplete tells the client that the list is partial. With an
    // empty word every label passes beginsWith, so the cut simply keeps the first items.
    if (c.items.size() > kMaxCompletionItems) {
        std::stable_partition(c.items.begin(), c.items.end(),
                              [&](const CompletionItem& i) { return beginsWith(i.label, word); });
        c.items.resize(kMaxCompletionItems);
        c.incomplete = true;
    }
    return c;
}

std::vector<OutlineEntry> outlineOf(const ScriptAnalysis& a) {
    std::vector<OutlineEntry> flat;
    for (const Symbol* s = a.program.symbols; s; s = s->next) {
        // A symbol with no places in script roles is left out of the outline.
        if (!placesOf(a, s)) continue;
        OutlineEntry e;
        e.name = s->name;
        e.selection = definitionOf(a, s);
        e.range = e.selection;
        if (s->type == kSymbolFunction) {
            e.kind = OutlineEntry::Function;
            e.detail = "(";
            for (size_t i = 0; i < s->parameters.size(); ++i) e.detail += (i ? ", " : "") + s->parameters[i]->name;
            e.detail += ")";
            // A function's range is its whole definition, so the entries inside it nest under it;
            // other entries span only their name.
            if (s->definition.known()) e.range = s->definition;
        } else if (s->type == kSymbolArray) {
            e.kind = OutlineEntry::Array;
            e.detail = "[" + std::to_string(s->size) + "]";
        } else {
            e.kind = OutlineEntry::Variable;
            // Only a variable that is neither assigned nor declared is marked.
            if (!firstWritten(a, s) && !s->declared.known()) e.detail = "never assigned";
        }
        // Entries without a known span cannot be placed and are dropped.
        if (e.selection.known()) flat.push_back(std::move(e));
    }
    for (const SyntaxNode* loop : a.loops) {
        OutlineEntry e;
        e.kind = OutlineEntry::Loop;
        e.range = loop->where;
        // Its name is its head: the keyword up to the parenthesis that closes the condition.
        auto t = std::lower_bound(a.tokens.begin(), a.tokens.end(), loop->where.begin,
                                  [](const PlacedToken& k, int32_t o) { return k.where.begin < o; });
        if (t == a.tokens.end()) continue;
        e.selection = t->where;
        int depth = 0;
        int previous = -1;
        for (; t != a.tokens.end() && t->where.begin < loop->where.end; ++t) {
            const int k = t->token;
            // Spaced as an author writes it: "for (i = 0; i < n; i++)".
            const bool close = k == T_CLOSEPAR || k == T_ENDSTMT || k == T_COMMA || k == T_OPENBRACK ||
                               k == T_CLOSEBRACK || previous == T_OPENPAR || previous == T_OPENBRACK ||
                               ((k == T_INCREMENT || k == T_DECREMENT) && (previous == T_ID || previous == T_CLOSEBRACK));
            if (previous >= 0 && !close) e.name += ' ';
            e.name += std::string(textOf(a, *t));
            previous = k;
            if (k == T_OPENPAR) ++depth;
            if (k == T_CLOSEPAR && --depth == 0) break;
        }
        // Heads longer than 60 characters are cut to 57 plus "...".
        if (e.name.size() > 60) e.name = e.name.substr(0, 57) + "...";
        flat.push_back(std::move(e));
    }
    // Nest by containment: the innermost loop or function holding an entry owns it.
    std::stable_sort(flat.begin(), flat.end(), [](const OutlineEntry& x, const OutlineEntry& y) {
        // Begin ascending, and at equal begins the longer range first, so a container precedes
        // what it contains.
        if (x.range.begin != y.range.begin) return x.range.begin < y.range.begin;
        return x.range.end > y.range.end;
    });
    std::vector<OutlineEntry> top;
    std::vector<std::vector<OutlineEntry>*> stack;
    std::vector<int32_t> ends;
    for (OutlineEntry& e : flat) {
        // Containers whose range ends at or before this entry's begin are closed.
        while (!ends.empty() && e.range.begin >= ends.back()) {
            ends.pop_back();
            stack.pop_back();
        }
        std::vector<OutlineEntry>& into = stack.empty() ? top : *stack.back();
        into.push_back(std::move(e));
        OutlineEntry& placed = into.back();
        // Only loops and functions take children.
        if (placed.kind == OutlineEntry::Loop || placed.kind == OutlineEntry::Function) {
            // The pointer into the parent's vector is used only while that vector gets no sibling:
            // a sibling is added only after this entry's range has ended and its pointer has been
            // popped.
            stack.push_back(&placed.children);
            ends.push_back(placed.range.end);
        }
    }
    return top;
}

std::vector<std::string> languageKeywords() {
    // Statement words first, then expression words, each in table order.
    std::vector<std::string> words;
    for (const LanguageWord& w : kStatementWords) words.push_back(w.word);
    for (const LanguageWord& w : kExpressionWords) words.push_back(w.word);
    return words;
}
