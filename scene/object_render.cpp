/*
 * Draws scene objects with OpenGL's fixed-function pipeline, routing most state changes through
 * the engine's cache in e.gl. Each object is placed by pushPlacement, culled by testing its
 * world-space corner boxes against frustum planes, and then each visible mesh has its material
 * groups drawn with glDrawElements. drawMaterial chooses among a dot3 bump pass, an emboss pass, a
 * separate lightmap pass, a lightmap on unit 1 and an environment map on unit 2. drawObjectFlat
 * draws the same geometry unlit with a single texture slot, and drawObjectOverlay draws debug
 * boxes and labels. Visibility is recomputed only for dirty objects in pass 0, so clearDirtyFlags
 * must run after a frame's opaque pass.
 */
#include "scene/object_render.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cmath>
#include <cstdio>

#include "assets/font.h"
#include "assets/programs.h"
#include "core/engine.h"
#include "core/gl_entry.h"
#include "scene/light.h"
#include "scene/object.h"

namespace {

using Planes = std::array<std::array<float, 4>, 6>;

// Glyph scale handed to drawText; drawLabel passes it negated for y.
constexpr float kLabelSize = 0.01f;
// The constant the specular bump pass subtracts from the highlight term.
const GLfloat kSpecularTint[4] = {0.75f, 0.75f, 0.75f, 1.0f};

// Ids outside 1..kTextureSlots-1 give name 0, so binding them binds GL's default texture instead
// of reading past the table.
GLuint textureName(const Engine& e, int id) {
    return id > 0 && id < kTextureSlots ? e.textures[id].glName : 0;
}

// Accepts only an in-range slot whose inUse flag is set; drawObjectFlat falls back to an
// untextured draw when this is false.
bool textureLoaded(const Engine& e, int id) {
    return id >= 0 && id < kTextureSlots && e.textures[id].inUse;
}

// Lighting is on while the light table has ever held a light (its count).
bool lightingOn(const Engine& e) {
    return e.lights.count != 0;
}

// A missing slot-0 light counts as inactive, the same as a light whose active flag is clear.
bool firstLightActive(const Engine& e) {
    const cLight* l = e.lights.at(0);
    return l && l->active;
}

// Both entry points are needed: the lightmap unit selects unit 1 for server state and for its
// client texture-coordinate array.
bool multitexture() {
    return ext.glActiveTextureARB && ext.glClientActiveTextureARB;
}

// Units the fixed pipeline offers; the environment map needs the third.
int textureUnits() {
    // The query runs on the first call, which therefore needs a current GL context; later calls
    // return the cached count. n starts at 1 so a failed query still leaves a sane value.
    static int units = -1;
    if (units < 0) {
        GLint n = 1;
        glGetIntegerv(GL_MAX_TEXTURE_UNITS, &n);
        units = n;
    }
    return units;
}

// mode indexes the table, and entries 0 and 1 are both ordinary alpha blending. Out-of-range modes
// fall back to entry 0, so mode 6 gives GL_ONE, GL_ONE (additive) while mode 12 gives
// GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA.
void blendFunctionOf(int mode, GLenum& src, GLenum& dst) {
    struct Factors {
        GLenum src, dst;
    };
    static const Factors table[] = {
        {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
        {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
        {GL_DST_COLOR, GL_SRC_COLOR},
        {GL_DST_COLOR, GL_ONE},
        {GL_SRC_ALPHA, GL_DST_COLOR},
        {GL_SRC_ALPHA, GL_ONE},
        {GL_ONE, GL_ONE},
        {GL_SRC_COLOR, GL_DST_COLOR},
        {GL_DST_COLOR, GL_SRC_ALPHA},
        {GL_ONE, GL_ONE_MINUS_SRC_ALPHA},
        {GL_SRC_COLOR, GL_ZERO},
    };
    const Factors& f = mode >= 0 && mode <= 10 ? table[mode] : table[0];
    src = f.src;
    dst = f.dst;
}

// The blend function every draw path restores when it finishes; it leaves the GL_BLEND switch
// alone.
void standardBlend(GlStateCache& gl) {
    setBlendFunc(gl, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

// The first light's position relative to the object, in the object's unrotated
// frame: what the object programs and the emboss shift work with.
std::array<float, 3> lightInObjectSpace(const Engine& e, const cObject& o) {
    const cLight* l = e.lights.at(0);
    // Without a slot-0 light the vector is zero.
    if (!l) return {0, 0, 0};
    const auto& m = o.matrix;
    // Subtracting the translation column m[12..14] moves the light relative to the object's
    // origin.
    const float dx = l->position[0] - m[12], dy = l->position[1] - m[13], dz = l->position[2] - m[14];
    // Each component dots the offset with one column of the column-major 3x3, i.e. multiplies by
    // its transpose, the inverse for a pure rotation. Example: identity rotation, object at
    // (1,0,0), light at (3,0,0) gives (2,0,0).
    return {m[0] * dx + m[1] * dy + m[2] * dz, m[4] * dx + m[5] * dy + m[6] * dz,
            m[8] * dx + m[9] * dy + m[10] * dz};
}

void applyCulling(GlStateCache& gl, const cObject& o) {
    // frontFace 2 means two-sided, with culling off; any other value is cast straight to a GLenum
    // for the front-face winding, and back faces are culled.
    if (o.frontFace == 2) {
        setSwitch(gl, kGlCullFace, false);
        return;
    }
    setFrontFace(gl, static_cast<GLenum>(o.frontFace));
    setSwitch(gl, kGlCullFace, true);
    setCullFace(gl, GL_BACK);
}

// Arrays glDrawElements reads: readers keep texture coordinates at least as many
// as vertices; a mesh that breaks that is not drawn rather than read past its end.
bool drawableMesh(const cMesh& m) {
    return m.vertexCount > 0 && m.vertices && m.normals && m.texCoords && m.texCoordCount >= m.vertexCount;
}

// glDrawElements reads 3 * faceCount unsigned shorts from indices.
bool drawableGroup(const cMaterial& g) {
    return g.faceCount > 0 && g.indices;
}

// Sets the pointers for the currently selected client texture unit. drawMaterial returns the
// selection to unit 0, so the next mesh's pointers land there.
void setArrays(const cMesh& m) {
    glTexCoordPointer(2, GL_FLOAT, 0, m.texCoords.get());
    glNormalPointer(GL_FLOAT, 0, m.normals.get());
    glVertexPointer(3, GL_FLOAT, 0, m.vertices.get());
}

// Planes from a clip matrix (column-major): fourth row plus and minus the others.
Planes planesOf(const float* clip) {
    Planes p{};
    for (int i = 0; i < 3; ++i)
        for (int c = 0; c < 4; ++c) {
            // Element (row r, column c) sits at clip[c*4+r], so clip[c*4+3] is the fourth row. The
            // planes come out as left, right, bottom, top, near, far; they are not normalised,
            // which boxOutside tolerates because it tests only the sign.
            p[i * 2][c] = clip[c * 4 + 3] + clip[c * 4 + i];
            p[i * 2 + 1][c] = clip[c * 4 + 3] - clip[c * 4 + i];
        }
    return p;
}

// The planes a fixed object's world corners are tested against. Camera-relative
// objects move with the camera's translation and eye-space objects ignore the
// camera altogether, so the world frustum alone would cull them wrongly.
Planes planesFor(const Engine& e, const cObject& o) {
    // Eye-space objects are drawn under an identity modelview, so their corners are tested against
    // the projection's planes alone. This reads the current GL projection, which must already be
    // set for the frame.
    if (o.fixed >= 2) {
        float proj[16];
        glGetFloatv(GL_PROJECTION_MATRIX, proj);
        return planesOf(proj);
    }
    Planes p = e.frustum;
    if (o.fixed != 0) {
        // Corner w is drawn where the world point w - camPos would be.
        for (auto& pl : p) pl[3] -= pl[0] * e.camPos[0] + pl[1] * e.camPos[1] + pl[2] * e.camPos[2];
    }
    return p;
}

// Culled when some plane has none of the eight corners inside.
bool boxOutside(const Corners& c, const Planes& planes) {
    // A box is rejected only if all eight corners are on the outer side of one single plane; a box
    // outside the frustum but straddling two planes is still kept. A corner exactly on a plane
    // (value 0) counts as outside.
    for (const auto& p : planes) {
        bool inside = false;
        for (const Vec3& v : c) {
            if (p[0] * v[0] + p[1] * v[1] + p[2] * v[2] + p[3] > 0) {
                inside = true;
                break;
            }
        }
        if (!inside) return true;
    }
    return false;
}

// ---- material passes ----

bool bumpPassReady(const Engine& e, const cMaterial& g, int program) {
    // If any entry point, the tangent data or the program is missing, the pass returns without
    // drawing; drawMaterial's bump branch then draws nothing for the group.
    return lightingOn(e) && firstLightActive(e) && program >= 0 && g.tangents && g.binormals &&
           ext.glActiveTextureARB && ext.glMultiTexCoord2fvARB && ext.glMultiTexCoord3fvARB &&
           ext.glSecondaryColor3fv;
}

// Immediate mode is used because tangents and binormals are stored per index (k), while positions,
// normals and uvs are per vertex (v). The tangent goes in as unit 1's texture coordinate and the
// binormal as the secondary colour; each array holds 9 * faceCount floats.
void submitBumpTriangles(const cMesh& m, const cMaterial& g) {
    const float* p = m.vertices.get();
    const float* uv = m.texCoords.get();
    const float* n = m.normals.get();
    const float* t = g.tangents.get();
    const float* b = g.binormals.get();
    glBegin(GL_TRIANGLES);
    for (int32_t k = 0; k < 3 * g.faceCount; ++k) {
        const int v = g.indices[k];
        ext.glMultiTexCoord2fvARB(GL_TEXTURE0, uv + 2 * v);
        ext.glMultiTexCoord3fvARB(GL_TEXTURE1, t + 3 * k);
        ext.glSecondaryColor3fv(b + 3 * k);
        glNormal3fv(n + 3 * v);
        glVertex3fv(p + 3 * v);
    }
    glEnd();
}

// Dot-product bump: the normal map dotted with the light vector the vertex program
// puts in the primary colour, times the base texture on unit 1. The specular
// variant adds the half-vector term over it.
void drawBumpPass(Engine& e, const cMesh& m, const cMaterial& g, bool specular) {
    // A program id below 0 means none, and bumpPassReady then rejects the pass.
    const int program = specular ? e.dot3SpecularProgram : e.dot3Program;
    if (!bumpPassReady(e, g, program)) return;
    // The specular pass changes the env colour, the RGB scale and the blending, and all of it is
    // undone by the pop at the end.
    if (specular) glPushAttrib(GL_ALL_ATTRIB_BITS);

    // Unit 0 takes DOT3 of the primary colour and the normal-map texel.
    setActiveTexture(e.gl, 0);
    setUnitSwitch(e.gl, kGlTexture2D, true);
    glBindTexture(GL_TEXTURE_2D, textureName(e, g.texture[kTexNormal]));
    setTexEnvMode(e.gl, GL_COMBINE);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_DOT3_RGB);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB, GL_PRIMARY_COLOR);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB, GL_TEXTURE);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB, GL_SRC_COLOR);

    // Unit 1 combines that result with the base texture (diffuse pass) or with a constant
    // (specular pass). With no base texture unit 1 is off and the dot product passes through
    // unchanged.
    setActiveTexture(e.gl, 1);
    if (g.texture[kTexBase] != 0) {
        glBindTexture(GL_TEXTURE_2D, textureName(e, g.texture[kTexBase]));
        setUnitSwitch(e.gl, kGlTexture2D, true);
    } else {
        setUnitSwitch(e.gl, kGlTexture2D, false);
    }
    setTexEnvMode(e.gl, GL_COMBINE);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB, GL_PREVIOUS);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB, GL_SRC_COLOR);
    if (specular) {
        // SUBTRACT gives previous minus the 0.75 tint, clamped at zero, then scaled by 4. Example:
        // 0.9 becomes 0.15 and then 0.6, while anything at or below 0.75 goes black, which narrows
        // the highlight.
        glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_SUBTRACT);
        glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB, GL_CONSTANT);
        glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, kSpecularTint);
        glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, 4.0f);
    } else {
        glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_MODULATE);
        glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB, GL_TEXTURE);
    }
    // The true argument binds the program as a vertex program, as in drawObject, here with all
    // parameters zero.
    bindProgramWithParameter(e, true, program, 0, 0, 0, 0);
    if (specular) {
        setSwitch(e.gl, kGlBlend, true);
        // The specular term is added onto what the diffuse pass already wrote.
        setBlendFunc(e.gl, GL_ONE, GL_ONE);
    }
    glColor4fv(g.diffuse.data());
    submitBumpTriangles(m, g);
    // Only the diffuse pass counts triangles, so a group is counted once even when the specular
    // pass draws it again.
    if (!specular) e.triangleCount += g.faceCount;
    if (e.arbPrograms) glDisable(GL_VERTEX_PROGRAM_ARB);

    if (specular) {
        static const GLfloat kNoColour[4] = {0, 0, 0, 0};
        glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, 1.0f);
        glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, kNoColour);
        standardBlend(e.gl);
        setSwitch(e.gl, kGlBlend, false);
    }
    // Unit 1 goes back to modulate and off, and unit 0 to modulate; unit 0's 2D texture stays
    // enabled.
    setTexEnvMode(e.gl, GL_MODULATE);
    setUnitSwitch(e.gl, kGlTexture2D, false);
    setActiveTexture(e.gl, 0);
    setTexEnvMode(e.gl, GL_MODULATE);
    if (specular) {
        glPopAttrib();
        // The pop restored states behind the cache's back.
        resyncGlState(e.gl);
    }
}

