// What the editor knows of a script (app/script_analysis.h): completion at each kind
// of place, hover, definitions, the outline and the diagnostics' places, all read
// from the engine's own parse and vocabulary. A '|' in a text marks the offset asked.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "app/lsp_json.h"
#include "app/script_analysis.h"

namespace fs = std::filesystem;

namespace {

// Holds an analysed script and the offset where its '|' stood.
struct At {
    std::unique_ptr<ScriptAnalysis> a;
    int32_t offset = 0;
};

// Removes the first '|' and records its offset before analysing, so the analysed text has no
// marker; with no '|' the offset is 0. For example, "x = si|n(1);" becomes "x = sin(1);" asked at
// offset 6. An empty folder gives no data folder for load names.
At analyse(const std::string& marked, const std::string& folder = "") {
    At at;
    const size_t bar = marked.find('|');
    std::string text = marked;
    if (bar != std::string::npos) text.erase(bar, 1);
    at.offset = bar == std::string::npos ? 0 : int32_t(bar);
    at.a = analyseScript(text, folder);
    return at;
}

// Only labels are compared, as a set, so order and duplicates do not matter to the tests that use
// it.
std::set<std::string> labels(const std::vector<CompletionItem>& items) {
    std::set<std::string> out;
    for (const CompletionItem& i : items) out.insert(i.label);
    return out;
}

std::string spanText(const ScriptAnalysis& a, const ScriptSpan& s) {
    return s.known() ? a.text.substr(size_t(s.begin), size_t(s.end - s.begin)) : "<none>";
}

// The fixture makes a folder for each process under the temporary directory. It fills the folder
// with one-byte files that test which names load offers: two names differing only in case, a name
// with a space, a text file, and a name with both a mesh and an image.
class ScriptAnalysisTest : public ::testing::Test {
protected:
    fs::path folder;
    void SetUp() override {
        folder = fs::temp_directory_path() / ("analysis-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        for (const char* f : {"crate.obj", "planks.png", "Water.jpg", "water.png", "two words.png", "glass.vp",
                              "notes.txt", "box.3ds", "box.png", "tree.glb"})
            std::ofstream(folder / f) << "x";
    }
    void TearDown() override { fs::remove_all(folder); }
    // The folder with a trailing '/', the form analyseScript is given here.
    std::string data() const { return folder.string() + "/"; }
};

