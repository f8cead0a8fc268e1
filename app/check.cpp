#include "app/check.h"

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "assets/mesh_readers.h"
#include "assets/texture_table.h"
#include "platform/platform.h"
#include "script/syntax_tree.h"

namespace {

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

bool readBytes(const std::string& path, std::vector<uint8_t>& bytes) {
    FILE* f = platform::openDataFile(path, "rb");
    if (!f) return false;
    bool ok = readWholeFile(f, bytes);
    fclose(f);
    return ok;
}

// The texture base names a mesh file names, read as loadObject would find the file:
// gfx first, then 3ds, then obj (which names none). Empty when none of them reads.
bool meshTextures(const std::string& base, std::string& file, std::vector<TextureRequest>& names) {
    std::vector<uint8_t> bytes;
    if (readBytes(base + ".gfx", bytes)) {
        GfxContent c;
        if (parseGfx(bytes.data(), bytes.size(), c)) {
            file = ".gfx";
            names = c.bases;
            return true;
        }
    }
    bytes.clear();
    if (readBytes(base + ".3ds", bytes)) {
        std::vector<cMesh> meshes;
        file = ".3ds";
        return parse3ds(bytes.data(), bytes.size(), meshes, names);
    }
    file = ".obj";
    return true;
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

// The missing or unsafe textures of one mesh, each reported once.
std::vector<CheckFinding> meshFindings(const std::string& data, const std::string& name) {
    std::vector<CheckFinding> found;
    std::string file;
    std::vector<TextureRequest> textures;
    if (!meshTextures(data + name, file, textures)) return found;
    std::set<std::string> reported;
    for (const TextureRequest& t : textures) {
        if (t.name.empty() || !reported.insert(t.name).second) continue;
        if (!isConfinedName(t.name.c_str()))
            found.push_back({0, kNoSpan, false, name + file + ": texture \"" + t.name + "\" lies outside the data folder and is not loaded"});
        else if (!imageExists(data, t.name))
            found.push_back({0, kNoSpan, false, name + file + ": texture \"" + t.name + "\" not found"});
    }
    return found;
}

// Lookups that are still true of the folder (all of them dropped when its entries
// changed). A file rewritten in place under another case of its name is seen only
// once the folder changes.
void refresh(AssetLookups& l, const std::string& data) {
    const platform::FileStamp stamp = platform::fileStamp(data);
    if (l.folder != data || !(l.folderStamp == stamp)) {
        l = AssetLookups{};
        l.folder = data;
        l.folderStamp = stamp;
    }
}

}  // namespace

std::vector<CheckFinding> checkScript(const ScriptProgram& program, const std::string& data, AssetLookups* lookups) {
    AssetLookups scratch;
    AssetLookups& known = lookups ? *lookups : scratch;
    refresh(known, data);
    std::vector<CheckFinding> found;
    std::set<std::string> checkedMeshes;
    for (const SyntaxNode* n : loadsOf(program)) {
        const std::string& name = n->symbol->name;
        auto k = known.kinds.find(name);
        const int kind = k != known.kinds.end() ? k->second : (known.kinds[name] = detectAssetKind(data, name.c_str()));
        if (kind == kAssetNone) {
            found.push_back({n->line, n->where, false, "load(\"" + name + "\"): no mesh, image or program file of that name"});
            continue;
        }
        if (kind != kAssetMesh || !checkedMeshes.insert(name).second) continue;
        const platform::FileStamp gfx = platform::fileStamp(data + name + ".gfx");
        const platform::FileStamp threeDs = platform::fileStamp(data + name + ".3ds");
        auto m = known.meshes.find(name);
        if (m == known.meshes.end() || !(m->second.gfx == gfx) || !(m->second.threeDs == threeDs))
            m = known.meshes.insert_or_assign(name, AssetLookups::Mesh{gfx, threeDs, meshFindings(data, name)}).first;
        // A mesh's textures are reported where it is loaded first.
        for (CheckFinding f : m->second.found) {
            f.where = n->where;
            found.push_back(f);
        }
    }
    return found;
}

int checkDataFolder(const std::string& folder) {
    if (!platform::isDirectory(folder.c_str())) {
        fprintf(stderr, "valdrin: data folder '%s' not found\n", folder.c_str());
        return 2;
    }
    const std::string data = folder.back() == '/' ? folder : folder + "/";
    std::string text;
    std::string why;
    if (!platform::readScriptText(data + "script.txt", text, &why)) {
        printf("%s: %s\n", (data + "script.txt").c_str(), why.empty() ? "not found" : why.c_str());
        fflush(stdout);
        return 1;
    }
    ScriptProgram program;
    parseScript(program, text);
    const std::vector<CheckFinding> found = checkScript(program, data);
    for (const CheckFinding& f : found) {
        if (f.line > 0) printf("line %d: ", f.line);
        printf("%s\n", f.text.c_str());
    }
    fflush(stdout);
    return program.errorCount == 0 && found.empty() ? 0 : 1;
}
