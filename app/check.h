// `valdrin --check [DIR]`: the data folder checked without a window. The script is
// read and parsed exactly as the engine does (its syntax and argument-count errors
// are printed with the same texts), then every load("…") whose name has no mesh,
// image or program file, and every texture a loaded mesh names that is missing,
// is reported, one line each on standard output.
#pragma once

#include <string>

// 0 when nothing was reported, 1 when something was, 2 when the folder is missing.
int checkDataFolder(const std::string& dataFolder);
