/*
 * Turns the platform's messages into engine state. windowProc dispatches each message after the
 * inspector has had the chance to keep it, handleKey applies the configurable key bindings to
 * camera movement, view modes and stereo settings, and handleMouseDrag turns pointer motion into
 * rotation. They share Engine fields. keyState holds the last key code, or -1 or -2 while the left
 * or right button is held. mouseX/prevMouseX and mouseY/prevMouseY hold the drag's points, and
 * focus chooses what a drag turns. Every camera change calls markAllDirty.
 */
#include "app/input.h"

#include <GL/gl.h>

#include <cmath>

#include "app/inspector.h"
#include "assets/screenshot.h"
#include "core/engine.h"
#include "scene/camera.h"
#include "scene/object.h"
#include "scene/projection.h"

void windowProc(Engine& e, const platform::Message& msg) {
    // Messages that arrive once running is cleared, for instance after a Close, are dropped.
    if (!e.running) return;
    // A message the inspector keeps never reaches the scene's controls; F1 is never kept, so it
    // also reaches handleKey.
    if (inspectorTakesMessage(e, msg)) return;
    using platform::MessageType;
    switch (msg.type) {
        case MessageType::Size:
            // Pending GL commands are flushed before the viewport is rebuilt for the new size.
            glFlush();
            resizeViewport(e, 0, -1, -1);
            break;
        case MessageType::Close:
            e.running = false;
            break;
        case MessageType::KeyDown:
            handleKey(e, msg.key);
            // A key code is non-negative, so after a key press the following MouseMove messages
            // are ignored until a button press sets keyState negative again.
            e.keyState = msg.key;
            break;
        case MessageType::MouseMove:
            // Motion only counts while a button is held: LeftDown and RightDown set keyState to -1
            // or -2, and a release (0) or any key press makes it non-negative.
            if (e.keyState >= 0) break;
            e.mouseX = static_cast<int16_t>(msg.x);
            e.mouseY = static_cast<int16_t>(msg.y);
            if (e.keyboard) handleMouseDrag(e);
            break;
        case MessageType::LeftDown:
        case MessageType::RightDown:
            // The previous point is set to the press point, so the first move's delta is measured
            // from here and not from where the last drag ended.
            e.mouseX = e.prevMouseX = static_cast<int16_t>(msg.x);
            e.mouseY = e.prevMouseY = static_cast<int16_t>(msg.y);
            e.keyState = msg.type == MessageType::LeftDown ? -1 : -2;
            break;
        case MessageType::LeftUp:
        case MessageType::RightUp:
            e.keyState = 0;
            break;
        case MessageType::Wheel:
            // Each wheel step goes through handleKey with the bound forward or back key, so it
            // obeys the keyboard switch and collision just as the key does; a zero delta does
            // nothing.
            if (msg.delta > 0) handleKey(e, e.keys[kKeyForward]);
            if (msg.delta < 0) handleKey(e, e.keys[kKeyBack]);
            break;
        // Only the inspector's text fields read these.
        case MessageType::KeyUp:
        case MessageType::Char: break;
    }
}

