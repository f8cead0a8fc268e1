// Trees, symbols and messages the parser produces.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/syntax_tree.h"
#include "script_test_support.h"

namespace {

using script_test::describe;
using script_test::statements;

// Holds one parse's program together with everything printed while parsing it. Tests reassign the
// returned pointer to run a fresh parse with a fresh program.
struct Parsed {
    ScriptProgram program;
    // The value parseScript returned. The tests expect 0 after recovery, 1 when the parse is
    // aborted at the end of the text, and 2 when the parse stack runs out.
    int result = 0;
    std::string out;   // standard output
    std::string err;   // debugger output
};

// Captures both streams only around the one parseScript call, so each parse's messages stay
// separate from gtest's own output and from other parses.
std::unique_ptr<Parsed> parse(const std::string& text) {
    auto p = std::make_unique<Parsed>();
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    p->result = parseScript(p->program, text);
    p->err = testing::internal::GetCapturedStderr();
    p->out = testing::internal::GetCapturedStdout();
    return p;
}

// The one statement a text builds.
std::string tree(const std::string& text) {
    // Fails the calling test on any parse error, printing both streams so the parser's own
    // messages appear in the failure.
    auto p = parse(text);
    EXPECT_EQ(p->program.errorCount, 0) << text << "\n" << p->out << p->err;
    // statements flattens the root into top-level statement descriptions. Only a single one is
    // expected here.
    std::vector<std::string> s = statements(p->program.root);
    EXPECT_EQ(s.size(), 1u) << text;
    // Returns an empty string when there are no statements, so the caller's comparison fails
    // readably instead of indexing an empty vector.
    return s.empty() ? "" : s.back();
}

// Descriptions read as "Kind(children)", "Kind:name" or "Kind=number". In the cases, '_' stands
// for an absent child, and absent trailing children are left out.
TEST(ScriptParser, Trees) {
    struct Case {
        const char* text;
        const char* tree;
    };
    // Worked precedence: "a + b * c % d" groups * and % left to right before +. "a == b = c"
    // parses the assignment as the right operand of ==. Unary + builds no node, so "+b" is just b.
    // Both "x++" and "++x" give Increment. "{ }" and "array v[10];" leave only Empty in the tree.
    const Case cases[] = {
        // The else belongs to the nearest open if.
        {"if (a) if (b) x=1; else x=2;",
         "If(Variable:a, IfElse(Variable:b, ExpressionStatement(Assign(Target:x, Number=1)), "
         "ExpressionStatement(Assign(Target:x, Number=2))))"},
        {"x = y = 3;", "ExpressionStatement(Assign(Target:x, Assign(Target:y, Number=3)))"},
        {"a == b = c;", "ExpressionStatement(Equal(Variable:a, Assign(Target:b, Variable:c)))"},
        {"-a * b;", "ExpressionStatement(Multiply(Negate(Variable:a), Variable:b))"},
        {"a - b - c;", "ExpressionStatement(Subtract(Subtract(Variable:a, Variable:b), Variable:c))"},
        {"a + b * c % d;", "ExpressionStatement(Add(Variable:a, Remainder(Multiply(Variable:b, Variable:c), Variable:d)))"},
        {"a && b || c;", "ExpressionStatement(Or(And(Variable:a, Variable:b), Variable:c))"},
        {"a < b == c;", "ExpressionStatement(Equal(Less(Variable:a, Variable:b), Variable:c))"},
        {"a || b == c;", "ExpressionStatement(Or(Variable:a, Equal(Variable:b, Variable:c)))"},
        {"!a + +b;", "ExpressionStatement(Add(Not(Variable:a), Variable:b))"},
        {"x++;", "ExpressionStatement(Increment(Target:x))"},
        {"++x;", "ExpressionStatement(Increment(Target:x))"},
        {"--v[i];", "ExpressionStatement(Decrement(Target:v(Variable:i)))"},
        {"v[i] += 2;", "ExpressionStatement(AddAssign(Target:v(Variable:i), Number=2))"},
        {"x -= 1;", "ExpressionStatement(SubtractAssign(Target:x, Number=1))"},
        {"x /= 1;", "ExpressionStatement(DivideAssign(Target:x, Number=1))"},
        {"x *= 1;", "ExpressionStatement(MultiplyAssign(Target:x, Number=1))"},
        {"x %= 1;", "ExpressionStatement(RemainderAssign(Target:x, Number=1))"},
        {"y = v[v[1]];", "ExpressionStatement(Assign(Target:y, Variable:v(Variable:v(Number=1))))"},
        {"y = int(sqrt(atan(acos(asin(tan(cos(sin(1))))))));",
         "ExpressionStatement(Assign(Target:y, Int(Sqrt(Atan(Acos(Asin(Tan(Cos(Sin(Number=1))))))))))"},
        {"y = random + random(1, 6) + time;",
         "ExpressionStatement(Assign(Target:y, Add(Add(Random, Random(Number=1, Number=6)), Time)))"},
        {"a = load(\"tree\");", "ExpressionStatement(Assign(Target:a, Load:tree))"},
        {"a = load(\"tree\", 2);", "ExpressionStatement(Assign(Target:a, Load:tree(Number=2)))"},
        {"a = new cBlur;", "ExpressionStatement(Assign(Target:a, New:cBlur))"},
        {"new cLight(1);", "ExpressionStatement(New:cLight(Number=1))"},
        {"new cLight(1, 2);", "ExpressionStatement(New:cLight(Number=1, Number=2))"},
        {"delete cBlur;", "ExpressionStatement(Delete:cBlur)"},
        {"delete cObject(3);", "ExpressionStatement(Delete:cObject(Number=3))"},
        {"s = status position(2);", "ExpressionStatement(Assign(Target:s, Status:position(Number=2)))"},
        {"print x;", "Print(Variable:x)"},
        {"print \"hello\";", "Print:hello"},
        {"sleep 10;", "Sleep(Number=10)"},
        {"exit;", "Exit"},
        {";", "Empty"},
        {"{ }", "Empty"},
        {"{ x; }", "Sequence(Empty, ExpressionStatement(Variable:x))"},
        {"while (x) ;", "While(Variable:x, Empty)"},
        {"for (i = 0; i < 3; i++) ;",
         "For(Assign(Target:i, Number=0), Less(Variable:i, Number=3), Increment(Target:i), Empty)"},
        {"array v[10];", "Empty"},
        // Functions and returns build no executable node.
        {"function f(a) { x = 1; }", "_"},
        {"return 5;", "_"},
        {"if (x) return 1; else return 2;", "IfElse(Variable:x)"},
        {"if (x) return 1; else y;", "IfElse(Variable:x, _, ExpressionStatement(Variable:y))"},
        // Scene statements: element classes carry E in child 0.
        {"object 2 position(10, 0, -5);",
         "ObjectCommand:position(Number=2, Number=10, Number=0, Negate(Number=5))"},
        {"object 0 active;", "ObjectCommand:active(Number=0)"},
        {"object 0 active 1;", "ObjectCommand:active(Number=0, Number=1)"},
        {"object 0 active(1);", "ObjectCommand:active(Number=0, Number=1)"},
        {"light i + 1 color(1, 2, 3);",
         "LightCommand:color(Add(Variable:i, Number=1), Number=1, Number=2, Number=3)"},
        {"scene wantfps 30;", "SceneCommand:wantfps(Number=30)"},
        {"scene wantfps(30);", "SceneCommand:wantfps(Number=30)"},
        {"scene fog(1, 2, 3, 4, 5);", "SceneCommand:fog(Number=1, Number=2, Number=3, Number=4, Number=5)"},
        {"scene stop;", "SceneCommand:stop"},
        {"skybox(\"sky\");", "SkyboxCommand:sky"},
        {"skybox rotate(1, 2, 3);", "SkyboxCommand:rotate(Number=1, Number=2, Number=3)"},
        {"radio bake(1, 2);", "RadioCommand:bake(Number=1, Number=2)"},
        {"particle 0 emit(1, 2, 3, 4);", "ParticleCommand:emit(Number=0, Number=1, Number=2, Number=3, Number=4)"},
    };
    // A case that builds an error or two statements also fails inside tree(), which reports the
    // text.
    for (const Case& c : cases) EXPECT_EQ(tree(c.text), c.tree) << c.text;
}

TEST(ScriptParser, CallArgumentsFormAList) {
    // Each function is declared before its call, so no argument-count error is raised. The four
    // statements are two functions and two calls.
    auto p = parse("function f(a, b, c) {}\ny = f(1, 2, 3);\nfunction g() {}\ng();");
    EXPECT_EQ(p->program.errorCount, 0) << p->err;
    std::vector<std::string> s = statements(p->program.root);
    ASSERT_EQ(s.size(), 4u);
    // Arguments nest to the right: f(1, 2, 3) gives ExpressionList(1, ExpressionList(2, 3)). A
    // call without arguments carries Empty, as checked for g() below.
    EXPECT_EQ(s[1],
              "ExpressionStatement(Assign(Target:y, Call:f(ExpressionList(Number=1, "
              "ExpressionList(Number=2, Number=3)))))");
    EXPECT_EQ(s[3], "ExpressionStatement(Call:g(Empty))");
}

// Each scene class accepts exactly its argument forms.
TEST(ScriptParser, SceneStatementForms) {
    struct Case {
        const char* text;
        bool accepted;
    };
    // Worked reading: light takes 1 or 3 values, so "light 0 a 1" and "light 0 a(1,2,3)" pass
    // while "light 0 a;", "(1,2)" and "(1,2,3,4)" are refused. A bare word is none, a single value
    // may go without parentheses, and several need them. The last rows are plain syntax errors
    // elsewhere in the grammar.
    const Case cases[] = {
        {"deform 0 active;", false},       {"deform 0 active 1;", true},
        {"deform 0 a(1,2,3,4);", true},    {"object 0 a(1,2,3,4,5);", false},
        {"object 0 a(1,2);", true},        {"framer 0 a;", true},
        {"light 0 a;", false},             {"light 0 a 1;", true},
        {"light 0 a(1,2);", false},        {"light 0 a(1,2,3);", true},
        {"light 0 a(1,2,3,4);", false},    {"texgfx 0 a;", false},
        {"texgfx 0 a(1,2);", true},        {"texgfx 0 a(1,2,3,4);", false},
        {"water 0 a;", true},              {"water 0 a(1,2,3);", true},
        {"water 0 a(1,2,3,4);", false},    {"fluide 0 a;", true},
        {"shadow 0 a;", true},             {"blur 0 a;", true},
        {"bloom 0 a;", true},              {"glow 0 a;", true},
        {"csg 0 a(1,2,3,4);", true},       {"flare 0 a;", false},
        {"flare 0 a(1,2);", true},         {"particle 0 a 1;", true},
        {"particle 0 a(1,2);", false},     {"particle 0 a(1,2,3);", true},
        {"particle 0 a;", false},          {"radio a;", true},
        {"radio a(1);", true},             {"radio a(1,2,3);", false},
        {"skybox a;", false},              {"skybox a(1,2);", false},
        {"skybox(\"a\", 1);", false},      {"scene a;", true},
        {"scene a(1,2,3,4,5,6);", false},  {"object a;", false},
        {"random(5);", false},             {"status selection;", false},
        {"x = random(1,2,3);", false},     {"for (;;) ;", false},
        {"for (i = 0; i < 1) ;", false},   {"x = 5.;", false},
        {"load(\"a.b\");", false},         {"a = load(tree);", false},
        {"array v[n];", false},            {"array v[-1];", false},
        {"new cBlur(1, 2, 3);", false},    {"x = (1, 2);", false},
        {"f(1,);", false},                 {"function (a) {}", false},
        {"function f(a) x = 1;", false},   {"if x ;", false},
        {"5 = x;", false},                 {"x++ = 1;", false},
    };
    for (const Case& c : cases) {
        auto p = parse(c.text);
        // Argument-count errors are not syntax errors: only standard output counts here.
        EXPECT_EQ(p->out.empty(), c.accepted) << c.text << "\n" << p->out;
    }
}

TEST(ScriptParser, SyntaxErrorsAreReportedWithTheirLineAndRecovered) {
    auto p = parse("x = 1;\n\ny = = 2;\nz = 3;\n");
    EXPECT_EQ(p->out, "Script error\nline 3: syntax error\n    found '=' where a value was expected\n");
    EXPECT_EQ(p->program.errorCount, 1);
    // The broken statement becomes an ErrorStatement and parsing resumes after it, so z = 3 still
    // appears as the third statement.
    EXPECT_EQ(p->result, 0);   // recovered at the next ";"
    std::vector<std::string> s = statements(p->program.root);
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[1], "ErrorStatement");
    EXPECT_EQ(s[2], "ExpressionStatement(Assign(Target:z, Number=3))");

