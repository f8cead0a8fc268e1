#include "app/check.h"

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "assets/cube_map.h"
#include "assets/mesh_readers.h"
#include "assets/texture_table.h"
#include "platform/platform.h"
#include "scene/object.h"
#include "script/syntax_tree.h"
#include "script/vocabulary.h"

namespace {

struct Finding {
    int problems = 0;
    int warnings = 0;
    void report(int line, const std::string& text) {
        ++problems;
        print(line, text);
    }
    void warn(int line, const std::string& text) {
        ++warnings;
        print(line, "warning: " + text);
    }
    static void print(int line, const std::string& text) {
        if (line > 0) printf("line %d: ", line);
        printf("%s\n", text.c_str());
    }
};

// The statements that send records, in tree order (the tree is walked with a
// stack: scripts may nest deeper than the native stack would allow).
std::vector<const SyntaxNode*> commandsOf(const ScriptProgram& program) {
    std::vector<const SyntaxNode*> found, stack;
    std::set<const SyntaxNode*> seen;
    if (program.root) stack.push_back(program.root);
    while (!stack.empty()) {
        const SyntaxNode* n = stack.back();
        stack.pop_back();
        if (!seen.insert(n).second) continue;
        const int c = commandClassOf(n->kind);
        if (c >= 0 && c != kClassPrint && n->symbol) found.push_back(n);
        for (int i = 4; i >= 0; --i)
            if (n->child[i]) stack.push_back(n->child[i]);
    }
    return found;
}

// As loadImage looks an image up: the name, then with ".jpg", then with ".png",
// each also without regard to case.
bool imageExists(const std::string& dataFolder, const std::string& name) {
    for (const char* ext : {"", ".jpg", ".png"}) {
        if (FILE* f = platform::openDataFile(dataFolder + name + ext, "rb")) {
            fclose(f);
            return true;
        }
    }
    return false;
}

// The faces of a six-image set (skybox or cube map) that the folder lacks, as
// "sky_top, sky_left"; empty when all six are there.
std::string missingFaces(const std::string& data, const std::string& name) {
    std::string missing;
    for (const char* suffix : kSkyboxSuffixes) {
        if (imageExists(data, name + suffix)) continue;
        if (!missing.empty()) missing += ", ";
        missing += name + suffix;
    }
    return missing;
}

std::string quoted(const std::string& s) { return "'" + s + "'"; }

// The values a statement gives: children after the element number, or all of
// them; new, delete and status count theirs the same way.
int valuesGiven(const SyntaxNode* n) {
    int given = 0;
    for (int i = hasElementChild(n->kind) ? 1 : 0; i < 5; ++i)
        if (n->child[i]) ++given;
    return given;
}

// A name longer than the record holds is sent cut: what the engine then works with.
std::string sentName(Finding& found, int line, const char* keyword, const std::string& name) {
    if (name.size() < size_t(kCommandNameSize)) return name;
    const std::string cut = name.substr(0, kCommandNameSize - 1);
    found.warn(line, std::string(keyword) + ": " + quoted(name) + " is longer than " +
                         std::to_string(kCommandNameSize - 1) + " characters and is sent cut to " + quoted(cut));
    return cut;
}

// One command statement against the vocabulary: its word, the spelling that
// selected it, the values it gives, and the image sets it names.
void checkCommand(Finding& found, const std::string& data, const SyntaxNode* n) {
    const CommandClassInfo& c = *commandClassInfo(commandClassOf(n->kind));
    const std::string where = c.keyword;
    const std::string name = sentName(found, n->line, c.keyword, n->symbol->name);
    const CommandWord* w = wordFor(c, name.c_str());
    const CommandWord* near[3];
    const std::string suggestion = w ? "" : didYouMean(near, nearestWords(c, name, near));
    if (!w) {
        if (c.otherNames == OtherNames::FaceSet) {
            const std::string missing = missingFaces(data, name);
            if (!missing.empty())
                found.report(n->line, "skybox(\"" + name + "\"): face images missing: " + missing +
                                          " (a set needs all six: _top, _bottom, _left, _right, _back, _front)" +
                                          (suggestion.empty() ? "" : "; or " + suggestion));
            return;
        }
        if (c.classId == kClassNew && name.find("cObject") != std::string::npos) {
            found.report(n->line, "new: objects are made by load(\"name\"), not by new");
            return;
        }
        const char* what = c.classId == kClassNew || c.classId == kClassDelete ? ": unknown class "
                           : c.classId == kClassStatus                          ? ": unknown query "
                                                                                : ": unknown command word ";
        found.report(n->line, where + what + quoted(name) + (suggestion.empty() ? "" : " (" + suggestion + ")"));
        return;
    }
    if (!exactWord(c, name)) {
        if (c.classId == kClassDelete && w->names < 0)
            found.warn(n->line, "delete: " + quoted(name) + " contains 'all' and acts as delete all: the whole scene goes");
        else
            found.warn(n->line, where + ": " + quoted(name) + " is taken as " + quoted(w->word) + " (it contains it)");
    }
    // Status always takes its one value, which the singletons ignore.
    const int given = valuesGiven(n);
    if (c.classId != kClassStatus && (given < fewestValues(*w) || given > valueCount(*w)))
        found.report(n->line, where + " " + quoted(w->word) + " " + describeTakes(*w) + ", not " +
                                  (given == 0 ? std::string("none") : std::to_string(given)));
    if (c.classId == kClassScene && std::string_view(w->word) == "cubemap") {
        const std::string missing = missingFaces(data, "CUBEMAP");
        if (!missing.empty())
            found.report(n->line, "scene cubemap: face images missing: " + missing +
                                      " (a set needs all six: _top, _bottom, _left, _right, _back, _front)");
    }
}

}  // namespace

