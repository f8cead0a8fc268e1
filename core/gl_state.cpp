/*
 * Shadows fixed-function GL state so a setter calls GL only when its cached value is unknown or
 * differs, counting issued and skipped calls. Global switches and client arrays live in bit masks
 * paired with known masks. Per-unit state lives in a small array indexed by the active unit; units
 * beyond it are always issued and never recorded. resyncGlState forgets everything while keeping
 * the counters, and glStateAgrees queries the driver against each known entry, then restores the
 * active units.
 */
#include "core/gl_state.h"

#include <GL/glext.h>

#include "core/gl_entry.h"

namespace {

// Index i of each table is the GL capability behind bit i of the matching on and known masks, so
// the order must follow the enum.
constexpr GLenum kSwitchCap[kGlSwitchCount] = {
    GL_BLEND, GL_CULL_FACE, GL_DEPTH_TEST, GL_ALPHA_TEST, GL_LIGHTING, GL_FOG, GL_COLOR_MATERIAL,
    GL_STENCIL_TEST, GL_POLYGON_OFFSET_FILL, GL_MULTISAMPLE_ARB, GL_NORMALIZE};
constexpr GLenum kUnitCap[kGlUnitSwitchCount] = {GL_TEXTURE_2D, GL_TEXTURE_CUBE_MAP, GL_TEXTURE_GEN_S,
                                                 GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R};
constexpr GLenum kArrayCap[kGlArrayCount] = {GL_VERTEX_ARRAY, GL_NORMAL_ARRAY, GL_COLOR_ARRAY,
                                             GL_TEXTURE_COORD_ARRAY};

// True when the call is needed; counts it either way.
bool differs(GlStateCache& s, bool same) {
    if (same) {
        ++s.skipped;
        return false;
    }
    ++s.issued;
    return true;
}

// Bit i of mask, as a bool.
bool bit(uint32_t mask, int i) { return (mask >> i) & 1u; }

template <class Mask>
void setBit(Mask& mask, int i, bool on) {
    // Sets or clears bit i, cast back to the mask's own width.
    mask = static_cast<Mask>(on ? mask | (1u << i) : mask & ~(1u << i));
}

bool multitexture() { return ext.glActiveTextureARB != nullptr; }

// Unit whose per-unit state the next call changes; units beyond the cache are
// never cached (always issued).
GlStateCache::Unit* activeUnit(GlStateCache& s) {
    // A negative activeUnit means unknown, and then, as for a unit at or past kGlCachedUnits,
    // there is no slot.
    int u = s.activeUnit < 0 ? 0 : s.activeUnit;
    return s.activeUnit >= 0 && u < kGlCachedUnits ? &s.units[u] : nullptr;
}

}  // namespace

void resyncGlState(GlStateCache& s) {
    uint32_t issued = s.issued, skipped = s.skipped;
    // The counters survive, so statistics span resyncs; all other fields go back to their
    // defaults, so the next setter of each state calls GL.
    s = GlStateCache{};
    s.issued = issued;
    s.skipped = skipped;
}

void setSwitch(GlStateCache& s, GlSwitch which, bool on) {
    // Issued when the bit is unknown or holds the other value. After a resync the first enable of
    // a switch is issued and an immediate repeat is skipped.
    if (!differs(s, bit(s.switchKnown, which) && bit(s.switchOn, which) == on)) return;
    (on ? glEnable : glDisable)(kSwitchCap[which]);
    setBit(s.switchKnown, which, true);
    setBit(s.switchOn, which, on);
}

bool switchIsOn(GlStateCache& s, GlSwitch which) {
    if (!bit(s.switchKnown, which)) {
        // An unknown switch is read from the driver once, then cached; this read counts as neither
        // issued nor skipped.
        setBit(s.switchOn, which, glIsEnabled(kSwitchCap[which]) == GL_TRUE);
        setBit(s.switchKnown, which, true);
    }
    return bit(s.switchOn, which);
}

