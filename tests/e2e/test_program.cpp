// The real program: command line, start-up without data, and scripts driving the
// engine through the queue, checked on exit codes, output and screenshot pixels.
#include "e2e_util.h"

namespace {

void terminateAfter(pid_t pid, int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    kill(pid, SIGTERM);
}

}  // namespace

TEST_F(ProgramRun, CommandLine) {
    RunResult help = run({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("usage: valdrin"), std::string::npos);
    RunResult version = run({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, "Valdrin 2.11\n");
    // An option that only means something with another is a usage error alone.
    for (std::vector<std::string> bad : {std::vector<std::string>{"--bogus"}, {"a", "b"}, {"--samples", "3"},
                                         {"--samples", "4x"}, {"--samples"}, {"--fps", "30"}, {"--from", "2"}}) {
        RunResult r = run(bad);
        EXPECT_EQ(r.exitCode, 2) << bad[0];
        EXPECT_NE(r.err.find("usage: valdrin"), std::string::npos) << bad[0];
    }
    RunResult missing = run({(data / "missing").string()});
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_NE(missing.err.find("not found"), std::string::npos);
}

// Authors on software renderers can trade smooth edges for frames; the start-up line
// says what was asked and what the driver gave.
TEST_F(ProgramRun, SamplesAskedAndGivenAreSaidAtStartUp) {
    script("scene stop;\n");
    RunResult none = run({"--samples", "0", data.string()});
    EXPECT_EQ(none.exitCode, 0);
    EXPECT_NE(none.err.find("multisample: 0 samples asked, 0 given"), std::string::npos) << none.err;
    RunResult four = run({"--samples", "4", data.string()});
    EXPECT_EQ(four.exitCode, 0);
    EXPECT_NE(four.err.find("multisample: 4 samples asked, "), std::string::npos) << four.err;
    // Without the option the engine asks for its default of 2.
    RunResult fallback = runScript();
    EXPECT_NE(fallback.err.find("multisample: 2 samples asked, "), std::string::npos) << fallback.err;
}

TEST_F(ProgramRun, RunsWithoutADataFolderAndStopsOnRequest) {
    // A copy of the program in a folder without Data/ beside it.
    fs::path exe = data / "valdrin";
    fs::copy_file(VALDRIN_EXE, exe);
    pid_t pid = fork();
    if (pid == 0) {
        int devnull = open("/dev/null", O_WRONLY);
        int err = open((data / ".stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(devnull, 1);
        dup2(err, 2);
        execl(exe.c_str(), exe.c_str(), "--headless", "--stats", nullptr);
        _exit(127);
    }
    terminateAfter(pid, 1500);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::string err = readText(data / ".stderr");
    // The frame loop ran: frames were counted and timed.
    size_t at = err.find("valdrin stats: frames ");
    ASSERT_NE(at, std::string::npos) << err;
    EXPECT_GT(std::atol(err.c_str() + at + 22), 5);
    EXPECT_NE(err.find("95th percentile"), std::string::npos);
}

TEST_F(ProgramRun, BackgroundColourReachesTheScreenshot) {
    script("scene color(1, 0, 0);\nsleep 100;\nscene save;\nscene stop;\n");
    RunResult r = runScript();
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "");
    int w = 0, h = 0;
    EXPECT_TRUE(near(pngPixel(data / "screen1.png", 600, 400, &w, &h), {255, 0, 0}, 2));
    EXPECT_EQ(w, 1200);
    EXPECT_EQ(h, 800);
}

TEST_F(ProgramRun, SaveThenStopInOneBreathStillWritesTheFile) {
    script("scene color(0, 0, 1); scene save; scene stop;");
    EXPECT_EQ(runScript().exitCode, 0);
    EXPECT_TRUE(near(pngPixel(data / "screen1.png", 10, 10), {0, 0, 255}, 2));
}

// Headless, nobody watches: the run ends at once with code 3 (test_script_errors.cpp
// has the other errors, and the window that stays up).
TEST_F(ProgramRun, SyntaxErrorIsReportedAndNothingRuns) {
    script("scene save;\n// a comment\nx = = 2;\nscene stop;\n");
    RunResult r = runScript();
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(r.out, "Script error\nline 3: syntax error\n    found '=' where a value was expected\n");
    EXPECT_FALSE(fs::exists(data / "screen1.png"));
}

TEST_F(ProgramRun, UnrecognisedCommandStopsEverythingAfterIt) {
    script("scene color(0, 1, 0);\nscene save;\nscene colour(1, 0, 0);\nscene color(1, 0, 0);\nscene save;\nscene stop;\n");
    RunResult r = runScript();
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(r.out, "script error\nunrecognized command: <colour>\n    line 3, scene: did you mean 'color'?\n");
    EXPECT_TRUE(near(pngPixel(data / "screen1.png", 600, 400), {0, 255, 0}, 2));
    EXPECT_FALSE(fs::exists(data / "screen2.png"));
}

TEST_F(ProgramRun, StatusQueriesSeeTheCameraPosition) {
    script(
        "scene position(1, 2, 3);\n"
        "x = status cCamPX(0);\n"
        "z = status cCamPZ(0);\n"
        "if (x == -1 && z == 3) scene color(0, 1, 0); else scene color(1, 0, 0);\n"
        "scene save;\nscene stop;\n");
    EXPECT_EQ(runScript().exitCode, 0);
    EXPECT_TRUE(near(pngPixel(data / "screen1.png", 600, 400), {0, 255, 0}, 2));
}

TEST_F(ProgramRun, DeleteAllReturnsOneAndTheScriptGoesOn) {
    script("scene color(1, 0, 0);\nd = delete all;\nif (d == 1) scene color(0, 0, 1);\nscene save;\nscene stop;\n");
    EXPECT_EQ(runScript().exitCode, 0);
    EXPECT_TRUE(near(pngPixel(data / "screen1.png", 600, 400), {0, 0, 255}, 2));
}

TEST_F(ProgramRun, ScriptThatEndsAtOnceStillHasAllItsCommandsExecuted) {
    std::string text;
    for (int i = 0; i < 300; ++i) text += "scene color(1, 0, 0);\n";
    text += "scene color(0, 1, 0);\nscene save;\nscene stop;\n";
    script(text);
    EXPECT_EQ(runScript().exitCode, 0);
    EXPECT_TRUE(near(pngPixel(data / "screen1.png", 600, 400), {0, 255, 0}, 2));
}

TEST_F(ProgramRun, MissingScriptLeavesTheEngineRunning) {
    RunResult r = run({data.string()}, 20000, [](pid_t pid) { terminateAfter(pid, 1000); });
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "");
}

TEST_F(ProgramRun, ExitEndsTheProcessAtOnce) {
    script("print \"x\";\nexit;\nscene save;\n");
    RunResult r = runScript();
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_FALSE(fs::exists(data / "screen1.png"));
}

// With no display to open the window on, start-up fails and says so, and the exit
// code tells whoever started the program.
TEST_F(ProgramRun, AFailedStartEndsWithExitCodeOne) {
    headless = false;
    script("scene stop;\n");
    for (const char* display : {"", ":98765"}) {
        RunResult r = run({data.string()}, 15000, nullptr, "", [display] {
            unsetenv("WAYLAND_DISPLAY");
            if (*display)
                setenv("DISPLAY", display, 1);
            else
                unsetenv("DISPLAY");
        });
        EXPECT_EQ(r.exitCode, 1) << "DISPLAY=" << display;
        EXPECT_NE(r.err.find("Valdrin 2.11 - cannot create the window and its OpenGL context"), std::string::npos)
            << r.err;
    }
}

// Text mode as the scripts' home platform reads it: a byte-order mark at the very
// start is skipped and a Ctrl-Z ends the text (whatever follows it is not read).
TEST_F(ProgramRun, ByteOrderMarkAndCtrlZ) {
    script("\xEF\xBB\xBFscene color(0, 1, 0);\r\nsleep 100;\r\nscene save;\r\nscene stop;\r\n\x1A# not a script $\r\n");
    RunResult r = runScript(10000);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(near(pngPixel(data / "screen1.png", 600, 400), {0, 255, 0}, 2));

    // Anywhere else a byte-order mark is a character the language does not know.
    script("scene save;\n\xEF\xBB\xBFscene stop;\n");
    r = runScript();
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(r.out, "Script error\nline 2: syntax error\n    found byte 0xEF, which is no character of the language\n");
}
