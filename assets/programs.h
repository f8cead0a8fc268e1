// GPU programs: the three built-in ARB vertex programs of the bump and emboss
// passes, ARB and GLSL programs loaded from the data folder, and their parameters.
// Programs are named by their GL names; -1 means none.
#pragma once

struct Engine;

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
