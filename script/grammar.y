/* Grammar of scene scripts: an LALR(1) parser that builds the syntax tree and the
   symbol list of script/syntax_tree.h and counts errors. */

%code top {
// Parse stack: 200 entries at first, doubled when full, never beyond 10,000.
#define YYINITDEPTH 200
#define YYMAXDEPTH 10000
}

%code requires {
#include "script/syntax_tree.h"
#ifndef YY_TYPEDEF_YY_SCANNER_T
#define YY_TYPEDEF_YY_SCANNER_T
typedef void* yyscan_t;
#endif
struct ParseState;
struct ArgPack;
// A name as the grammar reads it: its symbol and the line it stands on.
struct NameRef {
    Symbol* symbol;
    int line;
};
}

%code {
#include <algorithm>
#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "core/diagnostics.h"
#include "script/parse_state.h"
#include "script/vocabulary.h"
#include "lexer.h"

static void yyerror(yyscan_t scanner, ParseState* state, const char* message);

// The scanner seen through the parser's eyes: each token is kept with its place,
// with the one before it and the blocks still open, for the reasons of errors.
static int nextToken(YYSTYPE* value, yyscan_t scanner, ParseState* s) {
    s->previous = s->current;
    const int token = yylex(value, scanner);
    if (token == 0)
        s->current = {0, s->text.size(), 0, s->line};
    else
        s->current = {token, s->matchStart, s->matchLength, s->line};
    if (token == T_BEGINCS) s->openBlocks.push_back(s->line);
    if (token == T_ENDCS) {
        s->strayBlockEnd = s->openBlocks.empty();
        if (!s->strayBlockEnd) s->openBlocks.pop_back();
    }
    return token;
}
#define yylex(value, scanner) nextToken(value, scanner, state)

// Stands for an else branch whose statement builds no node (a function definition,
// a return), so that the if still becomes IfElse.
static SyntaxNode noStatement;

static SyntaxNode* node(ParseState* s, NodeKind kind, SyntaxNode* c0 = nullptr, SyntaxNode* c1 = nullptr,
                        SyntaxNode* c2 = nullptr, SyntaxNode* c3 = nullptr) {
    return newNode(*s->program, kind, c0, c1, c2, c3);
}

static SyntaxNode* named(ParseState* s, NodeKind kind, NameRef name, SyntaxNode* c0 = nullptr,
                         SyntaxNode* c1 = nullptr) {
    SyntaxNode* n = newNode(*s->program, kind, c0, c1);
    n->symbol = name.symbol;
    n->line = name.line;
    return n;
}

static SyntaxNode* number(ParseState* s, float value) { return newNumber(*s->program, value); }

static ArgPack* pack(ParseState* s, SyntaxNode* a0 = nullptr, SyntaxNode* a1 = nullptr,
                     SyntaxNode* a2 = nullptr, SyntaxNode* a3 = nullptr, SyntaxNode* a4 = nullptr) {
    ArgPack& p = s->packs.emplace_back();
    p.a[0] = a0;
    p.a[1] = a1;
    p.a[2] = a2;
    p.a[3] = a3;
    p.a[4] = a4;
    return &p;
}

// Element classes: child 0 is the element index, children 1-4 the arguments. The
// statement's line is its command word's.
static SyntaxNode* elementCommand(ParseState* s, NodeKind kind, SyntaxNode* element, NameRef name,
                                  ArgPack* args) {
    SyntaxNode* n = newNode(*s->program, kind, element, args->a[0], args->a[1], args->a[2], args->a[3]);
    n->symbol = name.symbol;
    n->line = name.line;
    return n;
}

// scene, skybox and radio: children 0-4 are the arguments.
static SyntaxNode* globalCommand(ParseState* s, NodeKind kind, NameRef name, ArgPack* args) {
    SyntaxNode* n = newNode(*s->program, kind, args->a[0], args->a[1], args->a[2], args->a[3], args->a[4]);
    n->symbol = name.symbol;
    n->line = name.line;
    return n;
}

// Returns the enclosing function so that its scope comes back after the body.
static Symbol* beginFunction(ParseState* s, Symbol* function) {
    Symbol* outer = s->currentFunction;
    function->type = kSymbolFunction;
    // A definition states the whole parameter list; a second one replaces the first.
    function->parameters.clear();
    s->currentFunction = function;
    return outer;
}

static void addParameter(ParseState* s, Symbol* parameter) {
    if (s->currentFunction) s->currentFunction->parameters.push_back(parameter);
}

static std::string argumentCount(size_t n) { return std::to_string(n) + (n == 1 ? " argument" : " arguments"); }

// A call whose argument count is not its function's parameter count is an error
// like a syntax error, with the reason; the debugger output keeps its old line too.
static void checkCall(ParseState* s, NameRef call, SyntaxNode* args) {
    Symbol* function = call.symbol;
    int given = 0;
    if (args->kind != NodeKind::Empty) {
        given = 1;
        for (SyntaxNode* n = args; n->kind == NodeKind::ExpressionList; n = n->child[1]) ++given;
    }
    int declared = int(function->parameters.size());
    if (given == declared) return;
    ++s->program->errorCount;
    const std::string& name = function->name;
    debugPrint("script error\nline %d\nwrong number of arguments in call to '%s' (%d instead of %d)", call.line,
               name.c_str(), given, declared);
    std::string reason;
    if (function->type == kSymbolFunction) {
        reason = "'" + name + "' takes " + argumentCount(function->parameters.size());
        for (size_t i = 0; i < function->parameters.size(); ++i)
            reason += (i ? ", " : " (") + function->parameters[i]->name;
        if (!function->parameters.empty()) reason += ")";
    } else {
        const Symbol* outer = function->scope ? findSymbol(*s->program, name, nullptr) : nullptr;
        if (outer && outer->type == kSymbolFunction)
            reason = "'" + name + "' is declared at the top level, and a function body sees only its own names";
        else
            reason = "no function '" + name + "' is declared above this call" +
                     (function->scope ? " in this function's body" : "");
    }
    printf("Script error\nline %d: wrong number of arguments in call to '%s' (%d instead of %d)\n    %s\n", call.line,
           name.c_str(), given, declared, reason.c_str());
    fflush(stdout);
}

static void declareArray(ParseState* s, Symbol* array, float count) {
    if (!allocateArray(*s->program, array, count)) yyerror(nullptr, s, "array too large");
}
}