// Each row says what must and must not be offered at the marker, and which text before it counts
// as the word being completed. In "object o di|" the prefix is "di": diffuse fits, but direction
// and the control word if do not. In "object o DFS|" the letters D, F and S appear in order in
// diffuse, whatever their case.
TEST_F(ScriptAnalysisTest, CompletesWhatFitsWhereTheCursorIs) {
    struct Case {
        const char* text;
        std::vector<const char*> has;
        std::vector<const char*> hasNot;
        const char* prefix;   // the word being completed
    } cases[] = {
        // The word begun filters: its letters in order, whatever their case.
        {"o = 1;\nobject o di|", {"diffuse"}, {"if", "direction", "o", "ambient"}, "di"},
        {"object o DFS|", {"diffuse"}, {"specular"}, "DFS"},
        {"object o |", {"diffuse", "position"}, {"if", "sin"}, ""},
        {"object (a + 1) * 2 pos|", {"position"}, {}, "pos"},
        {"object load(\"crate\") |", {"texture"}, {}, ""},
        {"object v[i] |;", {"lighted"}, {}, ""},
        // Still typing the element's number: no words yet.
        {"x = 1; object x|", {"x"}, {"diffuse"}, "x"},
        {"light 0 di|", {"diffuse", "direction"}, {"active"}, "di"},
        {"deform 0 |", {"spin", "scale"}, {"lighted"}, ""},
        {"scene |", {"fogrange", "wantfps"}, {"diffuse"}, ""},
        {"skybox |", {"size", "rotation"}, {}, ""},
        {"skybox(\"|", {"color"}, {}, ""},
        {"radio |", {"calc", "lmsize"}, {}, ""},
        // After a whole statement, and inside one's values.
        {"object 0 diffuse(1, 1, 1); |", {"if", "while", "object", "scene", "array"}, {"diffuse"}, ""},
        {"object 0 diffuse(a, |", {"a", "sin", "time"}, {"if", "diffuse"}, ""},
        {"if (a > 1) |", {"if", "object"}, {}, ""},
        {"while (a) { |", {"for", "light"}, {}, ""},
        {"x = si|", {"sin", "asin"}, {"if", "object", "sqrt", "status", "x"}, "si"},
        {"n = new |", {"cFramer", "cRad", "cBlur"}, {"cObject", "diffuse"}, ""},
        {"n = new cF|", {"cFramer", "cFlare"}, {}, "cF"},
        {"n = status |", {"cObjPX", "keystate", "selection"}, {}, ""},
        {"delete |", {"all", "cObject"}, {}, ""},
        {"print \"|", {"a", "b"}, {"if"}, ""},
        // Comments and numbers.
        {"// object o |", {}, {"diffuse", "if"}, ""},
        {"/* object o\n  di| */", {}, {"diffuse", "if"}, ""},
        {"/* a comment */ object o |", {"diffuse"}, {}, ""},
        {"x = 1|2;", {}, {"x", "sin"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string text = c.text;
        // Names for the variable lists.
        if (text.find("print") != std::string::npos) text = "a = 1; b = 2;\n" + text;
        At at = analyse(text);
        // completeAt returns the items, the kind of place and where the word being completed
        // begins.
        const Completion found = completeAt(*at.a, at.offset);
        const int32_t prefixBegin = found.prefixBegin;
        const std::set<std::string> got = labels(found.items);
        for (const char* w : c.has) EXPECT_TRUE(got.count(w)) << "missing " << w;
        for (const char* w : c.hasNot) EXPECT_FALSE(got.count(w)) << "offered " << w;
        // The text from prefixBegin to the offset must be exactly the row's prefix. An empty
        // prefix means nothing has been typed yet.
        EXPECT_EQ(at.a->text.substr(size_t(prefixBegin), size_t(at.offset - prefixBegin)), c.prefix);
    }
}

// What a place asks for decides whether a space or a quote typed there opens a list.
TEST_F(ScriptAnalysisTest, SaysWhatThePlaceAsksFor) {
    // Word after an element, new or scene. Quoted inside a string opened by load or print.
    // Statement after a whole statement. Expression after '='. Nothing inside a comment or a
    // number.
    struct Case {
        const char* text;
        Completion::Place place;
    } cases[] = {
        {"object o |", Completion::Word},   {"n = new |", Completion::Word},      {"scene |", Completion::Word},
        {"a = load(\"|", Completion::Quoted}, {"print \"|", Completion::Quoted},  {"x = 1; |", Completion::Statement},
        {"x = |", Completion::Expression},  {"// a |", Completion::Nothing},      {"x = 1|2", Completion::Nothing},
    };
    for (const Case& c : cases) {
        At at = analyse(c.text);
        EXPECT_EQ(completeAt(*at.a, at.offset).place, c.place) << c.text;
    }
}

// With no prefix, every object word is offered: one item per vocabulary word, in the vocabulary's
// order. The sortText keys rise strictly, so editors keep that order. The detail shows the call
// form, and the snippet numbers one tab stop per parameter. A word with no parameters is inserted
// as it is.
TEST_F(ScriptAnalysisTest, CommandWordsComeFromTheVocabularyInItsOrder) {
    At at = analyse("object 0 |");
    const std::vector<CompletionItem> items = completeAt(*at.a, at.offset).items;
    const CommandClassInfo* object = commandClassInfo(kClassObject);
    ASSERT_EQ(items.size(), object->words.size());
    for (size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].label, object->words[i].word);
        EXPECT_EQ(items[i].kind, CompletionItem::Command);
        EXPECT_EQ(items[i].documentation, object->words[i].description);
        if (i > 0) {
            EXPECT_LT(items[i - 1].sortText, items[i].sortText);
        }
    }
    auto find = [&](const char* w) {
        return *std::find_if(items.begin(), items.end(), [&](const CompletionItem& i) { return i.label == w; });
    };
    EXPECT_EQ(find("diffuse").detail, "object E diffuse(r, g, b)");
    EXPECT_EQ(find("diffuse").snippet, "diffuse(${1:r}, ${2:g}, ${3:b})");
    EXPECT_EQ(find("update").snippet, "update");
    // A word that a word before it takes in: totalkeys is written so, and taken as total.
    At framer = analyse("framer 0 |");
    const std::vector<CompletionItem> fi = completeAt(*framer.a, framer.offset).items;
    auto totalkeys = std::find_if(fi.begin(), fi.end(), [](const CompletionItem& i) { return i.label == "totalkeys"; });
    ASSERT_NE(totalkeys, fi.end());
    EXPECT_NE(totalkeys->documentation.find("taken as total"), std::string::npos) << totalkeys->documentation;
}