    // Inside a block the recovery happens there too.
    p = parse("while (1) { x = ; }\n");
    EXPECT_EQ(p->out, "Script error\nline 1: syntax error\n    found ';' where a value was expected\n");
    EXPECT_EQ(p->result, 0);

    // No ";" left to recover at: the parse is aborted.
    p = parse("x = 1;\ny = 2");
    EXPECT_EQ(p->out, "Script error\nline 2: syntax error\n"
                      "    the script ends where ';' was expected (is the ';' missing at the end of line 2?)\n");
    EXPECT_EQ(p->result, 1);
    EXPECT_EQ(p->program.errorCount, 1);

    // Several errors, each with its own reason; the count is the parser's.
    p = parse("a = 1\nb = 2;\nlight 0 diffuse(1, 0);\nc = 3;\n");
    EXPECT_EQ(p->out,
              "Script error\nline 2: syntax error\n"
              "    found 'b' where ';' was expected (is the ';' missing at the end of line 1?)\n"
              "Script error\nline 3: syntax error\n    'light' takes 1 or 3 values, not 2\n");
    EXPECT_EQ(p->program.errorCount, 2);
}

// The line after "line N: syntax error": what was found and what was wanted, in the
// author's words. The first two lines are the parser's as they always were.
TEST(ScriptParser, EachSyntaxErrorSaysWhy) {
    // Every case has exactly one error. The expected output is the fixed two-line header followed
    // by the reason indented by four spaces.
    struct Case {
        const char* text;
        int line;
        const char* reason;
    } cases[] = {
        // A missing ";" shows on the next line; the reason names the line it belongs to.
        {"x = 1\ny = 2;", 2, "found 'y' where ';' was expected (is the ';' missing at the end of line 1?)"},
        {"x = 1 y = 2;", 1, "found 'y' where ';' was expected"},
        {"object o position(1, 2, 3)\nobject o active 1;", 2,
         "found 'object' where ';' was expected (is the ';' missing at the end of line 1?)"},
        // Values a class's statements do not take.
        {"light l diffuse(1, 1);", 1, "'light' takes 1 or 3 values, not 2"},
        {"light l diffuse(1, 1, 1, 1);", 1, "'light' takes 1 or 3 values, not 4"},
        {"deform 0 active;", 1, "'deform' takes 1, 2, 3 or 4 values, not none"},
        {"texgfx 0 shift(1, 2, 3, 4, 5);", 1, "'texgfx' takes 1, 2 or 3 values, not 5"},
        {"particle p size(1, 2);", 1, "'particle' takes 1, 3 or 4 values, not 2"},
        {"scene fade(1, 2, 3, 4, 5, 6);", 1, "'scene' takes none, 1, 2, 3, 4 or 5 values, not 6"},
        {"skybox active;", 1, "'skybox' takes 1 or 3 values, not none"},
        {"radio lmsize(1, 2, 3);", 1, "'radio' takes none, 1 or 2 values, not 3"},
        {"light l diffuse 1, 2, 3;", 1, "two or more values go in parentheses: word(a, b, c)"},
        // Quoted names are names.
        {"a = load(\"water\");", 1, "'water' is a keyword and cannot be a quoted name"},
        {"a = load(\"tree.png\");", 1,
         "a quoted name cannot hold '.': name a file without its extension, as in load(\"tree\")"},
        {"a = load(\"my tree\");", 1, "found 'tree' in a quoted name, which holds one name: letters, digits and '_' only"},
        {"a = new light;", 1, "'light' is a keyword and cannot be a name"},
        {"time = 4;", 1, "'time' is a keyword and cannot be a variable's name"},
        // Numbers and characters.
        {"x = 5.;", 1, "a number cannot end with '.'"},
        {"x = 5.x;", 1, "a number cannot end with '.'"},
        {"x = a.b;", 1, "found '.', which is no operator: names cannot hold a point"},
        {"x = 3 # 4;", 1, "found '#', which is no character of the language"},
        {"x = a & b;", 1, "found '&' alone: the operator is '&&'"},
        {"x = a | b;", 1, "found '|' alone: the operator is '||'"},
        {"a = load('tree');", 1, "found \"'\": quoted names take double quotes, as in load(\"tree\")"},
        {"x = 1;\rx = 2;", 1, "found a carriage return that ends no line: save the script with plain line ends"},
        {"x = \xc3\xa9;", 1, "found byte 0xC3, which is no character of the language"},
        // Built-ins and the forms some statements need.
        {"x = sin 4;", 1, "'sin' takes its value in parentheses: sin(x)"},
        {"s = status selection;", 1, "status takes its value in parentheses, as in status selection(0)"},
        {"r = random(5);", 1, "random takes two values or none: random(low, high), or random alone"},
        {"for (i = 0; i < 3) x = 1;", 1, "a for takes all three parts: for (start; condition; step)"},
        {"if (x) else y = 1;", 1, "found 'else' where the if's statement was expected (write ';' for an empty one)"},
        {"x = 1; else y = 1;", 1, "found 'else' with no 'if' before it"},
        {"if x > 1 { y = 2; }", 1, "found 'x' where '(' was expected"},
        {"array v[n];", 1, "found 'n' where a number was expected"},
        {"x = (1 + 2;", 1, "found ';' where ')' was expected"},
        // Blocks.
        {"while (1) {\n  x = 1;\n", 3, "the script ends inside the block opened on line 1: a '}' is missing"},
        {"x = 1;\n}\n", 2, "found '}' with no '{' open before it"},
        {"scene color(1, 0, 0", 1, "the script ends where ')' or ',' was expected"},
    };
    for (const Case& c : cases) {
        auto p = parse(c.text);
        // The line number is the one where the error is found, which can be later than the line
        // with the mistake, as in the first case.
        EXPECT_EQ(p->out, "Script error\nline " + std::to_string(c.line) + ": syntax error\n    " + c.reason + "\n")
            << c.text;
        EXPECT_EQ(p->program.errorCount, 1) << c.text;
    }
}

