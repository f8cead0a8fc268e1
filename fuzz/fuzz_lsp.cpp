// libFuzzer target: the language server over arbitrary client messages. The input
// is cut at NUL bytes; each piece is sent as one framed message after an initialize
// (so documents are opened, changed and asked about), and the first piece, when it
// starts with "raw:", is sent unframed first (headers and lengths as they come).
// Whatever arrives, the server answers and goes on, or ends; it never reads or
// writes out of bounds, throws or aborts.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "app/language_server.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::string stream;
    auto frame = [&](std::string_view body) {
        stream += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
        stream += body;
    };
    size_t at = 0;
    if (input.substr(0, 4) == "raw:") {
        const size_t end = input.find('\0');
        stream += input.substr(4, end == std::string_view::npos ? std::string_view::npos : end - 4);
        at = end == std::string_view::npos ? input.size() : end + 1;
    }
    frame(R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"capabilities":{"textDocument":{"completion":)"
          R"({"completionItem":{"snippetSupport":true}},"documentSymbol":{"hierarchicalDocumentSymbolSupport":true}}}}})");
    while (at < input.size()) {
        size_t end = input.find('\0', at);
        if (end == std::string_view::npos) end = input.size();
        frame(input.substr(at, end - at));
        at = end + 1;
    }
    FILE* in = fmemopen(stream.data(), stream.size(), "rb");
    FILE* out = fopen("/dev/null", "wb");
    if (in && out) runLanguageServer(in, out);
    if (in) fclose(in);
    if (out) fclose(out);
    return 0;
}
