// Hostile data folders, one table: broken and oversized meshes and images, scripts of
// random bytes, a 2 MB line, deep nesting, a folder the program may not read, a
// script.txt that is a folder, and FIFOs named as assets. Each run ends (or keeps
// running, with an empty scene) as documented, within its time and memory, says why,
// and leaves the folder as it was but for its screenshots.
#include <sys/stat.h>

#include <map>
#include <random>

#include "e2e_util.h"
#include "tests/support/asset_bytes.h"
#include "tests/support/capacity.h"

namespace {

using Bytes = std::string;
using namespace assetbytes;

Bytes randomBytes(size_t n) {
    std::mt19937 g(7);
    Bytes b(n, 0);
    for (char& c : b) c = char(g());
    return b;
}

// Every file under `dir` with its bytes, screenshots and folders aside.
std::map<std::string, std::string> contents(const fs::path& dir) {
    std::map<std::string, std::string> all;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!it->is_regular_file() || (name.rfind("screen", 0) == 0 && it->path().extension() == ".png")) continue;
        all[fs::relative(it->path(), dir).string()] = readText(it->path());
    }
    return all;
}

// An n × n grid of 1-unit quads facing up: 2 (n - 1)² triangles in one group.
Bytes gridObj(int n) {
    Bytes s;
    char line[64];
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            snprintf(line, sizeof line, "v %d 0 %d\n", x, -y);
            s += line;
        }
    for (int y = 0; y + 1 < n; ++y)
        for (int x = 0; x + 1 < n; ++x) {
            const int k = x + n * y + 1;
            snprintf(line, sizeof line, "f %d %d %d\nf %d %d %d\n", k, k + 1, k + n + 1, k, k + n + 1, k + n);
            s += line;
        }
    return s;
}

// A file whose bytes are these is made as a FIFO that no one writes to.
const Bytes kFifo = Bytes("\0fifo\0", 6);

struct Case {
    const char* what;
    std::vector<std::pair<std::string, Bytes>> files;   // script.txt among them
    bool keepsRunning;                                   // else it ends by itself
    std::string said;                                    // on standard output or error
    bool green = false;                                  // the screenshot shows the script ran on
    int exitCode = 0;                                    // 3: a script error ended the headless run
    long limitMs = 30000;                                // the run's time (a keeping run: after saying it)
    long limitMiB = 1536;                                // its peak resident memory
    std::vector<std::string> alsoSaid = {};              // further lines it says
};

const std::string kSaveStop = "if (1) scene color(0, 1, 0);\nscene save;\nscene stop;\n";

}  // namespace