void setBlendFunc(GlStateCache& s, GLenum src, GLenum dst) {
    if (!differs(s, s.blendKnown && s.blendSrc == src && s.blendDst == dst)) return;
    glBlendFunc(src, dst);
    s.blendKnown = true;
    s.blendSrc = src;
    s.blendDst = dst;
}

void setDepthMask(GlStateCache& s, bool write) {
    const int v = write ? GL_TRUE : GL_FALSE;
    if (!differs(s, s.depthMask == v)) return;
    glDepthMask(static_cast<GLboolean>(v));
    s.depthMask = v;
}

void setDepthFunc(GlStateCache& s, GLenum func) {
    if (!differs(s, s.depthFunc == func)) return;
    glDepthFunc(func);
    s.depthFunc = func;
}

void setCullFace(GlStateCache& s, GLenum face) {
    if (!differs(s, s.cullFace == face)) return;
    glCullFace(face);
    s.cullFace = face;
}

void setFrontFace(GlStateCache& s, GLenum mode) {
    if (!differs(s, s.frontFace == mode)) return;
    glFrontFace(mode);
    s.frontFace = mode;
}

void setShadeModel(GlStateCache& s, GLenum mode) {
    if (!differs(s, s.shadeModel == mode)) return;
    glShadeModel(mode);
    s.shadeModel = mode;
}

void setAlphaFunc(GlStateCache& s, GLenum func, float ref) {
    if (!differs(s, s.alphaKnown && s.alphaFunc == func && s.alphaRef == ref)) return;
    glAlphaFunc(func, ref);
    s.alphaKnown = true;
    s.alphaFunc = func;
    s.alphaRef = ref;
}

void setActiveTexture(GlStateCache& s, int unit) {
    // Without multitexture only unit 0 exists, so nothing is called or counted.
    if (!multitexture()) {
        s.activeUnit = 0;
        return;
    }
    if (!differs(s, s.activeUnit == unit)) return;
    ext.glActiveTextureARB(static_cast<GLenum>(GL_TEXTURE0 + unit));
    s.activeUnit = unit;
}

void setClientTexture(GlStateCache& s, int unit) {
    if (!ext.glClientActiveTextureARB) {
        s.clientUnit = 0;
        return;
    }
    if (!differs(s, s.clientUnit == unit)) return;
    ext.glClientActiveTextureARB(static_cast<GLenum>(GL_TEXTURE0 + unit));
    s.clientUnit = unit;
}

void setUnitSwitch(GlStateCache& s, GlUnitSwitch which, bool on) {
    GlStateCache::Unit* u = activeUnit(s);
    // With no cached slot the test is false, so the call always goes out and nothing is recorded.
    if (!differs(s, u && bit(u->known, which) && bit(u->on, which) == on)) return;
    (on ? glEnable : glDisable)(kUnitCap[which]);
    if (!u) return;
    setBit(u->known, which, true);
    setBit(u->on, which, on);
}

void setTexEnvMode(GlStateCache& s, GLint mode) {
    GlStateCache::Unit* u = activeUnit(s);
    // Same rule as setUnitSwitch: an uncached unit always issues.
    if (!differs(s, u && u->envMode == mode)) return;
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, mode);
    if (u) u->envMode = mode;
}

void setClientArray(GlStateCache& s, GlArray which, bool on) {
    // Texture-coordinate arrays belong to the client unit chosen by setClientTexture, so they are
    // cached per unit rather than in arraysOn.
    if (which == kGlTexCoordArray) {
        const int c = s.clientUnit;
        GlStateCache::Unit* u = c >= 0 && c < kGlCachedUnits ? &s.units[c] : nullptr;
        if (!differs(s, u && u->clientKnown && (u->clientOn != 0) == on)) return;
        (on ? glEnableClientState : glDisableClientState)(GL_TEXTURE_COORD_ARRAY);
        if (u) {
            u->clientKnown = true;
            u->clientOn = on;
        }
        return;
    }
    if (!differs(s, bit(s.arraysKnown, which) && bit(s.arraysOn, which) == on)) return;
    (on ? glEnableClientState : glDisableClientState)(kArrayCap[which]);
    setBit(s.arraysKnown, which, true);
    setBit(s.arraysOn, which, on);
}

