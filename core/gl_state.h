// A compare-then-set copy of the GL states that objects and effects switch, so a
// request for what is already set costs no GL call. Everything that switches these
// states goes through here; code that changes them behind the cache's back (a
// glPushAttrib/glPopAttrib pair, a library call) calls resyncGlState afterwards.
// One cache per GL context, kept in the engine record; render thread only.
#pragma once

#include <GL/gl.h>

#include <cstdint>

// Capabilities of glEnable/glDisable that are not per texture unit.
enum GlSwitch : uint8_t {
    kGlBlend, kGlCullFace, kGlDepthTest, kGlAlphaTest, kGlLighting, kGlFog, kGlColorMaterial,
    kGlStencilTest, kGlPolygonOffsetFill, kGlMultisample, kGlNormalize, kGlSwitchCount
};

// Capabilities of the active texture unit.
enum GlUnitSwitch : uint8_t {
    kGlTexture2D, kGlTextureCube, kGlTexGenS, kGlTexGenT, kGlTexGenR, kGlUnitSwitchCount
};

// Client arrays; the texture-coordinate array is the client-active unit's.
enum GlArray : uint8_t { kGlVertexArray, kGlNormalArray, kGlColorArray, kGlTexCoordArray, kGlArrayCount };

constexpr int kGlCachedUnits = 4;

struct GlStateCache {
    // Each state is either known (the GL value is the cached one) or unknown, in
    // which case the next request issues its call whatever the value.
    uint32_t switchOn = 0, switchKnown = 0;
    struct Unit {
        uint8_t on = 0, known = 0;       // GlUnitSwitch bits
        uint8_t clientOn = 0;            // texture-coordinate array enabled
        bool clientKnown = false;
        GLint envMode = -1;              // -1 unknown
    } units[kGlCachedUnits];
    uint8_t arraysOn = 0, arraysKnown = 0;   // vertex, normal, colour arrays
    int activeUnit = -1, clientUnit = -1;
    GLenum blendSrc = 0, blendDst = 0;
    bool blendKnown = false;
    int depthMask = -1;                  // GL_TRUE / GL_FALSE, -1 unknown
    GLenum depthFunc = 0, cullFace = 0, frontFace = 0, shadeModel = 0, alphaFunc = 0;
    float alphaRef = 0;
    bool alphaKnown = false;
    // GL calls issued and skipped since the counters were last read (benchmarks, tests).
    uint32_t issued = 0, skipped = 0;
};

// Every state unknown: the next request of each issues its call.
void resyncGlState(GlStateCache& s);

void setSwitch(GlStateCache& s, GlSwitch which, bool on);
// Whether the switch is on: the cached value, or GL's (then cached) when unknown. For
// a pass that turns a state off for itself and must give back what it found.
bool switchIsOn(GlStateCache& s, GlSwitch which);
void setBlendFunc(GlStateCache& s, GLenum src, GLenum dst);
void setDepthMask(GlStateCache& s, bool write);
void setDepthFunc(GlStateCache& s, GLenum func);
void setCullFace(GlStateCache& s, GLenum face);
void setFrontFace(GlStateCache& s, GLenum mode);
void setShadeModel(GlStateCache& s, GLenum mode);
void setAlphaFunc(GlStateCache& s, GLenum func, float ref);

// Texture units (0-based). Without multitexture only unit 0 exists and selecting
// another one does nothing.
void setActiveTexture(GlStateCache& s, int unit);
void setClientTexture(GlStateCache& s, int unit);
void setUnitSwitch(GlStateCache& s, GlUnitSwitch which, bool on);   // active unit
void setTexEnvMode(GlStateCache& s, GLint mode);                    // active unit
void setClientArray(GlStateCache& s, GlArray which, bool on);

// Reads every cached state back from GL and says whether the cache agreed (tests and
// the debug-build sanity pass); the cache keeps its values.
bool glStateAgrees(const GlStateCache& s);