%define api.pure full
%define parse.error custom
%lex-param {yyscan_t scanner}
%parse-param {yyscan_t scanner} {ParseState* state}

%union {
    float number;
    const char* text;
    SyntaxNode* node;
    Symbol* symbol;
    ArgPack* args;
    NameRef name;
}

%token T_INCREMENT T_DECREMENT T_ADDTO T_SUBFROM T_DIVBY T_MULBY T_REMFROM T_REMAINDER
%token T_NOT T_AND T_OR T_ENDSTMT T_OPENPAR T_BEGINCS T_OPENBRACK T_DOT
%token T_ASSIGN T_ADD T_SUB T_MUL T_DIV T_EQUAL T_NEQUAL T_GTE T_LTE T_GT T_LT
%token T_COMMA T_CLOSEPAR T_ENDCS T_CLOSEBRACK T_COMMAS
%token T_IF T_ELSE T_PRINT T_WHILE T_FOR T_FUNCTION T_RETURN T_EXIT T_SLEEP
%token T_SIN T_COS T_TAN T_ASIN T_ACOS T_ATAN T_SQRT T_RANDOM T_TIME T_ARRAY T_INT
%token T_OBJECT T_DEFORM T_DELETE T_LOAD T_SCENE T_SKYBOX T_SHADOW T_BLOOM T_GLOW T_BLUR
%token T_CSG T_FLARE T_WATER T_FLUIDE T_LIGHT T_KEYFR T_NEW T_TEXGFX T_PARTICLE T_RADIO T_STATUS
%token <text> T_ID
%token <number> T_NUM
%token TT_ERROR

%type <node> statement_list statement scene_statement while_statement if_statement
%type <node> optional_else_statement compound_statement expression equal_expression
%type <node> assign_expression add_expression mul_expression simple_expression lvalue
%type <node> exprlist nonempty_exprlist
%type <name> identifier
%type <args> list2 list3 list4 list5 args_full args_required args_light args_texgfx
%type <args> args_water args_particle args_radio args_scene

/* The dangling else: shifting binds an else to the nearest open if. */
%expect 1

%%

program
    : statement_list                { state->program->root = $1; }
    ;

statement_list
    : statement_list statement      { $$ = node(state, NodeKind::Sequence, $1, $2); }
    | %empty                        { $$ = node(state, NodeKind::Empty); }
    ;

statement
    : T_ENDSTMT                     { $$ = node(state, NodeKind::Empty); }
    | expression T_ENDSTMT          { $$ = node(state, NodeKind::ExpressionStatement, $1); }
    /* Its line is that of its ';', the token read last. */
    | T_PRINT expression T_ENDSTMT
                                    {
                                        $$ = node(state, NodeKind::Print, $2);
                                        $$->line = state->line;
                                    }
    | T_PRINT T_COMMAS identifier T_COMMAS T_ENDSTMT
                                    { $$ = named(state, NodeKind::Print, $3); }
    | if_statement
    | while_statement
    | compound_statement
    | scene_statement
    | T_SLEEP expression T_ENDSTMT  { $$ = node(state, NodeKind::Sleep, $2); }
    /* The name becomes the current function before its parameters are read, so
       parameters and body names live in its scope. No executable node. */
    | T_FUNCTION identifier <symbol>{ $$ = beginFunction(state, $2.symbol); }
      T_OPENPAR identlist T_CLOSEPAR compound_statement
                                    { state->currentFunction = $3; $$ = nullptr; }
    | T_RETURN expression T_ENDSTMT { $$ = nullptr; }
    | T_EXIT T_ENDSTMT              { $$ = node(state, NodeKind::Exit); }
    /* Storage is allocated here, at parse time, once per statement in the text. */
    | T_ARRAY identifier T_OPENBRACK T_NUM T_CLOSEBRACK T_ENDSTMT
                                    { declareArray(state, $2.symbol, $4); $$ = node(state, NodeKind::Empty); }
    /* Recovery: after a syntax error, skip to the next ";". */
    | error T_ENDSTMT               { $$ = node(state, NodeKind::ErrorStatement); }
    ;

