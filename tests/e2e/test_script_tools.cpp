// The authoring modes of the real program: `--capture` on a fixed clock (the same
// frames on every run, sleeps and animation on that clock) and `--watch` (each save
// of script.txt plays the new script in the same window).
#include <gtest/gtest.h>

#include "tests/e2e/e2e_util.h"

namespace {

class ScriptTools : public ProgramRun {
protected:
    // Waits up to `ms` for a picture to appear and be readable whole.
    bool waitFor(const fs::path& p, int ms) {
        for (int waited = 0; waited < ms; waited += 20) {
            if (fs::exists(p) && pngPixel(p, 0, 0).r >= 0) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    // Saves script.txt in one step (a new file renamed over it), as editors do: a
    // file watched while written in place can be seen half-way, played, and then
    // seen changed again when the write ends.
    void saveScript(const std::string& text) {
        writeFile("script.txt.new", text);
        fs::rename(data / "script.txt.new", data / "script.txt");
    }
    static long residentKiB(pid_t pid) {
        std::ifstream in("/proc/" + std::to_string(pid) + "/status");
        std::string key;
        long value = 0;
        while (in >> key) {
            if (key == "VmRSS:" && in >> value) return value;
            in.ignore(1 << 20, '\n');
        }
        return -1;
    }
};

// A box turned by a key path, a particle emitter and a script that sleeps: every
// source of motion runs on the frame clock.
const char* kAnimated =
    "scene color(0.1, 0.1, 0.2);\n"
    "c = load(\"box\");\n"
    "object c diffuse(1, 0.5, 0);\n"
    "object c position(0, 0, 60);\n"
    "object c active 1;\n"
    "f = new cFramer(c);\n"
    "framer f total(2, 30);\n"
    "framer f position(0, -20, 0, 60);\n"
    "framer f position(1, 20, 0, 60);\n"
    "framer f speed 10;\n"
    "framer f start;\n"
    "framer f active 1;\n"
    "p = new cParticle(-1);\n"
    "particle p position(0, 10, 60);\n"
    "particle p total 40;\n"
    "particle p active 1;\n"
    "x = 0;\n"
    "while (1) { x = x + 1; object c rotation(0, x * 7, 0); sleep 35; }\n";

std::string boxObj() {
    return "v -5 -5 5\nv 5 -5 5\nv 5 5 5\nv -5 5 5\nv -5 -5 -5\nv 5 -5 -5\nv 5 5 -5\nv -5 5 -5\n"
           "f 1 2 3\nf 1 3 4\nf 6 5 8\nf 6 8 7\nf 2 6 7\nf 2 7 3\nf 5 1 4\nf 5 4 8\nf 4 3 7\nf 4 7 8\nf 5 6 2\nf 5 2 1\n";
}

TEST_F(ScriptTools, CaptureGivesTheSameFramesOnEveryRun) {
    writeFile("box.obj", boxObj());
    script(kAnimated);
    std::vector<std::string> runs[2];
    for (auto& frames : runs) {
        fs::remove_all(data / "capture");
        RunResult r = run({"--capture", "8", "--fps", "20", data.string()}, 60000);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        for (int k = 1; k <= 8; ++k) {
            char name[32];
            snprintf(name, sizeof name, "frame%04d.png", k);
            ASSERT_TRUE(fs::exists(data / "capture" / name)) << name;
            frames.push_back(readText(data / "capture" / name));
        }
        EXPECT_FALSE(fs::exists(data / "capture" / "frame0009.png"));
    }
    for (int k = 0; k < 8; ++k) EXPECT_TRUE(runs[0][k] == runs[1][k]) << "frame " << k + 1 << " differs between runs";
    EXPECT_NE(runs[0][0], runs[0][7]) << "the scene does not move";
}

// At 20 frames a second frame k stands at tick 50·k: a script sleeping one second
// changes the scene from frame 20 on, however long the frames take to draw.
TEST_F(ScriptTools, CaptureSleepsOnTheFixedClock) {
    script("scene color(0, 0, 1);\nsleep 1000;\nscene color(1, 0, 0);\nsleep 100000;\n");
    RunResult r = run({"--capture", "22", "--fps", "20", data.string()}, 60000);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(near(pngPixel(data / "capture" / "frame0019.png", 600, 400), {0, 0, 255}));
    EXPECT_TRUE(near(pngPixel(data / "capture" / "frame0020.png", 600, 400), {255, 0, 0}));
    EXPECT_TRUE(near(pngPixel(data / "capture" / "frame0022.png", 600, 400), {255, 0, 0}));
}

TEST_F(ScriptTools, CaptureUsageErrors) {
    script("scene stop;\n");
    for (std::vector<std::string> args : {std::vector<std::string>{"--capture"}, {"--capture", "0"}, {"--capture", "2.5"},
                                          {"--capture", "x"}, {"--fps", "20"}, {"--capture", "3", "--fps", "0"},
                                          {"--watch", "--capture", "3"}})
        EXPECT_EQ(run(args, 20000, nullptr, ":9999").exitCode, 2) << args[0] << " " << args.back();
}

// Twenty saves in a row, each while the previous script loops, sleeps or waits for
// a query: each one's colour shows in its screenshot, and memory stays flat. A save
// with a syntax error prints it and leaves an empty scene; the next save plays.
TEST_F(ScriptTools, WatchPlaysEachSavedScript) {
    auto version = [](int i) {
        char s[512];
        snprintf(s, sizeof s,
                 "scene color(%.2f, 0.5, %.2f);\n"
                 "sleep 150;\n"
                 "scene save;\n"
                 "while (1) { x = status cCamPX(0); if (x == 1) { scene color(0, 0, 0); } sleep 20; }\n",
                 i / 20.0, 1 - i / 20.0);
        return std::string(s);
    };
    script(version(1));
    long rssEarly = 0, rssLate = 0;
    std::string problems;
    // Under AddressSanitizer freed memory waits in a quarantine (256 MB by default)
    // before reuse, which would read as growth here; a small one keeps the check.
    auto smallQuarantine = [] {
        const char* given = getenv("ASAN_OPTIONS");
        std::string options = given ? std::string(given) + ":" : "";
        setenv("ASAN_OPTIONS", (options + "quarantine_size_mb=1").c_str(), 1);
    };
    RunResult r = run({"--watch", data.string()}, 120000, [&](pid_t pid) {
        for (int i = 1; i <= 20; ++i) {
            if (i > 1) saveScript(version(i));
            const fs::path shot = data / ("screen" + std::to_string(i) + ".png");
            if (!waitFor(shot, 15000)) {
                problems += "no " + shot.filename().string() + "; ";
                break;
            }
            Rgb8 c = pngPixel(shot, 600, 400);
            Rgb8 want{int(i / 20.0 * 255 + 0.5), 128, int((1 - i / 20.0) * 255 + 0.5)};
            if (!near(c, want, 3)) problems += shot.filename().string() + " has the wrong colour; ";
            if (i == 3) rssEarly = residentKiB(pid);
            if (i == 20) rssLate = residentKiB(pid);
            // The file's time must move on for the next save to be seen as one.
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
        saveScript("scene color(1, 0, 0;\n");
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
        saveScript("scene color(0, 1, 0);\nscene save;\nscene stop;\n");
    }, "", smallQuarantine);
    EXPECT_EQ(problems, "");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("Script error\nline 1: syntax error"), std::string::npos) << r.out;
    EXPECT_TRUE(near(pngPixel(data / "screen21.png", 600, 400), {0, 255, 0}));
    ASSERT_GT(rssEarly, 0);
    EXPECT_LT(rssLate, rssEarly + 8 * 1024) << "resident memory grew from " << rssEarly << " to " << rssLate << " KiB";
}

}  // namespace
