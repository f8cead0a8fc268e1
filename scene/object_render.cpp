#include "scene/object_render.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cmath>
#include <cstdio>

#include "app/engine.h"
#include "app/gl_entry.h"
#include "assets/font.h"
#include "assets/programs.h"
#include "scene/light.h"
#include "scene/object.h"

namespace {

using Planes = std::array<std::array<float, 4>, 6>;

constexpr float kLabelSize = 0.01f;

GLuint textureName(const Engine& e, int id) {
    return id > 0 && id < kTextureSlots ? e.textures[id].glName : 0;
}

bool textureLoaded(const Engine& e, int id) {
    return id >= 0 && id < kTextureSlots && e.textures[id].inUse;
}

// Lighting is on while the light table has ever held a light (its count).
bool lightingOn(const Engine& e) {
    return e.counts[kLightCount] != 0;
}

bool firstLightActive(const Engine& e) {
    const cLight* l = e.lights.at(0);
    return l && l->active;
}

bool multitexture() {
    return ext.glActiveTextureARB && ext.glClientActiveTextureARB;
}

// Units the fixed pipeline offers; the environment map needs the third.
int textureUnits() {
    static int units = -1;
    if (units < 0) {
        GLint n = 1;
        glGetIntegerv(GL_MAX_TEXTURE_UNITS, &n);
        units = n;
    }
    return units;
}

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

void standardBlend() {
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

// The first light's position relative to the object, in the object's unrotated
// frame: what the object programs and the emboss shift work with.
std::array<float, 3> lightInObjectSpace(const Engine& e, const cObject& o) {
    const cLight* l = e.lights.at(0);
    if (!l) return {0, 0, 0};
    const auto& m = o.matrix;
    const float dx = l->position[0] - m[12], dy = l->position[1] - m[13], dz = l->position[2] - m[14];
    return {m[0] * dx + m[1] * dy + m[2] * dz, m[4] * dx + m[5] * dy + m[6] * dz,
            m[8] * dx + m[9] * dy + m[10] * dz};
}

void applyCulling(const cObject& o) {
    if (o.frontFace == 2) {
        glDisable(GL_CULL_FACE);
        return;
    }
    glFrontFace(static_cast<GLenum>(o.frontFace));
    glEnable(GL_CULL_FACE);
    glPolygonMode(GL_FRONT, GL_FILL);
    glCullFace(GL_BACK);
}

// Arrays glDrawElements reads: readers keep texture coordinates at least as many
// as vertices; a mesh that breaks that is not drawn rather than read past its end.
bool drawableMesh(const cMesh& m) {
    return m.vertexCount > 0 && m.vertices && m.normals && m.texCoords && m.texCoordCount >= m.vertexCount;
}

bool drawableGroup(const cMaterial& g) {
    return g.faceCount > 0 && g.indices;
}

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
            p[i * 2][c] = clip[c * 4 + 3] + clip[c * 4 + i];
            p[i * 2 + 1][c] = clip[c * 4 + 3] - clip[c * 4 + i];
        }
    return p;
}

// The planes a fixed object's world corners are tested against. Camera-relative
// objects move with the camera's translation and eye-space objects ignore the
// camera altogether, so the world frustum alone would cull them wrongly.
Planes planesFor(const Engine& e, const cObject& o) {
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
    return lightingOn(e) && firstLightActive(e) && program >= 0 && g.tangents && g.binormals &&
           ext.glActiveTextureARB && ext.glMultiTexCoord2fvARB && ext.glMultiTexCoord3fvARB &&
           ext.glSecondaryColor3fv;
}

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
void drawBumpPass(Engine& e, const cObject& o, const cMesh& m, const cMaterial& g, bool specular) {
    const int program = specular ? e.dot3SpecularProgram : e.dot3Program;
    if (!bumpPassReady(e, g, program)) return;
    if (specular) glPushAttrib(GL_ALL_ATTRIB_BITS);

    ext.glActiveTextureARB(GL_TEXTURE0);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, textureName(e, g.texture[kTexNormal]));
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_DOT3_RGB);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB, GL_PRIMARY_COLOR);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB, GL_TEXTURE);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB, GL_SRC_COLOR);

    ext.glActiveTextureARB(GL_TEXTURE1);
    if (g.texture[kTexBase] != 0) {
        glBindTexture(GL_TEXTURE_2D, textureName(e, g.texture[kTexBase]));
        glEnable(GL_TEXTURE_2D);
    } else {
        glDisable(GL_TEXTURE_2D);
    }
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB, GL_PREVIOUS);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB, GL_SRC_COLOR);
    if (specular) {
        glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_SUBTRACT);
        glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB, GL_CONSTANT);
        glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, o.colour.data());
        glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, 4.0f);
    } else {
        glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_MODULATE);
        glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB, GL_TEXTURE);
    }
    bindProgramWithParameter(e, true, program, 0, 0, 0, 0);
    if (specular) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE);
    }
    glColor4fv(g.diffuse.data());
    submitBumpTriangles(m, g);
    if (!specular) e.triangleCount += g.faceCount;
    if (e.arbPrograms) glDisable(GL_VERTEX_PROGRAM_ARB);

    if (specular) {
        static const GLfloat kNoColour[4] = {0, 0, 0, 0};
        glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, 1.0f);
        glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, kNoColour);
        standardBlend();
        glDisable(GL_BLEND);
    }
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glDisable(GL_TEXTURE_2D);
    ext.glActiveTextureARB(GL_TEXTURE0);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    if (specular) glPopAttrib();
}