TEST_F(ProgramRun, HostileFoldersEndOrRunAsDocumentedAndStayUnchanged) {
    const std::string longSum = "x = 0" + [] {
        std::string s;
        for (int i = 0; i < 1000000; ++i) s += "+1";
        return s;
    }() + ";\nif (x == 1000000) scene color(0, 1, 0);\nscene save;\nscene stop;\n";
    const std::string deep = "x = " + std::string(100000, '(') + "1" + std::string(100000, ')') + ";\n";
    const std::string nested = "x = " + std::string(5000, '(') + "1" + std::string(5000, ')') + ";\n" +
                               "if (x == 1) scene color(0, 1, 0);\nscene save;\nscene stop;\n";
    const std::string loadAndSave = "a = load(\"m\");\n" + kSaveStop;
    // Many emitters, each asking for the largest pool (a dozen fill the budget).
    const std::string manyPools =
        "i = 0;\nwhile (i < 100) {\n  p = new cParticle(-1);\n  particle p total 65535;\n  i = i + 1;\n}\n";
    // A dozen such pools fill the budget; the stress build's table holds fewer.
    const std::string poolRefused = kTableSlots >= 100 ? ": total 65535 refused: every pool together would pass "
                                                         "the particles' memory budget of 256 MiB"
                                                       : "";
    // The grid m lit and baked with l, a lamp above it; nothing saved.
    auto bakeScript = [](const std::string& settings) {
        return "m = load(\"m\");\nobject m lighted 1;\nobject m active 1;\nl = load(\"l\");\n"
               "object l position(1, 3, -1);\nobject l active 1;\nnew cRad;\nradio savemode 0;\n" +
               settings + "radio calc;\ndelete cRadio;\n";
    };
    const Case cases[] = {
        {"truncated gfx mesh", {{"m.gfx", gfxClaiming(3, 20)}, {"script.txt", loadAndSave}}, false,
         "mesh m.gfx not loaded: a count is negative or exceeds the file", true},
        {"gfx mesh claiming 2^31 vertices", {{"m.gfx", gfxClaiming(0x7FFFFFFF, 40)}, {"script.txt", loadAndSave}},
         false, "mesh m.gfx not loaded: a count is negative or exceeds the file", true},
        {"truncated PNG", {{"m.png", Bytes("\x89PNG\r\n\x1A\n", 8) + randomBytes(300)}, {"script.txt", loadAndSave}},
         false, "image m not loaded: m.png: ", true},
        {"image claiming 65535 x 65535", {{"m.png", hugeGif()}, {"script.txt", loadAndSave}}, false,
         "image m not loaded: m.png: GIF header claims 65535 x 65535 pixels", true},
        {"script of random bytes", {{"script.txt", randomBytes(4096)}}, false, "Script error\nline ", false, 3},
        {"a 2 MB line", {{"script.txt", longSum}}, false, "", true},
        {"5000 nested brackets", {{"script.txt", nested}}, false, "", true},
        {"100000 nested brackets", {{"script.txt", deep + kSaveStop}}, false, "Script error\nline 1: ", false, 3},
        {"script.txt is a folder", {{"script.txt/x", "scene stop;\n"}}, true,
         "script.txt not read: Is a directory; the scene stays empty"},
        // FIFOs that no one writes to, named as what the engine reads: none may block it.
        {"FIFOs named as an image, a mesh, a program and the font's descriptor",
         {{"i.png", kFifo}, {"g.gfx", kFifo}, {"p.vp", kFifo}, {"font.fnt", kFifo},
          {"font.png", readText(fs::path(VALDRIN_DATA_DIR) / "font.png")},
          {"script.txt", "a = load(\"i\");\nb = load(\"g\");\nc = load(\"p\");\n" + kSaveStop}},
         false, "image i not loaded: i.png: not a regular file (a FIFO)", true, 0, 10000, 1536,
         {"p.vp not loaded: not a regular file (a FIFO)"}},
        {"script.txt and the font's picture are FIFOs", {{"script.txt", kFifo}, {"font.png", kFifo}}, true,
         "script.txt not read: not a regular file (a FIFO); the scene stays empty", false, 0, 10000, 1536,
         {"image font not loaded: font.png: not a regular file (a FIFO)"}},
        // Memory a script asks for: refused past the budgets, the scene plays on.
        {"100 emitters of 65535 particles", {{"script.txt", manyPools + kSaveStop}}, false, poolRefused, true, 0, 20000},
        {"a bake whose samples would take gigabytes",
         {{"m.obj", gridObj(56)}, {"l.obj", gridObj(2)}, {"script.txt", bakeScript("radio polydiv 8;\n") + kSaveStop}},
         false,
         "lightmaps: 1 groups skipped: their images and samples would pass the baker's memory budget of 1024 MiB",
         true, 0, 20000},
        // A bake of most of an hour (32 triangles at depth 8): said how long, and ended
        // at once, writing nothing, by the SIGTERM that ends every keeping run here.
        {"a bake of 40 minutes",
         {{"m.obj", gridObj(5)}, {"l.obj", gridObj(2)}, {"script.txt", bakeScript("radio polydiv 8;\n")}}, true,
         "Ctrl+C stops the bake", false, 0, 5000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path folder = data / "case";
        fs::remove_all(folder);
        fs::create_directories(folder);
        for (const auto& [name, bytes] : c.files) {
            fs::create_directories((folder / name).parent_path());
            if (bytes == kFifo)
                ASSERT_EQ(mkfifo((folder / name).c_str(), 0644), 0) << name;
            else
                std::ofstream(folder / name, std::ios::binary) << bytes;
        }
        const auto before = contents(folder);
        // A program that keeps running is closed once it has said its piece (its
        // time counts from then).
        constexpr long kSayMs = 15000, kGraceMs = 500;
        const RunResult r = c.keepsRunning ? run({folder.string()}, c.limitMs + kSayMs + kGraceMs,
                                                 terminateOnceSaid(c.said, kGraceMs))
                                           : run({folder.string()}, c.limitMs);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err;
        EXPECT_NE((r.out + r.err).find(c.said), std::string::npos) << r.out << r.err;
        for (const std::string& line : c.alsoSaid) EXPECT_NE(r.err.find(line), std::string::npos) << r.err;
        EXPECT_LE(r.peakKiB, c.limitMiB * 1024) << "peak resident memory";
        if (c.green) {
            EXPECT_TRUE(near(pngPixel(folder / "screen1.png", 600, 400), {0, 255, 0}, 2));
        }
        EXPECT_TRUE(contents(folder) == before) << "the run changed files in its data folder";
    }
}

// A data folder the program may not read: as root, the run drops to nobody first.
TEST_F(ProgramRun, AnUnreadableDataFolderLeavesAnEmptySceneAndSaysSo) {
    const fs::path folder = data / "closed";
    fs::create_directories(folder);
    std::ofstream(folder / "script.txt") << "scene stop;\n";
    // nobody needs the display's cookie, readable.
    const char* cookie = getenv("XAUTHORITY");
    const fs::path ownCookie = data / "xauth";
    if (cookie) fs::copy_file(cookie, ownCookie, fs::copy_options::overwrite_existing);
    chmod(data.c_str(), 0755);
    chmod(ownCookie.c_str(), 0644);
    const bool root = geteuid() == 0;
    if (root) {
        // The program itself must be reachable for nobody, or there is nothing to test.
        pid_t probe = fork();
        if (probe == 0) _exit(setgid(65534) == 0 && setuid(65534) == 0 && access(VALDRIN_EXE, X_OK) == 0 ? 0 : 1);
        int status = 0;
        waitpid(probe, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) GTEST_SKIP() << "nobody cannot run " << VALDRIN_EXE;
    }
    chmod(folder.c_str(), 0);
    auto asNobody = [&] {
        if (cookie) setenv("XAUTHORITY", ownCookie.c_str(), 1);
        if (root && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(126);
    };
    // The outputs are opened before the switch, as the test's own files.
    const RunResult r = run({folder.string()}, 30000, terminateOnceSaid("not read"), "", asNobody);
    chmod(folder.c_str(), 0755);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("script.txt not read: Permission denied; the scene stays empty"), std::string::npos) << r.err;
    EXPECT_EQ(readText(folder / "script.txt"), "scene stop;\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}
