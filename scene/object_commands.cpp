/*
 * Applies script commands to one object. objectCommand asks matchRow for a row of kObjectRows and
 * runs that row's lambda on an ObjectTarget that pairs the engine with the object. The rows set
 * render flags, material colours, texture slots, mesh blend modes, placement and raw vertex
 * positions. Rows that change what the frustum test decides set `dirty`, so visibility is worked
 * out again. Placement goes through updateMatrix, which rebuilds the matrix and the world corners.
 * The static_assert ties the table's order to kObjectWords, so a new row must take the same place
 * in both lists. assignObjectProgram is exported for the scene command of the same names.
 */
#include "scene/object_commands.h"

#include <GL/gl.h>

#include "core/engine.h"
#include "assets/programs.h"
#include "scene/object.h"
#include "script/command.h"
#include "script/vocabulary.h"

namespace {

// Holds references only, so each ObjectTarget lives just for one objectCommand call; it gives
// every row the same two-argument signature.
struct ObjectTarget {
    Engine& e;
    cObject& o;
};

using Row = CommandRow<ObjectTarget>;

// Object flags are any value other than 0.0 (0.5 is on); `active` alone truncates.
bool flag(float v) {
    // NaN compares unequal to zero, so a NaN argument also counts as on, and so does -1.
    return v != 0.0f;
}

template <class F>
void forEachMaterial(cObject& o, F f) {
    // Visits the meshes in order, then each mesh's materials; an object with no meshes, or meshes
    // with no materials, makes every colour row a no-op.
    for (int i = 0; i < o.meshCount; ++i)
        for (int k = 0; k < o.meshes[i].materialCount; ++k) f(o.meshes[i], o.meshes[i].materials[k]);
}

cMaterial* materialAt(cObject& o, float mesh, float material) {
    // Both indices go through toInt. An index out of range on either level gives null, and the
    // caller then changes nothing: with 2 meshes, mesh 2 gives null.
    const int i = toInt(mesh), k = toInt(material);
    if (i < 0 || i >= o.meshCount) return nullptr;
    cMesh& m = o.meshes[i];
    return k >= 0 && k < m.materialCount ? &m.materials[k] : nullptr;
}

bool textureUsable(const Engine& e, int t) {
    // A negative slot, a slot at or past kTextureSlots, or a slot not in use is refused, so
    // texture, deftex and mattex leave the materials as they were.
    return t >= 0 && t < kTextureSlots && e.textures[t].inUse;
}

// `texture` and `deftex`: one slot kind of every material of every mesh that has
// texture coordinates.
void assignTexture(Engine& e, cObject& o, int t, int kind) {
    if (!textureUsable(e, t)) return;
    // Kind 0, or any kind outside 1..4 (for example 7), writes the base slot; deftex with kind 2
    // writes the lightmap slot.
    const int slot = kind == 1   ? kTexEnvironment
                     : kind == 2 ? kTexLightmap
                     : kind == 3 ? kTexEmboss
                     : kind == 4 ? kTexNormal
                                 : kTexBase;
    bool updated = false;
    for (int i = 0; i < o.meshCount; ++i) {
        cMesh& m = o.meshes[i];
        // A mesh without texture coordinates keeps its old textures in every slot.
        if (m.texCoordCount <= 0 || !m.texCoords) continue;
        for (int k = 0; k < m.materialCount; ++k) m.materials[k].texture[slot] = static_cast<int16_t>(t);
        // Becomes true only when some textured mesh has at least one material, so tangents are not
        // rebuilt when nothing was written.
        updated = updated || m.materialCount > 0;
    }
    // `bump` is set before the call because computeTangents returns at once for objects without
    // it.
    if (kind == 4 && updated && e.normalMapEnable) {
        o.bump = true;
        // One pass covers every material updated.
        computeTangents(o);
    }
}

// matcolr/g/b/a: -1 leaves a component as it is.
void setMaterialColour(cObject& o, const CommandRecord& r, int component) {
    cMaterial* g = materialAt(o, r.a1, r.a2);
    // Only exactly -1 is skipped; any other negative value is written as the component.
    if (!g || r.a3 == -1.0f) return;
    g->diffuse[component] = r.a3;
    // An alpha below 1 puts the material and the object into the transparent pass; a later alpha
    // of 1 does not clear either flag.
    if (component == 3 && r.a3 < 1.0f) {
        g->transparent = true;
        o.hasTransparency = true;
    }
}

// Vertex editing writes mesh 0's positions only; bounds and normals follow at the
// next command that recomputes them.
float* vertexAt(cObject& o, float index) {
    // Gives the x, y, z triple of one vertex: index 5 points at vertices[15] to [17]. A negative
    // or too-large index gives null, and the callers write nothing.
    if (o.meshCount <= 0 || !o.meshes[0].vertices) return nullptr;
    const int v = toInt(index);
    return v >= 0 && v < o.meshes[0].vertexCount ? &o.meshes[0].vertices[3 * v] : nullptr;
}

void setVertexRange(cObject& o, const CommandRecord& r, int axis) {
    if (o.meshCount <= 0 || !o.meshes[0].vertices) return;
    // The range is half-open: a1 = 2, a2 = 5 writes vertices 2, 3 and 4 on the chosen axis. Equal
    // bounds write nothing.
    const int from = toInt(r.a1), to = toInt(r.a2);
    // A range reaching past the mesh changes nothing, like any missing vertex.
    if (from >= to || from < 0 || to > o.meshes[0].vertexCount) return;
    for (int v = from; v < to; ++v) o.meshes[0].vertices[3 * v + axis] = r.a3;
}

// updateMatrix rebuilds the matrix and the world corners from position and rotation; `dirty` then
// has the frustum test use the new corners.
void placed(cObject& o) {
    updateMatrix(o);
    o.dirty = true;
}

void assignProgram(ObjectTarget& t, const CommandRecord& r) {
    // The command name is passed on so assignObjectProgram can tell the glsl, fprog and other
    // words apart; a1 is the program number.
    assignObjectProgram(t.e, t.o, r.name, toInt(r.a1));
}

// In matching order: the first word the name contains wins.
constexpr Row kObjectRows[] = {
    {"active",
     [](ObjectTarget& t, const CommandRecord& r) {
         // Inactive objects skip the frustum test, so a newly active one needs it now.
         const bool active = toInt(r.a1) != 0;
         // `dirty` is raised only on the change from inactive to active, because an active object
         // already has its visibility kept current.
         if (active && !t.o.active) t.o.dirty = true;
         t.o.active = active;
     }},
    {"update", [](ObjectTarget& t, const CommandRecord&) { t.o.dirty = true; }},
    {"diffuse",
     [](ObjectTarget& t, const CommandRecord& r) {
         // The fourth component is carried over, so changing the colour never changes a material's
         // transparency.
         forEachMaterial(t.o, [&](cMesh&, cMaterial& g) { g.diffuse = {r.a1, r.a2, r.a3, g.diffuse[3]}; });
     }},
    {"ambient",
     [](ObjectTarget& t, const CommandRecord& r) {
         forEachMaterial(t.o, [&](cMesh&, cMaterial& g) { g.ambient = {r.a1, r.a2, r.a3, g.ambient[3]}; });
     }},
    {"specular",
     [](ObjectTarget& t, const CommandRecord& r) {
         forEachMaterial(t.o, [&](cMesh&, cMaterial& g) { g.specular = {r.a1, r.a2, r.a3, g.specular[3]}; });
     }},
    {"blend",
     [](ObjectTarget& t, const CommandRecord& r) {
         // Opaque again in colour, but an object once transparent stays in pass 1.
         const bool transparent = r.a1 < 1.0f;
         // Writes a1 as the alpha of every material; the transparent flags are only ever set here,
         // never cleared.
         forEachMaterial(t.o, [&](cMesh&, cMaterial& g) {
             g.diffuse[3] = r.a1;
             if (transparent) g.transparent = true;
         });
         if (transparent) t.o.hasTransparency = true;
     }},
    {"alpha", [](ObjectTarget& t, const CommandRecord& r) { t.o.hasTransparency = flag(r.a1); }},
    {"lighted", [](ObjectTarget& t, const CommandRecord& r) { t.o.unlit = !flag(r.a1); }},
    {"smooth", [](ObjectTarget& t, const CommandRecord& r) { t.o.smooth = flag(r.a1); }},
    {"fog", [](ObjectTarget& t, const CommandRecord& r) { t.o.fog = flag(r.a1); }},
    {"drawmode",
     [](ObjectTarget& t, const CommandRecord& r) { t.o.primitive = flag(r.a1) ? GL_TRIANGLES : GL_LINES; }},
    {"lmmode", [](ObjectTarget& t, const CommandRecord& r) { t.o.lightmapModulate = flag(r.a1); }},
    {"envmode", [](ObjectTarget& t, const CommandRecord& r) { t.o.envAdd = flag(r.a1); }},
    {"bumplevel", [](ObjectTarget& t, const CommandRecord& r) { t.o.bumpLevel = r.a1; }},
    {"texture", [](ObjectTarget& t, const CommandRecord& r) { assignTexture(t.e, t.o, toInt(r.a1), 0); }},
    {"deftex",
     [](ObjectTarget& t, const CommandRecord& r) { assignTexture(t.e, t.o, toInt(r.a1), toInt(r.a2)); }},
    {"mattex",
     [](ObjectTarget& t, const CommandRecord& r) {
         cMaterial* g = materialAt(t.o, r.a1, r.a2);
         const int tex = toInt(r.a3);
         if (g && textureUsable(t.e, tex)) g->texture[kTexBase] = static_cast<int16_t>(tex);
     }},
    {"matcolr", [](ObjectTarget& t, const CommandRecord& r) { setMaterialColour(t.o, r, 0); }},
    {"matcolg", [](ObjectTarget& t, const CommandRecord& r) { setMaterialColour(t.o, r, 1); }},
    {"matcolb", [](ObjectTarget& t, const CommandRecord& r) { setMaterialColour(t.o, r, 2); }},
    {"matcola", [](ObjectTarget& t, const CommandRecord& r) { setMaterialColour(t.o, r, 3); }},
    // cull, test and fixed change what the frustum test decides: it is redone next frame.
    {"cull",
     [](ObjectTarget& t, const CommandRecord& r) {
         setCull(t.o, toInt(r.a1));
         t.o.dirty = true;
     }},
    {"test",
     [](ObjectTarget& t, const CommandRecord& r) {
         t.o.frustumTest = flag(r.a1);
         t.o.dirty = true;
     }},
    {"mask", [](ObjectTarget& t, const CommandRecord& r) { t.o.depthWrite = flag(r.a1); }},
    {"transp", [](ObjectTarget& t, const CommandRecord& r) { t.o.alphaTest = flag(r.a1); }},
    {"tmode",
     [](ObjectTarget& t, const CommandRecord& r) {
         const int mesh = toInt(r.a1), mode = toInt(r.a2);
         // Mode 9 leaves every mesh's blend mode unchanged.
         if (mode == 9) return;  // refused
         // Mesh -1 sets every mesh; any other index out of range is ignored.
         if (mesh == -1) {
             for (int i = 0; i < t.o.meshCount; ++i) t.o.meshes[i].blendMode = mode;
         } else if (mesh >= 0 && mesh < t.o.meshCount) {
             t.o.meshes[mesh].blendMode = mode;
         }
     }},
    // Frame ranges belong to a mesh deformer bound to the object; nothing binds one,
    // so the command is accepted and changes nothing.
    {"range", [](ObjectTarget&, const CommandRecord&) {}},
    {"position",
     [](ObjectTarget& t, const CommandRecord& r) {
         // The script's z is stored negated: position 1 2 3 stores (1, 2, -3). drawFramerPaths
         // negates key z the same way.
         t.o.position = {r.a1, r.a2, -r.a3};
         placed(t.o);
     }},
    {"rotation",
     [](ObjectTarget& t, const CommandRecord& r) {
         // The z angle is negated with the z axis, so rotations keep their sense in the flipped
         // frame.
         t.o.rotation = {r.a1, r.a2, -r.a3};
         placed(t.o);
     }},
    {"scale", [](ObjectTarget& t, const CommandRecord& r) { scaleVertices(t.o, r.a1, r.a1, r.a1); }},
    {"matrix",
     [](ObjectTarget& t, const CommandRecord& r) {
         // This scale is applied only as glScalef in the draws. The vertices, bounds and cached
         // corners stay as they are, unlike `scale`, which rewrites the vertices.
         t.o.matrixScale = flag(r.a1);
         t.o.scale = {r.a2, r.a3, r.a4};
     }},
    {"fixed",
     [](ObjectTarget& t, const CommandRecord& r) {
         // pushPlacement reads this value: 0 places the object in the world, 2 or more in eye
         // space, and any other value relative to the camera.
         t.o.fixed = static_cast<int16_t>(toInt(r.a1));
         t.o.dirty = true;
     }},
    {"lmreset", [](ObjectTarget& t, const CommandRecord&) { resetObjectLightmaps(t.o); }},
    {"vertex",
     [](ObjectTarget& t, const CommandRecord& r) {
         if (float* p = vertexAt(t.o, r.a1)) {
             p[0] = r.a2;
             p[1] = r.a3;
             p[2] = r.a4;
         }
     }},
    {"x_value",
     [](ObjectTarget& t, const CommandRecord& r) {
         if (float* p = vertexAt(t.o, r.a1)) p[0] = r.a2;
     }},
    {"y_value",
     [](ObjectTarget& t, const CommandRecord& r) {
         if (float* p = vertexAt(t.o, r.a1)) p[1] = r.a2;
     }},
    {"z_value",
     [](ObjectTarget& t, const CommandRecord& r) {
         if (float* p = vertexAt(t.o, r.a1)) p[2] = r.a2;
     }},
    {"x_array", [](ObjectTarget& t, const CommandRecord& r) { setVertexRange(t.o, r, 0); }},
    {"y_array", [](ObjectTarget& t, const CommandRecord& r) { setVertexRange(t.o, r, 1); }},
    {"z_array", [](ObjectTarget& t, const CommandRecord& r) { setVertexRange(t.o, r, 2); }},
    {"shader", assignProgram},
    {"vprog", assignProgram},
    {"fprog", assignProgram},
    {"glsl", assignProgram},
};
// Reordering, adding or renaming a row without the same change to kObjectWords stops the build.
static_assert(rowsFollow(kObjectRows, kObjectWords), "the words of script/vocabulary.h, in order");

}  // namespace

