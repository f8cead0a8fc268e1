// Objects: deletion and the lightmap reset (creation from the mesh files is scene/object_load.cpp).
#include "scene/object.h"

#include <atomic>
#include <GL/gl.h>

#include "core/engine.h"
#include "core/gl_entry.h"

void deleteObject(Engine& e, int slot) {
    cObject* obj = e.objects.at(slot);
    if (!obj) return;
    obj->active = false;
    // A program value of -1 means there is none. Deleting a program needs both a context and the
    // loaded entry point.
    if (e.hasContext && ext.glDeleteProgramsARB) {
        for (int32_t p : {obj->vertexProgram, obj->fragmentProgram}) {
            if (p != -1) {
                GLuint name = static_cast<GLuint>(p);
                ext.glDeleteProgramsARB(1, &name);
            }
        }
    }
    if (obj->glslProgram > 0 && e.hasContext && ext.glUseProgram && ext.glDeleteProgram) {
        // The program is unbound first because GL only flags an in-use program for deletion
        // instead of freeing it.
        ext.glUseProgram(0);
        ext.glDeleteProgram(static_cast<GLuint>(obj->glslProgram));
    }
    // Stream buffers are released while the mesh records still exist, before the slot is emptied.
    for (int i = 0; i < obj->meshCount; ++i) releaseStreamBuffer(e, obj->meshes[i].stream);
    e.objects.empty(slot);
}

// Pre-increment on a shared atomic means the first serial is 1, so 0 is never issued, and
// concurrent callers get distinct values.
uint64_t newObjectSerial() {
    static std::atomic<uint64_t> last{0};
    return ++last;
}

// Scans every occupied slot, skipping objects or meshes that have no arrays, and stops at the
// first texture field equal to the id.
bool materialsUse(const Engine& e, int texture) {
    for (int j = 0; j < e.objects.count; ++j) {
        const cObject* o = e.objects.at(j);
        if (!o || !o->meshes) continue;
        for (int m = 0; m < o->meshCount; ++m) {
            const cMesh& mesh = o->meshes[m];
            for (int k = 0; mesh.materials && k < mesh.materialCount; ++k)
                for (int16_t id : mesh.materials[k].texture)
                    if (id == texture) return true;
        }
    }
    return false;
}

void resetObjectLightmaps(cObject& obj) {
    for (int i = 0; i < obj.meshCount; ++i)
        for (int k = 0; k < obj.meshes[i].materialCount; ++k) obj.meshes[i].materials[k].lightmapCoords.reset();
}

void setDefaultPrimitive(Engine& e, int primitive) {
    e.defaultPrimitive = primitive;
    for (int i = 0; i < e.objects.count; ++i)
        if (cObject* o = e.objects.at(i)) o->primitive = primitive;
}
