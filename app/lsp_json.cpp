/*
 * Speeds up parsing of messages that carry long strings. parseMessage walks the body string by
 * string and decodes each one longer than kLongJsonString itself with decodeString, which checks
 * raw bytes with plainUtf8 and unpacks escapes with hex4 and appendUtf8. Each such string is
 * replaced in a copy of the body by a short placeholder, the library parses that copy, and putBack
 * swaps every placeholder in the tree for its decoded text by index. Any doubt along the way sends
 * the untouched body to the library's plain parse instead.
 */
#include "app/lsp_json.h"

#include <cstring>
#include <vector>

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Takes exactly four hex digits at `at`; it is false when fewer than four bytes remain or any of
// them is no hex digit. For example, "00e9" gives 0xE9.
bool hex4(std::string_view s, size_t at, uint32_t& value) {
    if (at + 4 > s.size()) return false;
    value = 0;
    for (size_t i = at; i < at + 4; ++i) {
        const int d = hexDigit(s[i]);
        if (d < 0) return false;
        value = value * 16 + uint32_t(d);
    }
    return true;
}

// The caller passes at most 0x10FFFF and never a lone surrogate. For example, 0xE9 takes the
// two-byte branch: 0xC0|0x03 = 0xC3, then 0x80|0x29 = 0xA9.
void appendUtf8(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// Whether raw bytes are well-formed UTF-8 with no control character (JSON allows
// neither in a string).
bool plainUtf8(std::string_view s) {
    constexpr uint64_t kHigh = 0x8080808080808080ull, kSpace = 0x2020202020202020ull;
    for (size_t i = 0; i < s.size();) {
        // Eight plain ASCII bytes at a time: none with its high bit, none below a space.
        if (i + 8 <= s.size()) {
            uint64_t x;
            std::memcpy(&x, s.data() + i, 8);
            // A byte below 0x20 borrows in x - kSpace and shows a high bit there. Masking with ~x
            // leaves bytes that were already high to x itself. A borrow carried into a higher byte
            // can only flag a good word, which then takes the byte-by-byte path.
            if (((x | ((x - kSpace) & ~x)) & kHigh) == 0) {
                i += 8;
                continue;
            }
        }
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            if (c < 0x20) return false;
            ++i;
            continue;
        }
        size_t n = 0;
        uint32_t cp = 0, least = 0;
        // The lead byte gives the count of continuation bytes and the least code point that length
        // may hold. That refuses overlong forms: C0 80 decodes to 0, which is below 0x80.
        if ((c & 0xE0) == 0xC0) n = 1, cp = c & 0x1F, least = 0x80;
        else if ((c & 0xF0) == 0xE0) n = 2, cp = c & 0x0F, least = 0x800;
        else if ((c & 0xF8) == 0xF0) n = 3, cp = c & 0x07, least = 0x10000;
        else return false;
        for (size_t k = 1; k <= n; ++k) {
            // A sequence cut off by the end of the run is refused.
            if (i + k >= s.size()) return false;
            const unsigned char d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        // Surrogate halves and code points past 0x10FFFF are no characters UTF-8 may carry.
        if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += n + 1;
    }
    return true;
}

// The first quote or backslash at or after `from` (the end of s when none).
size_t endOfRun(std::string_view s, size_t from) {
    if (from >= s.size()) return s.size();
    const char* begin = s.data() + from;
    const size_t left = s.size() - from;
    const void* quote = std::memchr(begin, '"', left);
    const size_t upTo = quote ? size_t(static_cast<const char*>(quote) - begin) : left;
    // Only the span before the first quote is searched for a backslash, so each search is bounded
    // by the run.
    const void* escape = std::memchr(begin, '\\', upTo);
    return from + (escape ? size_t(static_cast<const char*>(escape) - begin) : upTo);
}

// Decodes the string whose opening quote is at `open` into out; `close` receives
// the offset of its closing quote. False for anything the JSON grammar refuses.
bool decodeString(std::string_view s, size_t open, size_t& close, std::string& out) {
    out.clear();
    size_t i = open + 1;
    for (;;) {
        size_t run = endOfRun(s, i);
        // No closing quote before the end of the body.
        if (run >= s.size()) return false;
        const std::string_view plain = s.substr(i, run - i);
        // Raw control bytes and bad UTF-8 between escapes are refused, as the JSON grammar refuses
        // them.
        if (!plainUtf8(plain)) return false;
        out.append(plain);
        if (s[run] == '"') {
            close = run;
            return true;
        }
        if (run + 1 >= s.size()) return false;
        const char e = s[run + 1];
        i = run + 2;
        switch (e) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                uint32_t c = 0;
                if (!hex4(s, i, c)) return false;
                i += 4;
                if (c >= 0xDC00 && c <= 0xDFFF) return false;
                if (c >= 0xD800 && c <= 0xDBFF) {
                    uint32_t low = 0;
                    if (i + 1 >= s.size() || s[i] != '\\' || s[i + 1] != 'u' || !hex4(s, i + 2, low) || low < 0xDC00 ||
                        low > 0xDFFF)
                        return false;
                    i += 6;
                    c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                }
                appendUtf8(out, c);
                break;
            }
            default: return false;
        }
    }
}

