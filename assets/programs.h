// GPU programs: the three built-in ARB vertex programs of the bump and emboss
// passes, ARB and GLSL programs loaded from the data folder, and their parameters.
// Programs are named by their GL names; -1 means none.
#pragma once

#include <cstddef>
#include <string>

struct Engine;

// Program files larger than this are refused (shaders are text of a few kilobytes).
constexpr size_t kMaxProgramBytes = size_t(1) << 20;
// The whole text of a program file through the data folder's case-insensitive
// lookup. False when it is missing (why empty), not a regular file, unreadable or
// larger than kMaxProgramBytes (why says which).
bool readProgramFile(const std::string& path, std::string& text, std::string& why);

void createBuiltinPrograms(Engine& e);
// "<name>.vp", else "<name>.fp"; the target follows the text's header.
int loadArbProgram(Engine& e, const char* name);
// "<name>.frag" and/or "<name>.vert", compiled, linked and made current.
int loadGlslProgram(Engine& e, const char* name);
void setProgramParameter(Engine& e, bool vertex, int program, float x, float y, float z, float w);
void bindProgramWithParameter(Engine& e, bool vertex, int program, float x, float y, float z, float w);

// The built-in program texts (kept visible for tests).
extern const char* const kEmbossProgramText;
extern const char* const kDot3ProgramText;
extern const char* const kDot3SpecularProgramText;
