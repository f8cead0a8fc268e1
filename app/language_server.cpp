#include "app/language_server.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/lsp_json.h"
#include "app/lsp_protocol.h"
#include "app/script_analysis.h"
#include "platform/platform.h"

namespace {

// JSON-RPC and protocol error codes.
constexpr int kParseError = -32700;
constexpr int kInvalidRequest = -32600;
constexpr int kMethodNotFound = -32601;
constexpr int kInvalidParams = -32602;
constexpr int kServerNotInitialized = -32002;

// Protocol numbers of the kinds we send.
constexpr int kSeverityError = 1, kSeverityWarning = 2;
constexpr int kSymbolNamespace = 3, kSymbolFunction = 12, kSymbolVariable = 13, kSymbolArray = 18;
constexpr int kItemMethod = 2, kItemFunction = 3, kItemVariable = 6, kItemClass = 7, kItemKeyword = 14,
              kItemFile = 17;

// How the editor counts characters in a line: UTF-16 code units (the protocol's
// default) or bytes, when it offers them.
enum class Units : uint8_t { Utf16, Utf8 };

// An open script: the editor's text, and where its lines and the scanner's bytes lie.
struct Document {
    int64_t version = 0;
    std::string raw;                    // as the editor holds it
    std::vector<int32_t> lineStarts;    // the editor's lines: LF, CR LF and a lone CR end one
    std::vector<int32_t> dropped;       // raw offsets the scanner never sees (byte-order mark, CR of CR LF)
    std::string folder;                 // the data folder: the script's own, ending in '/'
    std::unique_ptr<ScriptAnalysis> analysis;
    bool checked = false;               // the analysis is of the text as it stands
};

struct Server {
    FILE* in = nullptr;
    FILE* out = nullptr;
    bool initialized = false;
    bool shutdown = false;
    int exitCode = -1;                  // set by exit
    Units units = Units::Utf16;
    bool snippets = false;
    bool hierarchicalSymbols = false;
    std::map<std::string, Document> documents;
    std::map<std::string, AssetLookups> lookups;   // per data folder
};

void send(Server& s, const Json& message) { writeFrame(s.out, dumpJson(message)); }

void reply(Server& s, const Json& id, Json result) {
    send(s, Json{{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}});
}

void replyError(Server& s, const Json& id, int code, const std::string& message) {
    send(s, Json{{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}});
}

void notify(Server& s, const char* method, Json params) {
    send(s, Json{{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}});
}

// ---- places: raw offsets, scanner offsets and the editor's positions ----------

void indexLines(Document& d) {
    d.lineStarts.assign(1, 0);
    const char* text = d.raw.data();
    const size_t size = d.raw.size();
    if (!std::memchr(text, '\r', size)) {
        // The common text: LF alone ends its lines.
        for (const char* p = text; (p = static_cast<const char*>(std::memchr(p, '\n', size_t(text + size - p))));)
            d.lineStarts.push_back(int32_t(++p - text));
        return;
    }
    for (size_t i = 0; i < size; ++i) {
        const char c = text[i];
        if (c != '\n' && c != '\r') continue;
        if (c == '\r' && i + 1 < size && text[i + 1] == '\n') ++i;
        d.lineStarts.push_back(int32_t(i + 1));
    }
}

// The end of a line's text, before its line end.
int32_t lineEnd(const Document& d, size_t line) {
    int32_t end = line + 1 < d.lineStarts.size() ? d.lineStarts[line + 1] : int32_t(d.raw.size());
    while (end > d.lineStarts[line] && (d.raw[size_t(end) - 1] == '\n' || d.raw[size_t(end) - 1] == '\r')) --end;
    return end;
}

int32_t unitsOf(unsigned char lead, Units u) { return u == Units::Utf8 ? 1 : lead >= 0xF0 ? 2 : 1; }

Json positionOf(const Server& s, const Document& d, int32_t raw) {
    raw = std::clamp(raw, 0, int32_t(d.raw.size()));
    const size_t line = size_t(std::upper_bound(d.lineStarts.begin(), d.lineStarts.end(), raw) - d.lineStarts.begin()) - 1;
    int32_t character = 0;
    for (int32_t i = d.lineStarts[line]; i < raw; ++i) {
        const unsigned char c = static_cast<unsigned char>(d.raw[size_t(i)]);
        if (s.units == Units::Utf8 || (c & 0xC0) != 0x80) character += unitsOf(c, s.units);
    }
    return {{"line", line}, {"character", character}};
}

// The raw offset of an editor's position, held to the text (a character past the
// end of its line is the line's end, a line past the last is the end).
bool rawOffsetOf(const Server& s, const Document& d, const Json* position, int32_t& raw) {
    int64_t line = 0, character = 0;
    if (!integerOf(member(position, "line"), line) || !integerOf(member(position, "character"), character) ||
        line < 0 || character < 0)
        return false;
    if (size_t(line) >= d.lineStarts.size()) {
        raw = int32_t(d.raw.size());
        return true;
    }
    const int32_t end = lineEnd(d, size_t(line));
    raw = d.lineStarts[size_t(line)];
    for (int64_t counted = 0; raw < end;) {
        const unsigned char c = static_cast<unsigned char>(d.raw[size_t(raw)]);
        const int32_t bytes = s.units == Units::Utf8 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        if (counted + unitsOf(c, s.units) > character) break;
        counted += unitsOf(c, s.units);
        raw = std::min(end, raw + bytes);
    }
    return true;
}

// Scanner offsets skip the dropped bytes: a scanner offset n is raw offset n plus
// the dropped bytes before it. A span's start lies after dropped bytes at its
// place, its end before them (a token's end at a CR LF is before the CR).
int32_t rawOf(const Document& d, int32_t scanned, bool isEnd) {
    size_t lo = 0, hi = d.dropped.size();
    while (lo < hi) {
        const size_t mid = (lo + hi) / 2;
        const int32_t at = d.dropped[mid] - int32_t(mid);   // where it would sit in the scanner's text
        if (isEnd ? at < scanned : at <= scanned)
            lo = mid + 1;
        else
            hi = mid;
    }
    return scanned + int32_t(lo);
}

int32_t scannedOf(const Document& d, int32_t raw) {
    return raw - int32_t(std::lower_bound(d.dropped.begin(), d.dropped.end(), raw) - d.dropped.begin());
}

Json rangeOf(const Server& s, const Document& d, const ScriptSpan& span) {
    const int32_t begin = rawOf(d, span.begin, false);
    const int32_t end = std::max(begin, rawOf(d, span.end, true));
    return {{"start", positionOf(s, d, begin)}, {"end", positionOf(s, d, end)}};
}

// ---- documents ------------------------------------------------------------------

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The folder of a local file:// script, ending in '/'; "" for other documents
// (an unsaved buffer has no data folder, so no file is looked up for it).
std::string folderOfUri(std::string_view uri) {
    if (uri.rfind("file://", 0) != 0) return "";
    std::string_view rest = uri.substr(7);
    if (rest.rfind("localhost/", 0) == 0) rest.remove_prefix(9);
    if (rest.empty() || rest[0] != '/') return "";
    std::string path;
    for (size_t i = 0; i < rest.size() && rest[i] != '?' && rest[i] != '#'; ++i) {
        if (rest[i] == '%' && i + 2 < rest.size() && hexValue(rest[i + 1]) >= 0 && hexValue(rest[i + 2]) >= 0) {
            path += char(hexValue(rest[i + 1]) * 16 + hexValue(rest[i + 2]));
            i += 2;
        } else {
            path += rest[i];
        }
    }
    if (path.find('\0') != std::string::npos) return "";
    const std::string folder = path.substr(0, path.rfind('/') + 1);
    return platform::isDirectory(folder) ? folder : "";
}

void publishDiagnostics(Server& s, const std::string& uri, const Document* d) {
    Json list = Json::array();
    if (d && d->analysis) {
        for (const ScriptDiagnostic& g : d->analysis->diagnostics)
            list.push_back({{"range", rangeOf(s, *d, g.where)},
                            {"severity", g.warning ? kSeverityWarning : kSeverityError},
                            {"source", "valdrin"},
                            {"message", g.message}});
    }
    Json params = {{"uri", uri}, {"diagnostics", std::move(list)}};
    if (d) params["version"] = d->version;
    notify(s, "textDocument/publishDiagnostics", std::move(params));
}

// The text changed (d.lineStarts already follow it): parse and check it again,
// and publish what was found. The old analysis is let go only after that: its
// release is no part of what the editor waits for.
void analyseAndPublish(Server& s, const std::string& uri, Document& d) {
    d.dropped.clear();
    std::string text = platform::scriptTextOf(d.raw, &d.dropped);
    AssetLookups* lookups = d.folder.empty() ? nullptr : &s.lookups[d.folder];
    std::unique_ptr<ScriptAnalysis> old = std::move(d.analysis);
    d.analysis = analyseScript(std::move(text), d.folder, lookups);
    d.checked = true;
    publishDiagnostics(s, uri, &d);
}

// Changes that come faster than they are checked are checked once, as they stand
// when no more input waits: the editor gets the diagnostics of its text without a
// queue of stale ones before them.
void checkWhatChanged(Server& s) {
    for (auto& [uri, d] : s.documents)
        if (!d.checked) analyseAndPublish(s, uri, d);
}

// Applies one change of didChange: the whole text, or a range replaced.
bool applyChange(const Server& s, Document& d, const Json& change) {
    const Json* text = member(change, "text");
    if (!text || !text->is_string()) return false;
    const Json* range = member(change, "range");
    if (!range) {
        d.raw = text->get_ref<const std::string&>();
        indexLines(d);
        return true;
    }
    int32_t begin = 0, end = 0;
    if (!rawOffsetOf(s, d, member(range, "start"), begin) || !rawOffsetOf(s, d, member(range, "end"), end)) return false;
    if (end < begin) std::swap(begin, end);
    d.raw.replace(size_t(begin), size_t(end - begin), text->get_ref<const std::string&>());
    indexLines(d);
    return true;
}

// ---- requests -------------------------------------------------------------------

Json initializeResult(Server& s, const Json* params) {
    const Json* capabilities = member(params, "capabilities");
    if (const Json* encodings = member(member(capabilities, "general"), "positionEncodings");
        encodings && encodings->is_array())
        for (const Json& e : *encodings)
            if (stringOf(&e) == "utf-8") s.units = Units::Utf8;
    const Json* text = member(capabilities, "textDocument");
    s.snippets = boolOf(member(member(member(text, "completion"), "completionItem"), "snippetSupport"));
    s.hierarchicalSymbols = boolOf(member(member(text, "documentSymbol"), "hierarchicalDocumentSymbolSupport"));
    Json caps = {
        {"textDocumentSync", {{"openClose", true}, {"change", 1}, {"save", {{"includeText", false}}}}},
        {"completionProvider", {{"triggerCharacters", {"\"", " "}}, {"resolveProvider", false}}},
        {"hoverProvider", true},
        {"definitionProvider", true},
        {"documentSymbolProvider", true},
    };
    if (s.units == Units::Utf8) caps["positionEncoding"] = "utf-8";
    return {{"capabilities", std::move(caps)}, {"serverInfo", {{"name", "valdrin"}, {"version", "2.11"}}}};
}

// The document and the scanner offset a text-document request points at.
Document* pointedAt(Server& s, const Json* params, int32_t& scanned) {
    const std::string uri(stringOf(member(member(params, "textDocument"), "uri")));
    auto it = s.documents.find(uri);
    if (it == s.documents.end()) return nullptr;
    // A request sees every change sent before it.
    if (!it->second.checked) analyseAndPublish(s, uri, it->second);
    int32_t raw = 0;
    if (!rawOffsetOf(s, it->second, member(params, "position"), raw)) return nullptr;
    scanned = std::min(scannedOf(it->second, raw), int32_t(it->second.analysis->text.size()));
    return &it->second;
}

int itemKind(CompletionItem::Kind k) {
    switch (k) {
        case CompletionItem::Keyword: return kItemKeyword;
        case CompletionItem::Variable: return kItemVariable;
        case CompletionItem::Function: return kItemFunction;
        case CompletionItem::Command: return kItemMethod;
        case CompletionItem::ClassName: return kItemClass;
        case CompletionItem::FileName: return kItemFile;
    }
    return kItemKeyword;
}

Json completion(Server& s, Document& d, int32_t at, const Json* params) {
    Completion found = completeAt(*d.analysis, at);
    // Typing a space or a quote asks by itself: only where that begins a word of
    // the vocabulary or a quoted name is there something to offer.
    const Json* context = member(params, "context");
    int64_t trigger = 0;
    if (integerOf(member(context, "triggerKind"), trigger) && trigger == 2) {
        const std::string_view typed = stringOf(member(context, "triggerCharacter"));
        const bool wanted = typed == " " ? found.place == Completion::Word : found.place == Completion::Quoted;
        if (!wanted) found.items.clear();
    }
    const Json range = rangeOf(s, d, {found.prefixBegin, at, 0, 0});
    Json list = Json::array();
    for (const CompletionItem& item : found.items) {
        const bool snippet = s.snippets && item.snippet != item.label && !item.snippet.empty();
        Json j = {{"label", item.label},
                  {"kind", itemKind(item.kind)},
                  {"detail", item.detail},
                  {"textEdit", {{"range", range}, {"newText", snippet ? item.snippet : item.label}}},
                  {"insertTextFormat", snippet ? 2 : 1}};
        if (!item.documentation.empty()) j["documentation"] = {{"kind", "markdown"}, {"value", item.documentation}};
        if (!item.sortText.empty()) j["sortText"] = item.sortText;
        list.push_back(std::move(j));
    }
    return {{"isIncomplete", found.incomplete}, {"items", std::move(list)}};
}

int symbolKind(OutlineEntry::Kind k) {
    switch (k) {
        case OutlineEntry::Variable: return kSymbolVariable;
        case OutlineEntry::Array: return kSymbolArray;
        case OutlineEntry::Function: return kSymbolFunction;
        case OutlineEntry::Loop: return kSymbolNamespace;
    }
    return kSymbolVariable;
}

Json documentSymbol(const Server& s, const Document& d, const OutlineEntry& e) {
    Json children = Json::array();
    for (const OutlineEntry& c : e.children) children.push_back(documentSymbol(s, d, c));
    Json j = {{"name", e.name},
              {"kind", symbolKind(e.kind)},
              {"range", rangeOf(s, d, e.range)},
              {"selectionRange", rangeOf(s, d, e.selection)},
              {"children", std::move(children)}};
    if (!e.detail.empty()) j["detail"] = e.detail;
    return j;
}

// Clients without nested symbols get the old flat form, each naming its container.
void flatSymbols(const Server& s, const Document& d, const std::string& uri, const std::vector<OutlineEntry>& entries,
                 const std::string& container, Json& out) {
    for (const OutlineEntry& e : entries) {
        Json j = {{"name", e.name},
                  {"kind", symbolKind(e.kind)},
                  {"location", {{"uri", uri}, {"range", rangeOf(s, d, e.range)}}}};
        if (!container.empty()) j["containerName"] = container;
        out.push_back(std::move(j));
        flatSymbols(s, d, uri, e.children, e.name, out);
    }
}

void handleRequest(Server& s, const std::string& method, const Json& id, const Json* params) {
    if (method == "initialize") {
        if (s.initialized) return replyError(s, id, kInvalidRequest, "initialize was already received");
        s.initialized = true;
        return reply(s, id, initializeResult(s, params));
    }
    if (!s.initialized) return replyError(s, id, kServerNotInitialized, "initialize first");
    if (s.shutdown) return replyError(s, id, kInvalidRequest, "the server is shut down");
    if (method == "shutdown") {
        // Every change sent before it is checked and its diagnostics sent.
        checkWhatChanged(s);
        s.shutdown = true;
        return reply(s, id, nullptr);
    }
    const std::string uri(stringOf(member(member(params, "textDocument"), "uri")));
    if (method == "textDocument/documentSymbol") {
        auto it = s.documents.find(uri);
        if (it == s.documents.end()) return replyError(s, id, kInvalidParams, "unknown document");
        if (!it->second.checked) analyseAndPublish(s, uri, it->second);
        const std::vector<OutlineEntry> outline = outlineOf(*it->second.analysis);
        Json list = Json::array();
        if (s.hierarchicalSymbols) {
            for (const OutlineEntry& e : outline) list.push_back(documentSymbol(s, it->second, e));
        } else {
            flatSymbols(s, it->second, uri, outline, "", list);
        }
        return reply(s, id, std::move(list));
    }
    const bool positional = method == "textDocument/completion" || method == "textDocument/hover" ||
                            method == "textDocument/definition";
    if (!positional) return replyError(s, id, kMethodNotFound, "no method " + method);
    int32_t at = 0;
    Document* d = pointedAt(s, params, at);
    if (!d) return replyError(s, id, kInvalidParams, "unknown document or position");
    if (method == "textDocument/completion") return reply(s, id, completion(s, *d, at, params));
    if (method == "textDocument/hover") {
        ScriptSpan where = kNoSpan;
        const std::string text = hoverAt(*d->analysis, at, where);
        if (text.empty()) return reply(s, id, nullptr);
        return reply(s, id, {{"contents", {{"kind", "markdown"}, {"value", text}}}, {"range", rangeOf(s, *d, where)}});
    }
    const NamePlace* p = nameAt(*d->analysis, at);
    const ScriptSpan def = p && isScriptName(p->role) ? definitionOf(*d->analysis, p->symbol) : kNoSpan;
    if (!def.known()) return reply(s, id, nullptr);
    reply(s, id, {{"uri", uri}, {"range", rangeOf(s, *d, def)}});
}

void handleNotification(Server& s, const std::string& method, const Json* params) {
    if (method == "exit") {
        s.exitCode = s.shutdown ? 0 : 1;
        return;
    }
    if (!s.initialized || s.shutdown) return;
    const Json* document = member(params, "textDocument");
    const std::string uri(stringOf(member(document, "uri")));
    if (uri.empty()) return;
    if (method == "textDocument/didOpen") {
        const Json* text = member(document, "text");
        if (!text || !text->is_string()) return;
        Document& d = s.documents[uri];
        d.raw = text->get_ref<const std::string&>();
        integerOf(member(document, "version"), d.version);
        d.folder = folderOfUri(uri);
        indexLines(d);
        return analyseAndPublish(s, uri, d);
    }
    auto it = s.documents.find(uri);
    if (it == s.documents.end()) return;
    Document& d = it->second;
    if (method == "textDocument/didChange") {
        const Json* changes = member(params, "contentChanges");
        if (!changes || !changes->is_array()) return;
        for (const Json& c : *changes)
            if (!applyChange(s, d, c)) break;
        integerOf(member(document, "version"), d.version);
        d.checked = false;
        if (!platform::inputWaiting(s.in)) analyseAndPublish(s, uri, d);
        return;
    }
    if (method == "textDocument/didSave") {
        // The files beside it may have changed with it.
        return analyseAndPublish(s, uri, d);
    }
    if (method == "textDocument/didClose") {
        s.documents.erase(it);
        publishDiagnostics(s, uri, nullptr);
    }
}

void handleMessage(Server& s, const std::string& body) {
    const Json message = parseMessage(body);
    if (message.is_discarded()) return replyError(s, nullptr, kParseError, "the message is not JSON");
    if (!message.is_object()) return replyError(s, nullptr, kInvalidRequest, "a message is a JSON object");
    const Json* method = member(message, "method");
    const Json* id = member(message, "id");
    const bool validId = id && (id->is_number_integer() || id->is_number_unsigned() || id->is_string());
    if (!method || !method->is_string()) {
        // A response to a request of ours: we send none, so there is nothing to match.
        if (!id || member(message, "result") || member(message, "error")) return;
        return replyError(s, validId ? *id : Json(nullptr), kInvalidRequest, "a request names its method");
    }
    const Json* params = member(message, "params");
    if (!id) return handleNotification(s, method->get_ref<const std::string&>(), params);
    if (!validId) return replyError(s, nullptr, kInvalidRequest, "a request's id is a number or a string");
    handleRequest(s, method->get_ref<const std::string&>(), *id, params);
}

}  // namespace

int runLanguageServer(FILE* in, FILE* out) {
    // Unbuffered: what waits to be read then waits in the file itself, where
    // platform::inputWaiting sees it (the framing reads a body in one call).
    setvbuf(in, nullptr, _IONBF, 0);
    Server s;
    s.in = in;
    s.out = out;
    std::string body, why;
    for (;;) {
        const FrameRead r = readFrame(in, body, why);
        if (r == FrameRead::End) break;
        if (r == FrameRead::Refused) {
            replyError(s, nullptr, kInvalidRequest, "message skipped: " + why);
            continue;
        }
        handleMessage(s, body);
        if (s.exitCode >= 0) return s.exitCode;
        if (!platform::inputWaiting(in)) checkWhatChanged(s);
    }
    return 1;
}