// A short string standing for the n-th long one (a NUL no document text starts with).
std::string placeholder(size_t n) { return "\\u0000valdrin-long-string-" + std::to_string(n); }

// Replaces each string that begins with the mark by texts[n] and counts the replacements in found.
// It is false when the characters after the mark are not all digits or n is past the end of texts.
bool putBack(Json& j, std::vector<std::string>& texts, size_t& found) {
    if (j.is_string()) {
        const std::string& s = j.get_ref<const std::string&>();
        static const std::string kMark = std::string(1, '\0') + "valdrin-long-string-";
        if (s.compare(0, kMark.size(), kMark) != 0) return true;
        size_t n = 0;
        for (size_t i = kMark.size(); i < s.size(); ++i) {
            if (s[i] < '0' || s[i] > '9') return false;
            n = n * 10 + size_t(s[i] - '0');
            if (n >= texts.size()) return false;
        }
        j = std::move(texts[n]);
        ++found;
        return true;
    }
    if (j.is_array() || j.is_object())
        for (Json& child : j)
            if (!putBack(child, texts, found)) return false;
    return true;
}

}  // namespace

// Strings are found with endOfRun, skipping over each escape pair, so the scan goes from backslash
// to backslash rather than byte by byte.
Json parseMessage(std::string_view body) {
    std::string rest;
    std::vector<std::string> texts;
    size_t copied = 0;
    for (size_t i = 0; i < body.size(); ++i) {
        if (body[i] != '"') continue;
        // Every string is walked whole, so a quote inside one is never taken for a start.
        size_t end = endOfRun(body, i + 1);
        while (end < body.size() && body[end] == '\\') end = endOfRun(body, end + 2);
        // The string is unterminated, so scanning stops. The parse of the rest, or the plain
        // parse, reports the error.
        if (end >= body.size()) break;
        // The length counts the opening quote and the raw bytes with their escapes still
        // undecoded.
        if (end - i > kLongJsonString) {
            std::string text;
            size_t close = 0;
            // Any string decodeString refuses sends the whole body to the plain parse, so the
            // error is the library's own.
            if (!decodeString(body, i, close, text) || close != end) return Json::parse(body, nullptr, false);
            rest.append(body.substr(copied, i - copied));
            rest += '"' + placeholder(texts.size()) + '"';
            texts.push_back(std::move(text));
            copied = end + 1;
        }
        // Scanning resumes after the closing quote, so a quote inside a string never starts
        // another one.
        i = end;
    }
    // With no long string, the body is parsed once as it stands, with no copy made.
    if (texts.empty()) return Json::parse(body, nullptr, false);
    rest.append(body.substr(copied));
    Json j = Json::parse(rest, nullptr, false);
    size_t found = 0;
    // A placeholder the sender wrote itself, or one missing: the plain parse decides.
    if (j.is_discarded() || !putBack(j, texts, found) || found != texts.size()) return Json::parse(body, nullptr, false);
    return j;
}