bool embossPassReady(const Engine& e) {
    // Needs either the ARB emboss program or both multi-texcoord entry points for the
    // immediate-mode fallback.
    if (!lightingOn(e) || !firstLightActive(e) || !ext.glActiveTextureARB) return false;
    const bool program = e.embossProgram >= 0 && e.arbPrograms;
    return program || (ext.glMultiTexCoord2fvARB && ext.glMultiTexCoord2fARB);
}

// Emboss: the half-intensity height map plus its inverse shifted towards the light.
void drawEmbossPass(Engine& e, const cObject& o, const cMesh& m, const cMaterial& g) {
    // Lighting is turned off for this pass, so the shading comes only from the diffuse colour
    // modulated by the height maps; the pop below restores every attribute.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glColor4fv(g.diffuse.data());
    setSwitch(e.gl, kGlBlend, false);
    setSwitch(e.gl, kGlLighting, false);
    setDepthFunc(e.gl, GL_LEQUAL);
    // Unit 0 modulates the emboss map by the colour, and unit 1 adds the inverse map sampled at
    // shifted coordinates.
    setTexEnvMode(e.gl, GL_COMBINE);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_MODULATE);
    glBindTexture(GL_TEXTURE_2D, textureName(e, g.texture[kTexEmboss]));
    setActiveTexture(e.gl, 1);
    setUnitSwitch(e.gl, kGlTexture2D, true);
    setTexEnvMode(e.gl, GL_COMBINE);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_ADD);
    glBindTexture(GL_TEXTURE_2D, textureName(e, g.texture[kTexInverseEmboss]));

    const std::array<float, 3> L = lightInObjectSpace(e, o);
    if (e.embossProgram >= 0 && e.arbPrograms) {
        // The program receives the object-space light and bumpLevel as its four parameters and
        // draws with the object's own primitive type.
        bindProgramWithParameter(e, true, e.embossProgram, L[0], L[1], L[2], o.bumpLevel);
        glDrawElements(static_cast<GLenum>(o.primitive), 3 * g.faceCount, GL_UNSIGNED_SHORT, g.indices.get());
        glDisable(GL_VERTEX_PROGRAM_ARB);
    } else {
        const float* p = m.vertices.get();
        const float* uv = m.texCoords.get();
        glBegin(GL_TRIANGLES);
        // The shift is computed once per face from its first vertex toward the light. The
        // direction is normalised in 3D but only x and y offset the coordinates. Example: light
        // (10,0,0), vertex at the origin, bumpLevel 0.01 gives unit 1 coordinates shifted +0.01 in
        // s. A zero length leaves a zero shift.
        for (int32_t f = 0; f < g.faceCount; ++f) {
            const uint16_t* idx = &g.indices[3 * f];
            const float* p0 = p + 3 * idx[0];
            float dx = L[0] - p0[0], dy = L[1] - p0[1], dz = L[2] - p0[2];
            const float len = std::sqrt(dx * dx + dy * dy + dz * dz);
            if (len != 0.0f) {
                dx /= len;
                dy /= len;
            }
            const float sx = dx * o.bumpLevel, sy = dy * o.bumpLevel;
            for (int k = 0; k < 3; ++k) {
                const float* c = uv + 2 * idx[k];
                ext.glMultiTexCoord2fvARB(GL_TEXTURE0, c);
                ext.glMultiTexCoord2fARB(GL_TEXTURE1, c[0] + sx, c[1] + sy);
                glVertex3fv(p + 3 * idx[k]);
            }
        }
        glEnd();
    }
    e.triangleCount += g.faceCount;
    setTexEnvMode(e.gl, GL_MODULATE);
    setUnitSwitch(e.gl, kGlTexture2D, false);
    setActiveTexture(e.gl, 0);
    setSwitch(e.gl, kGlLighting, true);
    setDepthFunc(e.gl, GL_LEQUAL);
    glPopAttrib();
    // The pop restored states behind the cache's back.
    resyncGlState(e.gl);
}

