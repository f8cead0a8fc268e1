// The material passes of one group: dot-product bump (with its specular term),
// emboss, the lightmap with its own coordinates, and the base texture with the
// lightmap and environment units over it.
#include <GL/gl.h>
#include <GL/glext.h>

#include <cmath>

#include "assets/programs.h"
#include "core/engine.h"
#include "core/gl_entry.h"
#include "scene/object_render_local.h"

namespace {

// The constant the specular bump pass subtracts from the highlight term.
const GLfloat kSpecularTint[4] = {0.75f, 0.75f, 0.75f, 1.0f};

bool multitexture() {
    // Both the active-unit and client-unit entry points are needed to drive a second unit.
    return ext.glActiveTextureARB && ext.glClientActiveTextureARB;
}

// Units the fixed pipeline offers; the environment map needs the third.
int textureUnits() {
    // The count is queried on the first call, which needs a current context, and is kept for all
    // later calls.
    static int units = -1;
    if (units < 0) {
        GLint n = 1;
        glGetIntegerv(GL_MAX_TEXTURE_UNITS, &n);
        units = n;
    }
    return units;
}

bool bumpPassReady(const Engine& e, const cMaterial& g, int program) {
    // The pass needs lighting with the first light on, a linked program, the group's per-corner
    // tangents and binormals, and the entry points submitBumpTriangles uses.
    return lightingOn(e) && firstLightActive(e) && program >= 0 && g.tangents && g.binormals &&
           ext.glActiveTextureARB && ext.glMultiTexCoord2fvARB && ext.glMultiTexCoord3fvARB &&
           ext.glSecondaryColor3fv;
}

void submitBumpTriangles(const cMesh& m, const cMaterial& g) {
    const float* p = m.vertices.get();
    const float* uv = m.texCoords.get();
    const float* n = m.normals.get();
    // Tangents and binormals are stored per corner (index k), while positions, coordinates and
    // normals are stored per vertex (index v).
    const float* t = g.tangents.get();
    const float* b = g.binormals.get();
    glBegin(GL_TRIANGLES);
    for (int32_t k = 0; k < 3 * g.faceCount; ++k) {
        const int v = g.indices[k];
        ext.glMultiTexCoord2fvARB(GL_TEXTURE0, uv + 2 * v);
        // The tangent travels as unit 1's coordinate and the binormal as the secondary colour, for
        // the vertex program to read.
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
    const int program = specular ? e.dot3SpecularProgram : e.dot3Program;
    if (!bumpPassReady(e, g, program)) return;
    // Only the specular pass saves all state; it is restored at the end and the cache is
    // resynchronised.
    if (specular) glPushAttrib(GL_ALL_ATTRIB_BITS);

    setActiveTexture(e.gl, 0);
    setUnitSwitch(e.gl, kGlTexture2D, true);
    glBindTexture(GL_TEXTURE_2D, textureName(e, g.texture[kTexNormal]));
    setTexEnvMode(e.gl, GL_COMBINE);
    // Unit 0 computes DOT3 of the primary colour, which holds the light vector, and the normal map
    // texel.
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_DOT3_RGB);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB, GL_PRIMARY_COLOR);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB, GL_TEXTURE);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB, GL_SRC_COLOR);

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
        // The specular pass computes (dot − 0.75) × 4, clamped. Example: a dot of 1.0 gives 1.0,
        // 0.875 gives 0.5, and anything at or below 0.75 gives 0.
        glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_SUBTRACT);
        glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB, GL_CONSTANT);
        glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, kSpecularTint);
        glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, 4.0f);
    } else {
        glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_MODULATE);
        glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB, GL_TEXTURE);
    }
    bindProgramWithParameter(e, true, program, 0, 0, 0, 0);
    if (specular) {
        setSwitch(e.gl, kGlBlend, true);
        // The highlight is added (ONE, ONE) over the diffuse bump pass drawn just before it.
        setBlendFunc(e.gl, GL_ONE, GL_ONE);
    }
    glColor4fv(g.diffuse.data());
    submitBumpTriangles(m, g);
    // Each group is counted once, even when it also draws the specular pass.
    if (!specular) e.triangleCount += g.faceCount;
    if (e.arbPrograms) glDisable(GL_VERTEX_PROGRAM_ARB);

    if (specular) {
        static const GLfloat kNoColour[4] = {0, 0, 0, 0};
        // The scale and constant colour are reset so they do not leak into later draws that use
        // combine mode.
        glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, 1.0f);
        glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, kNoColour);
        standardBlend(e.gl);
        setSwitch(e.gl, kGlBlend, false);
    }
    // Unit 1 is switched off and both units go back to modulate, the state drawMaterial expects.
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
    if (!lightingOn(e) || !firstLightActive(e) || !ext.glActiveTextureARB) return false;
    const bool program = e.embossProgram >= 0 && e.arbPrograms;
    // Either the ARB program path, or the immediate path with both multi-coordinate entry points,
    // is enough.
    return program || (ext.glMultiTexCoord2fvARB && ext.glMultiTexCoord2fARB);
}

