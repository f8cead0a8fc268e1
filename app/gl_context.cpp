#include "app/gl_context.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

#include <cstring>

#include "app/engine.h"
#include "app/gl_entry.h"
#include "assets/font.h"
#include "assets/programs.h"
#include "assets/texture_table.h"
#include "platform/platform.h"
#include "scene/object.h"

GLEntryPoints ext;

namespace {

bool has(const char* extensions, const char* name) {
    return extensions && strstr(extensions, name) != nullptr;
}

template <class F>
void fetch(F& fn, const char* name) {
    fn = reinterpret_cast<F>(platform::glProc(name));
}

}  // namespace

bool createWindowAndContext(Engine& e, int left, int top, int width, int height, bool visible) {
    platform::WindowRequest request;
    request.left = left;
    request.top = top;
    request.width = width;
    request.height = height;
    request.samples = e.multisample ? e.sampleCount : 0;
    request.visible = visible;
    platform::WindowResult win = platform::openWindow(request);
    if (!win.ok) return false;
    e.hasContext = true;
    e.width = static_cast<int16_t>(width);
    e.height = static_cast<int16_t>(height);
    e.windowLeft = static_cast<int16_t>(left);
    e.windowTop = static_cast<int16_t>(top);
    if (!win.multisample) e.multisample = false;
    // Drivers may round the request up (llvmpipe gives 4 for 2): keep what we got.
    e.sampleCount = win.samples;

    glFrontFace(GL_CW);
    glEnable(GL_CULL_FACE);
    glPolygonMode(GL_FRONT, GL_FILL);
    glCullFace(GL_BACK);
    glClearColor(0, 0, 0, 1);
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_ALPHA_TEST);
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glClearDepth(1.0);
    glClearStencil(0);
    glShadeModel(GL_FLAT);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glDisable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_AUTO_NORMAL);
    glEnable(GL_NORMALIZE);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glLineWidth(1.0f);

    loadExtensions(e);

    if (ext.swapControl) platform::setSwapInterval(e.swapInterval ? 1 : 0);

    applyFogAndClear(e);
    resizeViewport(e, 0, -1, -1);

    deleteAllTextures(e);
    loadFont(e);
    createBuiltinPrograms(e);

    e.frameDelay = 0;
    e.framesThisSecond = 0;
    e.frameRate = 0;
    platform::showWindow();
    return true;
}

void applyCapabilities(Engine& e, const char* E, const char* platformExt, int maxTextureSize) {
    if (e.arbPrograms) e.arbPrograms = has(E, "GL_ARB_fragment_program") && has(E, "GL_ARB_vertex_program");
    ext.swapControl = has(platformExt, "GLX_EXT_swap_control");
    if (e.multisample) e.multisample = has(E, "GL_ARB_multisample");
    bool aniso = has(E, "GL_EXT_texture_filter_anisotropic");
    if (e.anisotropic) e.anisotropic = aniso;
    if (!aniso) e.anisotropyLevel = 0;
    if (e.normalMapEnable)
        e.normalMapEnable = e.arbPrograms && has(E, "GL_ARB_texture_env_combine") &&
                            has(E, "GL_ARB_texture_env_dot3") && has(E, "GL_EXT_secondary_color");
    if (maxTextureSize < e.maxTextureSize) e.maxTextureSize = static_cast<int16_t>(maxTextureSize);
}