int checkDataFolder(const std::string& folder) {
    if (!platform::isDirectory(folder.c_str())) {
        fprintf(stderr, "valdrin: data folder '%s' not found\n", folder.c_str());
        return 2;
    }
    const std::string data = folder.back() == '/' ? folder : folder + "/";
    Finding found;
    std::string text;
    std::string why;
    if (!platform::readScriptText(data + "script.txt", text, &why)) {
        found.report(0, data + "script.txt: " + (why.empty() ? std::string("not found") : why));
        fflush(stdout);
        return 1;
    }
    ScriptProgram program;
    parseScript(program, text);
    found.problems += program.errorCount;

    std::set<std::string> checkedMeshes;
    std::map<std::string, int> kinds;   // a name is looked up in the folder once
    for (const SyntaxNode* n : commandsOf(program)) {
        if (n->kind != NodeKind::Load) {
            checkCommand(found, data, n);
            continue;
        }
        const std::string name = sentName(found, n->line, "load", n->symbol->name);
        auto known = kinds.find(name);
        const int kind = known != kinds.end() ? known->second : (kinds[name] = detectAssetKind(data, name.c_str()));
        if (kind == kAssetNone) {
            found.report(n->line, "load(\"" + n->symbol->name + "\"): no mesh, image or program file of that name");
            continue;
        }
        if (kind != kAssetMesh || !checkedMeshes.insert(name).second) continue;
        std::string file;
        std::vector<TextureRequest> textures;
        if (!meshFileTextures(data, name, file, textures)) continue;
        std::set<std::string> reported;
        for (const TextureRequest& t : textures) {
            // MTL and glTF maps are named as written ("wood.tga"); the lookup also
            // tries the name without its extension.
            const std::string& shown = t.file.empty() ? t.name : t.file;
            if (t.name.empty() || !reported.insert(shown).second) continue;
            if (!isConfinedName(shown.c_str()))
                found.report(0, name + file + ": texture \"" + shown + "\" lies outside the data folder and is not loaded");
            else if (!imageExists(data, t.name) && (t.file.empty() || !imageExists(data, t.file)))
                found.report(0, name + file + ": texture \"" + shown + "\" not found");
        }
    }
    fflush(stdout);
    return found.problems == 0 ? 0 : 1;
}
