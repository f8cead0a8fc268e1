// `valdrin --check [DIR]`: the data folder checked without a window. The script is
// read and parsed exactly as the engine does (its syntax and argument-count errors
// are printed with the same texts), then, one line each on standard output and in
// the script's order: every command word its class does not know (with the nearest
// words), every count of values its word does not take, every load("…") whose name
// has no mesh, image or program file, every texture a loaded mesh names that is
// missing, and every skybox face set or scene cube map whose six images are not all
// there. Warnings (lines with "warning: ") name words that are taken as a shorter
// word they contain, a delete name that acts as delete all, and names that are cut.
// The editor's language server reports the same findings (checkScript) at their
// places in the text.
#pragma once

#include <array>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "script/syntax_tree.h"

// One thing --check reports beyond the parser's errors.
struct CheckFinding {
    int line = 0;                 // the script line it is reported on; 0: none
    ScriptSpan where = kNoSpan;   // the name in the script it is about, when there is one
    bool warning = false;         // worth saying, but the script runs
    std::string text;             // as --check prints it after "line N: " (and "warning: ")
};

// The files a mesh is read from, whose changes a kept finding must follow.
inline constexpr const char* kMeshExtensions[] = {".gfx", ".3ds", ".obj", ".gltf", ".glb"};

// What a long-lived checker (the editor) keeps of the data folder between checks:
// the kind of each load name, the missing faces of each six-image set and the
// texture findings of each mesh. Dropped when the folder's entries change; a mesh's
// findings also when one of its files does (a material library or image rewritten
// in place is seen once the folder or the mesh file changes).
struct AssetLookups {
    std::string folder;
    platform::FileStamp folderStamp;
    std::map<std::string, int> kinds;
    std::map<std::string, std::string> faceSets;
    struct Mesh {
        std::array<platform::FileStamp, std::size(kMeshExtensions)> stamps;
        std::vector<CheckFinding> found;
    };
    std::map<std::string, Mesh> meshes;
};

// The findings for a parsed script whose data folder is `dataFolder` (ending in
// '/'), in the order --check prints them. `lookups`, when given, is used and kept.
std::vector<CheckFinding> checkScript(const ScriptProgram& program, const std::string& dataFolder,
                                      AssetLookups* lookups = nullptr);

// 0 when nothing but warnings was reported, 1 when something was, 2 when the folder
// is missing.
int checkDataFolder(const std::string& dataFolder);
