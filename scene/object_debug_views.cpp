// Debug views of the geometry: object boxes, vertex and face labels (views 1 to
// 3) and the animators' key paths (view 4).
#include <GL/gl.h>

#include <cstdio>

#include "assets/font.h"
#include "core/engine.h"
#include "scene/framer.h"
#include "scene/object.h"
#include "scene/object_render.h"
#include "scene/object_render_local.h"

namespace {

// The text scale for vertex and face labels; framer path labels use 0.2 instead.
constexpr float kLabelSize = 0.01f;

void drawBox(const Corners& c) {
    // Corner indices follow writeCorners' order. Each row is one closed face outline, and together
    // the five outlines cover all twelve edges of the box.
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
    // `at` points at three floats: a world corner in mode 1 and a local vertex under the pushed
    // placement in modes 2 and 3.
    drawText(e, at[0], at[1], at[2], kLabelSize, -kLabelSize, text, r, g, b, 1);
}

}  // namespace

// Mode 1 draws world corners, which are already transformed, so it needs no placement. Modes 2 and
// 3 label local vertices, so they push the object's placement and pop it at the end.
void drawObjectOverlay(Engine& e, const cObject& o, int mode) {
    char label[48];
    if (mode == 1) {
        for (int i = 0; i < o.meshCount; ++i) {
            const cMesh& m = o.meshes[i];
            // Texturing is off for the box lines and back on for the text, which is drawn with
            // glyph textures.
            setUnitSwitch(e.gl, kGlTexture2D, false);
            glColor4f(0, 0.5f, 0, 1);
            drawBox(m.worldCorners);
            setUnitSwitch(e.gl, kGlTexture2D, true);
            // Each mesh box is labelled with its mesh index at corner 0.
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
            // Only meshes that passed the last frustum test are labelled.
            if (!m.visible || !m.vertices) continue;
            const float* p = m.vertices.get();
            if (mode == 2) {
                for (int32_t v = 0; v < m.vertexCount; ++v) {
                    // Label "mesh-vertex", for example "1-7" for vertex 7 of mesh 1.
                    snprintf(label, sizeof label, "%d-%d", i, v);
                    drawLabel(e, p + 3 * v, label, 0, 0.5f, 0);
                }
                continue;
            }
            for (int k = 0; k < m.materialCount; ++k) {
                const cMaterial& g = m.materials[k];
                if (!g.indices) continue;
                for (int32_t f = 0; f < g.faceCount; ++f) {
                    // A face is labelled "mesh,material,face" at its first corner; a corner index
                    // past the vertex count skips the face.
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

void drawObjectOverlays(Engine& e) {
    // Only modes 1 to 3 draw overlays; mode 4 belongs to drawFramerPaths.
    if (e.geometryMode < 1 || e.geometryMode > 3) return;
    for (int i = 0; i < e.objects.count; ++i)
        if (const cObject* o = e.objects.at(i)) drawObjectOverlay(e, *o, e.geometryMode);
}

void drawFramerPaths(Engine& e) {
    if (e.geometryMode != 4) return;
    GlStateCache& gl = e.gl;
    char label[48];
    for (int i = 0; i < e.framers.count; ++i) {
        const cFramer* f = e.framers.at(i);
        if (!f) continue;
        // A negative target marks a camera path: the camera path is yellow, object paths are
        // green.
        bool camera = f->target < 0;
        setSwitch(gl, kGlDepthTest, true);
        setSwitch(gl, kGlBlend, true);
        setSwitch(gl, kGlCullFace, false);
        setActiveTexture(gl, 0);
        setUnitSwitch(gl, kGlTexture2D, false);
        glColor4f(camera ? 1.0f : 0.0f, 1.0f, 0.0f, 1.0f);
        glBegin(GL_LINE_STRIP);
        // Key z is negated as the position command negates it, so the path lies where the keyed
        // object is drawn.
        for (const FramerKey& k : f->keys) glVertex3f(k.position[0], k.position[1], -k.position[2]);
        glEnd();
        setUnitSwitch(gl, kGlTexture2D, true);
        for (size_t k = 0; k < f->keys.size(); ++k) {
            if (camera)
                snprintf(label, sizeof label, "cam pos %d", int(k));
            else
                snprintf(label, sizeof label, "obj %d pos %d", f->target, int(k));
            const Pose3& p = f->keys[k].position;
            // Glyphs are laid out with y downwards and the world has y up: mirrored
            // in y, the label reads upright and hangs below its key.
            drawText(e, p[0], p[1], -p[2], 0.2f, -0.2f, label, 1, 1, 1, 1);
        }
        // Blending goes off and face culling back on after each path.
        setSwitch(gl, kGlBlend, false);
        setSwitch(gl, kGlCullFace, true);
    }
}