// A lightmap with its own (projective, integer) coordinates, drawn before the base
// texture which then multiplies over it.
void drawLightmapPass(Engine& e, const cMesh& m, const cMaterial& g) {
    // Each index k has its own four integer coordinates (s, t, r, q) in lightmapCoords, so the
    // array holds 12 * faceCount ints.
    setUnitSwitch(e.gl, kGlTexture2D, true);
    glColor4fv(g.diffuse.data());
    glBindTexture(GL_TEXTURE_2D, textureName(e, g.texture[kTexLightmap]));
    const float* p = m.vertices.get();
    const int32_t* lc = g.lightmapCoords.get();
    glBegin(GL_TRIANGLES);
    for (int32_t k = 0; k < 3 * g.faceCount; ++k) {
        glTexCoord4iv(lc + 4 * k);
        glVertex3fv(p + 3 * g.indices[k]);
    }
    glEnd();
}

// Example: with a base and a lightmap but no lightmapCoords, on a multitexture driver, one draw
// puts the base on unit 0 and the lightmap on unit 1 with the same uvs. With lightmapCoords, the
// lightmap is drawn first and the base is blended over it.
void drawMaterial(Engine& e, const cObject& o, const cMesh& m, const cMaterial& g) {
    const auto& t = g.texture;
    const bool lightmap = t[kTexLightmap] != 0 && e.lightmapEnable;
    const bool bump = t[kTexNormal] != 0 && e.normalMapEnable;
    // Emboss replaces no pass: the base draw that follows is blended over it.
    const bool emboss = firstLightActive(e) && t[kTexEmboss] != 0 && e.embossEnable && embossPassReady(e);
    const bool lightmapPass = lightmap && g.lightmapCoords;
    // Without multitexture the extra units are skipped and the base pass stands alone.
    const bool lightmapUnit = lightmap && !g.lightmapCoords && multitexture();
    // The environment map goes on unit 2, so at least three units are required.
    const bool environment =
        t[kTexEnvironment] != 0 && e.envMapEnable && multitexture() && textureUnits() >= 3;
    const bool hasBase = t[kTexBase] != 0;

    setTexEnvMode(e.gl, GL_MODULATE);
    if (bump) {
        // The bump path replaces the plain one; without its light it draws nothing.
        drawBumpPass(e, m, g, false);
        // The specular bump pass runs only when the group has a specular texture id.
        if (t[kTexSpecular] != 0) drawBumpPass(e, m, g, true);
        return;
    }
    if (emboss) {
        drawEmbossPass(e, o, m, g);
        setSwitch(e.gl, kGlBlend, true);
        // DST_COLOR, SRC_COLOR gives 2 * src * dst. Example: 0.5 over 0.5 stays 0.5, so a mid-grey
        // map leaves the image unchanged.
        setBlendFunc(e.gl, GL_DST_COLOR, GL_SRC_COLOR);
    }
    if (lightmapPass) {
        setClientArray(e.gl, kGlTexCoordArray, false);
        drawLightmapPass(e, m, g);
        setClientArray(e.gl, kGlTexCoordArray, true);
        setSwitch(e.gl, kGlBlend, true);
        setBlendFunc(e.gl, GL_DST_COLOR, GL_SRC_COLOR);
    }
    if (hasBase) {
        glBindTexture(GL_TEXTURE_2D, textureName(e, t[kTexBase]));
        setUnitSwitch(e.gl, kGlTexture2D, true);
    } else {
        setUnitSwitch(e.gl, kGlTexture2D, false);
    }
    if (lightmapUnit) {
        setActiveTexture(e.gl, 1);
        setClientTexture(e.gl, 1);
        setClientArray(e.gl, kGlTexCoordArray, true);
        // The lightmap unit reuses the mesh's ordinary uvs.
        glTexCoordPointer(2, GL_FLOAT, 0, m.texCoords.get());
        glBindTexture(GL_TEXTURE_2D, textureName(e, t[kTexLightmap]));
        setUnitSwitch(e.gl, kGlTexture2D, true);
        // The lightmap is added to the base unless the object asks for modulation; with no base it
        // always modulates.
        setTexEnvMode(e.gl, hasBase && !o.lightmapModulate ? GL_ADD : GL_MODULATE);
    }
    // The object's own cube map overrides the engine's. When both are 0, a sphere map built from
    // the group's environment texture is used instead.
    const int cube = o.cubeMap != 0 ? o.cubeMap : e.cubeMapTexture;
    if (environment) {
        setActiveTexture(e.gl, 2);
        setTexEnvMode(e.gl, hasBase && o.envAdd ? GL_ADD : GL_MODULATE);
        if (cube != 0) {
            // Reflections are looked up in world directions: undo the camera rotation.
            glMatrixMode(GL_TEXTURE);
            // The texture matrix pushed here belongs to unit 2, the active unit.
            // Rz(-z)·Ry(-y)·Rx(-x) is the inverse of the rotation Rx·Ry·Rz.
            glPushMatrix();
            glLoadIdentity();
            glRotatef(-e.camRot[2], 0, 0, 1);
            glRotatef(-e.camRot[1], 0, 1, 0);
            glRotatef(-e.camRot[0], 1, 0, 0);
            glMatrixMode(GL_MODELVIEW);
            setUnitSwitch(e.gl, kGlTextureCube, true);
            glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_REFLECTION_MAP);
            glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_REFLECTION_MAP);
            glTexGeni(GL_R, GL_TEXTURE_GEN_MODE, GL_REFLECTION_MAP);
            setUnitSwitch(e.gl, kGlTexGenS, true);
            setUnitSwitch(e.gl, kGlTexGenT, true);
            setUnitSwitch(e.gl, kGlTexGenR, true);
            glBindTexture(GL_TEXTURE_CUBE_MAP, textureName(e, cube));
        } else {
            setUnitSwitch(e.gl, kGlTexture2D, true);
            glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
            glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
            setUnitSwitch(e.gl, kGlTexGenS, true);
            setUnitSwitch(e.gl, kGlTexGenT, true);
            glBindTexture(GL_TEXTURE_2D, textureName(e, t[kTexEnvironment]));
        }
    }

    glDrawElements(static_cast<GLenum>(o.primitive), 3 * g.faceCount, GL_UNSIGNED_SHORT, g.indices.get());
    e.triangleCount += g.faceCount;

    // Undo only the units this group used: the others are as every draw leaves them.
    if (environment) {
        setUnitSwitch(e.gl, kGlTexture2D, false);
        setTexEnvMode(e.gl, GL_MODULATE);
        setUnitSwitch(e.gl, kGlTexGenS, false);
        setUnitSwitch(e.gl, kGlTexGenT, false);
        if (cube != 0) {
            setUnitSwitch(e.gl, kGlTexGenR, false);
            setUnitSwitch(e.gl, kGlTextureCube, false);
            glMatrixMode(GL_TEXTURE);
            glPopMatrix();
            glMatrixMode(GL_MODELVIEW);
        }
    }
    if (lightmapUnit) {
        setActiveTexture(e.gl, 1);
        setClientArray(e.gl, kGlTexCoordArray, false);
        setTexEnvMode(e.gl, GL_MODULATE);
        setUnitSwitch(e.gl, kGlTexture2D, false);
    }
    // Both server and client units return to 0 so the next mesh's setArrays and binds act on unit
    // 0.
    if (environment || lightmapUnit) {
        setActiveTexture(e.gl, 0);
        setClientTexture(e.gl, 0);
    }
    // Unit 0's 2D texture is left enabled even for a group that drew without one.
    setUnitSwitch(e.gl, kGlTexture2D, true);
    standardBlend(e.gl);
    setTexEnvMode(e.gl, GL_MODULATE);
}