while_statement
    : T_WHILE T_OPENPAR expression T_CLOSEPAR statement
                                    { $$ = node(state, NodeKind::While, $3, $5); }
    | T_FOR T_OPENPAR expression T_ENDSTMT expression T_ENDSTMT expression T_CLOSEPAR statement
                                    { $$ = node(state, NodeKind::For, $3, $5, $7, $9); }
    ;

if_statement
    : T_IF T_OPENPAR expression T_CLOSEPAR statement optional_else_statement
        {
            if ($6)
                $$ = node(state, NodeKind::IfElse, $3, $5, $6 == &noStatement ? nullptr : $6);
            else
                $$ = node(state, NodeKind::If, $3, $5);
        }
    ;

optional_else_statement
    : T_ELSE statement              { $$ = $2 ? $2 : &noStatement; }
    | %empty                        { $$ = nullptr; }
    ;

compound_statement
    : T_BEGINCS statement_list T_ENDCS  { $$ = $2; }
    ;

/* Expressions, lowest precedence first; two-operand levels are left-associative. */

expression
    : equal_expression
    | expression T_AND equal_expression { $$ = node(state, NodeKind::And, $1, $3); }
    | expression T_OR equal_expression  { $$ = node(state, NodeKind::Or, $1, $3); }
    ;

equal_expression
    : assign_expression
    | equal_expression T_EQUAL assign_expression    { $$ = node(state, NodeKind::Equal, $1, $3); }
    | equal_expression T_NEQUAL assign_expression   { $$ = node(state, NodeKind::NotEqual, $1, $3); }
    | equal_expression T_GT assign_expression       { $$ = node(state, NodeKind::Greater, $1, $3); }
    | equal_expression T_LT assign_expression       { $$ = node(state, NodeKind::Less, $1, $3); }
    | equal_expression T_GTE assign_expression      { $$ = node(state, NodeKind::GreaterEqual, $1, $3); }
    | equal_expression T_LTE assign_expression      { $$ = node(state, NodeKind::LessEqual, $1, $3); }
    ;

/* Right-associative: x = y = 3 assigns y first. */
assign_expression
    : lvalue T_ASSIGN assign_expression     { $$ = node(state, NodeKind::Assign, $1, $3); }
    | lvalue T_ADDTO assign_expression      { $$ = node(state, NodeKind::AddAssign, $1, $3); }
    | lvalue T_SUBFROM assign_expression    { $$ = node(state, NodeKind::SubtractAssign, $1, $3); }
    | lvalue T_DIVBY assign_expression      { $$ = node(state, NodeKind::DivideAssign, $1, $3); }
    | lvalue T_MULBY assign_expression      { $$ = node(state, NodeKind::MultiplyAssign, $1, $3); }
    | lvalue T_REMFROM assign_expression    { $$ = node(state, NodeKind::RemainderAssign, $1, $3); }
    | add_expression
    ;

add_expression
    : add_expression T_ADD mul_expression   { $$ = node(state, NodeKind::Add, $1, $3); }
    | add_expression T_SUB mul_expression   { $$ = node(state, NodeKind::Subtract, $1, $3); }
    | mul_expression
    ;

mul_expression
    : mul_expression T_MUL simple_expression        { $$ = node(state, NodeKind::Multiply, $1, $3); }
    | mul_expression T_DIV simple_expression        { $$ = node(state, NodeKind::Divide, $1, $3); }
    | mul_expression T_REMAINDER simple_expression  { $$ = node(state, NodeKind::Remainder, $1, $3); }
    | simple_expression
    ;

