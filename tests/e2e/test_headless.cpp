// Rendering without a display: the offscreen surface gives the window's frames,
// `--size` sets the surface, `--capture N --from K` writes the bytes a whole capture
// writes for frames K..N, and a headless start that cannot be made says why.
#include <gtest/gtest.h>

#include "tests/e2e/e2e_util.h"
#include "tests/e2e/private_display.h"
#include "tests/support/capacity.h"

namespace {

class Headless : public ProgramRun {
protected:
    // The demo scene's assets (meshes, pictures, sky faces) beside the test's script.
    void copyDemoAssets() {
        for (const auto& f : fs::directory_iterator(VALDRIN_DATA_DIR)) {
            const std::string name = f.path().filename().string();
            if (!f.is_regular_file() || name.rfind("screen", 0) == 0 || name == "script.txt") continue;
            fs::copy_file(f.path(), data / name, fs::copy_options::overwrite_existing);
        }
    }
    static std::string frameName(int k) {
        char name[32];
        snprintf(name, sizeof name, "frame%04d.png", k);
        return name;
    }
    // Runs a capture into a fresh capture/ folder and moves it to `keep`.
    RunResult capture(const std::vector<std::string>& options, const std::string& keep,
                      const std::string& display = "") {
        fs::remove_all(data / "capture");
        std::vector<std::string> args = options;
        args.push_back(data.string());
        RunResult r = run(args, 120000, nullptr, display);
        fs::remove_all(data / keep);
        if (fs::exists(data / "capture")) fs::rename(data / "capture", data / keep);
        return r;
    }
    std::string frame(const std::string& folder, int k) { return readText(data / folder / frameName(k)); }
};

// Everything whose drawing changes nothing but the picture: the frames before K are
// stepped without drawing. Objects move in and out of view (the frustum test of the
// first drawn frame must see it), a fade runs across K, water drops at random.
const char* kSteppedScene =
    "scene color(0.1, 0.2, 0.3);\n"
    "scene fogrange(60, 300);\n"
    "scene fade(0, 0, 0, 1, -0.04);\n"
    "l = new cLight(-1);\n"
    "light l ambient(0.3, 0.3, 0.3);\n"
    "light l position(0, 100, 0);\n"
    "light l active 1;\n"
    "a = load(\"crate\");\n"
    "object a texture load(\"planks\");\n"
    "object a diffuse(1, 1, 1);\n"
    "object a lighted 1;\n"
    "object a position(0, 0, 70);\n"
    "object a active 1;\n"
    "b = load(\"torus\");\n"
    "object b texture load(\"stripes\");\n"
    "object b diffuse(1, 1, 1);\n"
    "object b position(20, 0, 90);\n"
    "object b active 1;\n"
    "spin = new cDeform(a);\n"
    "deform spin spin(0.4, 1, 0);\n"
    "deform spin speed 20;\n"
    "deform spin active 1;\n"
    "pool = load(\"pool\");\n"
    "object pool texture load(\"waves\");\n"
    "object pool position(-20, -20, 90);\n"
    "object pool active 1;\n"
    "w = new cWater(pool);\n"
    "water w wave(0, 8, 0.03);\n"
    "water w speed(20, 100);\n"
    "water w active 1;\n"
    "new cSkybox;\n"
    "skybox(\"sky\");\n"
    "skybox active 1;\n"
    "path = new cFramer(-1);\n"
    "framer path total(3, 20);\n"
    "framer path position(0, 0, 0, 0);\n"
    "framer path position(1, -20, 10, 10);\n"
    "framer path position(2, 0, 0, 0);\n"
    "framer path rotation(0, 0, 0, 0);\n"
    "framer path rotation(1, 10, 50, 0);\n"
    "framer path rotation(2, 0, 0, 0);\n"
    "framer path speed 10;\n"
    "framer path loop 1;\n"
    "framer path start;\n"
    "x = 0;\n"
    "while (1) { x = x + 1; object b position(20 - (x % 8) * 15, 0, 90); sleep 150; }\n";

struct FromCase {
    const char* name;
    std::string script;
    bool drawsEveryFrame;   // something in it depends on earlier frames being drawn
};

// Frames K..N of `--capture N --from K` are byte for byte frames K..N of the whole
// capture; frames before K are not written. Where nothing depends on earlier frames'
// drawing only frame K-1 is drawn; particles (random colours), a blur feeding each
// frame into the next and a flare fading with its visibility need them all drawn, and
// so does a script that reads the drawn picture back (`status selection`, here
// counting how often the crate was under the centre and moving it by the count).
TEST_F(Headless, FromWritesTheBytesOfTheWholeCapture) {
    VALDRIN_NEEDS_SLOTS(3, kTableSlots, "object");
    copyDemoAssets();
    const FromCase cases[] = {
        {"stepped", kSteppedScene, false},
        {"carried over",
         std::string(kSteppedScene).insert(std::string(kSteppedScene).find("x = 0;"),
                                           "p = new cParticle(-1);\n"
                                           "particle p total 40;\n"
                                           "particle p texture load(\"puff\");\n"
                                           "particle p position(0, 0, 60);\n"
                                           "particle p volume(6, 1, 6);\n"
                                           "particle p casual 1;\n"
                                           "particle p speed 20;\n"
                                           "particle p active 1;\n"
                                           "t = new cBlur;\n"
                                           "blur 0 color(1, 1, 1, 0.7);\n"
                                           "blur 0 active 1;\n"
                                           "sun = new cFlare(-1);\n"
                                           "flare sun position(0, 20, 200);\n"
                                           "flare sun texture load(\"sunglow\");\n"
                                           "flare sun size 60;\n"
                                           "flare sun active 1;\n"),
         true},
        {"selection",
         std::string(kSteppedScene).replace(std::string(kSteppedScene).find("sleep 150;"), 10,
                                             "s = status selection(0); if (s == a) n = n + 1; object a position(n * 3 - 6, 0, 70); sleep 150;"),
         true},
    };
    const int frames = 12, from = 8;
    for (const FromCase& c : cases) {
        SCOPED_TRACE(c.name);
        script(c.script);
        const std::vector<std::string> common = {"--size", "320x240", "--capture", std::to_string(frames), "--fps", "10"};
        RunResult whole = capture(common, "whole");
        ASSERT_EQ(whole.exitCode, 0) << whole.err;
        EXPECT_EQ(whole.out, "");
        EXPECT_EQ(whole.err.find("error"), std::string::npos) << whole.err;
        std::vector<std::string> part = common;
        part.insert(part.end(), {"--from", std::to_string(from)});
        RunResult r = capture(part, "part");
        ASSERT_EQ(r.exitCode, 0) << r.err;
        for (int k = 1; k < from; ++k) EXPECT_FALSE(fs::exists(data / "part" / frameName(k))) << k;
        for (int k = from; k <= frames; ++k) {
            ASSERT_TRUE(fs::exists(data / "part" / frameName(k))) << k;
            EXPECT_TRUE(frame("part", k) == frame("whole", k)) << "frame " << k << " differs from the whole capture's";
        }
        EXPECT_TRUE(frame("whole", from) != frame("whole", frames)) << "the scene does not move";
        const std::string said = "capture: " + std::to_string(from - 1) + " frames before frame " +
                                 std::to_string(from) + " played unseen, " +
                                 std::to_string(c.drawsEveryFrame ? from - 1 : 1) + " of them drawn";
        EXPECT_NE(r.err.find(said), std::string::npos) << r.err;
    }
}

// The same capture of the demo scene (every effect the engine has) headless and in a
// window on a display of its own: the same frames, byte for byte, at the size given.
TEST_F(Headless, HeadlessAndWindowedCapturesGiveTheSameFrames) {
    // The demo's sixteen objects (and its sky's six texture slots in a row): in a
    // smaller build its script stops at its first refused command, and a capture
    // ends there.
    VALDRIN_NEEDS_SLOTS(16, kTableSlots, "object");
    copyDemoAssets();
    fs::copy_file(fs::path(VALDRIN_DATA_DIR) / "script.txt", data / "script.txt");
    const std::vector<std::string> args = {"--size", "400x300", "--capture", "6", "--fps", "4"};
    RunResult h = capture(args, "headless");
    ASSERT_EQ(h.exitCode, 0) << h.err;
    EXPECT_NE(h.err.find("Valdrin 2.11 - headless: 400x300 offscreen surface"), std::string::npos) << h.err;
    PrivateDisplay display;
    ASSERT_TRUE(display.ok());
    RunResult w = capture(args, "window", display.name());
    ASSERT_EQ(w.exitCode, 0) << w.err;
    EXPECT_EQ(w.err.find("headless"), std::string::npos) << w.err;
    // The same start-up decisions, in the same words.
    for (const char* line : {"multisample: on, 4 samples", "ARB programs: on; normal maps: on"})
        EXPECT_EQ(h.err.find(line) != std::string::npos, w.err.find(line) != std::string::npos) << line;
    for (int k = 1; k <= 6; ++k) {
        int width = 0, height = 0;
        pngPixel(data / "window" / frameName(k), 0, 0, &width, &height);
        EXPECT_EQ(width, 400);
        EXPECT_EQ(height, 300);
        EXPECT_TRUE(frame("headless", k) == frame("window", k)) << "frame " << k << " differs";
    }
    EXPECT_TRUE(frame("headless", 1) != frame("headless", 6)) << "the scene does not move";
}

// `--size` is the surface; the script's `size` and its screenshots keep their meaning
// inside it (a smaller render size draws and is saved in the lower-left part).
TEST_F(Headless, SizeSetsTheSurfaceAndTheScriptsSizeWorksInsideIt) {
    script(
        "scene color(1, 0, 0);\nscene save;\n"
        "scene size(200, 100);\nscene color(0, 1, 0);\nscene save;\nscene stop;\n");
    RunResult r = run({"--size", "640x360", data.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    int w = 0, h = 0;
    EXPECT_TRUE(near(pngPixel(data / "screen1.png", 639, 359, &w, &h), {255, 0, 0}, 2));
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 360);
    EXPECT_TRUE(near(pngPixel(data / "screen2.png", 100, 50, &w, &h), {0, 255, 0}, 2));
    EXPECT_EQ(w, 200);
    EXPECT_EQ(h, 100);
}

// With no display, a capture renders offscreen by itself and says so; a plain run
// still fails as it did (AFailedStartEndsWithExitCodeOne).
TEST_F(Headless, CaptureWithoutADisplayRendersHeadless) {
    headless = false;
    script("scene color(0, 0, 1);\n");
    RunResult r = run({"--capture", "2", data.string()}, 30000, nullptr, "", [] {
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
    });
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("Valdrin 2.11 - no display reachable ("), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("): rendering headless\n"), std::string::npos) << r.err;
    EXPECT_TRUE(near(pngPixel(data / "capture" / "frame0002.png", 600, 400), {0, 0, 255}, 2));
}

// A headless start that cannot be made ends with exit code 1 and says why: EGL that
// cannot be loaded (an empty libEGL.so.1 found first), EGL without the surfaceless
// platform (no driver for the loader to find), and both with a capture falling back
// for want of a display.
TEST_F(Headless, FailedHeadlessStartsSayWhy) {
    script("scene stop;\n");
    fs::create_directory(data / "noegl");
    std::ofstream(data / "noegl" / "libEGL.so.1");
    const std::string noEgl = (data / "noegl").string();
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::function<void()> environment;
        std::vector<std::string> said;
    };
    const Case cases[] = {
        {"no EGL", {"--headless"}, [noEgl] { setenv("LD_LIBRARY_PATH", noEgl.c_str(), 1); },
         {"Valdrin 2.11 - headless: cannot load EGL (", "file too short)\n",
          "Valdrin 2.11 - cannot create the offscreen surface and its OpenGL context\n"}},
        {"no surfaceless platform", {"--headless"},
         [] { setenv("__EGL_VENDOR_LIBRARY_FILENAMES", "/nonexistent/valdrin-no-driver.json", 1); },
         {"Valdrin 2.11 - headless: EGL offers no surfaceless platform (EGL_MESA_platform_surfaceless is missing; "
          "no EGL driver was found)\n",
          "Valdrin 2.11 - cannot create the offscreen surface and its OpenGL context\n"}},
        {"capture without display or EGL", {"--capture", "2"},
         [noEgl] {
             unsetenv("DISPLAY");
             unsetenv("WAYLAND_DISPLAY");
             setenv("LD_LIBRARY_PATH", noEgl.c_str(), 1);
         },
         {"Valdrin 2.11 - no display reachable (", "Valdrin 2.11 - headless: cannot load EGL (",
          "Valdrin 2.11 - cannot create the offscreen surface and its OpenGL context\n"}},
    };
    headless = false;   // the cases give --headless themselves
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.push_back(data.string());
        RunResult r = run(args, 20000, nullptr, "", c.environment);
        EXPECT_EQ(r.exitCode, 1) << c.name << "\n" << r.err;
        for (const std::string& line : c.said) EXPECT_NE(r.err.find(line), std::string::npos) << c.name << ": " << line << "\n" << r.err;
        EXPECT_FALSE(fs::exists(data / "capture" / "frame0001.png")) << c.name;
    }
}

TEST_F(Headless, UsageErrors) {
    script("scene stop;\n");
    const std::vector<std::string> bad[] = {
        {"--from", "3"},         {"--capture", "3", "--from", "4"}, {"--capture", "3", "--from", "0"},
        {"--capture", "3", "--from", "x"}, {"--capture", "3", "--from", "2.5"}, {"--capture", "3", "--from"},
        {"--size"},              {"--size", "0x10"},   {"--size", "10x"},     {"--size", "x10"},
        {"--size", "10x10x"},    {"--size", "8193x10"}, {"--size", "-5x5"},   {"--size", "10*10"},
        {"--size", " 10x10"},    {"--size", "10x+10"},
    };
    for (const auto& args : bad) {
        RunResult r = run(args, 20000, nullptr, ":9999");
        std::string all;
        for (const auto& a : args) all += a + " ";
        EXPECT_EQ(r.exitCode, 2) << all;
        EXPECT_NE(r.err.find("usage: valdrin"), std::string::npos) << all << r.err;
    }
    EXPECT_NE(run({"--from", "3"}, 20000, nullptr, ":9999").err.find("valdrin: --from goes with --capture\n"),
              std::string::npos);
}

}  // namespace