// ---- debug overlays ----

void drawBox(const Corners& c) {
    static const uint8_t kStrips[5][5] = {
        {0, 1, 2, 3, 0}, {4, 5, 1, 0, 4}, {1, 5, 6, 2, 1}, {4, 0, 3, 7, 4}, {5, 4, 7, 6, 5}};
    for (const auto& strip : kStrips) {
        glBegin(GL_LINE_STRIP);
        for (uint8_t k : strip) glVertex3fv(c[k].data());
        glEnd();
    }
}

// Glyphs are laid out with y downwards; the world has y up, so the label is
// mirrored in y to read upright.
void drawLabel(Engine& e, const float* at, const char* text, float r, float g, float b) {
    drawText(e, at[0], at[1], at[2], kLabelSize, -kLabelSize, text, r, g, b, 1);
}

}  // namespace

// Pushes the modelview, and the caller must pop it; every path in drawObject and drawObjectFlat
// does. fixed 0 places the object in world space, 1 shifts it by the negated camera position, and
// 2 or more places it in eye space.
void pushPlacement(const Engine& e, const cObject& o) {
    glPushMatrix();
    if (o.fixed >= 2) {
        glLoadIdentity();
    } else if (o.fixed != 0) {
        glTranslatef(-e.camPos[0], -e.camPos[1], -e.camPos[2]);
    }
    // The matrix is translate, then rotate x, y, z, and is current after every
    // placement change.
    glMultMatrixf(o.matrix.data());
}