bool embossPassReady(const Engine& e) {
    if (!lightingOn(e) || !firstLightActive(e) || !ext.glActiveTextureARB) return false;
    const bool program = e.embossProgram >= 0 && e.arbPrograms;
    return program || (ext.glMultiTexCoord2fvARB && ext.glMultiTexCoord2fARB);
}

// Emboss: the half-intensity height map plus its inverse shifted towards the light.
void drawEmbossPass(Engine& e, const cObject& o, const cMesh& m, const cMaterial& g) {
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glColor4fv(g.diffuse.data());
    glDisable(GL_BLEND);
    glDisable(GL_LIGHTING);
    glDepthFunc(GL_LEQUAL);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_MODULATE);
    glBindTexture(GL_TEXTURE_2D, textureName(e, g.texture[kTexEmboss]));
    ext.glActiveTextureARB(GL_TEXTURE1);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_ADD);
    glBindTexture(GL_TEXTURE_2D, textureName(e, g.texture[kTexInverseEmboss]));

    const std::array<float, 3> L = lightInObjectSpace(e, o);
    if (e.embossProgram >= 0 && e.arbPrograms) {
        bindProgramWithParameter(e, true, e.embossProgram, L[0], L[1], L[2], o.bumpLevel);
        glDrawElements(static_cast<GLenum>(o.primitive), 3 * g.faceCount, GL_UNSIGNED_SHORT, g.indices.get());
        glDisable(GL_VERTEX_PROGRAM_ARB);
    } else {
        const float* p = m.vertices.get();
        const float* uv = m.texCoords.get();
        glBegin(GL_TRIANGLES);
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
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glDisable(GL_TEXTURE_2D);
    ext.glActiveTextureARB(GL_TEXTURE0);
    glEnable(GL_LIGHTING);
    glDepthFunc(GL_LEQUAL);
    glPopAttrib();
}

