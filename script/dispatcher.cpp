/*
 * Carries out command records on the render thread. executeCommand picks a handler by the record's
 * class in rec.state. Element classes first look up slot a0 in their table. Name-driven classes
 * run the first row of a fixed table whose word appears in rec.name. Scene rows return nothing and
 * report kDone, while delete, new, status and load rows return an int that result() wraps for the
 * caller; a name matching no row, or a class above 49 with no case, gives kUnrecognised.
 */
#include "script/dispatcher.h"

#include <GL/gl.h>

#include <cstring>

#include "app/engine.h"
#include "app/frame_loop.h"
#include "app/gl_context.h"
#include "app/gl_entry.h"
#include "assets/cube_map.h"
#include "assets/programs.h"
#include "assets/screenshot.h"
#include "assets/texture_table.h"
#include "scene/deform.h"
#include "scene/framer.h"
#include "scene/light.h"
#include "scene/object.h"
#include "scene/object_commands.h"

// A plain case-sensitive substring test, so text around the word is allowed: "xfovy" matches
// "fov".
bool containsWord(const char* name, const char* word) { return strstr(name, word) != nullptr; }

int matchCommand(const char* name, const char* const* words, int count) {
    // Word lists hold the words themselves, so the accessor given to firstMatch returns each entry
    // unchanged.
    return firstMatch(name, words, count, [](const char* w) { return w; });
}