// Names are the file names without their extensions, and each detail gives the kind and the files
// found. Water.jpg and water.png differ only in case, and only Water is offered. box has both
// box.3ds and box.png and is offered once, as a mesh that lists both files.
TEST_F(ScriptAnalysisTest, LoadNamesAreTheFilesTheEngineWouldLoad) {
    At at = analyse("a = load(\"|", data());
    const std::vector<CompletionItem> items = completeAt(*at.a, at.offset).items;
    std::map<std::string, std::string> got;
    for (const CompletionItem& i : items) got[i.label] = i.detail;
    // A keyword cannot be quoted (water), a name with a space cannot be written, a
    // text file is no asset; box has a mesh and an image: load takes the mesh.
    EXPECT_EQ(got, (std::map<std::string, std::string>{{"Water", "image (Water.jpg)"},
                                                       {"box", "mesh (box.3ds, box.png)"},
                                                       {"crate", "mesh (crate.obj)"},
                                                       {"glass", "ARB vertex program (glass.vp)"},
                                                       {"planks", "image (planks.png)"},
                                                       {"tree", "mesh (tree.glb)"}}));
    // A script with no folder has no names to offer.
    At none = analyse("a = load(\"|");
    EXPECT_TRUE(completeAt(*none.a, none.offset).items.empty());
}

// Inside a function body, the names offered are its parameters and locals only. The top level sees
// its own names and the function's name, but not the names inside the function.
TEST_F(ScriptAnalysisTest, NamesInsideAFunctionAreItsOwn) {
    At at = analyse("r = 1;\nfunction f(p) { q = p; | }\ns = 2;");
    const std::set<std::string> inside = labels(completeAt(*at.a, at.offset).items);
    EXPECT_TRUE(inside.count("p") && inside.count("q"));
    EXPECT_FALSE(inside.count("r") || inside.count("s") || inside.count("f"));
    At top = analyse("r = 1;\nfunction f(p) { q = p; }\n|");
    const std::set<std::string> outside = labels(completeAt(*top.a, top.offset).items);
    EXPECT_TRUE(outside.count("r") && outside.count("f"));
    EXPECT_FALSE(outside.count("p") || outside.count("q"));
}

// There are 300 names starting with value, plus avg, which has v only inside it. Names beginning
// with the prefix rank first, so when the list is cut to kMaxCompletionItems avg is dropped and
// incomplete is set. With few names, avg fits and the list is whole.
TEST_F(ScriptAnalysisTest, ALongListIsCutAndSaysSo) {
    std::string text;
    for (int i = 0; i < 300; ++i) text += "value" + std::to_string(i) + " = " + std::to_string(i) + ";\n";
    text += "avg = 1;\ny = v|";
    At at = analyse(text);
    const Completion c = completeAt(*at.a, at.offset);
    EXPECT_TRUE(c.incomplete);
    ASSERT_EQ(c.items.size(), kMaxCompletionItems);
    // Those beginning with the word come first; avg (v inside) is cut.
    for (const CompletionItem& i : c.items) EXPECT_EQ(i.label.substr(0, 1), "v") << i.label;
    At few = analyse("value1 = 1; avg = 2;\ny = v|");
    const Completion all = completeAt(*few.a, few.offset);
    EXPECT_FALSE(all.incomplete);
    EXPECT_EQ(labels(all.items).count("avg"), 1u);
}

