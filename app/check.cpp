#include "app/check.h"

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "assets/mesh_readers.h"
#include "assets/texture_table.h"
#include "platform/platform.h"
#include "scene/object.h"
#include "script/syntax_tree.h"

namespace {

struct Finding {
    int problems = 0;
    void report(const char* fmt, const std::string& a, const std::string& b = "", int line = 0) {
        ++problems;
        if (line > 0) printf("line %d: ", line);
        printf(fmt, a.c_str(), b.c_str());
        putchar('\n');
    }
};

// The load statements in tree order (the tree is walked with a stack: scripts may
// nest deeper than the native stack would allow).
std::vector<const SyntaxNode*> loadsOf(const ScriptProgram& program) {
    std::vector<const SyntaxNode*> loads, stack;
    std::set<const SyntaxNode*> seen;
    if (program.root) stack.push_back(program.root);
    while (!stack.empty()) {
        const SyntaxNode* n = stack.back();
        stack.pop_back();
        if (!seen.insert(n).second) continue;
        if (n->kind == NodeKind::Load && n->symbol) loads.push_back(n);
        for (int i = 4; i >= 0; --i)
            if (n->child[i]) stack.push_back(n->child[i]);
    }
    return loads;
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
        found.report("%s: %s", data + "script.txt", why.empty() ? std::string("not found") : why);
        fflush(stdout);
        return 1;
    }
    ScriptProgram program;
    parseScript(program, text);
    found.problems += program.errorCount;

    std::set<std::string> checkedMeshes;
    std::map<std::string, int> kinds;   // a name is looked up in the folder once
    for (const SyntaxNode* n : loadsOf(program)) {
        const std::string& name = n->symbol->name;
        auto known = kinds.find(name);
        const int kind = known != kinds.end() ? known->second : (kinds[name] = detectAssetKind(data, name.c_str()));
        if (kind == kAssetNone) {
            found.report("load(\"%s\"): no mesh, image or program file of that name%s", name, "", n->line);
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
                found.report("%s: texture \"%s\" lies outside the data folder and is not loaded", name + file, shown);
            else if (!imageExists(data, t.name) && (t.file.empty() || !imageExists(data, t.file)))
                found.report("%s: texture \"%s\" not found", name + file, shown);
        }
    }
    fflush(stdout);
    return found.problems == 0 ? 0 : 1;
}
