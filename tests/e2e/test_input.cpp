// Real key presses and mouse events sent to the program's window on a private
// X server; the script makes what it sees visible through the background colour.
#include "e2e_util.h"
#include "private_display.h"

namespace {

using namespace std::chrono_literals;

}  // namespace

class InputRun : public ProgramRun {
protected:
    PrivateDisplay display;

    // Runs the script and, once the engine has drawn its first frames, sends the
    // xdotool commands (with the window id substituted for %W). The script is the
    // setup, "scene save;" and the text: screen1.png appearing says the engine takes
    // input now and has carried out the setup (the commands after a save wait for
    // its picture, so they may not have run yet).
    RunResult runWithInput(const std::string& setup, const std::string& text,
                           const std::vector<std::string>& commands) {
        EXPECT_TRUE(display.ok());
        script(setup + "scene save;\n" + text);
        return run({data.string()}, 30000,
                   [&](pid_t pid) {
                       std::string w = display.waitForWindow(pid);
                       EXPECT_FALSE(w.empty());
                       for (int t = 0; t < 10000 && !fs::exists(data / "screen1.png"); t += 20)
                           std::this_thread::sleep_for(std::chrono::milliseconds(20));
                       for (std::string c : commands) {
                           for (size_t at; (at = c.find("%W")) != std::string::npos;) c.replace(at, 2, w);
                           if (c.rfind("sleep ", 0) == 0) {
                               std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(c.substr(6))));
                               continue;
                           }
                           display.xdotool(c);
                       }
                   },
                   display.name());
    }
};

TEST_F(InputRun, EscapeEndsTheProgramEvenWithTheControlsOff) {
    RunResult r = runWithInput("scene keybd 0;\n", "while (1) sleep 50;\n", {"key --window %W Escape"});
    EXPECT_EQ(r.exitCode, 0);
}

TEST_F(InputRun, UpArrowMovesTheCamera) {
    RunResult r = runWithInput(
        "",
        "while (1) {\n"
        "  z = status cCamPZ(0);\n"
        "  if (z == 10) { scene color(0, 1, 0); scene save; scene stop; }\n"
        "  sleep 30;\n"
        "}\n",
                               {"key --window %W Up"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(near(pngPixel(data / "screen2.png", 600, 400), {0, 255, 0}, 2));
}

TEST_F(InputRun, WithControlsOffArrowsDoNothingButKeystateRecordsThem) {
    RunResult r = runWithInput(
        "scene keybd 0;\n",
        "while (1) {\n"
        "  k = status keystate(38);\n"
        "  if (k == 1) {\n"
        "    z = status cCamPZ(0);\n"
        "    if (z == 0) scene color(0, 1, 0); else scene color(1, 0, 0);\n"
        "    scene save; scene stop;\n"
        "  }\n"
        "  sleep 30;\n"
        "}\n",
                               {"key --window %W Up"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(near(pngPixel(data / "screen2.png", 600, 400), {0, 255, 0}, 2));
}

TEST_F(InputRun, HeldLeftButtonShowsInKeystateUntilReleased) {
    RunResult r = runWithInput(
        "",
        "seen = 0;\n"
        "while (1) {\n"
        "  k = status keystate(-1);\n"
        "  if (k == 1 && seen == 0) { seen = 1; scene color(0, 1, 0); scene save; }\n"
        "  if (k == 0 && seen == 1) { scene color(0, 0, 1); scene save; scene stop; }\n"
        "  sleep 30;\n"
        "}\n",
                               {"mousemove --window %W 600 400", "mousedown 1", "sleep 800", "mouseup 1"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(near(pngPixel(data / "screen2.png", 600, 400), {0, 255, 0}, 2));
    EXPECT_TRUE(near(pngPixel(data / "screen3.png", 600, 400), {0, 0, 255}, 2));
}

TEST_F(InputRun, DragTurnsTheCamera) {
    RunResult r = runWithInput(
        "",
        "while (1) {\n"
        "  y = status cCamRY(0);\n"
        "  if (y != 0) { scene color(0, 1, 0); scene save; scene stop; }\n"
        "  sleep 30;\n"
        "}\n",
                               {"mousemove --window %W 600 400", "mousedown 1", "sleep 100",
                                "mousemove --window %W 650 400", "sleep 100", "mousemove --window %W 700 400",
                                "sleep 100", "mouseup 1"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(near(pngPixel(data / "screen2.png", 600, 400), {0, 255, 0}, 2));
}

TEST_F(InputRun, ScreenshotKeyWritesAFile) {
    RunResult r = runWithInput("scene color(1, 1, 0);\n", "while (1) sleep 50;\n",
                               {"key --window %W g", "sleep 500", "key --window %W Escape"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(near(pngPixel(data / "screen2.png", 600, 400), {255, 255, 0}, 2));
}

// The F overlay draws its text with the font built into the program when the data
// folder has none, and keeps it after a cleanup.
TEST_F(InputRun, TheOverlayKeepsItsTextAfterACleanup) {
    for (const char* f : {"font.png", "font.fnt"}) fs::remove(data / f);
    RunResult r = runWithInput(
        "",
        "while (1) {\n"
        "  k = status keystate(70);\n"
        "  if (k == 1) { scene cleanup; sleep 100; scene save; scene stop; }\n"
        "  sleep 30;\n"
        "}\n",
        {"key --window %W f"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The counter line sits in the top-left corner, light on the black background.
    const fs::path png = data / "screen2.png";
    ASSERT_TRUE(fs::exists(png)) << r.err;
    FIBITMAP* img = FreeImage_Load(FIF_PNG, png.c_str(), 0);
    ASSERT_NE(img, nullptr);
    const int h = static_cast<int>(FreeImage_GetHeight(img));
    int lit = 0;
    for (int y = 0; y < 45; ++y)
        for (int x = 0; x < 200; ++x) {
            RGBQUAD q;
            lit += FreeImage_GetPixelColor(img, x, h - 1 - y, &q) && q.rgbRed > 128;
        }
    FreeImage_Unload(img);
    EXPECT_GT(lit, 40);
    EXPECT_EQ(pngPixel(png, 600, 400).r, 0);
}
