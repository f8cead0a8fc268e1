// `valdrin --lsp` as an editor meets it: a child process spoken to over its standard
// input and output, through a whole session, and what it does with messages and
// texts that are not what they should be.
#include <gtest/gtest.h>

#include "tests/e2e/e2e_util.h"
#include "tests/support/lsp_client.h"

namespace {

using Json = nlohmann::json;

Json position(int line, int character) { return {{"line", line}, {"character", character}}; }

// "line:character-line:character" of a range.
std::string where(const Json& range) {
    auto p = [](const Json& x) { return std::to_string(x.value("line", -1)) + ":" + std::to_string(x.value("character", -1)); };
    return p(range["start"]) + "-" + p(range["end"]);
}

class LanguageServer : public ProgramRun {
protected:
    LspChild lsp;
    std::string uri;

    void SetUp() override {
        ProgramRun::SetUp();
        fs::copy_file(fs::path(VALDRIN_DATA_DIR) / "crate.obj", data / "crate.obj");
        uri = "file://" + (data / "script.txt").string();
        ASSERT_TRUE(lsp.start(VALDRIN_EXE, (data / ".stderr").string()));
    }

    Json initialize(Json capabilities) {
        const int id = lsp.request("initialize", {{"processId", getpid()}, {"rootUri", nullptr}, {"capabilities", capabilities}});
        Json r = lsp.responseTo(id);
        lsp.notify("initialized", Json::object());
        return r;
    }
    Json open(const std::string& text, const std::string& u = "") {
        const std::string target = u.empty() ? uri : u;
        lsp.notify("textDocument/didOpen",
                   {{"textDocument", {{"uri", target}, {"languageId", "valdrin"}, {"version", 1}, {"text", text}}}});
        return lsp.diagnosticsFor(target);
    }
    Json change(int version, const std::string& text) {
        lsp.notify("textDocument/didChange", {{"textDocument", {{"uri", uri}, {"version", version}}},
                                              {"contentChanges", Json::array({{{"text", text}}})}});
        return lsp.diagnosticsFor(uri);
    }
    Json at(const std::string& method, int line, int character, const std::string& u = "") {
        const int id = lsp.request(method, {{"textDocument", {{"uri", u.empty() ? uri : u}}}, {"position", position(line, character)}});
        return lsp.responseTo(id);
    }
    // "line:character-line:character message" of each diagnostic.
    static std::vector<std::string> listed(const Json& published) {
        std::vector<std::string> out;
        for (const Json& d : published["params"]["diagnostics"])
            out.push_back(where(d["range"]) + " " + d.value("message", ""));
        return out;
    }
};

const char* kScript =
    "function spin(angle) { angle = angle * 2; }\n"
    "o = load(\"crate\");\n"
    "object o diffuse(1, 0.5, 0.2);\n"
    "scene color(0, 0, 0;\n"
    "object o difuse(1, 1, 1);\n";

const char* kSyntaxError = "3:19-3:20 syntax error: found ';' where ')' or ',' was expected";
const char* kMisspelt = "4:9-4:15 object: unknown command word 'difuse' (did you mean 'diffuse'?)";

TEST_F(LanguageServer, PlaysAWholeSession) {
    const Json init = initialize({{"textDocument", {{"completion", {{"completionItem", {{"snippetSupport", true}}}}},
                                                    {"documentSymbol", {{"hierarchicalDocumentSymbolSupport", true}}}}}});
    const Json& caps = init["result"]["capabilities"];
    EXPECT_EQ(caps["textDocumentSync"]["change"], 1) << init;
    EXPECT_TRUE(caps["hoverProvider"].get<bool>());
    EXPECT_TRUE(caps["definitionProvider"].get<bool>());
    EXPECT_TRUE(caps["documentSymbolProvider"].get<bool>());

    // Two errors: a missing ')' (found at the ';') and a misspelt command word.
    Json published = open(kScript);
    EXPECT_EQ(published["params"]["version"], 1);
    EXPECT_EQ(listed(published), (std::vector<std::string>{kSyntaxError, kMisspelt})) << published;
    EXPECT_EQ(published["params"]["diagnostics"][0]["severity"], 1);
    EXPECT_EQ(published["params"]["diagnostics"][0]["source"], "valdrin");

    // The ')' put back: one error left, the other line where it was.
    std::string fixed = kScript;
    fixed.replace(fixed.find("0;\n"), 2, "0);");
    published = change(2, fixed);
    EXPECT_EQ(published["params"]["version"], 2);
    EXPECT_EQ(listed(published), std::vector<std::string>{kMisspelt});

    // Completion of a word begun: the object words, diffuse with its values.
    change(3, fixed + "object o di");
    Json completion = at("textDocument/completion", 5, 11);
    const Json* diffuse = nullptr;
    for (const Json& item : completion["result"]["items"])
        if (item["label"] == "diffuse") diffuse = &item;
    ASSERT_NE(diffuse, nullptr) << completion;
    EXPECT_EQ((*diffuse)["detail"], "object E diffuse(r, g, b)");
    EXPECT_EQ((*diffuse)["textEdit"]["newText"], "diffuse(${1:r}, ${2:g}, ${3:b})");
    EXPECT_EQ(where((*diffuse)["textEdit"]["range"]), "5:9-5:11");
    EXPECT_EQ((*diffuse)["insertTextFormat"], 2);
    EXPECT_EQ((*diffuse)["documentation"]["value"], "diffuse colour of every material (alpha unchanged)");

    // A space typed opens the list only where a word of the vocabulary begins.
    auto typed = [&](int line, int character, const char* c) {
        const int id = lsp.request("textDocument/completion",
                                   {{"textDocument", {{"uri", uri}}}, {"position", position(line, character)},
                                    {"context", {{"triggerKind", 2}, {"triggerCharacter", c}}}});
        return lsp.responseTo(id)["result"]["items"].size();
    };
    EXPECT_GT(typed(2, 9, " "), 10u);    // after "object o "
    EXPECT_EQ(typed(1, 4, " "), 0u);     // after "o = "
    EXPECT_EQ(typed(1, 10, "\""), 2u);   // load(" in a folder holding crate.obj and font.png

    // Hover on the word of line 2, and the definition of the variable before it.
    Json hover = at("textDocument/hover", 2, 11);
    const std::string shown = hover["result"]["contents"]["value"];
    EXPECT_NE(shown.find("object E diffuse(r, g, b)"), std::string::npos) << shown;
    EXPECT_NE(shown.find("diffuse colour of every material"), std::string::npos) << shown;
    EXPECT_EQ(where(hover["result"]["range"]), "2:9-2:16");
    Json definition = at("textDocument/definition", 2, 7);
    EXPECT_EQ(definition["result"]["uri"], uri);
    EXPECT_EQ(where(definition["result"]["range"]), "1:0-1:1");
    // A parameter is defined in its function's head.
    EXPECT_EQ(where(at("textDocument/definition", 0, 33)["result"]["range"]), "0:14-0:19");

    // The outline: the function holding its parameter, then the variable.
    const int id = lsp.request("textDocument/documentSymbol", {{"textDocument", {{"uri", uri}}}});
    Json symbols = lsp.responseTo(id)["result"];
    ASSERT_GE(symbols.size(), 2u) << symbols;
    EXPECT_EQ(symbols[0]["name"], "spin");
    EXPECT_EQ(symbols[0]["kind"], 12);
    EXPECT_EQ(symbols[0]["children"][0]["name"], "angle");
    EXPECT_EQ(symbols[1]["name"], "o");
    EXPECT_EQ(where(symbols[1]["selectionRange"]), "1:0-1:1");

    const int down = lsp.request("shutdown", nullptr);
    Json r = lsp.responseTo(down);
    EXPECT_TRUE(r.contains("result") && r["result"].is_null()) << r;
    lsp.notify("exit", nullptr);
    EXPECT_EQ(lsp.waitExit(), 0);
}

// Lines and characters as editors count them: CR LF, a lone CR, a byte-order mark,
// characters beyond ASCII in UTF-16 units (or in bytes when the editor asks for them).
TEST_F(LanguageServer, PlacesFollowTheEditorsLinesAndCharacters) {
    initialize(Json::object());
    struct Case {
        const char* text;
        const char* range;   // of the one syntax error
    } cases[] = {
        {"x = 1;\r\ny = ;\r\n", "1:4-1:5"},
        // The mark is one character to an editor that keeps it.
        {"\xEF\xBB\xBFy = ;", "0:5-0:6"},
        {"/* \xC3\xBC\xC3\xA9 \xF0\x9F\x98\x80 */ y = ;", "0:16-0:17"},
        // A lone CR ends a line for the editor and is an unknown character for the engine.
        {"x = 1;\ry = 2;", "0:6-1:0"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string u = "untitled:case" + std::to_string(n++);
        Json published = open(c.text, u);
        ASSERT_FALSE(published["params"]["diagnostics"].empty()) << published;
        EXPECT_EQ(where(published["params"]["diagnostics"][0]["range"]), c.range);
    }
    // Positions given by the editor are read in the same units: hover on the word after the emoji.
    const std::string u = "untitled:emoji";
    open("/* \xF0\x9F\x98\x80 */ scene color(1, 0, 0);", u);
    Json hover = at("textDocument/hover", 0, 15, u);
    EXPECT_EQ(where(hover["result"]["range"]), "0:15-0:20") << hover;
}

TEST_F(LanguageServer, BytesWhenTheEditorOffersThem) {
    const Json init = initialize({{"general", {{"positionEncodings", {"utf-8", "utf-16"}}}}});
    EXPECT_EQ(init["result"]["capabilities"]["positionEncoding"], "utf-8");
    Json published = open("/* \xF0\x9F\x98\x80 */ y = ;", "untitled:bytes");
    EXPECT_EQ(where(published["params"]["diagnostics"][0]["range"]), "0:15-0:16");
}

// Nothing a client sends ends the server or goes unanswered: broken frames, text
// that is not JSON, requests out of order, unknown methods and positions.
TEST_F(LanguageServer, AnswersMessagesThatAreWrong) {
    auto errorCode = [](const Json& m) { return m.contains("error") ? m["error"].value("code", 0) : 0; };
    // Before initialize a request is refused.
    EXPECT_EQ(errorCode(lsp.responseTo(lsp.request("textDocument/hover", Json::object()))), -32002);
    initialize(Json::object());
    lsp.sendRaw("Content-Length: 9\r\n\r\nnot json!");
    EXPECT_EQ(errorCode(lsp.receive()), -32700);
    lsp.sendRaw("Content-Type: text/plain\r\n\r\n");
    EXPECT_EQ(errorCode(lsp.receive()), -32600);
    lsp.sendRaw("Content-Length: 2\r\n\r\n[]");
    EXPECT_EQ(errorCode(lsp.receive()), -32600);
    EXPECT_EQ(errorCode(lsp.responseTo(lsp.request("no/such/method", Json::object()))), -32601);
    // Unknown documents, positions of the wrong type, a position far past the end.
    EXPECT_EQ(errorCode(at("textDocument/hover", 0, 0, "file:///nowhere/script.txt")), -32602);
    open("x = 1;");
    const int bad = lsp.request("textDocument/hover", {{"textDocument", {{"uri", uri}}}, {"position", {{"line", "one"}}}});
    EXPECT_EQ(errorCode(lsp.responseTo(bad)), -32602);
    Json far = at("textDocument/completion", 1000000, 1000000);
    EXPECT_TRUE(far.contains("result")) << far;
    // A change with a range is applied to the text the server holds.
    Json edit = {{"range", {{"start", position(0, 4)}, {"end", position(0, 5)}}}, {"text", ""}};
    lsp.notify("textDocument/didChange",
               {{"textDocument", {{"uri", uri}, {"version", 2}}}, {"contentChanges", Json::array({edit})}});
    Json published = lsp.diagnosticsFor(uri);
    ASSERT_EQ(published["params"]["diagnostics"].size(), 1u) << published;
    EXPECT_EQ(where(published["params"]["diagnostics"][0]["range"]), "0:4-0:5");
    // Closing clears the document's diagnostics.
    lsp.notify("textDocument/didClose", {{"textDocument", {{"uri", uri}}}});
    EXPECT_TRUE(lsp.diagnosticsFor(uri)["params"]["diagnostics"].empty());
    // Exit without shutdown ends the server with 1.
    lsp.notify("exit", nullptr);
    EXPECT_EQ(lsp.waitExit(), 1);
}

// Changes sent faster than they are checked: the diagnostics that arrive last are
// those of the last text, and a request after them sees every change.
TEST_F(LanguageServer, ChangesInARowEndInTheDiagnosticsOfTheLastText) {
    initialize(Json::object());
    open("x = 1;");
    std::string burst;
    auto framed = [](const Json& m) {
        const std::string body = m.dump();
        return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    };
    const char* texts[] = {"x = ;", "object 0 difuse(1, 1, 1);", "y = 2;\nobject 0 di"};
    int version = 1;
    for (const char* t : texts)
        burst += framed({{"jsonrpc", "2.0"},
                         {"method", "textDocument/didChange"},
                         {"params", {{"textDocument", {{"uri", uri}, {"version", ++version}}},
                                     {"contentChanges", Json::array({{{"text", t}}})}}}});
    burst += framed({{"jsonrpc", "2.0"}, {"id", 77}, {"method", "textDocument/completion"},
                     {"params", {{"textDocument", {{"uri", uri}}}, {"position", position(1, 11)}}}});
    lsp.sendRaw(burst);
    std::vector<Json> before;
    const Json answer = lsp.receiveUntil([](const Json& m) { return m.contains("id") && m["id"] == 77; }, 5000, &before);
    // The burst is one write below the pipe's atomic size: all of it waits once the
    // first change is read, so the three are checked once.
    ASSERT_EQ(before.size(), 1u) << before.front();
    // The diagnostics before the answer are of version 4, with its one error.
    const Json& last = before.back();
    EXPECT_EQ(last["params"]["version"], 4) << last;
    ASSERT_EQ(last["params"]["diagnostics"].size(), 1u) << last;
    EXPECT_EQ(where(last["params"]["diagnostics"][0]["range"]), "1:11-1:11");
    bool diffuse = false;
    for (const Json& item : answer["result"]["items"]) diffuse = diffuse || item["label"] == "diffuse";
    EXPECT_TRUE(diffuse) << answer;
}

// A session replayed from a file: all of it waits at once, so the changes are
// checked once, before the shutdown's answer.
TEST_F(LanguageServer, ASessionReadFromAFile) {
    std::string session;
    auto framed = [&](const Json& m) {
        const std::string body = m.dump();
        session += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    };
    framed({{"jsonrpc", "2.0"}, {"id", 1}, {"method", "initialize"}, {"params", {{"capabilities", Json::object()}}}});
    framed({{"jsonrpc", "2.0"}, {"method", "textDocument/didOpen"},
            {"params", {{"textDocument", {{"uri", uri}, {"languageId", "valdrin"}, {"version", 1}, {"text", "x = ;"}}}}}});
    for (int v = 2; v <= 4; ++v)
        framed({{"jsonrpc", "2.0"}, {"method", "textDocument/didChange"},
                {"params", {{"textDocument", {{"uri", uri}, {"version", v}}},
                            {"contentChanges", Json::array({{{"text", v == 4 ? "x = 1;" : "y = ;"}}})}}}});
    framed({{"jsonrpc", "2.0"}, {"id", 2}, {"method", "shutdown"}});
    framed({{"jsonrpc", "2.0"}, {"method", "exit"}});
    writeFile("session.in", session);
    const std::string command = std::string(VALDRIN_EXE) + " --lsp < " + (data / "session.in").string() + " > " +
                                (data / "session.out").string();
    ASSERT_EQ(system(command.c_str()), 0);
    const std::string out = readText(data / "session.out");
    // The diagnostics of version 1 (one error) and of version 4 (none), then the answer.
    EXPECT_NE(out.find("\"version\":1"), std::string::npos) << out;
    EXPECT_EQ(out.find("\"version\":2"), std::string::npos) << out;
    const size_t last = out.find("\"version\":4");
    ASSERT_NE(last, std::string::npos) << out;
    EXPECT_LT(last, out.find("\"id\":2"));
}

TEST_F(LanguageServer, EndsWhenItsInputEnds) {
    initialize(Json::object());
    lsp.closeInput();
    EXPECT_EQ(lsp.waitExit(), 1);
}

// The same session played by a real client: Neovim's own LSP client, headless,
// with the files editors/vim ships (they detect the script, highlight it and attach
// the server found on PATH), driven by a small Lua script that writes down what
// the client saw.
const char* kNeovimSession = R"lua(
local script, out = os.getenv('VALDRIN_SCRIPT'), os.getenv('VALDRIN_RESULT')
local seen = {}
local function diagnostics(buf)
  local list = {}
  for _, d in ipairs(vim.diagnostic.get(buf)) do
    table.insert(list, string.format('%d:%d-%d:%d %s', d.lnum, d.col, d.end_lnum, d.end_col, d.message))
  end
  table.sort(list)
  return list
end
local ok, err = pcall(function()
  vim.cmd('edit ' .. vim.fn.fnameescape(script))
  local buf = vim.api.nvim_get_current_buf()
  seen.filetype = vim.bo.filetype
  local function syntaxAt(line, col) return vim.fn.synIDattr(vim.fn.synID(line, col, 1), 'name') end
  seen.syntax = { syntaxAt(1, 1), syntaxAt(2, 5), syntaxAt(2, 10), syntaxAt(3, 1), syntaxAt(3, 10), syntaxAt(3, 18) }
  local id = vim.g.valdrin_lsp_client
  if not id then error('the ftplugin attached no client') end
  vim.wait(5000, function() return #vim.diagnostic.get(buf) == 2 end, 5)
  seen.opened = diagnostics(buf)
  vim.api.nvim_buf_set_lines(buf, 3, 4, false, { 'scene color(0, 0, 0);' })
  vim.wait(5000, function() return #vim.diagnostic.get(buf) == 1 end, 5)
  seen.fixed = diagnostics(buf)
  vim.api.nvim_buf_set_lines(buf, 5, 5, false, { 'object o di' })
  local uri = vim.uri_from_bufnr(buf)
  local function ask(method, line, character)
    local r = vim.lsp.buf_request_sync(buf, method,
      { textDocument = { uri = uri }, position = { line = line, character = character } }, 5000)
    return r and r[id] and r[id].result
  end
  seen.completion = {}
  for _, item in ipairs(vim.lsp.util.text_document_completion_list_to_complete_items(ask('textDocument/completion', 5, 11) or {}, 'di')) do
    table.insert(seen.completion, item.word .. ' | ' .. item.menu .. ' | ' .. item.info)
  end
  local hover = ask('textDocument/hover', 2, 11)
  seen.hover = hover and table.concat(vim.lsp.util.convert_input_to_markdown_lines(hover.contents), '\n') or ''
  local definition = ask('textDocument/definition', 2, 7)
  seen.definition = definition and string.format('%d:%d-%d:%d', definition.range.start.line, definition.range.start.character,
    definition.range['end'].line, definition.range['end'].character) or ''
  vim.lsp.stop_client(id)
  seen.stopped = vim.wait(5000, function() return vim.lsp.client_is_stopped(id) end, 5)
end)
seen.error = ok and '' or tostring(err)
local f = assert(io.open(out, 'w'))
f:write(vim.fn.json_encode(seen))
f:close()
vim.cmd('qall!')
)lua";

class NeovimClient : public ProgramRun {};

TEST_F(NeovimClient, SeesTheSameSession) {
    if (system("command -v nvim > /dev/null 2>&1") != 0) GTEST_SKIP() << "neovim is not installed (tools/install-deps.sh)";
    fs::copy_file(fs::path(VALDRIN_DATA_DIR) / "crate.obj", data / "crate.obj");
    writeFile("script.txt", kScript);
    writeFile("session.lua", kNeovimSession);
    const fs::path result = data / "seen.json";
    const std::string command = "cd " + data.string() + " && PATH=" + fs::path(VALDRIN_EXE).parent_path().string() +
                                ":$PATH VALDRIN_SCRIPT=" + (data / "script.txt").string() + " VALDRIN_RESULT=" +
                                result.string() + " timeout 30 nvim --headless -u NONE -i NONE -n --cmd 'set rtp^=" +
                                VALDRIN_SOURCE_DIR "/editors/vim' -c 'filetype plugin on' -c 'syntax on' "
                                "-c 'luafile session.lua' > .nvim-out 2>&1 < /dev/null";
    RunResult r;
    r.exitCode = system(command.c_str());
    r.out = readText(data / ".nvim-out");
    r.err = readText(result);
    ASSERT_EQ(r.exitCode, 0) << r.out;
    const Json seen = Json::parse(r.err, nullptr, false);
    ASSERT_TRUE(seen.is_object()) << r.err << r.out;
    EXPECT_EQ(seen["error"], "") << seen;
    EXPECT_EQ(seen["filetype"], "valdrin");
    EXPECT_EQ(seen["syntax"], Json::array({"valdrinDeclaration", "valdrinGeneric", "valdrinQuotedName", "valdrinClass",
                                           "valdrinCommandWord", "valdrinNumber"}));
    EXPECT_EQ(seen["opened"], Json::array({kSyntaxError, kMisspelt})) << seen;
    EXPECT_EQ(seen["fixed"], Json::array({kMisspelt}));
    EXPECT_EQ(seen["completion"], Json::array({"diffuse | object E diffuse(r, g, b) | diffuse colour of every material (alpha unchanged)"}));
    EXPECT_NE(seen["hover"].get<std::string>().find("object E diffuse(r, g, b)"), std::string::npos) << seen;
    EXPECT_EQ(seen["definition"], "1:0-1:1");
    EXPECT_EQ(seen["stopped"], true);
}

}  // namespace
