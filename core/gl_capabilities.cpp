// The extension entry points and the capability decisions made from the driver's
// extension strings.
#include "core/gl_capabilities.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdio>
#include <cstring>

#include "core/engine.h"
#include "core/gl_entry.h"
#include "platform/platform.h"

// The one table behind the extern declaration in gl_entry.h, filled by loadExtensions.
GLEntryPoints ext;

namespace {

// A plain substring search: a name that is a prefix of a longer extension name also matches, and a
// null list matches nothing.
bool has(const char* extensions, const char* name) {
    return extensions && strstr(extensions, name) != nullptr;
}

template <class F>
void fetch(F& fn, const char* name) {
    // A procedure the platform cannot supply leaves the member null; later checks read that as
    // absent.
    fn = reinterpret_cast<F>(platform::glProc(name));
}

}  // namespace

const char* swapControlExtension(const char* platformExt) {
    // The order the platform's swap-interval call tries them in.
    for (const char* name : {"GLX_EXT_swap_control", "GLX_MESA_swap_control", "GLX_SGI_swap_control"})
        if (has(platformExt, name)) return name;
    // No variant listed: ext.swapControl is then false.
    return nullptr;
}

bool anisotropyStalls(const char* renderer, const char* version) {
    // Only llvmpipe renderers are suspect; every other renderer returns false at once.
    if (!renderer || !strstr(renderer, "llvmpipe")) return false;
    const char* mesa = version ? strstr(version, "Mesa ") : nullptr;
    int major = 0, minor = 0;
    // The numbers after "Mesa " decide. Mesa 25.0 gives true, and 25.1 or 26.0 give false. A
    // missing tag or unparsable number counts as stalling, which keeps anisotropy off.
    if (!mesa || sscanf(mesa + 5, "%d.%d", &major, &minor) != 2) return true;   // unknown: assume the old one
    return major < 25 || (major == 25 && minor < 1);
}

void applyCapabilities(Engine& e, const char* E, const char* platformExt, int maxTextureSize, const char* renderer,
                       const char* version) {
    // Every engine switch here can only be turned off: one already false stays false whatever the
    // strings list.
    if (e.arbPrograms) e.arbPrograms = has(E, "GL_ARB_fragment_program") && has(E, "GL_ARB_vertex_program");
    // Swap control follows the platform string alone, with no engine switch gating it.
    ext.swapControlExtension = swapControlExtension(platformExt);
    ext.swapControl = ext.swapControlExtension != nullptr;
    if (e.multisample) e.multisample = has(E, "GL_ARB_multisample");
    if (e.bufferObjects) e.bufferObjects = has(E, "GL_ARB_vertex_buffer_object");
    if (e.framebufferObjects) e.framebufferObjects = has(E, "GL_ARB_framebuffer_object");
    // Availability is decided apart from the switch, so anisotropyLevel drops to 0 when
    // unavailable even if e.anisotropic was already off.
    bool aniso = has(E, "GL_EXT_texture_filter_anisotropic") && !anisotropyStalls(renderer, version);
    if (e.anisotropic) e.anisotropic = aniso;
    if (!aniso) e.anisotropyLevel = 0;
    // Depends on arbPrograms as decided two statements up, so that line must stay first.
    if (e.normalMapEnable)
        e.normalMapEnable = e.arbPrograms && has(E, "GL_ARB_texture_env_combine") &&
                            has(E, "GL_ARB_texture_env_dot3") && has(E, "GL_EXT_secondary_color");
    // Only lowers the limit. A driver maximum of 16384 against an engine 4096 keeps 4096, and 2048
    // lowers it to 2048. Any value stored here is under the current int16_t value, so the cast
    // fits.
    if (maxTextureSize < e.maxTextureSize) e.maxTextureSize = static_cast<int16_t>(maxTextureSize);
}

