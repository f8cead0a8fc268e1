// The two draws of an object, the full one with its material groups and the flat
// one of the screen effects, and the objects' frame hooks.
#include <GL/gl.h>
#include <GL/glext.h>

#include "assets/programs.h"
#include "core/engine.h"
#include "core/gl_entry.h"
#include "scene/object_render.h"
#include "scene/object_render_local.h"

namespace {

// A frontFace of 2, which setCull stores for two-sided drawing, turns culling off. Otherwise
// frontFace holds GL_CW or GL_CCW and back faces are culled.
void applyCulling(GlStateCache& gl, const cObject& o) {
    if (o.frontFace == 2) {
        setSwitch(gl, kGlCullFace, false);
        return;
    }
    setFrontFace(gl, static_cast<GLenum>(o.frontFace));
    setSwitch(gl, kGlCullFace, true);
    setCullFace(gl, GL_BACK);
}

// A streamed mesh's arrays from its buffer object, refilled at the first draw after
// each update; false without buffer objects.
bool setStreamedArrays(const Engine& e, const cMesh& m) {
    const size_t n = static_cast<size_t>(m.vertexCount);
    // Positions, normals and uvs share one buffer. With 100 vertices, position = 1200 bytes and uv
    // = 800: normals start at 1200, uvs at 2400, and 3200 bytes in all.
    const size_t position = 3 * n * sizeof(float), uv = 2 * n * sizeof(float);
    // The capacity is read before binding. If binding changes it, the contents are written again
    // even when the serial matches.
    const size_t capacity = m.stream.capacity;
    if (!bindStreamBuffer(e, m.stream, 2 * position + uv)) return false;
    // A mesh is refilled when its serial lags e.updateSerial, so each mesh uploads once per
    // update.
    if (m.streamSerial != e.updateSerial || m.stream.capacity != capacity) {
        writeStreamBuffer(0, position, m.vertices.get());
        writeStreamBuffer(position, position, m.normals.get());
        writeStreamBuffer(2 * position, uv, m.texCoords.get());
        m.streamSerial = e.updateSerial;
    }
    glVertexPointer(3, GL_FLOAT, 0, bufferOffset(0));
    glNormalPointer(GL_FLOAT, 0, bufferOffset(position));
    glTexCoordPointer(2, GL_FLOAT, 0, bufferOffset(2 * position));
    // The pointers keep reading the buffer; pointers set later read client memory.
    unbindStreamBuffer();
    return true;
}

void setArrays(const Engine& e, const cMesh& m) {
    // Without streaming, or when binding fails, the arrays point at client memory.
    if (m.streamed && setStreamedArrays(e, m)) return;
    glTexCoordPointer(2, GL_FLOAT, 0, m.texCoords.get());
    glNormalPointer(GL_FLOAT, 0, m.normals.get());
    glVertexPointer(3, GL_FLOAT, 0, m.vertices.get());
}

// Calls draw(mesh, group) for every drawable group that `wanted` accepts in the
// visible meshes, with the mesh's arrays set: a mesh none of whose groups is drawn
// in this pass costs no array calls.
template <class Wanted, class Draw>
void eachDrawnGroup(const Engine& e, const cObject& o, Wanted wanted, Draw draw) {
    for (int i = 0; i < o.meshCount; ++i) {
        const cMesh& m = o.meshes[i];
        if (!m.visible || !drawableMesh(m)) continue;
        // Arrays are set at the first accepted group of a mesh and reused by its later groups.
        bool arrays = false;
        for (int k = 0; k < m.materialCount; ++k) {
            const cMaterial& g = m.materials[k];
            if (!drawableGroup(g) || !wanted(g)) continue;
            if (!arrays) setArrays(e, m);
            arrays = true;
            draw(m, g);
        }
    }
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
    // Modes 0 and 1 both give ordinary alpha blending, and any mode outside 0..10 falls back to
    // it. Mode 6 gives additive (ONE, ONE).
    const Factors& f = mode >= 0 && mode <= 10 ? table[mode] : table[0];
    src = f.src;
    dst = f.dst;
}

}  // namespace

// Subtracts the translation from light 0's position, then multiplies by the transpose of the
// rotation part, which undoes a pure rotation. Without light 0 it returns the origin.
std::array<float, 3> lightInObjectSpace(const Engine& e, const cObject& o) {
    const cLight* l = e.lights.at(0);
    if (!l) return {0, 0, 0};
    const auto& m = o.matrix;
    const float dx = l->position[0] - m[12], dy = l->position[1] - m[13], dz = l->position[2] - m[14];
    return {m[0] * dx + m[1] * dy + m[2] * dz, m[4] * dx + m[5] * dy + m[6] * dz,
            m[8] * dx + m[9] * dy + m[10] * dz};
}