// Emboss: the half-intensity height map plus its inverse shifted towards the light.
void drawEmbossPass(Engine& e, const cObject& o, const cMesh& m, const cMaterial& g) {
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glColor4fv(g.diffuse.data());
    setSwitch(e.gl, kGlBlend, false);
    // Lighting is off because the shading comes from the two maps; it is switched back on before
    // the pop.
    setSwitch(e.gl, kGlLighting, false);
    setDepthFunc(e.gl, GL_LEQUAL);
    setTexEnvMode(e.gl, GL_COMBINE);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_MODULATE);
    glBindTexture(GL_TEXTURE_2D, textureName(e, g.texture[kTexEmboss]));
    setActiveTexture(e.gl, 1);
    setUnitSwitch(e.gl, kGlTexture2D, true);
    setTexEnvMode(e.gl, GL_COMBINE);
    // Unit 1 adds the inverse map to unit 0's modulated height map.
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_ADD);
    glBindTexture(GL_TEXTURE_2D, textureName(e, g.texture[kTexInverseEmboss]));

    const std::array<float, 3> L = lightInObjectSpace(e, o);
    if (e.embossProgram >= 0 && e.arbPrograms) {
        // The program gets the light position and bumpLevel and computes the coordinate shift per
        // vertex.
        bindProgramWithParameter(e, true, e.embossProgram, L[0], L[1], L[2], o.bumpLevel);
        drawGroupElements(o, m, g);
        glDisable(GL_VERTEX_PROGRAM_ARB);
    } else {
        const float* p = m.vertices.get();
        const float* uv = m.texCoords.get();
        glBegin(GL_TRIANGLES);
        for (int32_t f = 0; f < g.faceCount; ++f) {
            const uint16_t* idx = &g.indices[3 * f];
            const float* p0 = p + 3 * idx[0];
            // Each face uses one direction, from its first corner to the light.
            float dx = L[0] - p0[0], dy = L[1] - p0[1], dz = L[2] - p0[2];
            const float len = std::sqrt(dx * dx + dy * dy + dz * dz);
            // A light exactly on the corner gives zero deltas and no shift.
            if (len != 0.0f) {
                dx /= len;
                dy /= len;
            }
            // Only the x and y of the unit direction shift the coordinates. Example: direction
            // (0.6, 0, 0.8) with bumpLevel 0.01 shifts u by 0.006.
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
    // This draws on whichever unit is active, which is unit 0 in drawMaterial.
    setUnitSwitch(e.gl, kGlTexture2D, true);
    glColor4fv(g.diffuse.data());
    glBindTexture(GL_TEXTURE_2D, textureName(e, g.texture[kTexLightmap]));
    const float* p = m.vertices.get();
    const int32_t* lc = g.lightmapCoords.get();
    glBegin(GL_TRIANGLES);
    for (int32_t k = 0; k < 3 * g.faceCount; ++k) {
        // Each corner has four integer coordinates, so the texture is looked up projectively.
        glTexCoord4iv(lc + 4 * k);
        glVertex3fv(p + 3 * g.indices[k]);
    }
    glEnd();
}

}  // namespace