// Reads the driver strings and limits, decides the switches, then fetches entry points. The buffer
// and framebuffer switches are revised after fetching, so an extension that is listed but lacks a
// procedure is still turned off. Returns 1 on every path.
int loadExtensions(Engine& e) {
    platform::makeContextCurrent();
    const char* E = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    GLint units = 0, maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    applyCapabilities(e, E, platform::platformExtensions(), maxSize, renderer, version);

    fetch(ext.glGenBuffersARB, "glGenBuffersARB");
    fetch(ext.glBindBufferARB, "glBindBufferARB");
    fetch(ext.glBufferDataARB, "glBufferDataARB");
    fetch(ext.glDeleteBuffersARB, "glDeleteBuffersARB");
    fetch(ext.glBufferSubDataARB, "glBufferSubDataARB");
    // A capability is used only with every entry point it calls.
    if (!ext.glGenBuffersARB || !ext.glBindBufferARB || !ext.glBufferDataARB || !ext.glBufferSubDataARB ||
        !ext.glDeleteBuffersARB)
        e.bufferObjects = false;
    // Without the extension these stay null. gl_state.cpp then works on unit 0 only.
    if (has(E, "GL_ARB_multitexture")) {
        fetch(ext.glMultiTexCoord1fvARB, "glMultiTexCoord1fvARB");
        fetch(ext.glMultiTexCoord2fvARB, "glMultiTexCoord2fvARB");
        fetch(ext.glMultiTexCoord2fARB, "glMultiTexCoord2fARB");
        fetch(ext.glMultiTexCoord3fvARB, "glMultiTexCoord3fvARB");
        fetch(ext.glActiveTextureARB, "glActiveTextureARB");
        fetch(ext.glClientActiveTextureARB, "glClientActiveTextureARB");
    }
    // The ARB program and both GLSL name sets are fetched only while arbPrograms survived the
    // extension check.
    if (e.arbPrograms) {
        fetch(ext.glGenProgramsARB, "glGenProgramsARB");
        fetch(ext.glBindProgramARB, "glBindProgramARB");
        fetch(ext.glProgramStringARB, "glProgramStringARB");
        fetch(ext.glProgramLocalParameter4fARB, "glProgramLocalParameter4fARB");
        fetch(ext.glDeleteProgramsARB, "glDeleteProgramsARB");
        fetch(ext.glAttachShader, "glAttachShader");
        fetch(ext.glCompileShader, "glCompileShader");
        fetch(ext.glCreateProgram, "glCreateProgram");
        fetch(ext.glCreateShader, "glCreateShader");
        fetch(ext.glDeleteShader, "glDeleteShader");
        fetch(ext.glDetachShader, "glDetachShader");
        fetch(ext.glLinkProgram, "glLinkProgram");
        fetch(ext.glShaderSource, "glShaderSource");
        fetch(ext.glUseProgram, "glUseProgram");
        fetch(ext.glGetUniformLocation, "glGetUniformLocation");
        fetch(ext.glUniform1i, "glUniform1i");
        fetch(ext.glUniform1f, "glUniform1f");
        fetch(ext.glUniform2f, "glUniform2f");
        fetch(ext.glUniform3f, "glUniform3f");
        fetch(ext.glUniform4f, "glUniform4f");
        fetch(ext.glGetShaderiv, "glGetShaderiv");
        fetch(ext.glGetShaderInfoLog, "glGetShaderInfoLog");
        fetch(ext.glGetProgramiv, "glGetProgramiv");
        fetch(ext.glGetProgramInfoLog, "glGetProgramInfoLog");
        fetch(ext.glDeleteProgram, "glDeleteProgram");
        fetch(ext.glCreateProgramObjectARB, "glCreateProgramObjectARB");
        fetch(ext.glUseProgramObjectARB, "glUseProgramObjectARB");
        fetch(ext.glCreateShaderObjectARB, "glCreateShaderObjectARB");
        fetch(ext.glShaderSourceARB, "glShaderSourceARB");
        fetch(ext.glCompileShaderARB, "glCompileShaderARB");
        fetch(ext.glGetObjectParameterivARB, "glGetObjectParameterivARB");
        fetch(ext.glAttachObjectARB, "glAttachObjectARB");
        fetch(ext.glGetInfoLogARB, "glGetInfoLogARB");
        fetch(ext.glLinkProgramARB, "glLinkProgramARB");
        fetch(ext.glGetUniformLocationARB, "glGetUniformLocationARB");
        fetch(ext.glUniform1iARB, "glUniform1iARB");
        fetch(ext.glUniform1fARB, "glUniform1fARB");
        fetch(ext.glUniform2fARB, "glUniform2fARB");
    }
    // Framebuffer and point-parameter procedures are fetched whatever the strings say; a missing
    // one only clears the switch below.
    fetch(ext.glFramebufferTexture2D, "glFramebufferTexture2D");
    fetch(ext.glGenFramebuffers, "glGenFramebuffers");
    fetch(ext.glBindFramebuffer, "glBindFramebuffer");
    fetch(ext.glGenRenderbuffers, "glGenRenderbuffers");
    fetch(ext.glBindRenderbuffer, "glBindRenderbuffer");
    fetch(ext.glRenderbufferStorage, "glRenderbufferStorage");
    fetch(ext.glFramebufferRenderbuffer, "glFramebufferRenderbuffer");
    fetch(ext.glDeleteRenderbuffers, "glDeleteRenderbuffers");
    fetch(ext.glDeleteFramebuffers, "glDeleteFramebuffers");
    fetch(ext.glCheckFramebufferStatus, "glCheckFramebufferStatus");
    fetch(ext.glPointParameterfv, "glPointParameterfv");
    fetch(ext.glPointParameterf, "glPointParameterf");
    if (!ext.glGenFramebuffers || !ext.glBindFramebuffer || !ext.glFramebufferRenderbuffer ||
        !ext.glGenRenderbuffers || !ext.glBindRenderbuffer || !ext.glRenderbufferStorage ||
        !ext.glCheckFramebufferStatus || !ext.glDeleteFramebuffers || !ext.glDeleteRenderbuffers)
        e.framebufferObjects = false;

    // GL multisampling is set to match the decision, and the NV filter hint is set to fastest when
    // offered.
    if (e.multisample) {
        glEnable(GL_MULTISAMPLE_ARB);
        if (has(E, "GL_NV_multisample_filter_hint")) glHint(GL_MULTISAMPLE_FILTER_HINT_NV, GL_FASTEST);
    } else {
        glDisable(GL_MULTISAMPLE_ARB);
    }
    // The secondary-colour procedures are fetched only while normal maps stayed on; the first
    // comes from its EXT-suffixed name.
    if (e.normalMapEnable) {
        fetch(ext.glSecondaryColor3fv, "glSecondaryColor3fvEXT");
        fetch(ext.glSecondaryColorPointerEXT, "glSecondaryColorPointerEXT");
    }

    // One line per decision, so a user on a strange driver sees what was chosen.
    debugPrint("multisample: %s, %d samples", e.multisample ? "on" : "off", e.sampleCount);
    // Samples given reads 0 whenever multisampling ended up off.
    debugPrint("multisample: %d samples asked, %d given", e.samplesAsked, e.multisample ? e.sampleCount : 0);
    debugPrint("buffer objects: %s", e.bufferObjects ? "on, particles, water and fluid stream their vertices through them"
                                                     : "off, particles, water and fluid draw from client arrays");
    debugPrint("framebuffer objects: %s",
               e.framebufferObjects ? "on, glow and bloom work in one without multisampling"
                                    : "off, glow and bloom work in a corner of the back buffer");
    // Recomputed only for the log, to say why anisotropy is off on a driver that lists the
    // extension.
    const bool stalls = has(E, "GL_EXT_texture_filter_anisotropic") && anisotropyStalls(renderer, version);
    debugPrint("anisotropic filtering: %s, level %d%s", e.anisotropic ? "on" : "off", e.anisotropyLevel,
               stalls ? " (this llvmpipe's anisotropic sampler can stall for minutes)" : "");
    debugPrint("ARB programs: %s; normal maps: %s", e.arbPrograms ? "on" : "off",
               e.normalMapEnable ? "on" : "off");
    return 1;
}