TEST(ScriptParser, ParseStackIsLimitedTo10000Entries) {
    // Every unary operator holds one entry until the operand arrives.
    auto p = parse("x = " + std::string(9900, '!') + "1;");
    EXPECT_EQ(p->result, 0);
    EXPECT_EQ(p->program.errorCount, 0);

    p = parse("\nx = " + std::string(10000, '!') + "1;");
    EXPECT_EQ(p->result, 2);
    EXPECT_EQ(p->out, "Script error\nline 2: memory exhausted\n    more than 10,000 constructs are open at once "
                      "here (nested too deeply), or the script is too large to read\n");
    EXPECT_EQ(p->program.errorCount, 1);
}

TEST(ScriptParser, ArgumentCountsAreChecked) {
    struct Case {
        const char* text;
        // A null pointer means the case must print nothing on either stream and count no error.
        const char* out;   // standard output; null: no error
    };
    const Case cases[] = {
        {"f(1);", "Script error\nline 1: wrong number of arguments in call to 'f' (1 instead of 0)\n"
                  "    no function 'f' is declared above this call\n"},
        {"function f(a, b) {}\n\nx = f(1);", "Script error\nline 3: wrong number of arguments in call to 'f' "
                                             "(1 instead of 2)\n    'f' takes 2 arguments (a, b)\n"},
        {"function f(a) {} f();", "Script error\nline 1: wrong number of arguments in call to 'f' (0 instead of 1)\n"
                                  "    'f' takes 1 argument (a)\n"},
        {"function f(a, b, c) {} f(1, 2, 3);", nullptr},
        {"f(); function f() {}", nullptr},
        // The function must be declared in the calling scope.
        {"function f(a) {} function g() { f(1); }",
         "Script error\nline 1: wrong number of arguments in call to 'f' (1 instead of 0)\n"
         "    'f' is declared at the top level, and a function body sees only its own names\n"},
        {"function g() { h(1); }", "Script error\nline 1: wrong number of arguments in call to 'h' (1 instead of 0)\n"
                                   "    no function 'h' is declared above this call in this function's body\n"},
        // A nested definition keeps the enclosing function's scope for what follows it.
        {"function g() { function h(b) {} h(1); }", nullptr},
        // A second definition replaces the parameter list.
        {"function f(a) {} function f(a, b) {} f(1, 2);", nullptr},
        // The line is the function name's.
        {"function f() {}\nx = 1 +\n  f(1,\n    2);", "Script error\nline 3: wrong number of arguments in call to "
                                                     "'f' (2 instead of 0)\n    'f' takes 0 arguments\n"},
    };
    for (const Case& c : cases) {
        auto p = parse(c.text);
        if (!c.out) {
            EXPECT_EQ(p->program.errorCount, 0) << c.text << "\n" << p->err;
            EXPECT_EQ(p->out, "") << c.text;
            EXPECT_EQ(p->err, "") << c.text;
            continue;
        }
        EXPECT_EQ(p->program.errorCount, 1) << c.text;
        // Standard output holds the message with its reason line.
        EXPECT_EQ(p->out, c.out) << c.text;
        // The debugger output keeps the line it always had.
        EXPECT_EQ(p->err.rfind("Valdrin 2.11 - script error\nline ", 0), 0u) << p->err;
    }
    EXPECT_EQ(parse("f(1);")->err,
              "Valdrin 2.11 - script error\nline 1\nwrong number of arguments in call to 'f' (1 instead of 0)\n");
}