void handleKey(Engine& e, int k) {
    // The quit key works even with the built-in controls switched off.
    if (k == e.keys[kKeyQuit]) {
        platform::Message close{platform::MessageType::Close};
        // Quit posts a Close message rather than clearing running itself, so shutdown passes
        // through windowProc's Close case; running is still set here, so a key also bound to
        // another action runs that too.
        platform::postMessage(close);
    }
    if (!e.running || !e.keyboard) return;

    // The position before the step is kept so collideCamera can compare it with the moved one.
    std::array<float, 3> before = e.camPos;
    const double rad = M_PI / 180.0;
    // camRot is in degrees. Example: camRot {0, 90} gives rx 0 and ry π/2, so a forward step
    // lowers camPos[0] by s and leaves camPos[1] and camPos[2] unchanged.
    float rx = static_cast<float>(e.camRot[0] * rad), ry = static_cast<float>(e.camRot[1] * rad);
    float s = e.moveStep;
    if (k == e.keys[kKeyForward]) {
        // The horizontal part is scaled by cos(rx) and the vertical part by sin(rx), so the step
        // has length s at any pitch.
        e.camPos[0] -= std::sin(ry) * s * std::cos(rx);
        e.camPos[2] += std::cos(ry) * s * std::cos(rx);
        e.camPos[1] += s * std::sin(rx);
        markAllDirty(e);
        if (e.collide) collideCamera(e, e.camPos, before);
    } else if (k == e.keys[kKeyBack]) {
        e.camPos[0] += std::sin(ry) * s * std::cos(rx);
        e.camPos[2] -= std::cos(ry) * s * std::cos(rx);
        e.camPos[1] -= s * std::sin(rx);
        markAllDirty(e);
        if (e.collide) collideCamera(e, e.camPos, before);
    } else if (k == e.keys[kKeyTurnRight]) {
        e.camRot[1] += e.turnStep;
        markAllDirty(e);
    } else if (k == e.keys[kKeyTurnLeft]) {
        e.camRot[1] -= e.turnStep;
        markAllDirty(e);
    } else if (k == e.keys[kKeyScreenshot]) {
        saveScreenshot(e);
    }

    // This is a second chain, checked even when a movement key matched above, so a key bound to
    // both kinds of action runs both.
    if (k == e.keys[kKeyFocus]) {
        // Free look → the object under the view centre → camera orbit → free look.
        if (e.focus <= -2) {
            e.focus = -1;
        } else if (e.focus == -1) {
            int slot = pickCentre(e);
            // When nothing lies under the view centre, or its slot is empty, focus stays at -1.
            if (slot >= 0 && e.objects.at(slot)) e.focus = slot;
        } else {
            e.focus = -2;
        }
    } else if (k == e.keys[kKeyDrawMode]) {
        // Any primitive other than GL_LINES switches to GL_LINES.
        setDefaultPrimitive(e, e.defaultPrimitive == GL_LINES ? GL_TRIANGLES : GL_LINES);
    } else if (k == e.keys[kKeyGeometry]) {
        // Cycles through 0 to 4: from 4 the increment gives 5, which wraps to 0.
        if (++e.geometryMode > 4) e.geometryMode = 0;
    } else if (k == e.keys[kKeyOverlay]) {
        e.overlay = !e.overlay;
    } else if (k == e.keys[kKeyStereo]) {
        e.stereo = !e.stereo;
    } else if (k == e.keys[kKeyEyeAngleDown]) {
        // Each press moves the angle by 0.01 and the separation by 0.05.
        e.eyeAngle -= 0.01f;
    } else if (k == e.keys[kKeyEyeAngleUp]) {
        e.eyeAngle += 0.01f;
    } else if (k == e.keys[kKeyEyeSepDown]) {
        e.eyeSeparation -= 0.05f;
    } else if (k == e.keys[kKeyEyeSepUp]) {
        e.eyeSeparation += 0.05f;
    }
}

void handleMouseDrag(Engine& e) {
    // Deltas are counted in pixels since the last handled point and multiplied by turnStep.
    // Example: dx 4 with turnStep 0.5 turns by 2.
    int dx = e.mouseX - e.prevMouseX, dy = e.mouseY - e.prevMouseY;
    if (dx == 0 && dy == 0) return;
    float t = e.turnStep;
    if (e.focus == -2) {
        // Orbit (focus -2) spins the camera once per axis, with the drag's sign reversed.
        if (dx != 0) spinCamera(e, -dx * t, 0);
        if (dy != 0) spinCamera(e, 0, -dy * t);
    } else if (e.focus == -1) {
        if (dy != 0) {
            // Free look: a vertical drag changes camRot[0] and a horizontal drag changes
            // camRot[1].
            e.camRot[0] += dy * t;
            markAllDirty(e);
        }
        if (dx != 0) {
            e.camRot[1] += dx * t;
            markAllDirty(e);
        }
    } else if (e.focus >= 0) {
        // An object in focus turns itself: its matrix is rebuilt and only that object is marked
        // dirty.
        if (cObject* o = e.objects.at(e.focus)) {
            o->rotation[0] += dy * t;
            o->rotation[1] += dx * t;
            updateMatrix(*o);
            o->dirty = true;
        }
    }
    // The previous point advances only after a delta has been applied; a zero delta returns early
    // and leaves it unchanged.
    e.prevMouseX = e.mouseX;
    e.prevMouseY = e.mouseY;
}