void updateVisibility(const Engine& e, cObject& o) {
    // With frustum testing off, the object and all its meshes are marked visible.
    if (!o.frustumTest) {
        o.visible = 1;
        for (int i = 0; i < o.meshCount; ++i) o.meshes[i].visible = 1;
        return;
    }
    const Planes planes = planesFor(e, o);
    o.visible = boxOutside(o.worldCorners, planes) ? 0 : 1;
    // A culled object keeps its mesh flags from earlier; drawObject returns before reading them.
    if (!o.visible) return;
    for (int i = 0; i < o.meshCount; ++i)
        o.meshes[i].visible = boxOutside(o.meshes[i].worldCorners, planes) ? 0 : 1;
}

// Returns 1 if the object was drawn and 0 if it was inactive or culled. Pass 0 draws groups with
// transparent false and pass 1 those with transparent true. Pass 1 reuses the visibility from pass
// 0.
int drawObject(Engine& e, cObject& o, int pass) {
    if (!o.active) return 0;
    pushPlacement(e, o);
    if (pass == 0 && o.dirty) updateVisibility(e, o);
    if (o.matrixScale) glScalef(o.scale[0], o.scale[1], o.scale[2]);
    if (!o.visible) {
        glPopMatrix();
        return 0;
    }
    // A lit object turns lighting on only while the light table has a count; otherwise the switch
    // is left as it was.
    if (o.unlit)
        setSwitch(e.gl, kGlLighting, false);
    else if (lightingOn(e))
        setSwitch(e.gl, kGlLighting, true);
    applyCulling(e.gl, o);
    if (o.fog && e.fogActive)
        setSwitch(e.gl, kGlFog, true);
    else
        setSwitch(e.gl, kGlFog, false);
    setShadeModel(e.gl, o.smooth ? GL_SMOOTH : GL_FLAT);
    setDepthMask(e.gl, o.depthWrite);
    // Alpha testing is enabled only on request but is switched off at the end unconditionally.
    if (o.alphaTest) {
        setSwitch(e.gl, kGlAlphaTest, true);
        setAlphaFunc(e.gl, GL_GEQUAL, e.alphaRef);
    }
    const bool vertexProgram = o.vertexProgram >= 0 && e.arbPrograms;
    const bool fragmentProgram = o.fragmentProgram >= 0 && e.arbPrograms;
    if (vertexProgram || fragmentProgram) {
        // Both programs get the object-space light as parameters, bound once for the whole object.
        const std::array<float, 3> L = lightInObjectSpace(e, o);
        if (vertexProgram) bindProgramWithParameter(e, true, o.vertexProgram, L[0], L[1], L[2], 0);
        if (fragmentProgram) bindProgramWithParameter(e, false, o.fragmentProgram, L[0], L[1], L[2], 0);
    }
    const bool glsl = o.glslProgram >= 0 && ext.glUseProgram;
    if (glsl) ext.glUseProgram(static_cast<GLuint>(o.glslProgram));

    for (int i = 0; i < o.meshCount; ++i) {
        const cMesh& m = o.meshes[i];
        if (!m.visible || !drawableMesh(m)) continue;
        setArrays(m);
        for (int k = 0; k < m.materialCount; ++k) {
            const cMaterial& g = m.materials[k];
            // Groups of the other pass, groups with zero diffuse alpha and groups without indices
            // are skipped.
            if (int(g.transparent) != pass || g.diffuse[3] == 0.0f || !drawableGroup(g)) continue;
            // An opaque group with blendMode 0 is drawn unblended; a transparent group with
            // blendMode 0 gets ordinary alpha blending from table entry 0.
            if (g.transparent || m.blendMode != 0) {
                GLenum src, dst;
                blendFunctionOf(m.blendMode, src, dst);
                setSwitch(e.gl, kGlBlend, true);
                setBlendFunc(e.gl, src, dst);
            }
            setSwitch(e.gl, kGlColorMaterial, true);
            // Materials only matter to lit objects; unlit ones take the colour alone.
            if (!o.unlit) {
                glMaterialfv(GL_FRONT, GL_AMBIENT, g.ambient.data());
                glMaterialfv(GL_FRONT, GL_DIFFUSE, g.diffuse.data());
                glMaterialfv(GL_FRONT, GL_SPECULAR, g.specular.data());
                glMaterialf(GL_FRONT, GL_SHININESS, g.shininess);
            }
            glColor4fv(g.diffuse.data());
            drawMaterial(e, o, m, g);
            // Blending is reset after every group, so a blended group never carries into the next
            // one.
            standardBlend(e.gl);
            setSwitch(e.gl, kGlBlend, false);
        }
    }

    if (glsl) ext.glUseProgram(0);
    if (vertexProgram) glDisable(GL_VERTEX_PROGRAM_ARB);
    if (fragmentProgram) glDisable(GL_FRAGMENT_PROGRAM_ARB);
    setSwitch(e.gl, kGlAlphaTest, false);
    setDepthMask(e.gl, true);
    glPopMatrix();
    return 1;
}

