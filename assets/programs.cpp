/*
 * Builds and loads the GPU programs. The three built-in ARB vertex programs are compiled from the
 * texts below at start-up, and ARB or GLSL programs are read from the data folder by name through
 * readProgramFile, which caps their size. Each program is returned as its GL name cast to int, or
 * -1 for none, and setProgramParameter and bindProgramWithParameter take that number back to bind
 * it and set local parameter 0. GL errors are cleared before each ARB program string is given, so
 * the error read afterwards belongs to that call. Refused files are reported once per path through
 * firstReport, and GLSL compile and link logs go to the debugger output.
 */
#include "assets/programs.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "core/engine.h"
#include "core/gl_entry.h"
#include "platform/platform.h"

// Texture coordinate 1 is shifted toward the light by the bump level in local[0].w.
const char* const kEmbossProgramText =
    "!!ARBvp1.0\n"
    "OPTION ARB_position_invariant;\n"
    "PARAM light = program.local[0];\n"
    "PARAM one = {1.0, 1.0, 1.0, 1.0};\n"
    "TEMP d, len, tc;\n"
    "ADD d, light, -vertex.position;\n"
    "DP3 len.x, d, d;\n"
    "RSQ len.x, len.x;\n"
    "MUL d.xyz, d, len.x;\n"
    "MAD tc, d, light.w, vertex.texcoord[0];\n"
    "MOV tc.w, one.w;\n"
    "MOV result.texcoord[1], tc;\n"
    "MOV result.texcoord[0], vertex.texcoord[0];\n"
    "MOV result.color, vertex.color;\n"
    "END\n";

// Shared head of the two dot3 programs: the light vector in eye space and the
// tangent frame (S in texcoord 1, T in the secondary colour, the normal) in eye space.
#define DOT3_HEAD                                                         \
    "!!ARBvp1.0\n"                                                        \
    "ATTRIB tangentS = vertex.texcoord[1];\n"                             \
    "ATTRIB tangentT = vertex.color.secondary;\n"                         \
    "ATTRIB normal = vertex.normal;\n"                                    \
    "PARAM mvp[4] = { state.matrix.mvp };\n"                              \
    "PARAM mvit[4] = { state.matrix.modelview.invtrans };\n"              \
    "PARAM mv[4] = { state.matrix.modelview };\n"                         \
    "PARAM lightPos = state.light[0].position;\n"                         \
    "PARAM half = {0.5, 0.5, 0.5, 0.5};\n"                                \
    "PARAM one = {1.0, 1.0, 1.0, 1.0};\n"                                 \
    "TEMP eyeS, eyeT, eyeN, eyePos, L, len, c;\n"                         \
    "DP4 result.position.x, mvp[0], vertex.position;\n"                   \
    "DP4 result.position.y, mvp[1], vertex.position;\n"                   \
    "DP4 result.position.z, mvp[2], vertex.position;\n"                   \
    "DP4 result.position.w, mvp[3], vertex.position;\n"                   \
    "DP3 eyeS.x, mvit[0], tangentS;\n"                                    \
    "DP3 eyeS.y, mvit[1], tangentS;\n"                                    \
    "DP3 eyeS.z, mvit[2], tangentS;\n"                                    \
    "DP3 eyeT.x, mvit[0], tangentT;\n"                                    \
    "DP3 eyeT.y, mvit[1], tangentT;\n"                                    \
    "DP3 eyeT.z, mvit[2], tangentT;\n"                                    \
    "DP3 eyeN.x, mvit[0], normal;\n"                                      \
    "DP3 eyeN.y, mvit[1], normal;\n"                                      \
    "DP3 eyeN.z, mvit[2], normal;\n"                                      \
    "DP4 eyePos.x, mv[0], vertex.position;\n"                             \
    "DP4 eyePos.y, mv[1], vertex.position;\n"                             \
    "DP4 eyePos.z, mv[2], vertex.position;\n"                             \
    "DP4 eyePos.w, mv[3], vertex.position;\n"                             \
    "ADD L, lightPos, -eyePos;\n"                                         \
    "DP3 len.x, L, L;\n"                                                  \
    "RSQ len.x, len.x;\n"                                                 \
    "MUL L.xyz, L, len.x;\n"

#define DOT3_TAIL(V)                                                      \
    "DP3 c.x, " V ", eyeS;\n"                                             \
    "DP3 c.y, " V ", eyeT;\n"                                             \
    "DP3 c.z, " V ", eyeN;\n"                                             \
    "MOV c.w, one.w;\n"                                                   \
    "MAD result.color, c, half, half;\n"                                  \
    "MOV result.texcoord[0], vertex.texcoord[0];\n"                       \
    "MOV result.texcoord[1], vertex.texcoord[0];\n"                       \
    "END\n"

// The diffuse variant projects the normalised light vector L.
const char* const kDot3ProgramText = DOT3_HEAD DOT3_TAIL("L");

