// The script runner with its real script thread and no window: the script posts
// commands and waits for results while this thread drains them as the frame loop
// does. The thread-sanitizer stage of CI runs these.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "app/command_log.h"
#include "app/engine.h"
#include "app/script_runner.h"
#include "platform/platform.h"
#include "script/variable_snapshot.h"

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

TEST_F(ScriptRunnerTest, TheCommandLogKeepsOrderWithTheQueueAtItsBound) {
    // More records than the ring and the log hold, sent as fast as the script can.
    const int n = 3 * kQueueSlots + kCommandLogEntries;
    std::ofstream(data / "script.txt") << "for (i = 0; i < " << n << "; i++) { scene transp(i); }\n"
                                          "scene position(0, -5, 0);\n";
    e.runner = adopt(startScript(e));
    ASSERT_TRUE(scriptRunning(*e.runner));
    bool full = false;
    for (int i = 0; i < 2000 && e.camPos[1] != 5; ++i) {
        // Drains a frame apart, as slow frames do: the script fills the ring meanwhile.
        platform::sleepMs(i < 3 ? 30 : 2);
        full = full || e.runner->queue->full();
        e.frameTick = static_cast<int32_t>(platform::tickCount());
        drainCommands(*e.runner);
    }
    ASSERT_EQ(e.camPos[1], 5);
    EXPECT_TRUE(full) << "the ring was at its bound";
    const CommandLog& log = *e.commandLog;
    EXPECT_EQ(log.total, uint64_t(n + 1));
    ASSERT_EQ(heldCommands(log), kCommandLogEntries);
    for (int i = 0; i < kCommandLogEntries; ++i) {
        const CommandLogEntry& entry = heldCommand(log, i);
        EXPECT_EQ(entry.serial, log.total - uint64_t(kCommandLogEntries) + uint64_t(i) + 1);
        if (i + 1 < kCommandLogEntries) {
            ASSERT_EQ(entry.record.a0, float(n - kCommandLogEntries + 1 + i)) << i;
        }
    }
    EXPECT_STREQ(heldCommand(log, kCommandLogEntries - 1).record.name, "position");
}

TEST_F(ScriptRunnerTest, TheVariablesAreCopiedWhileTheScriptRunsWaitsAndEnds) {
    std::ofstream(data / "script.txt") << "array a[3];\n"
                                          "y = 7;\n"
                                          "for (x = 0; x < 200000000; x = x + 1) {\n"
                                          "  a[1] = x; b = x;\n"
                                          "  if (x == 300) { w = status cCamPX(0); }\n"
                                          "}\n";
    e.runner = adopt(startScript(e));
    ASSERT_TRUE(scriptRunning(*e.runner));
    SnapshotExchange& x = *e.runner->variables;
    CommandQueue& q = *e.runner->queue;
    auto value = [](const VariableSnapshot& v, const char* name) -> const VariableValue* {
        for (const VariableValue& var : v.variables)
            if (var.name == name) return &var;
        return nullptr;
    };

    // Parked on its status query, which is not answered yet: copied here directly.
    VariableSnapshot v;
    for (int i = 0; i < 2000 && parkedSlot(q) < 0; ++i) platform::sleepMs(1);
    const int parked = parkedSlot(q);
    ASSERT_GE(parked, 0);
    ASSERT_TRUE(readSnapshot(x, q, v));
    ASSERT_NE(value(v, "x"), nullptr);
    EXPECT_EQ(value(v, "x")->value, 300);
    EXPECT_EQ(value(v, "y")->value, 7);
    ASSERT_EQ(value(v, "a")->size, 3);
    EXPECT_EQ(value(v, "a")->elements[1], 300);
    // The parser keeps command words and class names as names too: they are no variables.
    EXPECT_EQ(value(v, "cCamPX"), nullptr);
    EXPECT_EQ(v.variables.size(), 5u) << "a, y, x, b, w";

    // Running: asked for, the script thread copies them where it looks (a loop step,
    // after a post), where a[1] and b agree. Each copy is newer than the one before.
    for (int i = 0; i < 2000 && q.state(parked) != kSlotFree; ++i) {
        platform::sleepMs(1);
        e.frameTick = static_cast<int32_t>(platform::tickCount());
        drainCommands(*e.runner);
    }
    for (int round = 0; round < 3; ++round) {
        const uint64_t before = v.serial;
        requestSnapshot(x, q);
        for (int i = 0; i < 2000 && !readSnapshot(x, q, v); ++i) platform::sleepMs(1);
        ASSERT_GT(v.serial, before);
        EXPECT_FALSE(v.final);
        ASSERT_NE(value(v, "x"), nullptr);
        EXPECT_GE(value(v, "x")->value, 300);
        EXPECT_EQ(value(v, "a")->elements[1], value(v, "b")->value);
    }
    // Ended (stopped here): the last copy is made as it goes.
    ASSERT_TRUE(stopScript(*e.runner));
    EXPECT_TRUE(readSnapshot(x, q, v));
    EXPECT_TRUE(v.final);
    EXPECT_GT(value(v, "x")->value, 300);
    EXPECT_EQ(value(v, "a")->elements[1], value(v, "b")->value);
}

TEST_F(ScriptRunnerTest, PrintedLinesAreKeptWithTheirScriptLines) {
    std::ofstream(data / "script.txt") << "x = 2.5;\n"
                                          "print x;\n"
                                          "scene transp(1);\n"
                                          "print \"x\";\n"
                                          "scene position(0, -5, 0);\n";
    e.runner = adopt(startScript(e));
    testing::internal::CaptureStdout();
    ASSERT_TRUE(runUntilCameraY(5));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "2.5\nx = 2.5\n");
    const CommandLog& log = *e.commandLog;
    ASSERT_EQ(heldPrintedLines(log), 2);
    EXPECT_STREQ(heldPrintedLine(log, 0).text, "2.5");
    EXPECT_EQ(heldPrintedLine(log, 0).line, 2);
    EXPECT_STREQ(heldPrintedLine(log, 1).text, "x = 2.5");
    EXPECT_EQ(heldPrintedLine(log, 1).line, 4);
    // In the command log too, between the commands, each with its line.
    ASSERT_EQ(heldCommands(log), 4);
    EXPECT_EQ(heldCommand(log, 0).record.state, kClassPrint);
    EXPECT_EQ(heldCommand(log, 1).record.line, 3);
    EXPECT_EQ(heldCommand(log, 2).record.state, kClassPrint);
}

// Asked for its variables now and then, and then to stop, a script that sleeps in
// a loop ends at once: a request answered in a sleep does not hide the stop.
TEST_F(ScriptRunnerTest, AStopEndsASleepingScriptAtOnce) {
    std::ofstream(data / "script.txt") << "i = 0;\nwhile (1) { i++; sleep 20; }\n";
    e.runner = adopt(startScript(e));
    ASSERT_TRUE(scriptRunning(*e.runner));
    VariableSnapshot v;
    for (int k = 0; k < 3; ++k) {
        requestSnapshot(*e.runner->variables, *e.runner->queue);
        for (int i = 0; i < 2000 && !readSnapshot(*e.runner->variables, *e.runner->queue, v); ++i)
            platform::sleepMs(1);
    }
    EXPECT_EQ(v.serial, 3u);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(stopScript(*e.runner));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
    EXPECT_TRUE(readSnapshot(*e.runner->variables, *e.runner->queue, v));
    EXPECT_TRUE(v.final);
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
