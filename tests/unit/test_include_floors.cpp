// The folders are floors: a file includes only its own floor and the floors below.
// This reads every include of the source folders, so a newcomer learns the rule
// from the failure, which names the file, the line and the rule it breaks.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Checks every include in the source folders against a floor number for each folder: a file may
// reach only its own folder's floor and the ones below it. Extra rules cover GLFW, POSIX, ImGui,
// folder-local headers and what may cross into and out of script/. breachesUnder walks each folder
// named in kFloors, includesOf pulls the include lines out of each source file, and breach judges
// each include against the file's folder, returning a message or an empty string. The first test
// runs this over the real tree; the second builds a throwaway tree with one breach of each kind
// and compares the exact messages.
const std::map<std::string, int> kFloors = {
    {"platform", 0}, {"core", 1}, {"script", 2}, {"assets", 3},
    {"scene", 4},    {"effects", 5}, {"lightmap", 6}, {"app", 7},
};

// One include as found. The path relative to the root and the 1-based line are what each failure
// prints, and angled tells <...> from "..." because breach judges the two by different rules.
struct Include {
    std::string file;    // relative to the source root
    int line;
    std::string target;  // what is between the quotes or angle brackets
    bool angled;
};

// Scans line by line and returns the includes in file order. A file that fails to open gives no
// lines and so no entries.
std::vector<Include> includesOf(const fs::path& root, const fs::path& file) {
    std::vector<Include> out;
    std::ifstream in(file);
    std::string text;
    int n = 0;
    while (std::getline(in, text)) {
        ++n;
        size_t p = text.find_first_not_of(" \t");
        // Only the directive written as one word right after the indent matches, so a line
        // starting with // or written as # include is passed over.
        if (p == std::string::npos || text.compare(p, 8, "#include") != 0) continue;
        size_t open = text.find_first_of("\"<", p + 8);
        if (open == std::string::npos) continue;
        // The closing character depends on the opening one: a quote closes a quote, and otherwise
        // it was < and closes with >; a line without both is dropped.
        size_t close = text.find(text[open] == '"' ? '"' : '>', open + 1);
        if (close == std::string::npos) continue;
        out.push_back({fs::relative(file, root).string(), n, text.substr(open + 1, close - open - 1), text[open] == '<'});
    }
    return out;
}

// Why an include breaks the rules, or "" when it keeps them.
std::string breach(const std::string& fromFolder, const Include& inc) {
    // Angled targets are judged only by the lists below, never by floor, so <GL/gl.h> passes from
    // any folder.
    if (inc.angled) {
        if (fromFolder != "platform" && (inc.target.rfind("GLFW/", 0) == 0 || inc.target == "GL/glx.h" ||
                                         inc.target == "pthread.h" || inc.target == "unistd.h" ||
                                         inc.target.rfind("sys/", 0) == 0))
            return "only platform/ talks to GLFW and POSIX";
        // No folder is exempt from this check, not even app/, and it runs before the general ImGui
        // rule, so the inspector gets this message for this header.
        if (inc.target == "backends/imgui_impl_glfw.h")
            return "ImGui's GLFW back end would talk to GLFW outside platform/: the inspector reads the engine's "
                   "messages";
        if (fromFolder != "app" && (inc.target.rfind("imgui", 0) == 0 || inc.target.rfind("backends/imgui", 0) == 0))
            return "only the inspector (app/) draws with ImGui";
        return "";
    }
    // Quoted targets are judged by their first path part: scene/a.h belongs to scene/, floor 4.
    size_t slash = inc.target.find('/');
    if (slash == std::string::npos) return "";   // generated scanner and parser headers
    const std::string folder = inc.target.substr(0, slash);
    auto to = kFloors.find(folder);
    // A first part that is not a floor, such as tests/, falls outside these rules.
    if (to == kFloors.end()) return "";
    // at() cannot miss here, because breachesUnder passes only folder names taken from kFloors.
    const int from = kFloors.at(fromFolder);
    // This check comes before the folder-local and script rules, so a file reaching up to a higher
    // floor is reported for that alone.
    if (to->second > from) return "includes a floor above its own (" + folder + "/ is above " + fromFolder + "/)";
    if (inc.target.find("_local.h") != std::string::npos && folder != fromFolder)
        return "a folder-local header is included from another folder";
    // From floor 3 upward, only the two vocabulary headers of script/ may be named, and app/ is
    // exempt; lower floors reaching script/ already failed the floor check.
    if (folder == "script" && from > kFloors.at("script") && inc.target != "script/command.h" &&
        inc.target != "script/vocabulary.h" && fromFolder != "app")
        return "element code uses only the command vocabulary of the script system (script/command.h, "
               "script/vocabulary.h)";
    // script/ may still include platform/ freely; from core/ it may include only these two
    // headers.
    if (fromFolder == "script" && folder == "core" && inc.target != "core/diagnostics.h" &&
        inc.target != "core/capacity.h")
        return "the script language uses the platform, the diagnostics and the capacities only, never the "
               "engine record";
    return "";
}