void drawMaterial(Engine& e, const cObject& o, const cMesh& m, const cMaterial& g) {
    const auto& t = g.texture;
    // Each effect needs both its texture and its engine switch to be on.
    const bool lightmap = t[kTexLightmap] != 0 && e.lightmapEnable;
    const bool bump = t[kTexNormal] != 0 && e.normalMapEnable;
    const bool emboss = firstLightActive(e) && t[kTexEmboss] != 0 && e.embossEnable && embossPassReady(e);
    const bool lightmapPass = lightmap && g.lightmapCoords;
    // Without multitexture the extra units are skipped and the base pass stands alone.
    const bool lightmapUnit = lightmap && !g.lightmapCoords && multitexture();
    const bool environment =
        t[kTexEnvironment] != 0 && e.envMapEnable && multitexture() && textureUnits() >= 3;
    const bool hasBase = t[kTexBase] != 0;

    setTexEnvMode(e.gl, GL_MODULATE);
    if (bump) {
        // The bump path replaces the plain one; without its light it draws nothing.
        drawBumpPass(e, m, g, false);
        if (t[kTexSpecular] != 0) drawBumpPass(e, m, g, true);
        return;
    }
    if (emboss) {
        drawEmbossPass(e, o, m, g);
        setSwitch(e.gl, kGlBlend, true);
        // Blending with (DST_COLOR, SRC_COLOR) gives 2 × src × dst. Example: 0.5 over 0.5 stays
        // 0.5, so mid-grey leaves the layer below unchanged.
        setBlendFunc(e.gl, GL_DST_COLOR, GL_SRC_COLOR);
    }
    if (lightmapPass) {
        setClientArray(e.gl, kGlTexCoordArray, false);
        drawLightmapPass(e, m, g);
        // The array is turned off during the lightmap pass because that pass supplies coordinates
        // itself.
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
        glTexCoordPointer(2, GL_FLOAT, 0, m.texCoords.get());
        glBindTexture(GL_TEXTURE_2D, textureName(e, t[kTexLightmap]));
        setUnitSwitch(e.gl, kGlTexture2D, true);
        // The lightmap is added over a base texture unless the object asks for modulation. With no
        // base texture it always modulates.
        setTexEnvMode(e.gl, hasBase && !o.lightmapModulate ? GL_ADD : GL_MODULATE);
    }
    // The object's own cube map comes first, then the engine's; with neither, the sphere-mapped 2D
    // texture is used.
    const int cube = o.cubeMap != 0 ? o.cubeMap : e.cubeMapTexture;
    if (environment) {
        setActiveTexture(e.gl, 2);
        setTexEnvMode(e.gl, hasBase && o.envAdd ? GL_ADD : GL_MODULATE);
        if (cube != 0) {
            // Reflections are looked up in world directions: undo the camera rotation.
            glMatrixMode(GL_TEXTURE);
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
            // Without a cube map the environment texture is sphere mapped, which needs only S and
            // T generation.
            glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
            glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
            setUnitSwitch(e.gl, kGlTexGenS, true);
            setUnitSwitch(e.gl, kGlTexGenT, true);
            glBindTexture(GL_TEXTURE_2D, textureName(e, t[kTexEnvironment]));
        }
    }

    // The draw call and the triangle count come after all units are set up.
    drawGroupElements(o, m, g);
    e.triangleCount += g.faceCount;

    // Undo only the units this group used: the others are as every draw leaves them.
    if (environment) {
        setUnitSwitch(e.gl, kGlTexture2D, false);
        setTexEnvMode(e.gl, GL_MODULATE);
        setUnitSwitch(e.gl, kGlTexGenS, false);
        setUnitSwitch(e.gl, kGlTexGenT, false);
        if (cube != 0) {
            // R generation, the cube target and the pushed texture matrix exist only in the cube
            // map case.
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
    if (environment || lightmapUnit) {
        // Both the active unit and the client unit return to 0 so later array pointers go to the
        // base unit.
        setActiveTexture(e.gl, 0);
        setClientTexture(e.gl, 0);
    }
    // Unit 0 ends with 2D texturing on, the standard blend and modulate mode, whatever this group
    // used.
    setUnitSwitch(e.gl, kGlTexture2D, true);
    standardBlend(e.gl);
    setTexEnvMode(e.gl, GL_MODULATE);
}
