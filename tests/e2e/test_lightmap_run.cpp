// A bake through the real program, then a second run that loads the baked floor from
// its gfx file (its OBJ removed) and draws the lightmap: bright under where the lamp
// stood, dark at the far corner.
#include <sys/resource.h>

#include <cmath>

#include <map>

#include "e2e_util.h"
#include "tests/support/test_images.h"

namespace {

// A 4 × 4 grid of 10-unit quads facing up, from (0, 0, 0) to (40, 0, -40).
std::string floorObj() {
    std::string s;
    char line[96];
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) {
            snprintf(line, sizeof line, "v %d 0 %d\nvt %g %g\n", 10 * x, -10 * y, x / 4.0, y / 4.0);
            s += line;
        }
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            const int k = x + 5 * y + 1;
            snprintf(line, sizeof line, "f %d/%d %d/%d %d/%d\nf %d/%d %d/%d %d/%d\n", k, k, k + 1, k + 1, k + 6,
                     k + 6, k, k, k + 6, k + 6, k + 5, k + 5);
            s += line;
        }
    return s;
}

class LightmapRun : public ProgramRun {
  protected:
    // Window pixel (from the top) of a floor point seen from (20, 60, -20) looking
    // straight down with the default 60-degree view of the 1200 × 800 window.
    static std::pair<int, int> onScreen(float x, float z) {
        const double t = std::tan(30 * M_PI / 180), ex = x - 20, ey = -(z + 20);
        return {int(600 * (1 + ex / 60 / (t * 1.5))), int(400 * (1 - ey / 60 / t))};
    }
};

TEST_F(LightmapRun, BakeThenReloadFromTheGfxFile) {
    writeFile("room.obj", floorObj());
    writeFile("lamp.obj", boxObj(2));
    FreeImage_Initialise(FALSE);
    ASSERT_TRUE(saveSolid((data / "wood.png").string(), 64, 64, {128, 128, 128, 255}));
    FreeImage_DeInitialise();
    // Commands of the class before the baker exists are ignored: no error, and the
    // lightmap keeps its default size.
    script(R"(radio lmsize(64);
radio calc;
scene color(0, 0, 0);
room = load("room");
object room texture load("wood");
object room diffuse(1, 1, 1);
object room lighted 1;
object room active 1;
lamp = load("lamp");
object lamp diffuse(1, 0.9, 0.6);
object lamp position(0, 5, 0);
object lamp active 1;
new cRad;
radio calc;
delete cRadio;
scene stop;
)");
    RunResult first = runScript(60000);
    EXPECT_EQ(first.exitCode, 0) << first.out << first.err;
    EXPECT_EQ(first.out.find("unrecognized"), std::string::npos) << first.out;
    EXPECT_NE(first.err.find("lightmaps baked: 1 groups, 96 samples"), std::string::npos) << first.err;
    ASSERT_TRUE(fs::exists(data / "room.gfx"));
    int w = 0, h = 0;
    pngPixel(data / "room_00_lite.png", 0, 0, &w, &h);
    EXPECT_EQ(w, 256);
    EXPECT_EQ(h, 256);

    // Second run: only the gfx file and the lightmap can draw the floor.
    fs::remove(data / "room.obj");
    script(R"(scene color(0, 0, 0);
room = load("room");
object room active 1;
scene position(20, 60, 20);
scene rotation(-90, 0, 0);
scene save;
scene stop;
)");
    RunResult second = runScript(20000);
    EXPECT_EQ(second.exitCode, 0) << second.out << second.err;
    EXPECT_EQ(second.err.find("baking"), std::string::npos);
    const fs::path png = data / "screen1.png";
    ASSERT_TRUE(fs::exists(png));
    auto [nx, ny] = onScreen(3, -3);
    auto [fx, fy] = onScreen(37, -37);
    const Rgb8 nearLamp = pngPixel(png, nx, ny), farCorner = pngPixel(png, fx, fy);
    EXPECT_GT(nearLamp.r, 40) << nearLamp;
    EXPECT_LT(farCorner.r + farCorner.g + farCorner.b, nearLamp.r / 2) << farCorner;
    // The floor is there at the far corner, only unlit: the background is elsewhere.
    EXPECT_TRUE(near(pngPixel(png, 20, 20), {0, 0, 0}, 2));
}

