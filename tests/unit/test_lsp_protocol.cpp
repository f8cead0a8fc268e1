// The language server's framing (app/lsp_protocol.h) on streams held in memory:
// headers as clients write them, and frames that cannot be read as they say.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/lsp_json.h"
#include "app/lsp_protocol.h"

namespace {

struct Read {
    FrameRead kind;
    std::string body, why;
};

std::vector<Read> readAll(const std::string& bytes, size_t maxBytes = kMaxFrameBytes) {
    std::vector<Read> out;
    std::string copy = bytes;
    FILE* in = fmemopen(copy.data(), copy.size(), "rb");
    for (int guard = 0; guard < 20; ++guard) {
        Read r;
        r.kind = readFrame(in, r.body, r.why, maxBytes);
        out.push_back(r);
        if (r.kind == FrameRead::End) break;
    }
    fclose(in);
    return out;
}

TEST(LspFraming, ReadsFramesAsClientsWriteThem) {
    const std::vector<Read> got = readAll(
        "Content-Length: 2\r\n\r\n{}"
        "content-length:3\r\nContent-Type: application/vscode-jsonrpc; charset=utf-8\r\n\r\n[1]"
        "\r\nContent-Length: 0\n\n"                       // a stray line end before, bare LF line ends
        "Content-Length: 9\r\n\r\n{\"a\":");             // the input ends inside the body
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0].kind, FrameRead::Message);
    EXPECT_EQ(got[0].body, "{}");
    EXPECT_EQ(got[1].kind, FrameRead::Message);
    EXPECT_EQ(got[1].body, "[1]");
    EXPECT_EQ(got[2].kind, FrameRead::Message);
    EXPECT_EQ(got[2].body, "");
    EXPECT_EQ(got[3].kind, FrameRead::End);
}

TEST(LspFraming, RefusesWhatItCannotReadAndGoesOn) {
    // Frames past the limit (here 100 bytes) are skipped unread.
    const std::string huge = "Content-Length: 150\r\n\r\n" + std::string(150, ' ');
    const std::vector<Read> got = readAll("Content-Type: x\r\n\r\n"
                                          "Content-Length: -4\r\n\r\n"
                                          "Content-Length: 12abc\r\n\r\n"
                                          "no colon here\r\nContent-Length: 2\r\n\r\n{}" +
                                          huge + "Content-Length: 2\r\n\r\n[]",
                                          100);
    ASSERT_EQ(got.size(), 7u);
    EXPECT_EQ(got[0].why, "no Content-Length");
    EXPECT_EQ(got[1].why, "Content-Length is not a number");
    EXPECT_EQ(got[2].why, "Content-Length is not a number");
    EXPECT_EQ(got[3].why, "header line without a colon");
    EXPECT_EQ(got[4].kind, FrameRead::Refused);
    EXPECT_NE(got[4].why.find("larger than"), std::string::npos);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(got[size_t(i)].kind, FrameRead::Refused) << i;
    // After the skipped body the next frame is read whole.
    EXPECT_EQ(got[5].kind, FrameRead::Message);
    EXPECT_EQ(got[5].body, "[]");
    EXPECT_EQ(got[6].kind, FrameRead::End);
}

TEST(LspFraming, WritesTheLengthInBytes) {
    char buf[128] = {};
    FILE* out = fmemopen(buf, sizeof buf, "wb");
    ASSERT_TRUE(writeFrame(out, "{\"x\":\"\xC3\xBC\"}"));
    fclose(out);
    EXPECT_EQ(std::string(buf), "Content-Length: 10\r\n\r\n{\"x\":\"\xC3\xBC\"}");
}

// Long strings decoded in bulk give the parser's own tree, and what the parser
// refuses is refused.
TEST(LspMessages, LongTextsGiveTheParsersTree) {
    const std::string filler(kLongJsonString + 10, 'a');
    const std::vector<std::string> texts = {
        filler,
        filler + "\\n\\t\\\"quoted\\\" \\\\ \\/ \\b\\f\\r",
        filler + "\\u00fc\\u20AC\\ud83d\\ude00 \xC3\xA9 \xF0\x9F\x98\x80",
        // What JSON refuses: a lone surrogate, a bad escape, a raw control character,
        // bytes that are no UTF-8, a placeholder the sender wrote itself.
        filler + "\\ud83d",
        filler + "\\x41",
        filler + "\x01",
        filler + "\xC3(",
        filler + "\xED\xA0\x80",
    };
    for (const std::string& t : texts) {
        SCOPED_TRACE(t.substr(kLongJsonString));
        const std::string body = "{\"jsonrpc\":\"2.0\",\"params\":{\"contentChanges\":[{\"text\":\"" + t +
                                 "\"},{\"text\":\"short\"}],\"other\":\"" + t + "\"}}";
        const Json fast = parseMessage(body);
        const Json plain = Json::parse(body, nullptr, false);
        EXPECT_EQ(fast.is_discarded(), plain.is_discarded());
        if (!plain.is_discarded()) {
            EXPECT_EQ(fast, plain);
        }
    }
    const std::string mark = std::string("\\u0000valdrin-long-string-0");
    const std::string forged = "[\"" + filler + "\",\"" + mark + "\"]";
    EXPECT_EQ(parseMessage(forged), Json::parse(forged, nullptr, false));
    EXPECT_TRUE(parseMessage("{\"a\":\"" + filler).is_discarded());
}

}  // namespace