// Always recomputes visibility, dirty or not. mode picks one texture slot: 1 environment, 2
// lightmap, 3 emboss, 4 normal, anything else base. Every drawable group is drawn regardless of
// pass or alpha, and each one is counted in triangleCount.
int drawObjectFlat(Engine& e, cObject& o, int mode) {
    if (!o.active) return 0;
    pushPlacement(e, o);
    updateVisibility(e, o);
    if (!o.visible) {
        glPopMatrix();
        return 0;
    }
    // The effect pass must cover what the scene pass drew.
    if (o.matrixScale) glScalef(o.scale[0], o.scale[1], o.scale[2]);
    applyCulling(e.gl, o);
    setSwitch(e.gl, kGlColorMaterial, false);
    setSwitch(e.gl, kGlFog, false);
    setSwitch(e.gl, kGlLighting, false);
    setSwitch(e.gl, kGlBlend, false);
    setShadeModel(e.gl, GL_FLAT);
    setDepthMask(e.gl, o.depthWrite);
    if (o.alphaTest) {
        setSwitch(e.gl, kGlAlphaTest, true);
        setAlphaFunc(e.gl, GL_GEQUAL, e.alphaRef);
    }
    const int slot = mode == 1   ? kTexEnvironment
                     : mode == 2 ? kTexLightmap
                     : mode == 3 ? kTexEmboss
                     : mode == 4 ? kTexNormal
                                 : kTexBase;
    for (int i = 0; i < o.meshCount; ++i) {
        const cMesh& m = o.meshes[i];
        if (!m.visible || !drawableMesh(m)) continue;
        setArrays(m);
        for (int k = 0; k < m.materialCount; ++k) {
            const cMaterial& g = m.materials[k];
            if (!drawableGroup(g)) continue;
            // Each group sets its own blending, so one transparent group does not
            // leave the following opaque ones blended.
            if (g.transparent || m.blendMode != 0) {
                GLenum src = GL_SRC_ALPHA, dst = GL_ONE_MINUS_SRC_ALPHA;
                // Only blend modes 2 to 6 come from the table; all others keep ordinary alpha
                // blending.
                if (m.blendMode >= 2 && m.blendMode <= 6) blendFunctionOf(m.blendMode, src, dst);
                setSwitch(e.gl, kGlBlend, true);
                setBlendFunc(e.gl, src, dst);
            } else {
                setSwitch(e.gl, kGlBlend, false);
            }
            const int id = g.texture[slot];
            // A group whose slot texture is unloaded, or that carries its own lightmap
            // coordinates, is drawn black with its diffuse alpha.
            if (id != 0 && textureLoaded(e, id) && !g.lightmapCoords) {
                glColor4fv(g.diffuse.data());
                setUnitSwitch(e.gl, kGlTexture2D, true);
                glBindTexture(GL_TEXTURE_2D, textureName(e, id));
            } else {
                setUnitSwitch(e.gl, kGlTexture2D, false);
                glColor4f(0, 0, 0, g.diffuse[3]);
                // A transparent group keeps its cut-out from the base texture's alpha.
                if (g.transparent) {
                    glBindTexture(GL_TEXTURE_2D, textureName(e, g.texture[kTexBase]));
                    setUnitSwitch(e.gl, kGlTexture2D, true);
                }
            }
            glDrawElements(static_cast<GLenum>(o.primitive), 3 * g.faceCount, GL_UNSIGNED_SHORT,
                           g.indices.get());
            e.triangleCount += g.faceCount;
        }
    }
    setSwitch(e.gl, kGlAlphaTest, false);
    setDepthMask(e.gl, true);
    setShadeModel(e.gl, GL_SMOOTH);
    // Leaves blending enabled with the standard function, smooth shading, texturing and colour
    // material on.
    setSwitch(e.gl, kGlBlend, true);
    standardBlend(e.gl);
    setUnitSwitch(e.gl, kGlTexture2D, true);
    setSwitch(e.gl, kGlColorMaterial, true);
    glPopMatrix();
    return 1;
}