simple_expression
    : identifier                    { $$ = named(state, NodeKind::Variable, $1); }
    | identifier T_OPENBRACK expression T_CLOSEBRACK
                                    { $$ = named(state, NodeKind::Variable, $1, $3); }
    /* Prefix and postfix build the same node: its value is the new value. */
    | lvalue T_INCREMENT            { $$ = node(state, NodeKind::Increment, $1); }
    | T_INCREMENT lvalue            { $$ = node(state, NodeKind::Increment, $2); }
    | lvalue T_DECREMENT            { $$ = node(state, NodeKind::Decrement, $1); }
    | T_DECREMENT lvalue            { $$ = node(state, NodeKind::Decrement, $2); }
    | T_SUB simple_expression       { $$ = node(state, NodeKind::Negate, $2); }
    | T_ADD simple_expression       { $$ = $2; }
    | T_NOT simple_expression       { $$ = node(state, NodeKind::Not, $2); }
    | T_INT T_OPENPAR expression T_CLOSEPAR     { $$ = node(state, NodeKind::Int, $3); }
    | T_SIN T_OPENPAR expression T_CLOSEPAR     { $$ = node(state, NodeKind::Sin, $3); }
    | T_COS T_OPENPAR expression T_CLOSEPAR     { $$ = node(state, NodeKind::Cos, $3); }
    | T_TAN T_OPENPAR expression T_CLOSEPAR     { $$ = node(state, NodeKind::Tan, $3); }
    | T_ASIN T_OPENPAR expression T_CLOSEPAR    { $$ = node(state, NodeKind::Asin, $3); }
    | T_ACOS T_OPENPAR expression T_CLOSEPAR    { $$ = node(state, NodeKind::Acos, $3); }
    | T_ATAN T_OPENPAR expression T_CLOSEPAR    { $$ = node(state, NodeKind::Atan, $3); }
    | T_SQRT T_OPENPAR expression T_CLOSEPAR    { $$ = node(state, NodeKind::Sqrt, $3); }
    /* The function must be declared above, in the same scope, with as many parameters. */
    | identifier T_OPENPAR exprlist T_CLOSEPAR
        {
            $$ = named(state, NodeKind::Call, $1, $3);
            checkCall(state, $1, $3);
        }
    | T_RANDOM                      { $$ = node(state, NodeKind::Random); }
    | T_RANDOM T_OPENPAR expression T_COMMA expression T_CLOSEPAR
                                    { $$ = node(state, NodeKind::Random, $3, $5); }
    | T_TIME                        { $$ = node(state, NodeKind::Time); }
    | T_NUM                         { $$ = number(state, $1); }
    | T_OPENPAR expression T_CLOSEPAR   { $$ = $2; }
    | T_LOAD T_OPENPAR T_COMMAS identifier T_COMMAS T_COMMA expression T_CLOSEPAR
                                    { $$ = named(state, NodeKind::Load, $4, $7); }
    | T_LOAD T_OPENPAR T_COMMAS identifier T_COMMAS T_CLOSEPAR
                                    { $$ = named(state, NodeKind::Load, $4); }
    | T_NEW identifier T_OPENPAR expression T_COMMA expression T_CLOSEPAR
                                    { $$ = named(state, NodeKind::New, $2, $4, $6); }
    | T_NEW identifier T_OPENPAR expression T_CLOSEPAR
                                    { $$ = named(state, NodeKind::New, $2, $4); }
    | T_NEW identifier              { $$ = named(state, NodeKind::New, $2); }
    | T_DELETE identifier T_OPENPAR expression T_CLOSEPAR
                                    { $$ = named(state, NodeKind::Delete, $2, $4); }
    | T_DELETE identifier           { $$ = named(state, NodeKind::Delete, $2); }
    | T_STATUS identifier T_OPENPAR expression T_CLOSEPAR
                                    { $$ = named(state, NodeKind::Status, $2, $4); }
    ;

lvalue
    : identifier                    { $$ = named(state, NodeKind::Target, $1); }
    | identifier T_OPENBRACK expression T_CLOSEBRACK
                                    { $$ = named(state, NodeKind::Target, $1, $3); }
    ;

exprlist
    : nonempty_exprlist
    | %empty                        { $$ = node(state, NodeKind::Empty); }
    ;

nonempty_exprlist
    : expression T_COMMA nonempty_exprlist  { $$ = node(state, NodeKind::ExpressionList, $1, $3); }
    | expression
    ;

identlist
    : nonempty_identlist
    | %empty
    ;

nonempty_identlist
    : parameter
    | parameter T_COMMA nonempty_identlist
    ;

/* Reduced before the comma is shifted: parameters are appended in source order. */
parameter
    : identifier                    { addParameter(state, $1.symbol); }
    ;

identifier
    : T_ID
        {
            $$.symbol = resolveSymbol(*state->program, $1, state->currentFunction, state->line);
            $$.line = state->line;
        }
    ;

/* Scene statements. E is the element index, N the command name. */