// A lightmap with its own (projective, integer) coordinates, drawn before the base
// texture which then multiplies over it.
void drawLightmapPass(Engine& e, const cMesh& m, const cMaterial& g) {
    glEnable(GL_TEXTURE_2D);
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

void drawMaterial(Engine& e, const cObject& o, const cMesh& m, const cMaterial& g) {
    const auto& t = g.texture;
    const bool lightmap = t[kTexLightmap] != 0 && e.lightmapEnable;
    const bool bump = t[kTexNormal] != 0 && e.normalMapEnable;
    const bool emboss = firstLightActive(e) && t[kTexEmboss] != 0 && e.embossEnable && embossPassReady(e);
    const bool lightmapPass = lightmap && g.lightmapCoords;
    // Without multitexture the extra units are skipped and the base pass stands alone.
    const bool lightmapUnit = lightmap && !g.lightmapCoords && multitexture();
    const bool environment =
        t[kTexEnvironment] != 0 && e.envMapEnable && multitexture() && textureUnits() >= 3;
    const bool hasBase = t[kTexBase] != 0;

    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    if (bump) {
        // The bump path replaces the plain one; without its light it draws nothing.
        drawBumpPass(e, o, m, g, false);
        if (t[kTexSpecular] != 0) drawBumpPass(e, o, m, g, true);
        return;
    }
    if (emboss) {
        drawEmbossPass(e, o, m, g);
        glEnable(GL_BLEND);
        glBlendFunc(GL_DST_COLOR, GL_SRC_COLOR);
    }
    if (lightmapPass) {
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        drawLightmapPass(e, m, g);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glEnable(GL_BLEND);
        glBlendFunc(GL_DST_COLOR, GL_SRC_COLOR);
    }
    if (hasBase) {
        glBindTexture(GL_TEXTURE_2D, textureName(e, t[kTexBase]));
        glEnable(GL_TEXTURE_2D);
    } else {
        glDisable(GL_TEXTURE_2D);
    }
    if (lightmapUnit) {
        ext.glActiveTextureARB(GL_TEXTURE1);
        ext.glClientActiveTextureARB(GL_TEXTURE1);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, 0, m.texCoords.get());
        glBindTexture(GL_TEXTURE_2D, textureName(e, t[kTexLightmap]));
        glEnable(GL_TEXTURE_2D);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, hasBase && !o.lightmapModulate ? GL_ADD : GL_MODULATE);
    }
    const int cube = o.cubeMap != 0 ? o.cubeMap : e.cubeMapTexture;
    if (environment) {
        ext.glActiveTextureARB(GL_TEXTURE2);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, hasBase && o.envAdd ? GL_ADD : GL_MODULATE);
        if (cube != 0) {
            // Reflections are looked up in world directions: undo the camera rotation.
            glMatrixMode(GL_TEXTURE);
            glPushMatrix();
            glLoadIdentity();
            glRotatef(-e.camRot[2], 0, 0, 1);
            glRotatef(-e.camRot[1], 0, 1, 0);
            glRotatef(-e.camRot[0], 1, 0, 0);
            glMatrixMode(GL_MODELVIEW);
            glEnable(GL_TEXTURE_CUBE_MAP);
            glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_REFLECTION_MAP);
            glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_REFLECTION_MAP);
            glTexGeni(GL_R, GL_TEXTURE_GEN_MODE, GL_REFLECTION_MAP);
            glEnable(GL_TEXTURE_GEN_S);
            glEnable(GL_TEXTURE_GEN_T);
            glEnable(GL_TEXTURE_GEN_R);
            glBindTexture(GL_TEXTURE_CUBE_MAP, textureName(e, cube));
        } else {
            glEnable(GL_TEXTURE_2D);
            glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
            glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
            glEnable(GL_TEXTURE_GEN_S);
            glEnable(GL_TEXTURE_GEN_T);
            glBindTexture(GL_TEXTURE_2D, textureName(e, t[kTexEnvironment]));
        }
    }

    glDrawElements(static_cast<GLenum>(o.primitive), 3 * g.faceCount, GL_UNSIGNED_SHORT, g.indices.get());
    e.triangleCount += g.faceCount;

    // Undo only the units this group used: the others are as every draw leaves them.
    if (environment) {
        glDisable(GL_TEXTURE_2D);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glDisable(GL_TEXTURE_GEN_S);
        glDisable(GL_TEXTURE_GEN_T);
        if (cube != 0) {
            glDisable(GL_TEXTURE_GEN_R);
            glDisable(GL_TEXTURE_CUBE_MAP);
            glMatrixMode(GL_TEXTURE);
            glPopMatrix();
            glMatrixMode(GL_MODELVIEW);
        }
    }
    if (lightmapUnit) {
        ext.glActiveTextureARB(GL_TEXTURE1);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glDisable(GL_TEXTURE_2D);
    }
    if (environment || lightmapUnit) {
        ext.glActiveTextureARB(GL_TEXTURE0);
        ext.glClientActiveTextureARB(GL_TEXTURE0);
    }
    glEnable(GL_TEXTURE_2D);
    standardBlend();
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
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
    if (!o.frustumTest) {
        o.visible = 1;
        for (int i = 0; i < o.meshCount; ++i) o.meshes[i].visible = 1;
        return;
    }
    const Planes planes = planesFor(e, o);
    o.visible = boxOutside(o.worldCorners, planes) ? 0 : 1;
    if (!o.visible) return;
    for (int i = 0; i < o.meshCount; ++i)
        o.meshes[i].visible = boxOutside(o.meshes[i].worldCorners, planes) ? 0 : 1;
}