namespace {

// kDone marks a record as handled with value 0; kUnrecognised carries false, so the caller can
// tell an unknown name or class from a handled one.
constexpr CommandResult kDone{true, 0};
constexpr CommandResult kUnrecognised{false, 0};

// Wraps a handler's int as a handled result, e.g. the 1 from a delete of an in-range slot.
CommandResult result(int32_t value) { return CommandResult{true, value}; }

using Rows = CommandRow<Engine>;

// "glsl" makes program a1 current; the others attach program a1 to object a0.
void sceneProgram(Engine& e, const CommandRecord& r) {
    int program = toInt(r.a1);
    if (containsWord(r.name, "glsl")) {
        // A negative program number makes program 0 current; nothing happens unless e.arbPrograms
        // is set and ext.glUseProgram is non-null.
        if (e.arbPrograms && ext.glUseProgram) ext.glUseProgram(static_cast<GLuint>(program < 0 ? 0 : program));
        return;
    }
    cObject* o = e.objects.at(toInt(r.a0));
    // A program of -1 leaves the object untouched, and an empty slot a0 is skipped.
    if (o && program != -1) assignObjectProgram(e, *o, r.name, program);
}

void sceneProgramParameter(Engine& e, const CommandRecord& r) {
    // The flag is true for every name without "fpparm", so "shadparm" and "vpparm" pass the same
    // value and only "fpparm" differs; a0 is truncated to int, a1 to a4 stay floats.
    setProgramParameter(e, !containsWord(r.name, "fpparm"), toInt(r.a0), r.a1, r.a2, r.a3, r.a4);
}

// ---- scene commands (class 0), in matching order; every one yields 0 ----
const Rows kSceneRows[] = {
    {"start", [](Engine& e, const CommandRecord&) { e.running = true; }},
    {"stop", [](Engine& e, const CommandRecord&) { e.running = false; }},
    {"draw", [](Engine& e, const CommandRecord& r) { setDefaultPrimitive(e, toFlag(r.a0) ? GL_TRIANGLES : GL_LINES); }},
    {"fogrange",
     [](Engine& e, const CommandRecord& r) {
         // Both ends are stored before applyFogAndClear runs, so it sees the new range.
         e.fogStart = r.a0;
         e.fogEnd = r.a1;
         applyFogAndClear(e);
     }},
    {"fogcolor", [](Engine& e, const CommandRecord& r) { setClearColour(e, r.a0, r.a1, r.a2, 0); }},
    {"fov", [](Engine& e, const CommandRecord& r) { setProjection(e, e.nearPlane, e.farPlane, r.a0); }},
    {"clip", [](Engine& e, const CommandRecord& r) { setProjection(e, r.a0, r.a1, e.fov); }},
    {"camera", [](Engine& e, const CommandRecord& r) { setProjection(e, r.a0, r.a1, r.a2); }},
    {"color", [](Engine& e, const CommandRecord& r) { setClearColour(e, r.a0, r.a1, r.a2, 0); }},
    {"fade", [](Engine& e, const CommandRecord& r) { startFade(e, r.a0, r.a1, r.a2, r.a3, r.a4); }},
    {"size", [](Engine& e, const CommandRecord& r) { resizeViewport(e, 0, toInt(r.a0), toInt(r.a1)); }},
    {"save", [](Engine& e, const CommandRecord&) { saveScreenshot(e); }},
    {"cleanup", [](Engine& e, const CommandRecord&) { clearScene(e, false); }},
    {"swaptex", [](Engine& e, const CommandRecord& r) { swapTextureNames(e, toInt(r.a0), toInt(r.a1)); }},
    {"geometry", [](Engine& e, const CommandRecord& r) { e.geometryMode = toInt(r.a0); }},
    {"wantfps",
     [](Engine& e, const CommandRecord& r) {
         e.wantedFrameRate = toInt(r.a0);
         // Zeroing the delay and the frame counters makes counting start over under the new
         // target.
         e.frameDelay = e.frameRate = e.framesThisSecond = 0;
     }},
    {"setspin", [](Engine& e, const CommandRecord& r) { setSpin(e, r.a0, r.a1); }},
    {"spincam", [](Engine& e, const CommandRecord& r) { spinCamera(e, r.a0, r.a1); }},
    {"position",
     [](Engine& e, const CommandRecord& r) {
         // x and y are stored negated and z as given: "position 1 2 3" stores (-1, -2, 3), and the
         // cCamP status rows read the stored values, so cCamPX then answers -1.
         e.camPos = {-r.a0, -r.a1, r.a2};
         markAllDirty(e);
     }},
    {"rotation",
     [](Engine& e, const CommandRecord& r) {
         // Only x is negated here, unlike position, which negates x and y.
         e.camRot = {-r.a0, r.a1, r.a2};
         markAllDirty(e);
     }},
    {"tfilter", [](Engine& e, const CommandRecord& r) { setTextureFilter(e, toInt(r.a0)); }},
    {"transp", [](Engine& e, const CommandRecord& r) { e.alphaRef = r.a0; }},
    {"keybd", [](Engine& e, const CommandRecord& r) { e.keyboard = toFlag(r.a0) ? 1 : 0; }},
    {"speed",
     [](Engine& e, const CommandRecord& r) {
         e.moveStep = r.a0;
         e.turnStep = r.a1;
     }},
    {"focus", [](Engine& e, const CommandRecord& r) { e.focus = toInt(r.a0); }},
    {"collide", [](Engine& e, const CommandRecord& r) { e.collide = toFlag(r.a0) ? 1 : 0; }},
    {"cubemap", [](Engine& e, const CommandRecord&) { loadCubeMap(e, "CUBEMAP", true); }},
    {"shader", sceneProgram},
    {"vprog", sceneProgram},
    {"fprog", sceneProgram},
    {"glsl", sceneProgram},
    {"shadparm", sceneProgramParameter},
    {"vpparm", sceneProgramParameter},
    {"fpparm", sceneProgramParameter},
};

// ---- delete (class 51), in matching order; table classes take the slot from a0 ----
// A slot outside the table yields 0; an empty slot inside it yields 1.
template <int N>
int32_t deleteSlot(Engine& e, const CommandRecord& r, void (*remove)(Engine&, int)) {
    // toInt truncates, so a0 = 2.9 deletes slot 2; slot N itself is already out of range.
    int slot = toInt(r.a0);
    if (slot < 0 || slot >= N) return 0;
    remove(e, slot);
    return 1;
}

// Table order settles names holding several words: "cLightall" runs only the cLight row. "all"
// makes the same clearScene(e, false) call as the "cleanup" scene command and answers 1.
const ValueRow<Engine> kDeleteRows[] = {
    {"cObject", [](Engine& e, const CommandRecord& r) { return deleteSlot<kTableSlots>(e, r, deleteObject); }},
    {"cLight", [](Engine& e, const CommandRecord& r) { return deleteSlot<kLightSlots>(e, r, deleteLight); }},
    {"cDeform", [](Engine& e, const CommandRecord& r) { return deleteSlot<kTableSlots>(e, r, deleteDeformer); }},
    {"cFramer", [](Engine& e, const CommandRecord& r) { return deleteSlot<kTableSlots>(e, r, deleteFramer); }},
    {"all",
     [](Engine& e, const CommandRecord&) {
         clearScene(e, false);
         return 1;
     }},
};

// ---- new (class 52), in matching order ----
const ValueRow<Engine> kNewRows[] = {
    {"cFramer", [](Engine& e, const CommandRecord& r) { return newFramer(e, toInt(r.a0)); }},
    {"cDeform", [](Engine& e, const CommandRecord& r) { return newDeformer(e, toInt(r.a0)); }},
    {"cLight", [](Engine& e, const CommandRecord& r) { return newLight(e, toInt(r.a0)); }},
};

// ---- status (class 53), in matching order ----
// Stored position or rotation of object a0 (z in OpenGL convention); 0 for an empty slot.
int32_t objectValue(Engine& e, const CommandRecord& r, Vec3 cObject::*field, int axis) {
    // The member pointer picks position or rotation, so one function serves six rows; 2.7 reads as
    // 2 and -2.7 as -2 through toInt.
    cObject* o = e.objects.at(toInt(r.a0));
    return o ? toInt((o->*field)[axis]) : 0;
}

// The activity rows answer 1 only when slot a0 holds an element whose active flag is set, and 0
// otherwise. Camera rows need no slot and return the stored values truncated. keystate answers 1
// when e.keyState equals a0 truncated.
const ValueRow<Engine> kStatusRows[] = {
    {"cFramer",
     [](Engine& e, const CommandRecord& r) {
         cFramer* f = e.framers.at(toInt(r.a0));
         return f && f->active ? 1 : 0;
     }},
    {"cDeform",
     [](Engine& e, const CommandRecord& r) {
         cDeform* d = e.deformers.at(toInt(r.a0));
         return d && d->active ? 1 : 0;
     }},
    {"cLight",
     [](Engine& e, const CommandRecord& r) {
         cLight* l = e.lights.at(toInt(r.a0));
         return l && l->active ? 1 : 0;
     }},
    {"cObject",
     [](Engine& e, const CommandRecord& r) {
         cObject* o = e.objects.at(toInt(r.a0));
         return o && o->active ? 1 : 0;
     }},
    {"cObjPX", [](Engine& e, const CommandRecord& r) { return objectValue(e, r, &cObject::position, 0); }},
    {"cObjPY", [](Engine& e, const CommandRecord& r) { return objectValue(e, r, &cObject::position, 1); }},
    {"cObjPZ", [](Engine& e, const CommandRecord& r) { return objectValue(e, r, &cObject::position, 2); }},
    {"cObjRX", [](Engine& e, const CommandRecord& r) { return objectValue(e, r, &cObject::rotation, 0); }},
    {"cObjRY", [](Engine& e, const CommandRecord& r) { return objectValue(e, r, &cObject::rotation, 1); }},
    {"cObjRZ", [](Engine& e, const CommandRecord& r) { return objectValue(e, r, &cObject::rotation, 2); }},
    {"cCamPX", [](Engine& e, const CommandRecord&) { return toInt(e.camPos[0]); }},
    {"cCamPY", [](Engine& e, const CommandRecord&) { return toInt(e.camPos[1]); }},
    {"cCamPZ", [](Engine& e, const CommandRecord&) { return toInt(e.camPos[2]); }},
    {"cCamRX", [](Engine& e, const CommandRecord&) { return toInt(e.camRot[0]); }},
    {"cCamRY", [](Engine& e, const CommandRecord&) { return toInt(e.camRot[1]); }},
    {"cCamRZ", [](Engine& e, const CommandRecord&) { return toInt(e.camRot[2]); }},
    {"keystate", [](Engine& e, const CommandRecord& r) { return e.keyState == toInt(r.a0) ? 1 : 0; }},
    {"selection", [](Engine& e, const CommandRecord&) { return pickCentre(e); }},
};

template <class Row, int N>
CommandResult runValueRow(Engine& e, const Row (&rows)[N], const CommandRecord& rec) {
    int i = matchRow(rec.name, rows);
    // A name matching no row gives kUnrecognised; otherwise the row's int comes back as handled,
    // so a status of 0 and an unknown word stay distinguishable.
    return i < 0 ? kUnrecognised : result(rows[i].run(e, rec));
}

}  // namespace