scene_statement
    : T_OBJECT expression identifier args_full T_ENDSTMT
                                    { $$ = elementCommand(state, NodeKind::ObjectCommand, $2, $3, $4); }
    | T_DEFORM expression identifier args_required T_ENDSTMT
                                    { $$ = elementCommand(state, NodeKind::DeformCommand, $2, $3, $4); }
    | T_KEYFR expression identifier args_full T_ENDSTMT
                                    { $$ = elementCommand(state, NodeKind::FramerCommand, $2, $3, $4); }
    | T_LIGHT expression identifier args_light T_ENDSTMT
                                    { $$ = elementCommand(state, NodeKind::LightCommand, $2, $3, $4); }
    | T_TEXGFX expression identifier args_texgfx T_ENDSTMT
                                    { $$ = elementCommand(state, NodeKind::TexgfxCommand, $2, $3, $4); }
    | T_WATER expression identifier args_water T_ENDSTMT
                                    { $$ = elementCommand(state, NodeKind::WaterCommand, $2, $3, $4); }
    | T_FLUIDE expression identifier args_full T_ENDSTMT
                                    { $$ = elementCommand(state, NodeKind::FluidCommand, $2, $3, $4); }
    | T_SHADOW expression identifier args_full T_ENDSTMT
                                    { $$ = elementCommand(state, NodeKind::ShadowCommand, $2, $3, $4); }
    | T_BLUR expression identifier args_full T_ENDSTMT
                                    { $$ = elementCommand(state, NodeKind::BlurCommand, $2, $3, $4); }
    | T_BLOOM expression identifier args_full T_ENDSTMT
                                    { $$ = elementCommand(state, NodeKind::BloomCommand, $2, $3, $4); }
    | T_GLOW expression identifier args_full T_ENDSTMT
                                    { $$ = elementCommand(state, NodeKind::GlowCommand, $2, $3, $4); }
    | T_CSG expression identifier args_full T_ENDSTMT
                                    { $$ = elementCommand(state, NodeKind::CsgCommand, $2, $3, $4); }
    | T_FLARE expression identifier args_required T_ENDSTMT
                                    { $$ = elementCommand(state, NodeKind::FlareCommand, $2, $3, $4); }
    | T_PARTICLE expression identifier args_particle T_ENDSTMT
                                    { $$ = elementCommand(state, NodeKind::ParticleCommand, $2, $3, $4); }
    | T_RADIO identifier args_radio T_ENDSTMT
                                    { $$ = globalCommand(state, NodeKind::RadioCommand, $2, $3); }
    | T_SKYBOX identifier args_light T_ENDSTMT
                                    { $$ = globalCommand(state, NodeKind::SkyboxCommand, $2, $3); }
    | T_SKYBOX T_OPENPAR T_COMMAS identifier T_COMMAS T_CLOSEPAR T_ENDSTMT
                                    { $$ = named(state, NodeKind::SkyboxCommand, $4); }
    | T_SCENE identifier args_scene T_ENDSTMT
                                    { $$ = globalCommand(state, NodeKind::SceneCommand, $2, $3); }
    ;

/* A parenthesised list has at least two arguments; a single argument is an
   expression (with or without parentheses). */
list2
    : T_OPENPAR expression T_COMMA expression T_CLOSEPAR
                                    { $$ = pack(state, $2, $4); }
    ;
list3
    : T_OPENPAR expression T_COMMA expression T_COMMA expression T_CLOSEPAR
                                    { $$ = pack(state, $2, $4, $6); }
    ;
list4
    : T_OPENPAR expression T_COMMA expression T_COMMA expression T_COMMA expression T_CLOSEPAR
                                    { $$ = pack(state, $2, $4, $6, $8); }
    ;
list5
    : T_OPENPAR expression T_COMMA expression T_COMMA expression T_COMMA expression T_COMMA
      expression T_CLOSEPAR         { $$ = pack(state, $2, $4, $6, $8, $10); }
    ;

args_full
    : list4 | list3 | list2
    | expression                    { $$ = pack(state, $1); }
    | %empty                        { $$ = pack(state); }
    ;
args_required
    : list4 | list3 | list2
    | expression                    { $$ = pack(state, $1); }
    ;
args_light
    : list3
    | expression                    { $$ = pack(state, $1); }
    ;
args_texgfx
    : list3 | list2
    | expression                    { $$ = pack(state, $1); }
    ;
args_water
    : list3 | list2
    | expression                    { $$ = pack(state, $1); }
    | %empty                        { $$ = pack(state); }
    ;
args_particle
    : list3 | list4
    | expression                    { $$ = pack(state, $1); }
    ;
args_radio
    : list2
    | expression                    { $$ = pack(state, $1); }
    | %empty                        { $$ = pack(state); }
    ;
args_scene
    : list5 | list4 | list3 | list2
    | expression                    { $$ = pack(state, $1); }
    | %empty                        { $$ = pack(state); }
    ;

%%

// ---- why a syntax error is one: the line printed after "line N: syntax error" ----