int drawObject(Engine& e, cObject& o, int pass) {
    if (!o.active) return 0;
    pushPlacement(e, o);
    if (pass == 0 && o.dirty) updateVisibility(e, o);
    if (o.matrixScale) glScalef(o.scale[0], o.scale[1], o.scale[2]);
    if (!o.visible) {
        glPopMatrix();
        return 0;
    }
    if (o.unlit)
        glDisable(GL_LIGHTING);
    else if (lightingOn(e))
        glEnable(GL_LIGHTING);
    applyCulling(o);
    if (o.fog && e.fogActive)
        glEnable(GL_FOG);
    else
        glDisable(GL_FOG);
    glShadeModel(o.smooth ? GL_SMOOTH : GL_FLAT);
    glDepthMask(o.depthWrite ? GL_TRUE : GL_FALSE);
    if (o.alphaTest) {
        glEnable(GL_ALPHA_TEST);
        glAlphaFunc(GL_GEQUAL, e.alphaRef);
    }
    const bool vertexProgram = o.vertexProgram >= 0 && e.arbPrograms;
    const bool fragmentProgram = o.fragmentProgram >= 0 && e.arbPrograms;
    if (vertexProgram || fragmentProgram) {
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
            if (int(g.transparent) != pass || g.diffuse[3] == 0.0f || !drawableGroup(g)) continue;
            if (g.transparent || m.blendMode != 0) {
                GLenum src, dst;
                blendFunctionOf(m.blendMode, src, dst);
                glEnable(GL_BLEND);
                glBlendFunc(src, dst);
            }
            glEnable(GL_COLOR_MATERIAL);
            // Materials only matter to lit objects; unlit ones take the colour alone.
            if (!o.unlit) {
                glMaterialfv(GL_FRONT, GL_AMBIENT, g.ambient.data());
                glMaterialfv(GL_FRONT, GL_DIFFUSE, g.diffuse.data());
                glMaterialfv(GL_FRONT, GL_SPECULAR, g.specular.data());
                glMaterialf(GL_FRONT, GL_SHININESS, g.shininess);
            }
            glColor4fv(g.diffuse.data());
            drawMaterial(e, o, m, g);
            standardBlend();
            glDisable(GL_BLEND);
        }
    }

    if (glsl) ext.glUseProgram(0);
    if (vertexProgram) glDisable(GL_VERTEX_PROGRAM_ARB);
    if (fragmentProgram) glDisable(GL_FRAGMENT_PROGRAM_ARB);
    glDisable(GL_ALPHA_TEST);
    glDepthMask(GL_TRUE);
    glPopMatrix();
    return 1;
}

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
    applyCulling(o);
    glDisable(GL_COLOR_MATERIAL);
    glDisable(GL_FOG);
    glDisable(GL_LIGHTING);
    glDisable(GL_BLEND);
    glShadeModel(GL_FLAT);
    glDepthMask(o.depthWrite ? GL_TRUE : GL_FALSE);
    if (o.alphaTest) {
        glEnable(GL_ALPHA_TEST);
        glAlphaFunc(GL_GEQUAL, e.alphaRef);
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
                if (m.blendMode >= 2 && m.blendMode <= 6) blendFunctionOf(m.blendMode, src, dst);
                glEnable(GL_BLEND);
                glBlendFunc(src, dst);
            } else {
                glDisable(GL_BLEND);
            }
            const int id = g.texture[slot];
            if (id != 0 && textureLoaded(e, id) && !g.lightmapCoords) {
                glColor4fv(g.diffuse.data());
                glEnable(GL_TEXTURE_2D);
                glBindTexture(GL_TEXTURE_2D, textureName(e, id));
            } else {
                glDisable(GL_TEXTURE_2D);
                glColor4f(0, 0, 0, g.diffuse[3]);
                // A transparent group keeps its cut-out from the base texture's alpha.
                if (g.transparent) {
                    glBindTexture(GL_TEXTURE_2D, textureName(e, g.texture[kTexBase]));
                    glEnable(GL_TEXTURE_2D);
                }
            }
            glDrawElements(static_cast<GLenum>(o.primitive), 3 * g.faceCount, GL_UNSIGNED_SHORT,
                           g.indices.get());
            e.triangleCount += g.faceCount;
        }
    }
    glDisable(GL_ALPHA_TEST);
    glDepthMask(GL_TRUE);
    glShadeModel(GL_SMOOTH);
    glEnable(GL_BLEND);
    standardBlend();
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_COLOR_MATERIAL);
    glPopMatrix();
    return 1;
}

void drawObjectOverlay(Engine& e, const cObject& o, int mode) {
    char label[48];
    if (mode == 1) {
        for (int i = 0; i < o.meshCount; ++i) {
            const cMesh& m = o.meshes[i];
            glDisable(GL_TEXTURE_2D);
            glColor4f(0, 0.5f, 0, 1);
            drawBox(m.worldCorners);
            glEnable(GL_TEXTURE_2D);
            snprintf(label, sizeof label, "%d", i);
            drawLabel(e, m.worldCorners[0].data(), label, 0.5f, 0.5f, 0.5f);
        }
        glDisable(GL_TEXTURE_2D);
        glColor4f(1, 1, 0, 1);
        drawBox(o.worldCorners);
    } else if (mode == 2 || mode == 3) {
        pushPlacement(e, o);
        glEnable(GL_TEXTURE_2D);
        for (int i = 0; i < o.meshCount; ++i) {
            const cMesh& m = o.meshes[i];
            if (!m.visible || !m.vertices) continue;
            const float* p = m.vertices.get();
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
    standardBlend();
    glEnable(GL_TEXTURE_2D);
}