TEST(ScriptParser, SymbolsByNameAndScopeInCreationOrder) {
    auto p = parse("x = 1;\nfunction f(a, b) {\n  x = a;\n}\ny = x;\nobject 0 position 1;");
    ASSERT_EQ(p->program.errorCount, 0);
    std::vector<std::string> names;
    // A symbol prints as name, then "@scope" when it belongs to a function, then ":line". The list
    // is walked through next in creation order.
    for (Symbol* s = p->program.symbols; s; s = s->next)
        names.push_back(s->name + (s->scope ? "@" + s->scope->name : "") + ":" + std::to_string(s->line));
    // Command names become symbols too; a name in a function body is its own symbol.
    EXPECT_EQ(names, (std::vector<std::string>{"x:1", "f:2", "a@f:2", "b@f:2", "x@f:3", "y:5", "position:6"}));
    Symbol* f = findSymbol(p->program, "f");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->type, kSymbolFunction);
    ASSERT_EQ(f->parameters.size(), 2u);
    EXPECT_EQ(f->parameters[0]->name, "a");
    EXPECT_EQ(f->parameters[1]->name, "b");
    EXPECT_EQ(findSymbol(p->program, "x")->type, kSymbolVariable);
    // Looking x up with f as the scope finds the body's own x, a separate symbol from the
    // top-level x.
    EXPECT_NE(findSymbol(p->program, "x", f), findSymbol(p->program, "x"));
}

