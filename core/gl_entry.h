// The extension entry-point table, filled once by loadExtensions after the context
// exists. A member that was not obtained stays null and is never called.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

// One function pointer per extension procedure, plus the swap-control decision. Every member
// starts null or false, so an unfetched procedure reads as absent.
struct GLEntryPoints {
    // buffers
    PFNGLGENBUFFERSARBPROC glGenBuffersARB = nullptr;
    // All five are required: loadExtensions clears Engine::bufferObjects if any is null.
    // gl_buffers.cpp relies on that switch, and releaseStreamBuffer also checks glDeleteBuffersARB
    // itself.
    PFNGLBINDBUFFERARBPROC glBindBufferARB = nullptr;
    PFNGLBUFFERDATAARBPROC glBufferDataARB = nullptr;
    PFNGLBUFFERSUBDATAARBPROC glBufferSubDataARB = nullptr;
    PFNGLDELETEBUFFERSARBPROC glDeleteBuffersARB = nullptr;
    // swap control: the platform's swap-interval call, through the extension named
    // here (null: none offered)
    bool swapControl = false;
    // Holds the first of the EXT, MESA and SGI names present; swapControl is just whether this is
    // non-null.
    const char* swapControlExtension = nullptr;
    // multitexture
    PFNGLMULTITEXCOORD1FVARBPROC glMultiTexCoord1fvARB = nullptr;
    // Fetched only when GL_ARB_multitexture is listed. gl_state.cpp reads a null
    // glActiveTextureARB as one texture unit and a null glClientActiveTextureARB as one client
    // unit.
    PFNGLMULTITEXCOORD2FVARBPROC glMultiTexCoord2fvARB = nullptr;
    PFNGLMULTITEXCOORD2FARBPROC glMultiTexCoord2fARB = nullptr;
    PFNGLMULTITEXCOORD3FVARBPROC glMultiTexCoord3fvARB = nullptr;
    PFNGLACTIVETEXTUREARBPROC glActiveTextureARB = nullptr;
    PFNGLCLIENTACTIVETEXTUREARBPROC glClientActiveTextureARB = nullptr;
    // ARB programs
    PFNGLGENPROGRAMSARBPROC glGenProgramsARB = nullptr;
    // Fetched only while Engine::arbPrograms holds after its extension check, as are both GLSL
    // sets below.
    PFNGLBINDPROGRAMARBPROC glBindProgramARB = nullptr;
    PFNGLPROGRAMSTRINGARBPROC glProgramStringARB = nullptr;
    PFNGLPROGRAMLOCALPARAMETER4FARBPROC glProgramLocalParameter4fARB = nullptr;
    PFNGLDELETEPROGRAMSARBPROC glDeleteProgramsARB = nullptr;
    // GLSL (core names)
    PFNGLATTACHSHADERPROC glAttachShader = nullptr;
    // Both the core and the ARB-object GLSL names are fetched, and either set can come back partly
    // null.
    PFNGLCOMPILESHADERPROC glCompileShader = nullptr;
    PFNGLCREATEPROGRAMPROC glCreateProgram = nullptr;
    PFNGLCREATESHADERPROC glCreateShader = nullptr;
    PFNGLDELETESHADERPROC glDeleteShader = nullptr;
    PFNGLDETACHSHADERPROC glDetachShader = nullptr;
    PFNGLLINKPROGRAMPROC glLinkProgram = nullptr;
    PFNGLSHADERSOURCEPROC glShaderSource = nullptr;
    PFNGLUSEPROGRAMPROC glUseProgram = nullptr;
    PFNGLGETUNIFORMLOCATIONPROC glGetUniformLocation = nullptr;
    PFNGLUNIFORM1IPROC glUniform1i = nullptr;
    PFNGLUNIFORM1FPROC glUniform1f = nullptr;
    PFNGLUNIFORM2FPROC glUniform2f = nullptr;
    PFNGLUNIFORM3FPROC glUniform3f = nullptr;
    PFNGLUNIFORM4FPROC glUniform4f = nullptr;
    PFNGLGETSHADERIVPROC glGetShaderiv = nullptr;
    PFNGLGETSHADERINFOLOGPROC glGetShaderInfoLog = nullptr;
    PFNGLGETPROGRAMIVPROC glGetProgramiv = nullptr;
    PFNGLGETPROGRAMINFOLOGPROC glGetProgramInfoLog = nullptr;
    PFNGLDELETEPROGRAMPROC glDeleteProgram = nullptr;
    // GLSL (ARB object names)
    PFNGLCREATEPROGRAMOBJECTARBPROC glCreateProgramObjectARB = nullptr;
    PFNGLUSEPROGRAMOBJECTARBPROC glUseProgramObjectARB = nullptr;
    PFNGLCREATESHADEROBJECTARBPROC glCreateShaderObjectARB = nullptr;
    PFNGLSHADERSOURCEARBPROC glShaderSourceARB = nullptr;
    PFNGLCOMPILESHADERARBPROC glCompileShaderARB = nullptr;
    PFNGLGETOBJECTPARAMETERIVARBPROC glGetObjectParameterivARB = nullptr;
    PFNGLATTACHOBJECTARBPROC glAttachObjectARB = nullptr;
    PFNGLGETINFOLOGARBPROC glGetInfoLogARB = nullptr;
    PFNGLLINKPROGRAMARBPROC glLinkProgramARB = nullptr;
    PFNGLGETUNIFORMLOCATIONARBPROC glGetUniformLocationARB = nullptr;
    PFNGLUNIFORM1IARBPROC glUniform1iARB = nullptr;
    PFNGLUNIFORM1FARBPROC glUniform1fARB = nullptr;
    PFNGLUNIFORM2FARBPROC glUniform2fARB = nullptr;
    // framebuffers and point sprites
    PFNGLFRAMEBUFFERTEXTURE2DPROC glFramebufferTexture2D = nullptr;
    // Fetched on every driver. All the framebuffer members except glFramebufferTexture2D must be
    // present, or Engine::framebufferObjects is cleared.
    PFNGLGENFRAMEBUFFERSPROC glGenFramebuffers = nullptr;
    PFNGLBINDFRAMEBUFFERPROC glBindFramebuffer = nullptr;
    PFNGLGENRENDERBUFFERSPROC glGenRenderbuffers = nullptr;
    PFNGLBINDRENDERBUFFERPROC glBindRenderbuffer = nullptr;
    PFNGLRENDERBUFFERSTORAGEPROC glRenderbufferStorage = nullptr;
    PFNGLFRAMEBUFFERRENDERBUFFERPROC glFramebufferRenderbuffer = nullptr;
    PFNGLDELETERENDERBUFFERSPROC glDeleteRenderbuffers = nullptr;
    PFNGLDELETEFRAMEBUFFERSPROC glDeleteFramebuffers = nullptr;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC glCheckFramebufferStatus = nullptr;
    // Fetched on every driver, and no capability switch depends on them.
    PFNGLPOINTPARAMETERFVPROC glPointParameterfv = nullptr;
    PFNGLPOINTPARAMETERFPROC glPointParameterf = nullptr;
    // secondary colour (normal maps)
    PFNGLSECONDARYCOLOR3FVPROC glSecondaryColor3fv = nullptr;
    // Fetched only while normal maps stay enabled; glSecondaryColor3fv holds the EXT-suffixed
    // procedure.
    PFNGLSECONDARYCOLORPOINTEREXTPROC glSecondaryColorPointerEXT = nullptr;
};

// Defined once in gl_capabilities.cpp; all GL code reads procedures through this.
extern GLEntryPoints ext;