bool glStateAgrees(const GlStateCache& s) {
    bool ok = true;
    auto check = [&](bool known, GLint cached, GLint actual) {
        if (known && cached != actual) ok = false;
    };
    for (int i = 0; i < kGlSwitchCount; ++i)
        check(bit(s.switchKnown, i), bit(s.switchOn, i), glIsEnabled(kSwitchCap[i]));
    // Only the first three arrays: index 3, the texture-coordinate array, is per unit and checked
    // in the unit loop below.
    for (int i = 0; i < 3; ++i) check(bit(s.arraysKnown, i), bit(s.arraysOn, i), glIsEnabled(kArrayCap[i]));
    GLint v = 0;
    if (s.blendKnown) {
        glGetIntegerv(GL_BLEND_SRC, &v);
        check(true, static_cast<GLint>(s.blendSrc), v);
        glGetIntegerv(GL_BLEND_DST, &v);
        check(true, static_cast<GLint>(s.blendDst), v);
    }
    GLboolean mask = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
    // A negative cached depth mask counts as unknown and is not compared.
    check(s.depthMask >= 0, s.depthMask, mask);
    struct Enum {
        GLenum cached, query;
    } enums[] = {{s.depthFunc, GL_DEPTH_FUNC}, {s.cullFace, GL_CULL_FACE_MODE}, {s.frontFace, GL_FRONT_FACE},
                 {s.shadeModel, GL_SHADE_MODEL}, {s.alphaFunc, GL_ALPHA_TEST_FUNC}};
    for (const Enum& en : enums) {
        // A cached enum of 0 counts as unknown, so that state is not queried.
        if (en.cached == 0) continue;
        glGetIntegerv(en.query, &v);
        check(true, static_cast<GLint>(en.cached), v);
    }
    if (s.alphaKnown) {
        GLfloat ref = 0;
        glGetFloatv(GL_ALPHA_TEST_REF, &ref);
        // Compared exactly, as the setter stores the value it passed to GL.
        if (ref != s.alphaRef) ok = false;
    }
    // Per-unit states, each read with its unit active; the active units are restored.
    GLint active = GL_TEXTURE0, client = GL_TEXTURE0;
    // Without multitexture only unit 0 is checked, with no unit switching.
    const int units = multitexture() ? kGlCachedUnits : 1;
    if (multitexture()) {
        glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
        glGetIntegerv(GL_CLIENT_ACTIVE_TEXTURE, &client);
        check(s.activeUnit >= 0, GL_TEXTURE0 + s.activeUnit, active);
        check(s.clientUnit >= 0, GL_TEXTURE0 + s.clientUnit, client);
    }
    GLint maxUnits = 1;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS, &maxUnits);
    // Units are capped by both the cache size and the driver's GL_MAX_TEXTURE_UNITS.
    for (int u = 0; u < units && u < maxUnits; ++u) {
        if (multitexture()) {
            ext.glActiveTextureARB(static_cast<GLenum>(GL_TEXTURE0 + u));
            if (ext.glClientActiveTextureARB) ext.glClientActiveTextureARB(static_cast<GLenum>(GL_TEXTURE0 + u));
        }
        const GlStateCache::Unit& cu = s.units[u];
        for (int i = 0; i < kGlUnitSwitchCount; ++i) check(bit(cu.known, i), bit(cu.on, i), glIsEnabled(kUnitCap[i]));
        check(cu.clientKnown, cu.clientOn, glIsEnabled(GL_TEXTURE_COORD_ARRAY));
        if (cu.envMode >= 0) {
            glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &v);
            check(true, cu.envMode, v);
        }
    }
    if (multitexture()) {
        // Restores the units that were active before the loop, so checking changes no GL state.
        ext.glActiveTextureARB(static_cast<GLenum>(active));
        if (ext.glClientActiveTextureARB) ext.glClientActiveTextureARB(static_cast<GLenum>(client));
    }
    return ok;
}
