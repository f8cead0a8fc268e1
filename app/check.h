// `valdrin --check [DIR]`: the data folder checked without a window. The script is
// read and parsed exactly as the engine does (its syntax and argument-count errors
// are printed with the same texts), then, one line each on standard output and in
// the script's order: every command word its class does not know (with the nearest
// words), every count of values its word does not take, every load("…") whose name
// has no mesh, image or program file, every texture a loaded mesh names that is
// missing, and every skybox face set or scene cube map whose six images are not all
// there. Warnings (lines with "warning: ") name words that are taken as a shorter
// word they contain, a delete name that acts as delete all, and names that are cut.
#pragma once

#include <string>

// 0 when nothing but warnings was reported, 1 when something was, 2 when the folder
// is missing.
int checkDataFolder(const std::string& dataFolder);