// Element classes resolve slot a0 before their handler runs, so each handler is given a non-null
// element.
CommandResult executeCommand(Engine& e, const CommandRecord& rec) {
    switch (rec.state) {
        case kClassScene: return sceneCommand(e, rec);
        case kClassObject: {
            // Same lookup as the light, framer and deformer cases below: a null slot is still
            // reported as handled.
            cObject* o = e.objects.at(toInt(rec.a0));
            return o ? objectCommand(e, *o, rec) : kDone;
        }
        case kClassLight: {
            // Table classes ignore out-of-range and empty slots without a message.
            cLight* l = e.lights.at(toInt(rec.a0));
            return l ? lightCommand(e, *l, rec) : kDone;
        }
        case kClassFramer: {
            cFramer* f = e.framers.at(toInt(rec.a0));
            return f ? framerCommand(e, *f, rec) : kDone;
        }
        case kClassDeform: {
            cDeform* d = e.deformers.at(toInt(rec.a0));
            return d ? deformCommand(e, *d, rec) : kDone;
        }
        case kClassLoad: return loadCommand(e, rec);
        case kClassDelete: return deleteCommand(e, rec);
        case kClassNew: return newCommand(e, rec);
        case kClassStatus: return statusCommand(e, rec);
        default: break;
    }
    // Element classes whose tables hold nothing yet, and the reserved classes 17..49,
    // are recognised and ignored.
    if (rec.state <= 49) return kDone;
    // Only classes above 49 with no case reach this line.
    return kUnrecognised;
}