// The half vector between the light and the viewer (the eye sits at the origin).
const char* const kDot3SpecularProgramText = DOT3_HEAD
    "TEMP V, H;\n"
    "MOV V, -eyePos;\n"
    "DP3 len.x, V, V;\n"
    "RSQ len.x, len.x;\n"
    "MUL V.xyz, V, len.x;\n"
    "ADD H, L, V;\n"
    "DP3 len.x, H, H;\n"
    "RSQ len.x, len.x;\n"
    "MUL H.xyz, H, len.x;\n"
    DOT3_TAIL("H");

namespace {

// Every ARB call used below must have resolved, not only the engine flag. Callers test this before
// touching ext, so a missing entry point gives -1 or no effect rather than a call through null.
bool arbReady(const Engine& e) {
    return e.arbPrograms && ext.glGenProgramsARB && ext.glBindProgramARB && ext.glProgramStringARB &&
           ext.glProgramLocalParameter4fARB;
}

// Drains errors left by earlier calls, so the glGetError after glProgramStringARB reports only
// that call.
void clearGlErrors() {
    while (glGetError() != GL_NO_ERROR) {
    }
}

// Returns the GL name, or -1 when the text does not compile. The program is left bound to
// GL_VERTEX_PROGRAM_ARB.
int createVertexProgram(const char* text) {
    GLuint name = 0;
    clearGlErrors();
    ext.glGenProgramsARB(1, &name);
    ext.glBindProgramARB(GL_VERTEX_PROGRAM_ARB, name);
    ext.glProgramStringARB(GL_VERTEX_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, GLsizei(strlen(text)), text);
    // A program string that does not parse sets GL_INVALID_OPERATION. The name is deleted when the
    // delete entry point exists.
    if (glGetError() == GL_INVALID_OPERATION) {
        if (ext.glDeleteProgramsARB) ext.glDeleteProgramsARB(1, &name);
        return -1;
    }
    return static_cast<int>(name);
}

}  // namespace

// The text is cleared on every failure, so a caller never sees a partial file.
bool readProgramFile(const std::string& path, std::string& text, std::string& why) {
    text.clear();
    why.clear();
    FILE* f = platform::openDataFile(path, "rb", &why);
    if (!f) return false;
    // Read one byte past the cap: a larger file is refused without reading it whole
    // (the size a device or a growing file claims is not trusted).
    char buf[16384];
    size_t n;
    while (text.size() <= kMaxProgramBytes && (n = fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    bool readError = ferror(f) != 0;
    fclose(f);
    // A read error takes precedence over the size check. A missing file leaves why as openDataFile
    // set it, which the header says is empty.
    if (readError) why = "cannot be read";
    else if (text.size() > kMaxProgramBytes) why = "larger than " + std::to_string(kMaxProgramBytes) + " bytes";
    // An empty why is the only success.
    if (why.empty()) return true;
    text.clear();
    return false;
}

namespace {

// The file of a program asset: true with its text when it exists and is usable; a
// file that exists but is refused is reported once.
bool readProgramAsset(Engine& e, const std::string& path, std::string& text) {
    std::string why;
    // A missing file has an empty why and is passed over silently, so only files that exist but
    // are refused are reported.
    if (readProgramFile(path, text, why)) return true;
    if (!why.empty() && firstReport(e.reported, "program " + path))
        debugPrint("program %s not loaded: %s", path.c_str(), why.c_str());
    return false;
}

// For example, name "water" and extension "vp" give the data folder followed by "water.vp".
std::string assetPath(const Engine& e, const char* name, const char* extension) {
    return e.dataFolder + name + "." + extension;
}

// Compile and link problems are reported on the debugger output: the program is
// still returned, but the author can see why it draws nothing.
void reportShader(GLuint shader, const char* name, const char* kind) {
    // Without the query entry points nothing is reported. The log is cut to 900 bytes.
    if (!ext.glGetShaderiv || !ext.glGetShaderInfoLog) return;
    GLint ok = GL_TRUE;
    ext.glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == GL_TRUE) return;
    char log[900] = {};
    ext.glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    debugPrint("%s.%s does not compile: %s", name, kind, log);
}

// Same as reportShader, for the link status of the whole program.
void reportProgram(GLuint program, const char* name) {
    if (!ext.glGetProgramiv || !ext.glGetProgramInfoLog) return;
    GLint ok = GL_TRUE;
    ext.glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok == GL_TRUE) return;
    char log[900] = {};
    ext.glGetProgramInfoLog(program, sizeof log, nullptr, log);
    debugPrint("program %s does not link: %s", name, log);
}

}  // namespace

// All three are reset to -1 first, so without ARB support each stays "none". A failed dot3 program
// turns normal mapping off. Emboss is turned off only when ARB programs are on and the emboss
// program failed.
void createBuiltinPrograms(Engine& e) {
    e.dot3Program = e.dot3SpecularProgram = e.embossProgram = -1;
    if (arbReady(e)) {
        e.dot3Program = createVertexProgram(kDot3ProgramText);
        e.dot3SpecularProgram = createVertexProgram(kDot3SpecularProgramText);
        e.embossProgram = createVertexProgram(kEmbossProgramText);
    }
    if (e.dot3Program == -1) e.normalMapEnable = false;
    if (e.arbPrograms && e.embossProgram == -1) e.embossEnable = false;
}