int loadExtensions(Engine& e) {
    platform::makeContextCurrent();
    const char* E = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    GLint units = 0, maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    applyCapabilities(e, E, platform::platformExtensions(), maxSize);

    fetch(ext.glGenBuffersARB, "glGenBuffersARB");
    fetch(ext.glBindBufferARB, "glBindBufferARB");
    fetch(ext.glBufferDataARB, "glBufferDataARB");
    fetch(ext.glDeleteBuffersARB, "glDeleteBuffersARB");
    if (has(E, "GL_ARB_multitexture")) {
        fetch(ext.glMultiTexCoord1fvARB, "glMultiTexCoord1fvARB");
        fetch(ext.glMultiTexCoord2fvARB, "glMultiTexCoord2fvARB");
        fetch(ext.glMultiTexCoord2fARB, "glMultiTexCoord2fARB");
        fetch(ext.glMultiTexCoord3fvARB, "glMultiTexCoord3fvARB");
        fetch(ext.glActiveTextureARB, "glActiveTextureARB");
        fetch(ext.glClientActiveTextureARB, "glClientActiveTextureARB");
    }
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

    if (e.multisample) {
        glEnable(GL_MULTISAMPLE_ARB);
        if (has(E, "GL_NV_multisample_filter_hint")) glHint(GL_MULTISAMPLE_FILTER_HINT_NV, GL_FASTEST);
    } else {
        glDisable(GL_MULTISAMPLE_ARB);
    }
    if (e.normalMapEnable) {
        fetch(ext.glSecondaryColor3fv, "glSecondaryColor3fvEXT");
        fetch(ext.glSecondaryColorPointerEXT, "glSecondaryColorPointerEXT");
    }

    // One line per decision, so a user on a strange driver sees what was chosen.
    debugPrint("multisample: %s, %d samples", e.multisample ? "on" : "off", e.sampleCount);
    debugPrint("anisotropic filtering: %s, level %d", e.anisotropic ? "on" : "off", e.anisotropyLevel);
    debugPrint("ARB programs: %s; normal maps: %s; swap control: %s", e.arbPrograms ? "on" : "off",
               e.normalMapEnable ? "on" : "off", ext.swapControl ? "on" : "off");
    return 1;
}

void setProjection(Engine& e, float nearPlane, float farPlane, float fov) {
    e.fov = fov == 0.0f ? 60.0f : fov;
    e.nearPlane = nearPlane < 1.0f ? 1.0f : nearPlane;
    e.farPlane = farPlane;
    if (e.hasContext) {
        // A minimised window has no height: keep a usable aspect.
        float h = e.height > 0 ? float(e.height) : 1.0f;
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluPerspective(e.fov, float(e.width) / h, e.nearPlane, e.farPlane);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }
    markAllDirty(e);
}

void resizeViewport(Engine& e, float aspect, int width, int height) {
    if (!e.hasContext) return;
    platform::makeContextCurrent();
    if (width >= 0 && height >= 0) {
        e.width = static_cast<int16_t>(width);
        e.height = static_cast<int16_t>(height);
    } else if (platform::windowExists()) {
        int w, h;
        platform::clientSize(w, h);
        e.width = static_cast<int16_t>(w);
        e.height = static_cast<int16_t>(h);
    }
    glViewport(0, 0, e.width, e.height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    float h = e.height > 0 ? float(e.height) : 1.0f;
    gluPerspective(e.fov, aspect != 0.0f ? aspect : float(e.width) / h, e.nearPlane, e.farPlane);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    GLint vp[4];
    glGetIntegerv(GL_VIEWPORT, vp);
    for (int i = 0; i < 4; ++i) e.viewport[i] = vp[i];
    markAllDirty(e);
}

int applyFogAndClear(Engine& e) {
    setProjection(e, e.nearPlane, e.farPlane, e.fov);
    e.fogActive = e.fogStart != e.fogEnd;
    if (e.hasContext) {
        if (e.fogActive) {
            GLfloat colour[4] = {e.clearColour[0], e.clearColour[1], e.clearColour[2], 0};
            glFogi(GL_FOG_MODE, GL_LINEAR);
            glFogf(GL_FOG_START, e.fogStart);
            glFogf(GL_FOG_END, e.fogEnd);
            glFogf(GL_FOG_DENSITY, 0.035f);
            glFogfv(GL_FOG_COLOR, colour);
            glHint(GL_FOG_HINT, GL_DONT_CARE);
            glEnable(GL_FOG);
        } else {
            glDisable(GL_FOG);
        }
        glClearColor(e.clearColour[0], e.clearColour[1], e.clearColour[2], 0);
        glClearStencil(0);
    }
    return 1;
}

void setClearColour(Engine& e, float r, float g, float b, float a) {
    e.clearColour = {r, g, b, a};
    if (e.hasContext) {
        glDrawBuffer(GL_BACK);
        glClearColor(r, g, b, a);
    }
    if (e.fogActive) applyFogAndClear(e);
}

void markAllDirty(Engine& e) {
    e.viewChanged = true;
    for (int i = 0; i < e.counts[kObjectCount]; ++i)
        if (cObject* o = e.objects.at(i)) o->dirty = true;
}

void destroyWindowAndContext(Engine& e) {
    platform::releaseContext();
    platform::closeWindow();
    e.hasContext = false;
}