namespace {

using Symbols = std::vector<yysymbol_kind_t>;

bool between(yysymbol_kind_t k, yysymbol_kind_t first, yysymbol_kind_t last) { return k >= first && k <= last; }
bool isKeyword(yysymbol_kind_t k) { return between(k, YYSYMBOL_T_IF, YYSYMBOL_T_STATUS); }
bool isBuiltin(yysymbol_kind_t k) { return between(k, YYSYMBOL_T_SIN, YYSYMBOL_T_SQRT) || k == YYSYMBOL_T_INT; }
bool isAssignment(yysymbol_kind_t k) {
    return between(k, YYSYMBOL_T_INCREMENT, YYSYMBOL_T_REMFROM) || k == YYSYMBOL_T_ASSIGN;
}
// The scene statements' keywords and their command classes.
int statementClass(yysymbol_kind_t k) {
    switch (k) {
        case YYSYMBOL_T_OBJECT: return kClassObject;
        case YYSYMBOL_T_DEFORM: return kClassDeform;
        case YYSYMBOL_T_KEYFR: return kClassFramer;
        case YYSYMBOL_T_LIGHT: return kClassLight;
        case YYSYMBOL_T_TEXGFX: return kClassTexgfx;
        case YYSYMBOL_T_WATER: return kClassWater;
        case YYSYMBOL_T_FLUIDE: return kClassFluid;
        case YYSYMBOL_T_SHADOW: return kClassShadow;
        case YYSYMBOL_T_BLUR: return kClassBlur;
        case YYSYMBOL_T_BLOOM: return kClassBloom;
        case YYSYMBOL_T_GLOW: return kClassGlow;
        case YYSYMBOL_T_CSG: return kClassCsg;
        case YYSYMBOL_T_FLARE: return kClassFlare;
        case YYSYMBOL_T_PARTICLE: return kClassParticle;
        case YYSYMBOL_T_RADIO: return kClassRadio;
        case YYSYMBOL_T_SKYBOX: return kClassSkybox;
        case YYSYMBOL_T_SCENE: return kClassScene;
        default: return -1;
    }
}

// Tokens only a statement begins with.
bool startsStatement(yysymbol_kind_t k) {
    return k == YYSYMBOL_T_IF || k == YYSYMBOL_T_WHILE || k == YYSYMBOL_T_FOR || k == YYSYMBOL_T_PRINT ||
           k == YYSYMBOL_T_SLEEP || k == YYSYMBOL_T_FUNCTION || k == YYSYMBOL_T_RETURN || k == YYSYMBOL_T_EXIT ||
           k == YYSYMBOL_T_ARRAY || k == YYSYMBOL_T_BEGINCS || statementClass(k) >= 0;
}

std::string textOf(const ParseState* s, const TokenSeen& t) {
    if (t.start >= s->text.size()) return "";
    return std::string(s->text.substr(t.start, t.length));
}

// A token as the author wrote it.
std::string found(const ParseState* s, yysymbol_kind_t k) {
    if (k == YYSYMBOL_YYEOF) return "the end of the script";
    const std::string text = textOf(s, s->current);
    if (k == YYSYMBOL_TT_ERROR && !text.empty()) {
        const unsigned char c = static_cast<unsigned char>(text[0]);
        char buf[16];
        if (c == '\r') return "a carriage return";
        if (c < 0x20 || c >= 0x7f) {
            snprintf(buf, sizeof buf, "byte 0x%02X", c);
            return buf;
        }
    }
    return "'" + text + "'";
}

std::string joinOr(const std::vector<std::string>& parts) {
    std::string s;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) s += i + 1 == parts.size() ? " or " : ", ";
        s += parts[i];
    }
    return s;
}

// What the parser would have taken, in the author's words.
std::string describeExpected(const Symbols& expected) {
    auto has = [&](yysymbol_kind_t k) { return std::find(expected.begin(), expected.end(), k) != expected.end(); };
    bool statement = false;
    for (yysymbol_kind_t k : expected) statement = statement || startsStatement(k);
    // Where a value may stand, a name and a number both may.
    const bool value = has(YYSYMBOL_T_ID) && has(YYSYMBOL_T_NUM);
    std::vector<std::string> parts;
    if (statement)
        parts.push_back("a statement");
    else if (value)
        parts.push_back("a value");
    else if (has(YYSYMBOL_T_ID))
        parts.push_back("a name");
    else if (has(YYSYMBOL_T_NUM))
        parts.push_back("a number");
    const std::pair<yysymbol_kind_t, const char*> marks[] = {
        {YYSYMBOL_T_ENDSTMT, "';'"}, {YYSYMBOL_T_CLOSEPAR, "')'"}, {YYSYMBOL_T_COMMA, "','"},
        {YYSYMBOL_T_CLOSEBRACK, "']'"}, {YYSYMBOL_T_ENDCS, "'}'"}, {YYSYMBOL_T_OPENPAR, "'('"},
        {YYSYMBOL_T_OPENBRACK, "'['"}, {YYSYMBOL_T_COMMAS, "'\"'"}, {YYSYMBOL_T_ELSE, "'else'"}};
    for (const auto& [k, text] : marks) {
        // A value or a statement may begin with these: already said.
        if ((k == YYSYMBOL_T_OPENPAR && (value || statement)) || (k == YYSYMBOL_T_ENDCS && statement)) continue;
        if (has(k)) parts.push_back(text);
    }
    if (parts.empty() && !expected.empty()) parts.push_back("an operator");
    if (parts.empty()) parts.push_back("something else");
    return joinOr(parts);
}