std::vector<std::string> breachesUnder(const fs::path& root) {
    std::vector<std::string> found;
    for (const auto& [folder, floor] : kFloors) {
        // A folder missing under the root is skipped, which lets the small test tree hold only
        // some floors.
        if (!fs::is_directory(root / folder)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
            const std::string ext = entry.path().extension().string();
            // Headers and sources are read, plus .y and .l files; any other file in the folder is
            // not read.
            if (ext != ".h" && ext != ".cpp" && ext != ".y" && ext != ".l") continue;
            for (const Include& inc : includesOf(root, entry.path())) {
                std::string why = breach(folder, inc);
                if (!why.empty())
                    found.push_back(inc.file + ":" + std::to_string(inc.line) + ": #include \"" + inc.target + "\": " + why);
            }
        }
    }
    return found;
}

}  // namespace

TEST(IncludeFloors, EveryIncludeRunsDownTheFloors) {
    const fs::path root = VALDRIN_SOURCE_DIR;
    // breachesUnder skips missing folders, so a root pointing at the wrong place would scan
    // nothing and pass; requiring core/ turns that into a failure that prints the root.
    ASSERT_TRUE(fs::is_directory(root / "core")) << root;
    // Each breach is a separate failure, so one run lists every offending line instead of stopping
    // at the first.
    for (const std::string& b : breachesUnder(root)) ADD_FAILURE() << b;
}

// The check itself, on a small tree with one breach of each kind.
TEST(IncludeFloors, NamesEachBreachWithItsLine) {
    // The process id keeps runs going at the same time from sharing a tree, and remove_all clears
    // whatever a previous run with the same id left behind.
    const fs::path root = fs::temp_directory_path() / ("floors-" + std::to_string(::getpid()));
    fs::remove_all(root);
    auto write = [&](const std::string& name, const std::string& text) {
        fs::create_directories((root / name).parent_path());
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the scan reads it.
        std::ofstream(root / name) << text;
    };
    // This file has no breach: assets/ at floor 3 is below scene/ at floor 4, the two script
    // headers are the allowed vocabulary, and <GL/gl.h> is on no angled list.
    write("scene/ok.cpp", "#include \"scene/a.h\"\n#include \"assets/b.h\"\n#include \"script/command.h\"\n#include \"script/vocabulary.h\"\n#include <GL/gl.h>\n");
    write("scene/up.cpp", "// comment\n#include \"app/dispatcher.h\"\n");
    write("assets/queue.cpp", "#include \"script/command_queue.h\"\n");
    write("script/rec.cpp", "#include \"core/engine.h\"\n");
    write("core/glfw.cpp", "#include <GLFW/glfw3.h>\n");
    write("app/local.cpp", "#include \"assets/mesh_local.h\"\n");
    write("app/inspector.cpp", "#include <imgui.h>\n#include <backends/imgui_impl_opengl2.h>\n"
                               "#include <backends/imgui_impl_glfw.h>\n");
    write("scene/widgets.cpp", "#include <imgui.h>\n");
    std::vector<std::string> found = breachesUnder(root);
    // The tree is removed before the comparison, so a failed expectation leaves nothing behind.
    fs::remove_all(root);
    std::vector<std::string> expected = {
        "app/inspector.cpp:3: #include \"backends/imgui_impl_glfw.h\": ImGui's GLFW back end would talk to GLFW "
        "outside platform/: the inspector reads the engine's messages",
        "app/local.cpp:1: #include \"assets/mesh_local.h\": a folder-local header is included from another folder",
        "assets/queue.cpp:1: #include \"script/command_queue.h\": element code uses only the command vocabulary of "
        "the script system (script/command.h, script/vocabulary.h)",
        "core/glfw.cpp:1: #include \"GLFW/glfw3.h\": only platform/ talks to GLFW and POSIX",
        "scene/up.cpp:2: #include \"app/dispatcher.h\": includes a floor above its own (app/ is above scene/)",
        "scene/widgets.cpp:1: #include \"imgui.h\": only the inspector (app/) draws with ImGui",
        "script/rec.cpp:1: #include \"core/engine.h\": the script language uses the platform, the diagnostics "
        "and the capacities only, never the engine record",
    };
    // Directory iteration order is unspecified, so the found lines are sorted; the expected list
    // is written in that sorted order.
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, expected);
}