TEST_F(ScriptAnalysisTest, HoverSaysWhatTheEngineWouldDo) {
    struct Case {
        const char* text;
        const char* says;    // part of the hover
        const char* covers;  // the text it is about
    } cases[] = {
        {"object 0 diff|use(1, 1, 1);", "`object E diffuse(r, g, b)`\n\ndiffuse colour of every material", "diffuse"},
        {"scene fogrange2|(10, 20);", "`fogrange2` is taken as `fogrange`", "fogrange2"},
        {"object 0 difuse|(1, 1, 1);", "`difuse` is not a object word: did you mean 'diffuse'?", "difuse"},
        // A statement the parser could not take still has its word.
        {"light 0 posi|tion(1, 2);", "`light E position(x, y, z)`", "position"},
        {"n = new cRadio|;", "`cRadio` is taken as `cRad`", "cRadio"},
        {"skybox(\"sky|\");", "six face images sky_top", "sky"},
        {"x = 1;\nx = 2;\ny = x| + 1;", "first assigned at line 1, column 1:\n```\nx = 1;\n```", "x"},
        {"y = z|;", "never assigned: it holds 0 (first used at line 1, column 5)", "z"},
        {"array v[8];\nv|[1] = 2;", "`array v[8]`\n\ndeclared at line 1, column 7", "v"},
        {"function f(a, b) { }\nf|(1, 2);", "`function f(a, b)`\n\ndefined at line 1, column 10", "f"},
        {"function f(a) { a| = 1; }", "`a`: parameter of function `f`", "a"},
        {"obj|ect 0 active 1;", "`object`: a mesh object made by load", "object"},
        {"x = si|n(1);", "`sin(x)`", "sin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        At at = analyse(c.text);
        ScriptSpan where = kNoSpan;
        const std::string said = hoverAt(*at.a, at.offset, where);
        EXPECT_NE(said.find(c.says), std::string::npos) << said;
        EXPECT_EQ(spanText(*at.a, where), c.covers);
    }
    // A load name hovers with what the file is; finding crate.obj needs the folder.
    At file = analyse("a = load(\"cra|te\");", data());
    ScriptSpan where = kNoSpan;
    EXPECT_NE(hoverAt(*file.a, file.offset, where).find("a mesh: makes an object"), std::string::npos);
    // Blank space gives an empty hover.
    At none = analyse("x = 1;   |  ");
    EXPECT_EQ(hoverAt(*none.a, none.offset, where), "");
}

// A '#' marks where the definition's text ends. Every row has its '#' before its '|', so removing
// '#' first keeps the hash index valid in the analysed text. "y = x#|;" becomes "y = x|;" with
// hash 5, and the definition must be the x spanning 4 to 5. A definition is a declaration (array,
// function or parameter) or else the first assignment, even when that comes after an earlier use.
TEST_F(ScriptAnalysisTest, DefinitionsAreDeclarationsOrFirstAssignments) {
    struct Case {
        const char* text;
        const char* defined;   // the text of the definition, with a '#' after it
    } cases[] = {
        {"y = x + 1;\nx# = 2;\nx = 3;\nz = x|;", "x"},
        {"v[0] = 1;\narray v#[4];\nw = v|[0];", "v"},
        {"function f#(a) { }\nf|(1);", "f"},
        {"function f(a#) { b = a|; }", "a"},
        {"function f(a) { q# = 1; }\nq = 2;\nfunction g() { q = 3; }\nfunction h() { x = q|; }", "<none>"},
        {"y = x#|;", "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string text = c.text;
        const size_t hash = text.find('#');
        text.erase(hash, 1);
        At at = analyse(text);
        const NamePlace* p = nameAt(*at.a, at.offset);
        ASSERT_NE(p, nullptr);
        ASSERT_TRUE(isScriptName(p->role));
        const ScriptSpan def = definitionOf(*at.a, p->symbol);
        if (std::string(c.defined) == "<none>") {
            // h's q is its own and never assigned: its first use is its definition.
            EXPECT_EQ(def.begin, p->where.begin);
            continue;
        }
        // The definition's text must match, and it must end exactly where the '#' was.
        EXPECT_EQ(spanText(*at.a, def), c.defined);
        EXPECT_EQ(def.end, int32_t(hash));
    }
    // Command words, class names and file names have no definition in the script.
    At word = analyse("object 0 diff|use(1, 1, 1);");
    // diffuse is a command word, not a script name, so there is no definition to look up.
    EXPECT_FALSE(isScriptName(nameAt(*word.a, word.offset)->role));
}

// "name(kind)[child, …]" of an outline.
std::string shape(const std::vector<OutlineEntry>& entries) {
    std::string s;
    for (const OutlineEntry& e : entries) {
        if (!s.empty()) s += ", ";
        static const char* kinds[] = {"var", "array", "function", "loop"};
        s += e.name + "(" + kinds[e.kind] + ")";
        if (!e.children.empty()) s += "[" + shape(e.children) + "]";
    }
    return s;
}

// A function lists its parameters, then its locals. A loop is named by its header and holds the
// names first assigned inside it, with nested loops inside their parent. m is only read; it comes
// after n and is marked never assigned.
TEST_F(ScriptAnalysisTest, TheOutlineNestsLoopsFunctionsAndTheirNames) {
    At at = analyse(
        "function spin(a, b) { t = a; }\n"
        "array v[3];\n"
        "for (i = 0; i < 3; i++) {\n"
        "  while (v[i] < 1) { v[i] += 0.5; k = 1; }\n"
        "  object i position(i, 0, 0);\n"
        "}\n"
        "n = m;\n");
    EXPECT_EQ(shape(outlineOf(*at.a)),
              "spin(function)[a(var), b(var), t(var)], v(array), "
              "for (i = 0; i < 3; i++)(loop)[i(var), while (v[i] < 1)(loop)[k(var)]], n(var), m(var)");
    const std::vector<OutlineEntry> outline = outlineOf(*at.a);
    EXPECT_EQ(outline.back().detail, "never assigned");
    // selection covers just the name. range covers the whole definition, from offset 0 to its
    // closing brace.
    EXPECT_EQ(spanText(*at.a, outline[0].selection), "spin");
    EXPECT_EQ(outline[0].range.begin, 0);
    EXPECT_EQ(spanText(*at.a, outline[0].range).back(), '}');
}

TEST_F(ScriptAnalysisTest, DiagnosticsArePlacedOnWhatTheyAreAbout) {
    At at = analyse("a = load(\"crate\");\nb = load(\"ghost\");\nscene color(1, 0, 0;\n", data());
    ASSERT_EQ(at.a->diagnostics.size(), 2u);
    EXPECT_EQ(at.a->diagnostics[0].message, "load(\"ghost\"): no mesh, image or program file of that name");
    EXPECT_EQ(spanText(*at.a, at.a->diagnostics[0].where), "ghost");
    EXPECT_EQ(at.a->diagnostics[1].message.substr(0, 12), "syntax error");
    EXPECT_EQ(spanText(*at.a, at.a->diagnostics[1].where), ";");
    EXPECT_EQ(at.a->diagnostics[1].where.line, 3);
    // Without a folder no file is looked for.
    EXPECT_EQ(analyse("b = load(\"ghost\");").a->diagnostics.size(), 0u);
}

// Reads a whole file under VALDRIN_SOURCE_DIR. A file that cannot be opened reads as empty text.
std::string readSource(const std::string& path) {
    std::ifstream in(std::string(VALDRIN_SOURCE_DIR) + "/" + path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Splits on any of the separator characters. The first separator is appended so the last word is
// flushed, and empty pieces from doubled separators are dropped: "a|b||c" gives {a, b, c}.
std::set<std::string> wordsOf(const std::string& list, const std::string& separators) {
    std::set<std::string> out;
    std::string word;
    for (char c : list + separators.substr(0, 1)) {
        if (separators.find(c) != std::string::npos) {
            if (!word.empty()) out.insert(word);
            word.clear();
        } else {
            word += c;
        }
    }
    return out;
}

// The scanner's keywords, split as the editors' files highlight them: every one is
// a statement or built-in that completion offers or a command class of the
// vocabulary, and the TextMate grammar and the Vim syntax give each the same group.
TEST(EditorFiles, KnowTheScannersKeywords) {
    std::set<std::string> scanner;
    const std::string lexer = readSource("script/lexer.l");
    const std::regex rule("\n\"([a-z]+)\"\\s+return T_");
    for (auto m = std::sregex_iterator(lexer.begin(), lexer.end(), rule); m != std::sregex_iterator(); ++m)
        scanner.insert((*m)[1]);
    ASSERT_GT(scanner.size(), 40u);
    std::set<std::string> offered, classes, elements, generic;
    // Completion's language keywords plus every class keyword must be exactly the scanner's set.
    // Classes from kClassLoad up count as generic words; those below are class names, and element
    // is read from each class's flag.
    for (const std::string& w : languageKeywords()) offered.insert(w);
    for (const CommandClassInfo& c : commandClasses()) {
        offered.insert(c.keyword);
        (c.classId >= kClassLoad ? generic : classes).insert(c.keyword);
        if (c.element) elements.insert(c.keyword);
    }
    EXPECT_EQ(offered, scanner);

    // TextMate: one keyword pattern per group, "\\b(?:a|b|c)\\b".
    const Json grammar = Json::parse(readSource("editors/vscode/syntaxes/valdrin.tmLanguage.json"), nullptr, false);
    ASSERT_TRUE(grammar.is_object());
    std::map<std::string, std::set<std::string>> textMate;
    std::set<std::string> all;
    // Each pattern's words lie between "(?:" and the next ')', and the group key is the scope name
    // cut before ".valdrin". Each word may sit in one group only, and together the groups must
    // hold the scanner's set.
    for (const Json& p : grammar["repository"]["keywords"]["patterns"]) {
        std::string m = p["match"];
        m = m.substr(m.find("(?:") + 3);
        m = m.substr(0, m.find(')'));
        const std::string scope = p["name"].get<std::string>();
        textMate[scope.substr(0, scope.rfind(".valdrin"))] = wordsOf(m, "|");
        for (const std::string& w : wordsOf(m, "|")) EXPECT_TRUE(all.insert(w).second) << w << " twice";
    }
    EXPECT_EQ(all, scanner);
    EXPECT_EQ(textMate["storage.type.class"], classes);
    // storage.type.class must hold exactly the class names, and keyword.other.generic exactly the
    // generic words.
    EXPECT_EQ(textMate["keyword.other.generic"], generic);
    // The statements' patterns name the element classes and the others apart.
    const Json& statements = grammar["repository"]["statements"]["patterns"];
    // Returns the words of the first "\b(" alternation in a statement pattern.
    auto classesIn = [&](const Json& p) {
        std::string m = p["match"];
        m = m.substr(m.find("\\b(") + 3);
        return wordsOf(m.substr(0, m.find(')')), "|");
    };
    std::set<std::string> others;
    for (const std::string& c : classes)
        if (!elements.count(c)) others.insert(c);
    // The first statement pattern holds the class names that are not elements and the second holds
    // the elements. The third holds the generic words that name a class, which leaves out load.
    EXPECT_EQ(classesIn(statements[0]), others);
    EXPECT_EQ(classesIn(statements[1]), elements);
    std::set<std::string> named = generic;   // new, delete and status name a class; load a file
    named.erase("load");
    EXPECT_EQ(classesIn(statements[2]), named);

    // Vim: "syntax keyword GROUP words…", the same groups.
    const std::map<std::string, std::string> same = {
        {"valdrinControl", "keyword.control"},         {"valdrinDeclaration", "storage.type"},
        {"valdrinPrint", "keyword.other.print"},       {"valdrinClass", "storage.type.class"},
        {"valdrinGeneric", "keyword.other.generic"},   {"valdrinBuiltin", "support.function.builtin"}};
    const std::string vim = readSource("editors/vim/syntax/valdrin.vim");
    // A Vim keyword line gives its group, then lowercase words separated by spaces. Each group
    // must map to a TextMate scope and hold the same words. The number of matching lines must
    // equal the six expected groups.
    const std::regex keyword("^syntax keyword (valdrin[A-Za-z]+) +([a-z ]+)$");
    int groups = 0;
    std::istringstream lines(vim);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (!std::regex_match(line, m, keyword)) continue;
        auto to = same.find(m[1]);
        ASSERT_NE(to, same.end()) << m[1];
        EXPECT_EQ(wordsOf(m[2], " "), textMate[to->second]) << m[1];
        ++groups;
    }
    EXPECT_EQ(groups, int(same.size()));
}

// The VS Code extension's manifest starts the server and names files that are there.
TEST(EditorFiles, TheVsCodeManifestIsWhole) {
    // The manifest's main script must start the engine with --lsp, and its language and grammar
    // must use the valdrin id. The configuration and grammar paths begin with "./", which
    // substr(2) removes, and must name files that parse as JSON objects. A missing file reads as
    // empty text and fails that check.
    const Json manifest = Json::parse(readSource("editors/vscode/package.json"), nullptr, false);
    ASSERT_TRUE(manifest.is_object());
    EXPECT_EQ(manifest["main"], "./extension.js");
    EXPECT_NE(readSource("editors/vscode/extension.js").find("args: ['--lsp']"), std::string::npos);
    const Json& language = manifest["contributes"]["languages"][0];
    EXPECT_EQ(language["id"], "valdrin");
    EXPECT_EQ(language["filenames"][0], "script.txt");
    const Json& grammar = manifest["contributes"]["grammars"][0];
    EXPECT_EQ(grammar["language"], "valdrin");
    for (const std::string& file : {language["configuration"].get<std::string>(), grammar["path"].get<std::string>()})
        EXPECT_TRUE(Json::parse(readSource("editors/vscode/" + file.substr(2)), nullptr, false).is_object()) << file;
    EXPECT_TRUE(manifest["dependencies"].contains("vscode-languageclient"));
}

}  // namespace