TEST(ScriptParser, ArraysAreAllocatedAtParseTime) {
    // v is declared inside a loop that never runs, yet it still gets storage, because arrays are
    // created while parsing. w's size 2.7 is cut to 2. e gets storage with 0 elements.
    auto p = parse("while (0) { array v[10]; }\narray w[2.7];\narray e[0];");
    ASSERT_EQ(p->program.errorCount, 0);
    Symbol* v = findSymbol(p->program, "v");
    ASSERT_TRUE(v && v->hasStorage());
    EXPECT_EQ(v->type, kSymbolArray);
    EXPECT_EQ(v->size, 10);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(v->storage[size_t(i)], 0.0f);   // zeroed, never garbage
    EXPECT_EQ(findSymbol(p->program, "w")->size, 2);
    Symbol* e = findSymbol(p->program, "e");
    EXPECT_TRUE(e->hasStorage());
    EXPECT_EQ(e->size, 0);

    // Beyond 2^24 elements not every index is a float: refused like a syntax error.
    p = parse("x = 1;\narray big[16777218];");
    EXPECT_EQ(p->out, "Script error\nline 2: array too large\n    an array holds at most 16,777,216 elements, "
                      "and a script's arrays together 67,108,864\n");
    EXPECT_EQ(p->program.errorCount, 1);
    EXPECT_EQ(findSymbol(p->program, "big")->size, 0);
    // Exactly 2^24 elements is still accepted.
    EXPECT_EQ(parse("array big[16777216];")->program.errorCount, 0);
    // And all arrays of a script together stay within 2^26 elements.
    p = parse("array a[16777216]; array b[16777216]; array c[16777216]; array d[16777216]; array e[1];");
    EXPECT_EQ(p->program.errorCount, 1);
    // A second declaration replaces the storage and gives its elements back.
    p = parse("array a[16777216]; array a[16777216]; array a[16777216]; array a[16777216]; array a[16777216];");
    EXPECT_EQ(p->program.errorCount, 0);
    EXPECT_EQ(p->program.arrayElements, 16777216);
}

}  // namespace
