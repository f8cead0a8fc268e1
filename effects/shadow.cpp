#include "effects/shadow.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/engine.h"
#include "effects/stencil_local.h"
#include "scene/light.h"
#include "scene/object.h"
#include "scene/object_render.h"
#include "scene/projection.h"
#include "script/vocabulary.h"

namespace {

constexpr int kLitFlag = 3;   // the fourth value of a face's adjacency record

// ---- adjacency ----

// A coordinate as a key: +0 and -0 compare equal, so they are one key.
uint32_t keyBits(float x) {
    if (x == 0.0f) x = 0.0f;
    uint32_t b;
    memcpy(&b, &x, sizeof b);
    return b;
}

struct EdgeEntry {
    std::array<uint32_t, 6> key;   // the two end positions, the lower one first
    int32_t face;
    int32_t edge;
};

bool faceInMesh(const cMesh& m, const uint16_t* idx) {
    return idx[0] < m.vertexCount && idx[1] < m.vertexCount && idx[2] < m.vertexCount;
}

void allocateAdjacency(cMaterial& mat) {
    const size_t n = 4 * static_cast<size_t>(mat.faceCount);
    mat.adjacency = std::make_unique<int32_t[]>(n);
    std::fill(mat.adjacency.get(), mat.adjacency.get() + n, -1);
    mat.adjacencyFaces = mat.faceCount;
}

bool hasAdjacency(const cMaterial& mat) {
    return mat.adjacency && mat.adjacencyFaces == mat.faceCount;
}

// ---- volume ----

// The light position in the object's unrotated frame: the inverse rotation of the
// object's matrix applied to the offset from its origin.
Vec3 lightInObjectSpace(const cObject& o, const cLight& l) {
    const auto& m = o.matrix;
    const float dx = l.position[0] - m[12], dy = l.position[1] - m[13], dz = l.position[2] - m[14];
    return {m[0] * dx + m[1] * dy + m[2] * dz, m[4] * dx + m[5] * dy + m[6] * dz,
            m[8] * dx + m[9] * dy + m[10] * dz};
}

// The outward normal of a face: the one the engine keeps, or the same formula
// when the material has none yet.
Vec3 faceNormal(const cObject& o, const cMesh& m, const cMaterial& g, int32_t f) {
    if (g.faceNormals) return {g.faceNormals[3 * f], g.faceNormals[3 * f + 1], g.faceNormals[3 * f + 2]};
    const uint16_t* idx = &g.indices[3 * f];
    const float* p0 = &m.vertices[3 * idx[0]];
    const float* p1 = &m.vertices[3 * idx[1]];
    const float* p2 = &m.vertices[3 * idx[2]];
    const float a[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
    const float b[3] = {p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
    const float sign = o.frontFace == GL_CW ? -1.0f : 1.0f;
    return {sign * (a[1] * b[2] - a[2] * b[1]), sign * (a[2] * b[0] - a[0] * b[2]),
            sign * (a[0] * b[1] - a[1] * b[0])};
}

// Silhouette quads of one material group seen from L, appended to out.
int appendGroupSilhouette(const cObject& caster, const cMesh& m, cMaterial& g, const Vec3& L, float extrusion,
                          std::vector<float>& out) {
    if (!hasAdjacency(g)) buildMaterialAdjacency(m, g);
    int32_t* adj = g.adjacency.get();
    for (int32_t f = 0; f < g.faceCount; ++f) {
        int32_t& lit = adj[4 * f + kLitFlag];
        if (!faceInMesh(m, &g.indices[3 * f])) {
            lit = 0;
            continue;
        }
        const Vec3 n = faceNormal(caster, m, g, f);
        lit = n[0] * L[0] + n[1] * L[1] + n[2] * L[2] > 0.0f ? 1 : 0;
    }
    int quads = 0;
    const float* p = m.vertices.get();
    for (int32_t f = 0; f < g.faceCount; ++f) {
        if (adj[4 * f + kLitFlag] != 1) continue;
        const uint16_t* idx = &g.indices[3 * f];
        for (int l = 0; l < 3; ++l) {
            const int32_t across = adj[4 * f + l];
            if (across >= 0 && across < g.faceCount && adj[4 * across + kLitFlag] == 1) continue;
            const float* c1 = p + 3 * idx[l];
            const float* c2 = p + 3 * idx[(l + 1) % 3];
            // c1, c1 extruded, c2 extruded, c2: away from the light by the extrusion.
            float q[12];
            for (int k = 0; k < 3; ++k) {
                q[k] = c1[k];
                q[3 + k] = c1[k] + (c1[k] - L[k]) * extrusion;
                q[6 + k] = c2[k] + (c2[k] - L[k]) * extrusion;
                q[9 + k] = c2[k];
            }
            out.insert(out.end(), q, q + 12);
            ++quads;
        }
    }
    return quads;
}

// ---- states ----

// The states a pushed attribute group would give back, restored from a copy of the
// cache taken before (only those the cache knew).
void restoreStates(GlStateCache& gl, const GlStateCache& was) {
    for (GlSwitch s : {kGlCullFace, kGlBlend})
        if ((was.switchKnown >> s) & 1u) setSwitch(gl, s, (was.switchOn >> s) & 1u);
    if (was.cullFace) setCullFace(gl, was.cullFace);
    if (was.frontFace) setFrontFace(gl, was.frontFace);
    if (was.depthFunc) setDepthFunc(gl, was.depthFunc);
    if (was.blendKnown) setBlendFunc(gl, was.blendSrc, was.blendDst);
}

// Depth-pass counting: colour writes off, every fragment that passes the depth test
// counts; the front face and operation are chosen per draw.
void beginCounting(Engine& e) {
    GlStateCache& gl = e.gl;
    setSwitch(gl, kGlCullFace, true);
    setCullFace(gl, GL_BACK);
    setDepthFunc(gl, GL_LESS);
    setSwitch(gl, kGlBlend, false);
    setSwitch(gl, kGlStencilTest, true);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glStencilFunc(GL_ALWAYS, 1, ~0u);
}

void endCounting(Engine& e) {
    setSwitch(e.gl, kGlBlend, false);
    setDepthFunc(e.gl, GL_LEQUAL);
    setSwitch(e.gl, kGlStencilTest, false);
    resetStencilStates();
}

// The object a shadow's volume is drawn at, its volume rebuilt when the object
// moved; null when there is nothing to draw.
cObject* volumeObject(Engine& e, cShadow& s) {
    if (!s.active || !e.shadowCsgEnable) return nullptr;
    cObject* o = e.objects.at(s.object);
    if (!o) return nullptr;
    if (o->dirty) buildVolume(e, s);
    return s.displayList != 0 ? o : nullptr;
}

void callVolume(Engine& e, const cShadow& s, const cObject& o) {
    pushPlacement(e, o);
    glCallList(s.displayList);
    glPopMatrix();
}

// Front faces of the volume count up, back faces down: what stays is the number of
// volumes the visible surface lies in.
void countVolumes(Engine& e, cShadow& s) {
    cObject* o = volumeObject(e, s);
    if (!o) return;
    pushPlacement(e, *o);
    setFrontFace(e.gl, GL_CCW);
    glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
    glCallList(s.displayList);
    if (!s.volume) {
        setFrontFace(e.gl, GL_CW);
        glStencilOp(GL_KEEP, GL_KEEP, GL_DECR);
        glCallList(s.displayList);
    }
    glPopMatrix();
}

// ---- commands ----

struct ShadowTarget {
    Engine& e;
    cShadow& s;
};

using Row = CommandRow<ShadowTarget>;

// Shadow switches are any value other than 0.0, like the object switches.
bool flag(float v) { return v != 0.0f; }

bool anyLight(const Engine& e) {
    for (int i = 0; i < e.lights.count; ++i)
        if (e.lights.at(i)) return true;
    return false;
}

void defineObjects(ShadowTarget& t, const CommandRecord& r) {
    t.s.object = toInt(r.a1);
    const int caster = toInt(r.a2);
    t.s.caster = caster < 0 ? t.s.object : caster;
    if (cObject* c = t.e.objects.at(t.s.caster)) buildAdjacency(*c);
    if (t.s.active) buildVolume(t.e, t.s);
}

// Any value switches the shadow on, once it has something to cast and a light.
void activate(ShadowTarget& t, const CommandRecord&) {
    Engine& e = t.e;
    if (!e.shadowCsgEnable || t.s.caster < 0 || t.s.caster >= e.objects.count || !anyLight(e) ||
        !e.objects.at(t.s.caster))
        return;
    t.s.active = true;
    // Built now: in a still scene no object turns dirty to build it later.
    buildVolume(e, t.s);
}

constexpr Row kShadowRows[] = {
    {"defobj", defineObjects},
    {"active", activate},
    {"color", [](ShadowTarget& t, const CommandRecord& r) { t.s.colour = {r.a1, r.a2, r.a3, r.a4}; }},
    {"nolight", [](ShadowTarget& t, const CommandRecord& r) { t.s.nolight = flag(r.a1); }},
    {"volume", [](ShadowTarget& t, const CommandRecord& r) { t.s.volume = flag(r.a1); }},
    {"setlen", [](ShadowTarget& t, const CommandRecord& r) { t.s.extrusion = toInt(r.a1); }},
};
static_assert(rowsFollow(kShadowRows, kShadowWords), "the words of script/vocabulary.h, in order");

}  // namespace

void buildMaterialAdjacency(const cMesh& mesh, cMaterial& mat) {
    if (mat.faceCount <= 0 || !mat.indices) return;
    if (!hasAdjacency(mat)) allocateAdjacency(mat);
    if (!mesh.vertices) return;
    // Every edge keyed by its end positions; faces sharing an edge share a key, so
    // sorting brings them together in O(F log F).
    std::vector<EdgeEntry> edges;
    edges.reserve(3 * static_cast<size_t>(mat.faceCount));
    const float* p = mesh.vertices.get();
    for (int32_t f = 0; f < mat.faceCount; ++f) {
        const uint16_t* idx = &mat.indices[3 * f];
        if (!faceInMesh(mesh, idx)) continue;
        for (int o = 0; o < 3; ++o) {
            const float* a = p + 3 * idx[o];
            const float* b = p + 3 * idx[(o + 1) % 3];
            // A NaN coordinate equals nothing, not even itself.
            if (std::isnan(a[0]) || std::isnan(a[1]) || std::isnan(a[2]) || std::isnan(b[0]) ||
                std::isnan(b[1]) || std::isnan(b[2]))
                continue;
            std::array<uint32_t, 3> ka{keyBits(a[0]), keyBits(a[1]), keyBits(a[2])};
            std::array<uint32_t, 3> kb{keyBits(b[0]), keyBits(b[1]), keyBits(b[2])};
            if (kb < ka) std::swap(ka, kb);
            edges.push_back({{ka[0], ka[1], ka[2], kb[0], kb[1], kb[2]}, f, o});
        }
    }
    std::sort(edges.begin(), edges.end(), [](const EdgeEntry& x, const EdgeEntry& y) { return x.key < y.key; });
    int32_t* adj = mat.adjacency.get();
    for (size_t i = 0; i < edges.size();) {
        size_t j = i;
        int32_t top = -1, second = -1;   // the two highest distinct faces on this edge
        for (; j < edges.size() && edges[j].key == edges[i].key; ++j) {
            const int32_t f = edges[j].face;
            if (f > top) {
                second = top;
                top = f;
            } else if (f != top && f > second) {
                second = f;
            }
        }
        // A search over every pair of faces in index order, each match overwriting
        // both faces' entries, leaves each edge with the highest other face on it.
        for (size_t k = i; k < j; ++k) {
            const int32_t other = edges[k].face != top ? top : second;
            if (other >= 0) adj[4 * edges[k].face + edges[k].edge] = other;
        }
        i = j;
    }
}

void buildAdjacency(cObject& caster) {
    for (int i = 0; i < caster.meshCount; ++i) {
        cMesh& m = caster.meshes[i];
        for (int k = 0; k < m.materialCount; ++k) buildMaterialAdjacency(m, m.materials[k]);
    }
}

int newShadow(Engine& e, int object, int caster) {
    const int slot = e.shadows.firstFree();
    if (slot < 0) return -1;
    auto s = std::make_unique<cShadow>();
    s->object = object;
    s->caster = static_cast<int16_t>(caster) < 0 ? object : caster;
    if (cObject* c = e.objects.at(s->caster)) buildAdjacency(*c);
    e.shadows.fill(slot, std::move(s));
    return slot;
}

void deleteShadow(Engine& e, int slot) {
    cShadow* s = e.shadows.at(slot);
    if (!s) return;
    s->active = false;
    if (s->displayList != 0 && e.hasContext) glDeleteLists(s->displayList, 1);
    e.shadows.empty(slot);
}

CommandResult shadowCommand(Engine& e, cShadow& s, const CommandRecord& rec) {
    const int i = matchRow(rec.name, kShadowRows);
    if (i < 0) return kCommandUnrecognised;
    ShadowTarget target{e, s};
    kShadowRows[i].run(target, rec);
    return kCommandDone;
}

int silhouetteQuads(Engine& e, const cShadow& s, std::vector<float>& out) {
    out.clear();
    cObject* caster = e.objects.at(s.caster);
    const cObject* placed = e.objects.at(s.object);
    if (!caster || !placed) return 0;
    const float extrusion = static_cast<float>(s.extrusion);
    int quads = 0;
    for (int i = 0; i < e.lights.count; ++i) {
        const cLight* l = e.lights.at(i);
        if (!l || !(l->active || s.nolight)) continue;
        // The transform is taken as a rotation and a translation.
        const Vec3 L = lightInObjectSpace(*placed, *l);
        for (int k = 0; k < caster->meshCount; ++k) {
            cMesh& m = caster->meshes[k];
            if (!m.vertices) continue;
            for (int g = 0; g < m.materialCount; ++g) {
                cMaterial& mat = m.materials[g];
                if (mat.faceCount <= 0 || !mat.indices) continue;
                quads += appendGroupSilhouette(*caster, m, mat, L, extrusion, out);
            }
        }
    }
    e.triangleCount += 2 * quads;
    return quads;
}

void buildVolume(Engine& e, cShadow& s) {
    // Reused between builds: the render thread is the only builder.
    static std::vector<float> quads;
    silhouetteQuads(e, s, quads);
    if (!e.hasContext) return;
    // The list keeps its name; compiling replaces its contents.
    if (s.displayList == 0) s.displayList = glGenLists(1);
    if (s.displayList == 0) return;
    glNewList(s.displayList, GL_COMPILE);
    if (!quads.empty()) {
        glBegin(GL_QUADS);
        for (size_t i = 0; i < quads.size(); i += 3) glVertex3fv(&quads[i]);
        glEnd();
    }
    glEndList();
}

void drawVolumes(Engine& e, cShadow& s) {
    const GlStateCache was = e.gl;
    beginCounting(e);
    countVolumes(e, s);
    endCounting(e);
    restoreStates(e.gl, was);
}

void darken(Engine& e, const cShadow& s) {
    GlStateCache& gl = e.gl;
    const GlStateCache was = gl;
    setSwitch(gl, kGlCullFace, true);
    setCullFace(gl, GL_BACK);
    setDepthFunc(gl, GL_LEQUAL);
    glPolygonMode(GL_FRONT, GL_FILL);
    setSwitch(gl, kGlStencilTest, true);
    glStencilFunc(GL_NOTEQUAL, 0, ~0u);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glColor4fv(s.colour.data());
    setFrontFace(gl, GL_CW);
    setSwitch(gl, kGlBlend, true);
    setBlendFunc(gl, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    drawScreenQuad();

    setSwitch(gl, kGlBlend, false);
    setDepthFunc(gl, GL_LEQUAL);
    setSwitch(gl, kGlStencilTest, false);
    resetStencilStates();
    restoreStates(gl, was);
}

void drawShadows(Engine& e) {
    if (!e.shadowCsgEnable || e.shadows.count == 0) return;
    GlStateCache& gl = e.gl;
    setDepthMask(gl, false);
    setSwitch(gl, kGlLighting, false);
    setActiveTexture(gl, 0);
    setUnitSwitch(gl, kGlTexture2D, false);
    setShadeModel(gl, GL_FLAT);
    // All shadows share one count; the states are set once around them.
    const GlStateCache was = gl;
    beginCounting(e);
    const cShadow* highest = nullptr;
    // Every volume's front faces, then every volume's back faces: two state changes
    // in all instead of four per shadow. The counts are the same while fewer than 256
    // front faces lie in front of a pixel (the increments saturate there).
    setFrontFace(gl, GL_CCW);
    glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
    for (int i = 0; i < e.shadows.count; ++i) {
        if (cShadow* s = e.shadows.at(i)) {
            highest = s;
            if (const cObject* o = volumeObject(e, *s)) callVolume(e, *s, *o);
        }
    }
    setFrontFace(gl, GL_CW);
    glStencilOp(GL_KEEP, GL_KEEP, GL_DECR);
    for (int i = 0; i < e.shadows.count; ++i) {
        const cShadow* s = e.shadows.at(i);
        if (!s || !s->active || s->volume || s->displayList == 0) continue;
        if (const cObject* o = e.objects.at(s->object)) callVolume(e, *s, *o);
    }
    endCounting(e);
    restoreStates(gl, was);
    if (highest) darken(e, *highest);
    setShadeModel(gl, GL_SMOOTH);
    setDepthMask(gl, true);
    setUnitSwitch(gl, kGlTexture2D, true);
}