// The .fp file is tried only when the .vp file is missing or refused.
int loadArbProgram(Engine& e, const char* name) {
    std::string text;
    if (!readProgramAsset(e, assetPath(e, name, "vp"), text) && !readProgramAsset(e, assetPath(e, name, "fp"), text))
        return -1;
    GLenum target;
    // The header is searched anywhere in the text, vertex first. Text with neither header gives
    // -1.
    if (text.find("!!ARBvp") != std::string::npos)
        target = GL_VERTEX_PROGRAM_ARB;
    else if (text.find("!!ARBfp") != std::string::npos)
        target = GL_FRAGMENT_PROGRAM_ARB;
    else
        return -1;
    // Checked after reading, so a refused file is still reported on a machine without ARB
    // programs.
    if (!arbReady(e)) return -1;
    GLuint program = 0;
    clearGlErrors();
    ext.glGenProgramsARB(1, &program);
    ext.glBindProgramARB(target, program);
    ext.glProgramStringARB(target, GL_PROGRAM_FORMAT_ASCII_ARB, GLsizei(text.size()), text.data());
    // On a compile error both program targets are disabled, and the generated name is still
    // returned.
    if (glGetError() == GL_INVALID_OPERATION) {
        glDisable(GL_VERTEX_PROGRAM_ARB);
        glDisable(GL_FRAGMENT_PROGRAM_ARB);
    }
    return static_cast<int>(program);
}

// Needs the ARB program flag as well as every GLSL entry point called unconditionally below.
int loadGlslProgram(Engine& e, const char* name) {
    if (!e.arbPrograms || !ext.glCreateShader || !ext.glShaderSource || !ext.glCompileShader ||
        !ext.glCreateProgram || !ext.glAttachShader || !ext.glLinkProgram || !ext.glUseProgram)
        return -1;
    std::string fragText, vertText;
    GLuint frag = 0, vert = 0;
    // The fragment shader object is created as soon as its file reads, but its source is given
    // only after the vertex shader has compiled.
    if (readProgramAsset(e, assetPath(e, name, "frag"), fragText)) frag = ext.glCreateShader(GL_FRAGMENT_SHADER);
    if (readProgramAsset(e, assetPath(e, name, "vert"), vertText)) {
        vert = ext.glCreateShader(GL_VERTEX_SHADER);
        const GLchar* src = vertText.data();
        GLint len = GLint(vertText.size());
        ext.glShaderSource(vert, 1, &src, &len);
        ext.glCompileShader(vert);
        reportShader(vert, name, "vert");
    }
    if (frag) {
        const GLchar* src = fragText.data();
        GLint len = GLint(fragText.size());
        ext.glShaderSource(frag, 1, &src, &len);
        ext.glCompileShader(frag);
        reportShader(frag, name, "frag");
    }
    // Neither file could be used (refused as too large): there is nothing to link.
    if (!frag && !vert) return -1;
    // A program with only one stage is linked with just that shader attached.
    GLuint program = ext.glCreateProgram();
    if (vert) ext.glAttachShader(program, vert);
    if (frag) ext.glAttachShader(program, frag);
    ext.glLinkProgram(program);
    reportProgram(program, name);
    // The linked program keeps what it needs: the shader objects would only leak,
    // two for every load.
    for (GLuint shader : {vert, frag}) {
        if (!shader) continue;
        if (ext.glDetachShader) ext.glDetachShader(program, shader);
        if (ext.glDeleteShader) ext.glDeleteShader(shader);
    }
    // Left current for the caller. The program is returned even when reportProgram found a link
    // failure.
    ext.glUseProgram(program);
    return static_cast<int>(program);
}

// Binds the program to its target and sets local parameter 0 without enabling the target. The
// binding stays changed after the call.
void setProgramParameter(Engine& e, bool vertex, int program, float x, float y, float z, float w) {
    if (!arbReady(e) || program == -1) return;
    GLenum target = vertex ? GL_VERTEX_PROGRAM_ARB : GL_FRAGMENT_PROGRAM_ARB;
    ext.glBindProgramARB(target, GLuint(program));
    ext.glProgramLocalParameter4fARB(target, 0, x, y, z, w);
}

// Like setProgramParameter, but the target is enabled first, so the program draws from here on.
void bindProgramWithParameter(Engine& e, bool vertex, int program, float x, float y, float z, float w) {
    if (!arbReady(e) || program == -1) return;
    GLenum target = vertex ? GL_VERTEX_PROGRAM_ARB : GL_FRAGMENT_PROGRAM_ARB;
    glEnable(target);
    ext.glBindProgramARB(target, GLuint(program));
    ext.glProgramLocalParameter4fARB(target, 0, x, y, z, w);
}