// Outputs that cannot be written (here every write past 0 bytes fails, as on a full
// disk) leave the files of an earlier run whole, leave no half file or temporary
// beside them, and each says so in one line naming the file and the reason.
TEST_F(LightmapRun, OutputsThatCannotBeWrittenLeaveTheOldFilesWholeAndSaySo) {
    writeFile("room.obj", floorObj());
    writeFile("lamp.obj", boxObj(2));
    script(R"(scene color(0.2, 0.3, 0.4);
room = load("room");
object room diffuse(1, 1, 1);
object room lighted 1;
object room active 1;
lamp = load("lamp");
object lamp position(0, 5, 0);
object lamp active 1;
new cRad;
radio lmsize 64;
radio calc;
delete cRadio;
scene save;
scene stop;
)");
    const std::string bakeScript = readText(data / "script.txt");
    const std::string captureScript = "scene color(0.2, 0.3, 0.4);\nsleep 1000;\n";
    RunResult first = runScript(60000);
    ASSERT_EQ(first.exitCode, 0) << first.err;
    script(captureScript);
    ASSERT_EQ(run({"--capture", "2", data.string()}, 30000).exitCode, 0);
    const std::vector<std::string> outputs = {"room_00_lite.png", "room.gfx", "screen1.png", "capture/frame0001.png",
                                              "capture/frame0002.png"};
    std::map<std::string, std::string> before;
    for (const std::string& f : outputs) {
        before[f] = readText(data / f);
        ASSERT_FALSE(before[f].empty()) << f;
    }
    // The program writes nothing past 0 bytes into a file; its standard error reaches
    // the test through a pipe (which the limit does not touch) and a relay.
    auto fullDisk = [] {
        int p[2];
        if (pipe(p) != 0) _exit(125);
        if (fork() == 0) {
            close(p[1]);
            char buf[4096];
            for (ssize_t n; (n = read(p[0], buf, sizeof buf)) > 0;)
                if (write(2, buf, size_t(n)) < 0) break;
            _exit(0);
        }
        close(p[0]);
        dup2(p[1], 2);
        close(p[1]);
        signal(SIGXFSZ, SIG_IGN);
        rlimit none{0, 0};
        setrlimit(RLIMIT_FSIZE, &none);
    };
    // The relay may still be passing the last lines on when the program has ended.
    auto saidAll = [&](const std::vector<std::string>& lines) {
        std::string err;
        for (int t = 0; t < 3000; t += 20) {
            err = readText(data / ".stderr");
            bool all = true;
            for (const std::string& l : lines) all = all && err.find(l) != std::string::npos;
            if (all) return err;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return "missing lines in: " + err;
    };
    const std::string folder = data.string() + "/";
    script(bakeScript);
    RunResult second = run({data.string()}, 60000, nullptr, "", fullDisk);
    EXPECT_EQ(second.exitCode, 0);
    std::string err = saidAll({"lightmap " + folder + "room_00_lite.png not written: write failed: File too large",
                               folder + "room.gfx not written: write failed: File too large",
                               "screenshot not saved: cannot write " + folder + "screen2.png: write failed: File too large"});
    EXPECT_EQ(err.find("missing lines"), std::string::npos) << err;
    script(captureScript);
    RunResult capture = run({"--capture", "2", data.string()}, 30000, nullptr, "", fullDisk);
    EXPECT_EQ(capture.exitCode, 1) << "a capture with a frame missing has failed";
    err = saidAll({"capture: " + folder + "capture/frame0001.png not written: write failed: File too large; the "
                   "capture stops"});
    EXPECT_EQ(err.find("missing lines"), std::string::npos) << err;
    EXPECT_EQ(err.find("frame0002"), std::string::npos) << err;

    for (const std::string& f : outputs) EXPECT_TRUE(readText(data / f) == before[f]) << f << " was changed";
    EXPECT_FALSE(fs::exists(data / "screen2.png"));
    for (const fs::path& dir : {data, data / "capture"})
        for (const auto& entry : fs::directory_iterator(dir))
            EXPECT_EQ(entry.path().filename().string().find(".png."), std::string::npos) << entry.path();
}

// A bake of many minutes says how long it will take, and a quit (here SIGTERM) ends
// it within moments, cleanly: the program exits normally and writes no lightmap and
// no gfx file.
TEST_F(LightmapRun, ALongBakeSaysHowLongAndAQuitEndsItCleanly) {
    writeFile("room.obj", floorObj());
    writeFile("lamp.obj", boxObj(2));
    script(R"(room = load("room");
object room lighted 1;
object room active 1;
lamp = load("lamp");
object lamp position(0, 5, 0);
object lamp active 1;
new cRad;
radio polydiv 8;
radio calc;
delete cRadio;
scene stop;
)");
    std::chrono::steady_clock::time_point asked{};
    const RunResult r = run({data.string()}, 30000, [&](pid_t pid) {
        for (int t = 0; t < 20000 && readText(data / ".stderr").find("Ctrl+C stops the bake") == std::string::npos;
             t += 20)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        asked = std::chrono::steady_clock::now();
        kill(pid, SIGTERM);
    });
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // 32 triangles at depth 8: 2,097,120 samples, many minutes on any machine.
    EXPECT_NE(r.err.find("for 2097120 samples; Escape, closing the window or Ctrl+C stops the bake"), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("lightmaps: the bake was stopped after "), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("lightmaps baked"), std::string::npos) << r.err;
    EXPECT_LT(took.count(), 5000) << "the quit took effect this long after it was asked for";
    EXPECT_FALSE(fs::exists(data / "room_00_lite.png"));
    EXPECT_FALSE(fs::exists(data / "room.gfx"));
}

}  // namespace