// Returns 1 when drawn, and 0 when inactive or outside the view.
int drawObject(Engine& e, cObject& o, int pass) {
    if (!o.active) return 0;
    pushPlacement(e, o);
    // Visibility is worked out only in pass 0 and only when dirty; pass 1 reuses that result.
    if (pass == 0 && o.dirty) updateVisibility(e, o);
    if (o.matrixScale) glScalef(o.scale[0], o.scale[1], o.scale[2]);
    if (!o.visible) {
        glPopMatrix();
        return 0;
    }
    // A lit object turns lighting on only if lightingOn agrees; otherwise the current state stays.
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
    if (o.alphaTest) {
        setSwitch(e.gl, kGlAlphaTest, true);
        setAlphaFunc(e.gl, GL_GEQUAL, e.alphaRef);
    }
    // ARB programs get the object-space light position as their parameter.
    const bool vertexProgram = o.vertexProgram >= 0 && e.arbPrograms;
    const bool fragmentProgram = o.fragmentProgram >= 0 && e.arbPrograms;
    if (vertexProgram || fragmentProgram) {
        const std::array<float, 3> L = lightInObjectSpace(e, o);
        if (vertexProgram) bindProgramWithParameter(e, true, o.vertexProgram, L[0], L[1], L[2], 0);
        if (fragmentProgram) bindProgramWithParameter(e, false, o.fragmentProgram, L[0], L[1], L[2], 0);
    }
    const bool glsl = o.glslProgram >= 0 && ext.glUseProgram;
    if (glsl) ext.glUseProgram(static_cast<GLuint>(o.glslProgram));

    // Opaque groups go in pass 0 and transparent ones in pass 1; a group with alpha exactly 0 is
    // never drawn.
    auto inPass = [pass](const cMaterial& g) { return int(g.transparent) == pass && g.diffuse[3] != 0.0f; };
    eachDrawnGroup(e, o, inPass, [&](const cMesh& m, const cMaterial& g) {
        // Each blended group sets its own factors, and blending is reset after every group.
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
        standardBlend(e.gl);
        setSwitch(e.gl, kGlBlend, false);
    });

    // Programs, alpha test and depth writes are switched back before the matrix is popped.
    if (glsl) ext.glUseProgram(0);
    if (vertexProgram) glDisable(GL_VERTEX_PROGRAM_ARB);
    if (fragmentProgram) glDisable(GL_FRAGMENT_PROGRAM_ARB);
    setSwitch(e.gl, kGlAlphaTest, false);
    setDepthMask(e.gl, true);
    glPopMatrix();
    return 1;
}

// Unlike drawObject, it always works out visibility again, whatever `dirty` says.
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
    // The same mode-to-slot mapping as assignTexture: 0 and unknown modes pick the base slot.
    const int slot = mode == 1   ? kTexEnvironment
                     : mode == 2 ? kTexLightmap
                     : mode == 3 ? kTexEmboss
                     : mode == 4 ? kTexNormal
                                 : kTexBase;
    auto every = [](const cMaterial&) { return true; };
    eachDrawnGroup(e, o, every, [&](const cMesh& m, const cMaterial& g) {
        // Each group sets its own blending, so one transparent group does not
        // leave the following opaque ones blended.
        if (g.transparent || m.blendMode != 0) {
            GLenum src = GL_SRC_ALPHA, dst = GL_ONE_MINUS_SRC_ALPHA;
            // Only modes 2 to 6 take the table's factors; mode 7, for example, keeps SRC_ALPHA,
            // ONE_MINUS_SRC_ALPHA.
            if (m.blendMode >= 2 && m.blendMode <= 6) blendFunctionOf(m.blendMode, src, dst);
            setSwitch(e.gl, kGlBlend, true);
            setBlendFunc(e.gl, src, dst);
        } else {
            setSwitch(e.gl, kGlBlend, false);
        }
        const int id = g.texture[slot];
        // Texture id 0, an unloaded texture or a group with lightmap coordinates draws black with
        // the group's alpha.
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
        drawGroupElements(o, m, g);
        // Each face of every drawn group adds one to the engine's triangle count.
        e.triangleCount += g.faceCount;
    });
    setSwitch(e.gl, kGlAlphaTest, false);
    setDepthMask(e.gl, true);
    setShadeModel(e.gl, GL_SMOOTH);
    // Leaves blending, texturing and colour material on, the opposite of the states it switched
    // off above.
    setSwitch(e.gl, kGlBlend, true);
    standardBlend(e.gl);
    setUnitSwitch(e.gl, kGlTexture2D, true);
    setSwitch(e.gl, kGlColorMaterial, true);
    glPopMatrix();
    return 1;
}

void drawOpaqueObjects(Engine& e) {
    for (int i = 0; i < e.objects.count; ++i) {
        cObject* o = e.objects.at(i);
        // CSG operands are skipped in the opaque pass.
        if (o && !o->csgOperand) drawObject(e, *o, 0);
    }
}

void drawTransparentObjects(Engine& e) {
    for (int i = 0; i < e.objects.count; ++i) {
        cObject* o = e.objects.at(i);
        // Only objects flagged hasTransparency get a pass-1 draw.
        if (o && o->hasTransparency) drawObject(e, *o, 1);
    }
}

// The dirty flags set by commands stay up until this call, so the next pass-0 draw still sees
// them.
void clearDirtyFlags(Engine& e) {
    for (int i = 0; i < e.objects.count; ++i)
        if (cObject* o = e.objects.at(i)) o->dirty = false;
}