// The grammar symbols of the top of the parse stack, bottom first: enough for one
// statement's reasons, and each error costs the same however deep the stack (state
// 0 is only ever at the bottom).
Symbols stackSymbols(const yypcontext_t* ctx) {
    Symbols out;
    for (const yy_state_t* p = ctx->yyssp; out.size() < 64; --p) {
        out.push_back(YY_ACCESSING_SYMBOL(*p));
        if (*p == 0) break;
    }
    std::reverse(out.begin(), out.end());
    return out;
}

bool endsWith(const Symbols& stack, std::initializer_list<yysymbol_kind_t> tail) {
    if (stack.size() < tail.size()) return false;
    return std::equal(tail.begin(), tail.end(), stack.end() - long(tail.size()));
}

// A scene statement whose values are being read when the error came: the class
// keyword, then the element number (element classes), the command word and the
// values read so far. Empty when the error is elsewhere.
std::string valueCountReason(const ParseState* s, const Symbols& stack, yysymbol_kind_t next) {
    size_t at = stack.size();
    while (at > 0 && statementClass(stack[at - 1]) < 0) --at;
    if (at == 0) return "";
    const CommandClassInfo* c = commandClassInfo(statementClass(stack[at - 1]));
    if (!c) return "";
    size_t i = at;
    if (c->element) {
        if (i >= stack.size() || stack[i] != YYSYMBOL_expression) return "";
        ++i;
    }
    if (i >= stack.size() || stack[i] != YYSYMBOL_identifier) return "";
    ++i;
    const Symbols rest(stack.begin() + long(i), stack.end());
    int given = -1;
    if (rest.empty()) {
        if (next == YYSYMBOL_T_ENDSTMT) given = 0;
    } else if (rest[0] == YYSYMBOL_T_OPENPAR) {
        // A list: values and commas in turn, a value last.
        int values = 0;
        for (size_t k = 1; k < rest.size(); ++k) {
            const yysymbol_kind_t want = k % 2 == 1 ? YYSYMBOL_expression : YYSYMBOL_T_COMMA;
            if (rest[k] != want) return "";
            if (want == YYSYMBOL_expression) ++values;
        }
        if (rest.back() != YYSYMBOL_expression) return "";
        if (next == YYSYMBOL_T_CLOSEPAR) given = values;
        // The comma found begins one more value, and each comma after it another.
        if (next == YYSYMBOL_T_COMMA) {
            // Up to the statement's end (the first ';', at most 4 KiB on): the rest of
            // the text is not read again for every error.
            std::string_view after = s->text.substr(s->current.start + 1);
            after = after.substr(0, std::min(after.find(';'), size_t(4096)));
            given = values + 1 + listValuesAhead(after);
        }
    } else if (rest.size() == 1 && next == YYSYMBOL_T_COMMA) {
        return "two or more values go in parentheses: word(a, b, c)";
    }
    // A skybox statement without values is the quoted form, skybox("name").
    const uint16_t counts = c->classId == kClassSkybox ? valuesMask({1, 3}) : c->valueCounts;
    if (given < 0 || (counts >> given & 1)) return "";
    return std::string("'") + c->keyword + "' takes " + describeValueCounts(counts) + ", not " +
           (given == 0 ? std::string("none") : std::to_string(given));
}

