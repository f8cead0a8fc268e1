// Screenshot names: the first free number, searched up to a bound, in folders of any
// path length.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "assets/screenshot.h"

namespace fs = std::filesystem;

TEST(ScreenshotNames, FirstFreeNumberWithinTheBound) {
    char tmpl[] = "/tmp/valdrin-shot-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const fs::path dir = tmpl;
    const std::string folder = dir.string() + "/";
    for (int n : {1, 2, 4}) std::ofstream(dir / ("screen" + std::to_string(n) + ".png")) << "x";
    std::string path, why;
    EXPECT_EQ(freeScreenshotNumber(folder, 10, path, why), 3);
    EXPECT_EQ(path, folder + "screen3.png");
    std::ofstream(dir / "screen3.png") << "x";
    EXPECT_EQ(freeScreenshotNumber(folder, 10, path, why), 5);
    // Every number up to the bound taken: none, and the reason says so.
    EXPECT_EQ(freeScreenshotNumber(folder, 4, path, why), -1);
    EXPECT_EQ(why, "every number from 1 to 4 is taken in " + folder);
    // A name the file system cannot hold ends the search at once.
    why.clear();
    EXPECT_EQ(freeScreenshotNumber(folder + std::string(300, 'x') + "/", 10, path, why), -1);
    EXPECT_NE(why.find("File name too long"), std::string::npos) << why;
    fs::remove_all(dir);
}
