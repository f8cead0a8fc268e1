// Script errors end to end: the lines the program prints for each kind of error
// (the old two lines, then the reason), the exit code of a run nobody watches, a
// capture that ends after the frames it wrote, print in order with the command
// errors, and a watched window that stays up.
#include <future>

#include "e2e_util.h"
#include "private_display.h"

namespace {

class ScriptErrors : public ProgramRun {
protected:
    // The crate mesh of the demo, for scripts that need an object in slot 0.
    void copyCrate(const fs::path& folder) { fs::copy_file(fs::path(VALDRIN_DATA_DIR) / "crate.obj", folder / "crate.obj"); }
};

const char* const kLoadReason =
    "(.gfx, .3ds, .obj, .png, .jpg, .vp, .fp, .vert or .frag) in the data folder";

TEST_F(ScriptErrors, EachErrorSaysWhyAndAnUnwatchedRunEndsWithCode3) {
    struct Case {
        const char* name;
        std::string script;
        int exitCode;
        std::string out;   // standard output, exactly
    } cases[] = {
        {"missing semicolon", "scene color(1, 0, 0)\nscene stop;\n", 3,
         "Script error\nline 2: syntax error\n"
         "    found 'scene' where ';' was expected (is the ';' missing at the end of line 1?)\n"},
        {"values a class does not take", "l = new cLight(-1);\nlight l diffuse(1, 1);\nscene stop;\n", 3,
         "Script error\nline 2: syntax error\n    'light' takes 1 or 3 values, not 2\n"},
        {"a keyword quoted", "w = load(\"water\");\nscene stop;\n", 3,
         "Script error\nline 1: syntax error\n    'water' is a keyword and cannot be a quoted name\n"},
        {"a number ending with a point", "x = 5.;\nscene stop;\n", 3,
         "Script error\nline 1: syntax error\n    a number cannot end with '.'\n"},
        {"a call with the wrong arguments", "function f(a, b) { }\nf(1);\nscene stop;\n", 3,
         "Script error\nline 2: wrong number of arguments in call to 'f' (1 instead of 2)\n"
         "    'f' takes 2 arguments (a, b)\n"},
        {"a misspelt object word", "o = load(\"crate\");\n\nobject o difuse(1, 1, 1);\nscene stop;\n", 3,
         "script error\nunrecognized command: <difuse>\n    line 3, object 0: did you mean 'diffuse'?\n"},
        {"colour is not color", "scene colour(1, 0, 0);\nscene stop;\n", 3,
         "script error\nunrecognized command: <colour>\n    line 1, scene: did you mean 'color'?\n"},
        {"a load with no file", "x = 1;\ny = load(\"ghost\");\nscene stop;\n", 3,
         std::string("script error\nunrecognized command: <ghost>\n"
                     "    line 2, load: no mesh, image or program file 'ghost' ") +
             kLoadReason + "\n"},
        {"a face set that is not there", "new cSkybox;\nskybox(\"nosky\");\nscene stop;\n", 3,
         "script error\nunrecognized command: <nosky>\n    line 2, skybox: 'nosky' is no skybox word, and the "
         "six face images nosky_top, _bottom, _left, _right, _back, _front are not all there\n"},
        {"a class new does not make", "l = new cLigth(-1);\nscene stop;\n", 3,
         "script error\nunrecognized command: <cLigth>\n    line 1, new: did you mean 'cLight'?\n"},
        // What the manual says of substring matching: a name with more characters is
        // the word it contains, and a class name holding "all" empties the scene.
        {"a longer name is the word it contains", "scene fogrange2(10, 20);\nprint 1;\nscene stop;\n", 0, "1\n"},
        {"delete cWall is delete all",
         "o = load(\"crate\");\nobject o active 1;\nprint status cObject(0);\nprint delete cWall(0);\n"
         "print status cObject(0);\nscene stop;\n",
         0, "1\n1\n0\n"},
    };
    // The runs go at once, each in a folder of its own.
    std::vector<std::future<RunResult>> runs;
    for (const Case& c : cases) {
        const fs::path folder = data / std::to_string(runs.size());
        fs::create_directory(folder);
        copyCrate(folder);
        std::ofstream(folder / "script.txt", std::ios::binary) << c.script;
        runs.push_back(std::async(std::launch::async, [folder] { return runIn(folder, {"--headless", folder.string()}); }));
    }
    for (size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        RunResult r = runs[i].get();
        EXPECT_EQ(r.exitCode, cases[i].exitCode) << r.err;
        EXPECT_EQ(r.out, cases[i].out);
    }
}

// print travels with the commands: its lines come out in script order with the
// errors, and nothing after an unrecognised command is written, though the script
// had sent it long before.
TEST_F(ScriptErrors, PrintInALoopComesOutInOrderWithTheCommandErrors) {
    script("array v[3];\nfor (i = 0; i < 5; i++) {\n  print i * 10;\n  v[i % 3] = i;\n"
           "  if (i == 2) scene colr(1, 0, 0);\n}\nprint \"i\";\n");
    RunResult r = runScript();
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(r.out, "0\n10\n20\nscript error\nunrecognized command: <colr>\n    line 5, scene: did you mean 'color'?\n");

    script("x = 2.5;\narray v[4];\nprint \"x\";\nprint \"v\";\nprint x * 4 - 0.1;\nprint 1 / 0;\nscene stop;\n");
    r = runScript();
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "x = 2.5\nv = array of 4 elements\n9.9\ninf\n");
}

// A capture ends at the error, after the frames it has written.
TEST_F(ScriptErrors, ACaptureEndsAfterTheFramesItWrote) {
    script("scene color(1, 0, 0);\nsleep 70;\nscene colr(0, 1, 0);\n");
    RunResult r = run({"--capture", "5", data.string()});
    EXPECT_EQ(r.exitCode, 3) << r.err;
    EXPECT_EQ(r.out, "script error\nunrecognized command: <colr>\n    line 3, scene: did you mean 'color'?\n");
    EXPECT_TRUE(fs::exists(data / "capture/frame0001.png"));
    EXPECT_TRUE(fs::exists(data / "capture/frame0002.png"));
    EXPECT_FALSE(fs::exists(data / "capture/frame0003.png"));
}

// With a window the scene stays up as it was, and nothing after the error runs.
TEST_F(ScriptErrors, AWindowStaysUpAfterAnError) {
    PrivateDisplay display;
    ASSERT_TRUE(display.ok());
    script("scene color(0, 1, 0);\nscene save;\nscene colour(1, 0, 0);\nscene color(1, 0, 0);\nscene save;\n"
           "scene stop;\n");
    RunResult r = run({data.string()}, 20000, terminateOnceSaid("unrecognized command"), display.name());
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "script error\nunrecognized command: <colour>\n    line 3, scene: did you mean 'color'?\n");
    EXPECT_TRUE(near(pngPixel(data / "screen1.png", 600, 400), {0, 255, 0}, 2));
    EXPECT_FALSE(fs::exists(data / "screen2.png"));
}

}  // namespace
