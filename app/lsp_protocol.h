// The framing of the language server protocol over a byte stream: each message is a
// header ("Content-Length: N", optionally "Content-Type: …", each line ending in
// CR LF, then an empty line) followed by N bytes of JSON. Plain C streams: standard
// input and output need nothing of the operating system beyond them.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

enum class FrameRead : uint8_t {
    Message,    // body holds the next message
    Refused,    // a message was skipped (no or a bad Content-Length, or too large); why says so
    End,        // the input ended
};

// Messages larger than this are skipped unread (a script of a million lines is far smaller).
constexpr size_t kMaxFrameBytes = size_t(64) << 20;

FrameRead readFrame(FILE* in, std::string& body, std::string& why, size_t maxBytes = kMaxFrameBytes);
// Writes one message and flushes it; false when the stream failed.
bool writeFrame(FILE* out, std::string_view body);