// Mode 1 draws the world-space boxes without placement: green per mesh, labelled with the mesh
// index at corner 0, and yellow for the whole object. Modes 2 and 3 label points in object space
// under the placement. snprintf truncates any label longer than the 48-byte buffer.
void drawObjectOverlay(Engine& e, const cObject& o, int mode) {
    char label[48];
    if (mode == 1) {
        for (int i = 0; i < o.meshCount; ++i) {
            const cMesh& m = o.meshes[i];
            setUnitSwitch(e.gl, kGlTexture2D, false);
            glColor4f(0, 0.5f, 0, 1);
            drawBox(m.worldCorners);
            setUnitSwitch(e.gl, kGlTexture2D, true);
            snprintf(label, sizeof label, "%d", i);
            drawLabel(e, m.worldCorners[0].data(), label, 0.5f, 0.5f, 0.5f);
        }
        setUnitSwitch(e.gl, kGlTexture2D, false);
        glColor4f(1, 1, 0, 1);
        drawBox(o.worldCorners);
    } else if (mode == 2 || mode == 3) {
        pushPlacement(e, o);
        setUnitSwitch(e.gl, kGlTexture2D, true);
        for (int i = 0; i < o.meshCount; ++i) {
            const cMesh& m = o.meshes[i];
            if (!m.visible || !m.vertices) continue;
            const float* p = m.vertices.get();
            // Mode 2 labels every vertex as mesh-vertex.
            if (mode == 2) {
                for (int32_t v = 0; v < m.vertexCount; ++v) {
                    snprintf(label, sizeof label, "%d-%d", i, v);
                    drawLabel(e, p + 3 * v, label, 0, 0.5f, 0);
                }
                continue;
            }
            for (int k = 0; k < m.materialCount; ++k) {
                const cMaterial& g = m.materials[k];
                if (!g.indices) continue;
                for (int32_t f = 0; f < g.faceCount; ++f) {
                    // Mode 3 labels each face's first vertex as mesh,group,face, and skips indices
                    // outside the vertex array.
                    const int v = g.indices[3 * f];
                    if (v >= m.vertexCount) continue;
                    snprintf(label, sizeof label, "%d,%d,%d", i, k, f);
                    drawLabel(e, p + 3 * v, label, 0.5f, 0.5f, 0);
                }
            }
        }
        glPopMatrix();
    }
    // Text leaves additive blending behind.
    standardBlend(e.gl);
    setUnitSwitch(e.gl, kGlTexture2D, true);
}

void drawOpaqueObjects(Engine& e) {
    for (int i = 0; i < e.objects.count; ++i) {
        cObject* o = e.objects.at(i);
        // CSG operand objects are left out of the opaque pass; empty slots are skipped.
        if (o && !o->csgOperand) drawObject(e, *o, 0);
    }
}

void drawTransparentObjects(Engine& e) {
    for (int i = 0; i < e.objects.count; ++i) {
        cObject* o = e.objects.at(i);
        // Only objects flagged hasTransparency take part in pass 1.
        if (o && o->hasTransparency) drawObject(e, *o, 1);
    }
}

void drawObjectOverlays(Engine& e) {
    // geometryMode values outside 1 to 3 draw no overlay.
    if (e.geometryMode < 1 || e.geometryMode > 3) return;
    for (int i = 0; i < e.objects.count; ++i)
        if (const cObject* o = e.objects.at(i)) drawObjectOverlay(e, *o, e.geometryMode);
}

// Must run after the frame's pass-0 draws; clearing earlier would stop drawObject from recomputing
// the visibility of moved objects.
void clearDirtyFlags(Engine& e) {
    for (int i = 0; i < e.objects.count; ++i)
        if (cObject* o = e.objects.at(i)) o->dirty = false;
}
