/*
 * Executes one command record on the render thread and returns its result. executeCommand wraps
 * routeCommand, which switches on the record's class to the scene, load, delete, new, status and
 * print handlers. Any other class that has an ElementKind goes to that kind's command, on the slot
 * in a0. Scene commands and status value queries are looked up by name in row tables whose order
 * is checked against the vocabulary at compile time. Running out of memory anywhere below is
 * caught once at the top and turns into a refused command.
 */
#include "app/dispatcher.h"

#include <GL/gl.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "app/element_kinds.h"
#include "app/engine.h"
#include "app/frame_loop.h"
#include "assets/cube_map.h"
#include "assets/programs.h"
#include "assets/screenshot.h"
#include "assets/texture_table.h"
#include "core/engine.h"
#include "core/gl_entry.h"
#include "scene/camera.h"
#include "scene/object.h"
#include "scene/object_commands.h"
#include "scene/projection.h"
#include "script/vocabulary.h"

namespace {

constexpr CommandResult kDone = kCommandDone;
constexpr CommandResult kUnrecognised = kCommandUnrecognised;

CommandResult result(int32_t value) { return CommandResult{true, value}; }

using Rows = CommandRow<Engine>;

// "glsl" makes program a1 current; the others attach program a1 to object a0.
void sceneProgram(Engine& e, const CommandRecord& r) {
    // a1 carries the program for every program word; a0 is read only when attaching to an object.
    int program = toInt(r.a1);
    if (containsWord(r.name, "glsl")) {
        // A negative program becomes 0, which in OpenGL leaves no program current; nothing happens
        // when programs are off or glUseProgram was not loaded.
        if (e.arbPrograms && ext.glUseProgram) ext.glUseProgram(static_cast<GLuint>(program < 0 ? 0 : program));
        return;
    }
    cObject* o = e.objects.at(toInt(r.a0));
    // An empty object slot or a program of -1 leaves the object unchanged.
    if (o && program != -1) assignObjectProgram(e, *o, r.name, program);
}

void sceneProgramParameter(Engine& e, const CommandRecord& r) {
    // The flag is true for shadparm and vpparm and false only for fpparm; a0 is passed as an
    // integer and a1 to a4 as they are.
    setProgramParameter(e, !containsWord(r.name, "fpparm"), toInt(r.a0), r.a1, r.a2, r.a3, r.a4);
}

// ---- scene commands (class 0), in matching order; every one yields 0 ----
constexpr Rows kSceneRows[] = {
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
         // Zeroing the delay and the frame counters restarts the pacing, so the new rate is not
         // judged against counts taken at the old one.
         e.frameDelay = e.frameRate = e.framesThisSecond = 0;
     }},
    {"setspin", [](Engine& e, const CommandRecord& r) { setSpin(e, r.a0, r.a1); }},
    {"spincam", [](Engine& e, const CommandRecord& r) { spinCamera(e, r.a0, r.a1); }},
    {"position",
     [](Engine& e, const CommandRecord& r) {
         // x and y are negated and z is kept: position(1, 2, 3) stores {-1, -2, 3}, and every
         // object is then marked dirty.
         e.camPos = {-r.a0, -r.a1, r.a2};
         markAllDirty(e);
     }},
    {"rotation",
     [](Engine& e, const CommandRecord& r) {
         // Only x is negated here: rotation(10, 20, 30) stores {-10, 20, 30}.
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
// Rows that fall out of step with kSceneWords fail the build here rather than running the wrong
// command.
static_assert(rowsFollow(kSceneRows, kSceneWords), "the words of script/vocabulary.h, in order");

// ---- new, delete and status: the words of script/vocabulary.h, in its order ----

// The kind a generic word names. A class without a row (yet) has none: its word
// stays unrecognised.
const ElementKind* kindNamed(const CommandWord* w) { return w && w->names >= 0 ? kindOf(w->names) : nullptr; }

// The slot a record addresses: a0 for table kinds, 0 for singletons; -1 outside the table.
int slotOf(const ElementKind& k, const CommandRecord& r) {
    if (k.singleton) return 0;
    int slot = toInt(r.a0);
    // Any a0 outside 0 to capacity - 1 gives -1: with a capacity of 8, both a0 = 8 and a0 = -1
    // give -1.
    return slot >= 0 && slot < k.slots.capacity ? slot : -1;
}

// ---- status (class 53), in matching order ----
// Stored position or rotation of object a0 (z in OpenGL convention); 0 for an empty slot.
int32_t objectValue(Engine& e, const CommandRecord& r, Vec3 cObject::*field, int axis) {
    cObject* o = e.objects.at(toInt(r.a0));
    // A slot with no object gives 0, the same value as an object sitting at 0 on that axis.
    return o ? toInt((o->*field)[axis]) : 0;
}

// Indexed by the matched status word minus kStatusKindWords, so this order must match the
// vocabulary's value words.
constexpr ValueRow<Engine> kStatusRows[] = {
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
// The value queries follow the element words of the status table.
static_assert(rowsFollow(kStatusRows, std::span(kStatusWords).subspan(kStatusKindWords)),
              "the words of script/vocabulary.h, in order");

CommandResult routeCommand(Engine& e, const CommandRecord& rec);

}  // namespace

CommandResult executeCommand(Engine& e, const CommandRecord& rec) {
    // The engine's own code reports failure by result, but the standard library
    // throws when memory runs out: the one place that catches it is here, where the
    // command is refused and the program goes on.
    try {
        return routeCommand(e, rec);
    } catch (const std::bad_alloc&) {
        debugPrint("%.*s: not enough memory, the command is refused", int(strnlen(rec.name, sizeof rec.name)),
                   rec.name);
        // What a failed load or new gives; the others give 0.
        return result(rec.state == kClassLoad || rec.state == kClassNew ? -1 : 0);
    }
}

namespace {

CommandResult routeCommand(Engine& e, const CommandRecord& rec) {
    // rec.state holds the command's class; the fixed classes are handled before any element
    // lookup.
    switch (rec.state) {
        case kClassScene: return sceneCommand(e, rec);
        case kClassLoad: return loadCommand(e, rec);
        case kClassDelete: return deleteCommand(e, rec);
        case kClassNew: return newCommand(e, rec);
        case kClassStatus: return statusCommand(e, rec);
        case kClassPrint: return printCommand(e, rec);
        default: break;
    }
    // Any other class with an ElementKind row goes to that kind's command, on the slot a0
    // addresses.
    if (const ElementKind* k = kindOf(rec.state)) {
        // Out-of-range and empty slots, and missing singletons, are ignored without a message.
        int slot = slotOf(*k, rec);
        // The range test comes first, so occupied is never asked about slot -1.
        if (slot < 0 || !k->slots.occupied(e, slot)) return kDone;
        return k->command(e, slot, rec);
    }
    // Element classes without a kind yet, and the reserved classes 17..49, are
    // recognised and ignored.
    if (rec.state <= 49) return kDone;
    // Only classes above 49 that have no kind get here, such as 50.
    return kUnrecognised;
}

}  // namespace

CommandResult sceneCommand(Engine& e, const CommandRecord& rec) {
    // matchRow gives -1 when no row name matches, and the record is then unrecognised.
    int i = matchRow(rec.name, kSceneRows);
    if (i < 0) return kUnrecognised;
    kSceneRows[i].run(e, rec);
    return kDone;
}

CommandResult printCommand(Engine& e, const CommandRecord& rec) {
    const std::string line = printedLine(rec);
    printf("%s\n", line.c_str());
    fflush(stdout);
    // The hook gets the statement's script line and the text just printed; with logPrintedLine
    // installed, the line lands in the command log.
    if (e.printHook) e.printHook(e.printHookContext, rec.line, line.c_str());
    return kDone;
}

CommandResult loadCommand(Engine& e, const CommandRecord& rec) {
    // The kind comes from what the data folder holds under that name; a name with no such file is
    // unrecognised, and otherwise the result is whatever the loader returned.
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

CommandResult deleteCommand(Engine& e, const CommandRecord& rec) {
    // wordFor matches the name against the delete vocabulary; a null word means no match.
    const CommandWord* w = wordFor(*commandClassInfo(kClassDelete), rec.name);
    if (!w) return kUnrecognised;
    if (const ElementKind* k = kindNamed(w)) {
        int slot = slotOf(*k, rec);
        // An in-range slot is destroyed and gives 1 whether or not it was occupied; only an
        // out-of-range a0 gives 0.
        if (slot < 0) return result(0);
        k->destroy(e, slot);
        return result(1);
    }
    // A word with a class number but no kind row is unrecognised; only a negative names value, the
    // all word, clears the scene.
    if (w->names >= 0) return kUnrecognised;
    // all
    clearScene(e, false);
    return result(1);
}

CommandResult newCommand(Engine& e, const CommandRecord& rec) {
    // kindNamed also handles a null word. Kinds without create, such as objects (made by load),
    // give unrecognised.
    const ElementKind* k = kindNamed(wordFor(*commandClassInfo(kClassNew), rec.name));
    return k && k->create ? result(k->create(e, rec)) : kUnrecognised;
}

CommandResult statusCommand(Engine& e, const CommandRecord& rec) {
    // The first kStatusKindWords words name element kinds and the rest are value queries: with i =
    // kStatusKindWords + 13, row 13, selection, runs.
    const int i = matchWord(kStatusWords, rec.name);
    if (i < 0) return kUnrecognised;
    if (i >= kStatusKindWords) return result(kStatusRows[i - kStatusKindWords].run(e, rec));
    const ElementKind* k = kindNamed(&kStatusWords[i]);
    if (!k) return kUnrecognised;
    int slot = slotOf(*k, rec);
    // A singleton is asked about slot 0; an out-of-range slot reads as inactive, 0.
    return result(slot >= 0 && k->active(e, slot) ? 1 : 0);
}
