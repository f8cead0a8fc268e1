#include "app/lsp_protocol.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t kMaxHeaderLine = 1024;

// One header line without its line end; false at the end of the input. A line
// longer than kMaxHeaderLine is read to its end and kept cut (it is then refused).
bool readHeaderLine(FILE* in, std::string& line) {
    line.clear();
    int c;
    while ((c = std::fgetc(in)) != EOF) {
        if (c == '\n') {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            return true;
        }
        if (line.size() <= kMaxHeaderLine) line += char(c);
    }
    return !line.empty();
}

bool sameLetters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// "Content-Length: 123" → 123; -1 when the value is not a plain decimal number.
long long contentLength(std::string_view value) {
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
    if (value.empty() || value.size() > 18) return -1;
    long long n = 0;
    for (char c : value) {
        if (c < '0' || c > '9') return -1;
        n = n * 10 + (c - '0');
    }
    return n;
}

}  // namespace

FrameRead readFrame(FILE* in, std::string& body, std::string& why, size_t maxBytes) {
    body.clear();
    why.clear();
    std::string line;
    long long length = -2;   // -2: no Content-Length seen
    bool sawHeader = false;
    for (;;) {
        if (!readHeaderLine(in, line)) return FrameRead::End;
        if (line.empty()) {
            // Blank lines before a header are skipped; after one they end it.
            if (!sawHeader) continue;
            break;
        }
        sawHeader = true;
        const size_t colon = line.find(':');
        if (colon == std::string::npos) {
            why = "header line without a colon";
            continue;
        }
        if (sameLetters(std::string_view(line).substr(0, colon), "Content-Length"))
            length = contentLength(std::string_view(line).substr(colon + 1));
    }
    if (length < 0) {
        // Without a length the body cannot be found: whatever follows is read as
        // headers until a frame begins again.
        why = length == -2 ? "no Content-Length" : "Content-Length is not a number";
        return FrameRead::Refused;
    }
    if (size_t(length) > maxBytes) {
        char buf[65536];
        for (long long left = length; left > 0;) {
            const size_t want = left < static_cast<long long>(sizeof buf) ? size_t(left) : sizeof buf;
            const size_t n = std::fread(buf, 1, want, in);
            if (n == 0) return FrameRead::End;
            left -= static_cast<long long>(n);
        }
        why = "message of " + std::to_string(length) + " bytes, larger than " + std::to_string(maxBytes);
        return FrameRead::Refused;
    }
    body.resize(size_t(length));
    if (length > 0 && std::fread(body.data(), 1, body.size(), in) != body.size()) return FrameRead::End;
    if (!why.empty()) return FrameRead::Refused;
    return FrameRead::Message;
}

bool writeFrame(FILE* out, std::string_view body) {
    char header[64];
    const int n = std::snprintf(header, sizeof header, "Content-Length: %zu\r\n\r\n", body.size());
    return std::fwrite(header, 1, size_t(n), out) == size_t(n) && std::fwrite(body.data(), 1, body.size(), out) == body.size() &&
           std::fflush(out) == 0;
}