CommandResult sceneCommand(Engine& e, const CommandRecord& rec) {
    // Scene rows return nothing, so any matched row reports kDone with value 0.
    int i = matchRow(rec.name, kSceneRows);
    if (i < 0) return kUnrecognised;
    kSceneRows[i].run(e, rec);
    return kDone;
}

CommandResult loadCommand(Engine& e, const CommandRecord& rec) {
    // detectAssetKind classifies the name within e.dataFolder. Each loader's int goes back to the
    // script as the value, and any other kind is unrecognised.
    switch (detectAssetKind(e.dataFolder, rec.name)) {
        case kAssetMesh: return result(loadObject(e, rec.name));
        case kAssetImage: return result(loadTexture(e, rec.name, GL_REPEAT));
        case kAssetArbVertex:
        case kAssetArbFragment: return result(loadArbProgram(e, rec.name));
        case kAssetGlslFragment:
        case kAssetGlslVertex: return result(loadGlslProgram(e, rec.name));
        default: return kUnrecognised;
    }
}

// Delete, new and status share runValueRow and differ only in their table.
CommandResult deleteCommand(Engine& e, const CommandRecord& rec) { return runValueRow(e, kDeleteRows, rec); }

CommandResult newCommand(Engine& e, const CommandRecord& rec) { return runValueRow(e, kNewRows, rec); }

CommandResult statusCommand(Engine& e, const CommandRecord& rec) { return runValueRow(e, kStatusRows, rec); }