std::string syntaxReason(const yypcontext_t* ctx, const ParseState* s) {
    yysymbol_kind_t next = yypcontext_token(ctx);
    if (next == YYSYMBOL_YYEMPTY) next = s->current.token == 0 ? YYSYMBOL_YYEOF : YYSYMBOL_YYUNDEF;
    Symbols expected(YYNTOKENS);
    const int n = yypcontext_expected_tokens(ctx, expected.data(), int(expected.size()));
    expected.resize(size_t(n > 0 ? n : 0));
    auto isExpected = [&](yysymbol_kind_t k) { return std::find(expected.begin(), expected.end(), k) != expected.end(); };
    const Symbols stack = stackSymbols(ctx);
    const yysymbol_kind_t top = stack.empty() ? YYSYMBOL_YYEOF : stack.back();
    const TokenSeen& prev = s->previous;
    const std::string here = found(s, next);

    if (next == YYSYMBOL_TT_ERROR) {
        const std::string text = textOf(s, s->current);
        if (text == "&") return "found '&' alone: the operator is '&&'";
        if (text == "|") return "found '|' alone: the operator is '||'";
        if (text == "'") return "found \"'\": quoted names take double quotes, as in load(\"tree\")";
        if (text == "\r") return "found a carriage return that ends no line: save the script with plain line ends";
        return "found " + here + ", which is no character of the language";
    }
    if (next == YYSYMBOL_T_DOT) {
        if (prev.token == T_NUM && prev.start + prev.length == s->current.start) return "a number cannot end with '.'";
        if (endsWith(stack, {YYSYMBOL_T_COMMAS, YYSYMBOL_identifier}))
            return "a quoted name cannot hold '.': name a file without its extension, as in load(\"tree\")";
        return "found '.', which is no operator: names cannot hold a point";
    }
    if (endsWith(stack, {YYSYMBOL_T_COMMAS, YYSYMBOL_identifier}) && next != YYSYMBOL_T_COMMAS)
        return "found " + here + " in a quoted name, which holds one name: letters, digits and '_' only";
    if (next == YYSYMBOL_T_ELSE && !isExpected(next)) {
        if (top == YYSYMBOL_T_CLOSEPAR && stack.size() >= 4 && stack[stack.size() - 4] == YYSYMBOL_T_IF)
            return "found 'else' where the if's statement was expected (write ';' for an empty one)";
        return "found 'else' with no 'if' before it";
    }
    if (isKeyword(next) && !isExpected(next) && isExpected(YYSYMBOL_T_ID)) {
        if (prev.token == T_COMMAS) return here + " is a keyword and cannot be a quoted name";
        return here + " is a keyword and cannot be a name";
    }
    if (prev.token >= T_IF && prev.token <= T_STATUS && isAssignment(next))
        return "'" + textOf(s, prev) + "' is a keyword and cannot be a variable's name";
    if (isBuiltin(top) && next != YYSYMBOL_T_OPENPAR) {
        const std::string name = textOf(s, prev);
        if (isAssignment(next)) return "'" + name + "' is a keyword and cannot be a variable's name";
        return "'" + name + "' takes its value in parentheses: " + name + "(x)";
    }
    if (endsWith(stack, {YYSYMBOL_T_STATUS, YYSYMBOL_identifier}) && next != YYSYMBOL_T_OPENPAR)
        return "status takes its value in parentheses, as in status " + textOf(s, prev) + "(0)";
    if (endsWith(stack, {YYSYMBOL_T_RANDOM, YYSYMBOL_T_OPENPAR, YYSYMBOL_expression}) && next == YYSYMBOL_T_CLOSEPAR)
        return "random takes two values or none: random(low, high), or random alone";
    if (next == YYSYMBOL_T_CLOSEPAR && isExpected(YYSYMBOL_T_ENDSTMT)) {
        for (size_t k = stack.size(); k > 1; --k)
            if (stack[k - 2] == YYSYMBOL_T_FOR && stack[k - 1] == YYSYMBOL_T_OPENPAR)
                return "a for takes all three parts: for (start; condition; step)";
    }
    if (std::string counts = valueCountReason(s, stack, next); !counts.empty()) return counts;
    if (next == YYSYMBOL_T_ENDCS && s->strayBlockEnd) return "found '}' with no '{' open before it";
    if (next == YYSYMBOL_YYEOF) {
        if (!s->openBlocks.empty())
            return "the script ends inside the block opened on line " + std::to_string(s->openBlocks.back()) +
                   ": a '}' is missing";
        if (isExpected(YYSYMBOL_T_ENDSTMT))
            return "the script ends where ';' was expected (is the ';' missing at the end of line " +
                   std::to_string(prev.line) + "?)";
        return "the script ends where " + describeExpected(expected) + " was expected";
    }
    if (isExpected(YYSYMBOL_T_ENDSTMT)) {
        std::string reason = "found " + here + " where ';' was expected";
        if (prev.token > 0 && prev.line < s->current.line)
            reason += " (is the ';' missing at the end of line " + std::to_string(prev.line) + "?)";
        return reason;
    }
    return "found " + here + " where " + describeExpected(expected) + " was expected";
}

}  // namespace

static int yyreport_syntax_error(const yypcontext_t* ctx, yyscan_t, ParseState* state) {
    ++state->program->errorCount;
    printf("Script error\nline %d: syntax error\n    %s\n", state->line, syntaxReason(ctx, state).c_str());
    fflush(stdout);
    return 0;
}

// The errors the parser reports through this: parse stack exhaustion and refused
// arrays; each with its reason.
static void yyerror(yyscan_t, ParseState* state, const char* message) {
    ++state->program->errorCount;
    const std::string_view m = message;
    const char* reason = m == "array too large"
                             ? "an array holds at most 16,777,216 elements, and a script's arrays together "
                               "67,108,864"
                             : "more than 10,000 constructs are open at once here (nested too deeply), or the "
                               "script is too large to read";
    printf("Script error\nline %d: %s\n    %s\n", state->line, message, reason);
    fflush(stdout);
}

int parseScript(ScriptProgram& program, std::string_view text) {
    ParseState state;
    state.program = &program;
    state.text = text;
    yyscan_t scanner = nullptr;
    // The scanner takes an int length; a text beyond that cannot be held.
    if (text.size() > size_t(INT_MAX) - 2 || yylex_init_extra(&state, &scanner) != 0) {
        yyerror(nullptr, &state, "memory exhausted");
        program.parseResult = 2;
        return 2;
    }
    YY_BUFFER_STATE buffer = yy_scan_bytes(text.data(), int(text.size()), scanner);
    int result = yyparse(scanner, &state);
    yy_delete_buffer(buffer, scanner);
    yylex_destroy(scanner);
    program.parseResult = result;
    program.lineCount = state.line;
    return result;
}
