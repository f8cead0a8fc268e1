#include "script/dispatcher.h"

#include <GL/gl.h>

#include <cstring>

#include "app/engine.h"
#include "app/frame_loop.h"
#include "app/gl_context.h"
#include "assets/screenshot.h"

int matchCommand(const char* name, const char* const* words, int count) {
    for (int i = 0; i < count; ++i)
        if (strstr(name, words[i])) return i;
    return -1;
}

namespace {

constexpr CommandResult kDone{true, 0};
constexpr CommandResult kUnrecognised{false, 0};

CommandResult result(int32_t value) { return CommandResult{true, value}; }

}  // namespace

CommandResult executeCommand(Engine& e, const CommandRecord& rec) {
    switch (rec.state) {
        case kClassScene: return sceneCommand(e, rec);
        case kClassLoad: return loadCommand(e, rec);
        case kClassDelete: return deleteCommand(e, rec);
        case kClassNew: return newCommand(e, rec);
        case kClassStatus: return statusCommand(e, rec);
        default: break;
    }
    // Element classes whose tables hold nothing yet, and the reserved classes 17..49,
    // are recognised and ignored.
    if (rec.state <= 49) return kDone;
    return kUnrecognised;
}

CommandResult sceneCommand(Engine& e, const CommandRecord& rec) {
    static const char* const words[] = {"start", "stop",   "draw",    "fogrange", "fogcolor", "fov",
                                        "clip",  "camera", "color",   "fade",     "size",     "save",
                                        "cleanup", "geometry", "wantfps", "position", "rotation",
                                        "transp", "keybd", "speed", "focus", "collide"};
    enum {
        Start, Stop, Draw, FogRange, FogColor, Fov, Clip, Camera, Color, Fade, Size, Save, Cleanup,
        Geometry, WantFps, Position, Rotation, Transp, Keybd, Speed, Focus, Collide
    };
    switch (matchCommand(rec.name, words)) {
        case Start: e.running = true; break;
        case Stop: e.running = false; break;
        case Draw: e.defaultPrimitive = toFlag(rec.a0) ? GL_TRIANGLES : GL_LINES; break;
        case FogRange:
            e.fogStart = rec.a0;
            e.fogEnd = rec.a1;
            applyFogAndClear(e);
            break;
        case FogColor: setClearColour(e, rec.a0, rec.a1, rec.a2, 0); break;
        case Fov: setProjection(e, e.nearPlane, e.farPlane, rec.a0); break;
        case Clip: setProjection(e, rec.a0, rec.a1, e.fov); break;
        case Camera: setProjection(e, rec.a0, rec.a1, rec.a2); break;
        case Color: setClearColour(e, rec.a0, rec.a1, rec.a2, 0); break;
        case Fade: startFade(e, rec.a0, rec.a1, rec.a2, rec.a3, rec.a4); break;
        case Size: resizeViewport(e, 0, toInt(rec.a0), toInt(rec.a1)); break;
        case Save: saveScreenshot(e); break;
        case Cleanup: clearScene(e, false); break;
        case Geometry: e.geometryMode = toInt(rec.a0); break;
        case WantFps:
            e.wantedFrameRate = toInt(rec.a0);
            e.frameDelay = e.frameRate = e.framesThisSecond = 0;
            break;
        case Position:
            e.camPos = {-rec.a0, -rec.a1, rec.a2};
            markAllDirty(e);
            break;
        case Rotation:
            e.camRot = {-rec.a0, rec.a1, rec.a2};
            markAllDirty(e);
            break;
        case Transp: e.alphaRef = rec.a0; break;
        case Keybd: e.keyboard = toFlag(rec.a0) ? 1 : 0; break;
        case Speed:
            e.moveStep = rec.a0;
            e.turnStep = rec.a1;
            break;
        case Focus: e.focus = toInt(rec.a0); break;
        case Collide: e.collide = toFlag(rec.a0) ? 1 : 0; break;
        default: return kUnrecognised;
    }
    return kDone;
}

CommandResult loadCommand(Engine&, const CommandRecord&) { return kUnrecognised; }

CommandResult deleteCommand(Engine& e, const CommandRecord& rec) {
    static const char* const words[] = {"all"};
    switch (matchCommand(rec.name, words)) {
        case 0:
            clearScene(e, false);
            return result(1);
        default: return kUnrecognised;
    }
}

CommandResult newCommand(Engine&, const CommandRecord&) { return kUnrecognised; }

CommandResult statusCommand(Engine& e, const CommandRecord& rec) {
    static const char* const words[] = {"cCamPX", "cCamPY", "cCamPZ", "cCamRX", "cCamRY", "cCamRZ", "keystate"};
    int w = matchCommand(rec.name, words);
    if (w < 0) return kUnrecognised;
    if (w < 3) return result(toInt(e.camPos[w]));
    if (w < 6) return result(toInt(e.camRot[w - 3]));
    return result(e.keyState == toInt(rec.a0) ? 1 : 0);
}
