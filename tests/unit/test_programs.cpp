// Program files: read whole up to a size cap, refused beyond it with the reason.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "assets/programs.h"

namespace fs = std::filesystem;

// Each case writes a file of exactly its size, or none, then reads it back. The case table shows
// the outcome: the whole text up to the cap, or nothing and a reason.
TEST(ProgramFiles, ReadUpToTheCapAndRefusedBeyond) {
    char tmpl[] = "/tmp/valdrin-prog-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    fs::path dir = tmpl;
    // The header is 11 bytes, and '#' fills the rest. For example, small.vp is 11 header bytes
    // plus 29 '#', 40 bytes in all.
    const std::string head = "!!ARBvp1.0\n";
    struct Case {
        const char* name;
        size_t size;   // 0: no file
        bool read;
        const char* why;
    } cases[] = {
        {"small.vp", 40, true, ""},
        {"cap.vp", kMaxProgramBytes, true, ""},
        {"over.vp", kMaxProgramBytes + 1, false, "larger than 1048576 bytes"},
        {"far_over.vp", 5 * kMaxProgramBytes, false, "larger than 1048576 bytes"},
        {"missing.vp", 0, false, ""},
    };
    for (const Case& c : cases) {
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before it is read.
        if (c.size > 0) std::ofstream(dir / c.name, std::ios::binary) << head << std::string(c.size - head.size(), '#');
        // The reason starts non-empty, so the check below shows that the read also clears it when
        // the file fits or is missing.
        std::string text, why = "untouched";
        EXPECT_EQ(readProgramFile((dir / c.name).string(), text, why), c.read) << c.name;
        EXPECT_EQ(text.size(), c.read ? c.size : 0u) << c.name;
        EXPECT_EQ(why, c.why) << c.name;
    }
    fs::remove_all(dir);
}