CommandResult objectCommand(Engine& e, cObject& obj, const CommandRecord& rec) {
    // A negative index means no word matched; the result is {false, 0} and the object is
    // untouched.
    const int i = matchRow(rec.name, kObjectRows);
    if (i < 0) return {false, 0};
    ObjectTarget target{e, obj};
    // Only the matched row runs, and every recognised command reports {true, 0}.
    kObjectRows[i].run(target, rec);
    return {true, 0};
}

void assignObjectProgram(Engine& e, cObject& obj, const char* name, int program) {
    // The glsl test comes first, so a name containing "glsl" never reaches the ARB branch.
    if (containsWord(name, "glsl")) {
        // Values below -1 are clamped to -1 (-5 becomes -1). Any negative value turns GLSL off in
        // drawObject, which checks glslProgram >= 0.
        obj.glslProgram = program < -1 ? -1 : program;
        return;
    }
    // ARB programs are set only when the engine has them. A program of -1 or less is ignored, so
    // the current ARB program stays set.
    if (!e.arbPrograms || program <= -1) return;
    // "fprog" sets the fragment program; "shader", "vprog" and any other name set the vertex
    // program.
    if (containsWord(name, "fprog"))
        obj.fragmentProgram = program;
    else
        obj.vertexProgram = program;
}
