// Objects: creation from the mesh files and deletion.
#include "scene/object.h"

#include <GL/gl.h>

#include <cstdio>
#include <string>

#include "app/engine.h"
#include "app/gl_entry.h"
#include "assets/cube_map.h"
#include "assets/mesh_readers.h"
#include "platform/platform.h"

void deleteObject(Engine& e, int slot) {
    cObject* obj = e.objects.at(slot);
    if (!obj) return;
    obj->active = false;
    if (e.hasContext && ext.glDeleteProgramsARB) {
        for (int32_t p : {obj->vertexProgram, obj->fragmentProgram}) {
            if (p != -1) {
                GLuint name = static_cast<GLuint>(p);
                ext.glDeleteProgramsARB(1, &name);
            }
        }
    }
    if (obj->glslProgram > 0 && e.hasContext && ext.glUseProgram && ext.glDeleteProgram) {
        ext.glUseProgram(0);
        ext.glDeleteProgram(static_cast<GLuint>(obj->glslProgram));
    }
    e.objects.empty(slot, e.counts[kObjectCount]);
}

int loadObject(Engine& e, const char* name) {
    int slot = e.objects.firstFree();
    if (slot < 0) return -1;
    cObject& obj = e.objects.fill(slot, std::make_unique<cObject>(), e.counts[kObjectCount]);
    obj.engine = &e;
    obj.primitive = e.defaultPrimitive;
    snprintf(obj.name, sizeof obj.name, "%s", name);

    // The engine's own file first, then 3D Studio, then Wavefront; with none of them
    // the object still exists, with no meshes.
    const std::string base = e.dataFolder + obj.name;
    bool loaded = readGfxFile(e, obj, base + ".gfx");
    if (!loaded) {
        if (FILE* f = platform::openDataFile(base + ".3ds", "rb")) loaded = load3dsFile(e, obj, f);
    }
    if (!loaded) loadObjFile(e, obj, base + ".obj");

    // Its own reflections, when "<name>_CUBEMAP_right" … "_front" exist.
    obj.cubeMap = loadCubeMap(e, (std::string(obj.name) + "_CUBEMAP").c_str(), false);

    computeBounds(obj);
    obj.position = {0, 0, 0};
    obj.rotation = {0, 0, 0};
    updateMatrix(obj);
    obj.dirty = true;
    computeTangents(obj);
    return slot;
}
