// The script runner with its real script thread and no window: the script posts
// commands and waits for results while this thread drains them as the frame loop
// does. The thread-sanitizer stage of CI runs these.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/engine.h"
#include "app/script_runner.h"
#include "platform/platform.h"

namespace fs = std::filesystem;

namespace {

class ScriptRunnerTest : public ::testing::Test {
protected:
    Engine e;
    fs::path data;

    void SetUp() override {
        char tmpl[] = "/tmp/valdrin-runner-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        data = tmpl;
        e.dataFolder = data.string() + "/";
    }
    void TearDown() override {
        releaseScript(e);
        std::error_code ec;
        fs::remove_all(data, ec);
    }

    // Drains as the frame loop would, every few milliseconds, until the camera's y
    // reaches the value the script's last statement sets, or a few seconds pass.
    bool runUntilCameraY(float y) {
        for (int i = 0; i < 2000 && e.camPos[1] != y; ++i) {
            e.frameTick = static_cast<int32_t>(platform::tickCount());
            if (e.runner && scriptRunning(*e.runner)) drainCommands(*e.runner);
            platform::sleepMs(2);
        }
        return e.camPos[1] == y;
    }
};

TEST_F(ScriptRunnerTest, CommandsAndWaitingQueriesCrossBetweenTheThreads) {
    std::ofstream(data / "script.txt") << "for (i = 0; i < 250; i++) { scene transp(i); }\n"
                                          "scene position(7, 0, 3);\n"
                                          "x = status cCamPX(0);\n"
                                          "z = status cCamPZ(0);\n"
                                          "scene position(x * 2, -5, z);\n";
    e.runner = adopt(startScript(e));
    ASSERT_TRUE(scriptRunning(*e.runner));
    ASSERT_TRUE(runUntilCameraY(5));
    EXPECT_FLOAT_EQ(e.alphaRef, 249);
    // position stores (-x, -y, z); the queries return what is stored.
    EXPECT_FLOAT_EQ(e.camPos[0], 14);
    EXPECT_FLOAT_EQ(e.camPos[2], 3);
}

TEST_F(ScriptRunnerTest, AFaultyScriptIsNotStarted) {
    std::ofstream(data / "script.txt") << "scene color(1, 0, 0;\n";
    testing::internal::CaptureStdout();
    e.runner = adopt(startScript(e));
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(scriptRunning(*e.runner));
    EXPECT_NE(out.find("Script error"), std::string::npos) << out;
}

}  // namespace
