// Camera orbit, collision against object boxes, keyboard movement and the focus
// cycle, on the engine record alone (no GL context).
#include <gtest/gtest.h>

#include <cmath>

#include "app/engine.h"
#include "app/input.h"
#include "scene/camera.h"
#include "scene/light.h"
#include "scene/object.h"
#include "app/dispatcher.h"
#include "tests/support/box_object.h"

namespace {

// Each component must lie within 1e-3 of the expected value, which leaves room for the rounding
// when angles are turned into positions.
void expectVec(const std::array<float, 3>& v, float x, float y, float z) {
    EXPECT_NEAR(v[0], x, 1e-3);
    EXPECT_NEAR(v[1], y, 1e-3);
    EXPECT_NEAR(v[2], z, 1e-3);
}

// A running engine without a window: the controls act on the record.
struct RunningEngine : Engine {
    // Only running is set. windowProc ignores messages while running is false, as the last step of
    // KeyStateFollowsButtonsAndKeys shows, so every control test starts from this record.
    RunningEngine() { running = true; }
};

}  // namespace

// setSpin takes the orbit distance from the current position. (0,0,10) has length 10, and yaw 0,
// pitch 0 places the camera at (0,0,-10). A yaw of 90 then swings it to (-10,0,0). camRot holds
// the negated angles: y becomes -90, and x becomes -30 after the pitch.
TEST(Orbit, SetspinAndSpincam) {
    Engine e;
    e.camPos = {0, 0, 10};
    setSpin(e, 0, 0);
    expectVec(e.camPos, 0, 0, -10);
    expectVec(e.camRot, 0, 0, 0);
    spinCamera(e, 90, 0);
    expectVec(e.camPos, -10, 0, 0);
    expectVec(e.camRot, 0, -90, 0);
    EXPECT_FLOAT_EQ(e.orbitRadius, 10);
    spinCamera(e, 0, 30);   // pitch keeps the distance
    EXPECT_NEAR(std::hypot(e.camPos[0], e.camPos[1], e.camPos[2]), 10, 1e-3);
    EXPECT_NEAR(e.camRot[0], -30, 1e-4);
}

// This reaches the same orbit through command records. "position" with a2 -10 leaves the camera 10
// away, so "setspin" 0,0,0 puts it at (0,0,-10), as setSpin did above.
TEST(Orbit, SceneCommandsReachIt) {
    Engine e;
    CommandRecord r;
    r.state = 0;
    setCommandName(r, "position");
    r.a2 = -10;   // script z -10 → stored z -10 → distance 10
    executeCommand(e, r);
    setCommandName(r, "setspin");
    // The record is reused, so the position's -10 must be cleared from a2 before setspin reads its
    // arguments.
    r.a0 = r.a1 = r.a2 = 0;
    EXPECT_TRUE(executeCommand(e, r).recognised);
    expectVec(e.camPos, 0, 0, -10);
}

// A box of half-size 10 sits in slot 0. Each case moves the eye from outside to inside along one
// axis. collideCamera must return 1 and put that axis of the translation back to its old value;
// here that restores the whole old translation.
TEST(Collision, EntryAlongEachAxisKeepsThatAxis) {
    Engine e;
    testobj::place(e, 0, {testobj::boxShape(10)});   // box -10..10, widened by 1 when tested
    e.objects.at(0)->visible = 1;
    e.objects.at(0)->meshes[0].visible = 1;
    struct Case {
        std::array<float, 3> oldEye, newEye, expectEye;
    } cases[] = {
        {{-20, 0, 0}, {-5, 0, 0}, {-20, 0, 0}},    // along x
        {{0, 20, 0}, {0, 5, 0}, {0, 20, 0}},       // along y
        {{0, 0, 20}, {0, 0, 5}, {0, 0, 20}},       // along z
    };
    for (const Case& c : cases) {
        // The eye is the negated translation.
        std::array<float, 3> oldT{-c.oldEye[0], -c.oldEye[1], -c.oldEye[2]};
        std::array<float, 3> newT{-c.newEye[0], -c.newEye[1], -c.newEye[2]};
        EXPECT_EQ(collideCamera(e, newT, oldT), 1);
        expectVec(newT, -c.expectEye[0], -c.expectEye[1], -c.expectEye[2]);
    }
    // An eye at x 30 lies beyond the widened half-size of 11, so nothing is hit: the result is 0
    // and the translation is left as it was.
    std::array<float, 3> outside{-30, 0, 0}, before{-40, 0, 0};
    EXPECT_EQ(collideCamera(e, outside, before), 0);
    expectVec(outside, -30, 0, 0);
    // Hidden or inactive objects do not stop the camera.
    e.objects.at(0)->active = false;
    std::array<float, 3> inside{0, 0, -5}, from{0, 0, -20};
    // The eye at z 5 is inside the box, yet with active false the result is 0.
    EXPECT_EQ(collideCamera(e, inside, from), 0);
}

// These checks use the default steps. With pitch 90, forward moves the translation 10 along y.
// With yaw 90, back moves it 10 along x. Turning right takes the yaw from 90 to 91.
TEST(Keyboard, MovementFollowsPitchAndYaw) {
    RunningEngine e;
    e.camRot = {90, 0, 0};
    handleKey(e, e.keys[kKeyForward]);
    EXPECT_NEAR(e.camPos[0], 0, 1e-4);
    EXPECT_NEAR(e.camPos[1], 10, 1e-4);
    EXPECT_NEAR(e.camPos[2], 0, 1e-4);
    e.camPos = {0, 0, 0};
    e.camRot = {0, 90, 0};
    handleKey(e, e.keys[kKeyBack]);
    expectVec(e.camPos, 10, 0, 0);
    handleKey(e, e.keys[kKeyTurnRight]);
    EXPECT_FLOAT_EQ(e.camRot[1], 91);
}

// At zero rotation, one forward step adds 10 to the translation's z, which moves the eye to z -10.
// With collide 1 the step is undone; with collide 0 the same step goes through.
TEST(Keyboard, CollisionStopsMovementIntoABox) {
    RunningEngine e;
    testobj::place(e, 0, {testobj::boxShape(10)}, {0, 0, -15});
    e.objects.at(0)->visible = 1;
    e.objects.at(0)->meshes[0].visible = 1;
    e.collide = 1;
    handleKey(e, e.keys[kKeyForward]);   // the eye would enter the box at z = -10
    expectVec(e.camPos, 0, 0, 0);
    e.collide = 0;
    handleKey(e, e.keys[kKeyForward]);
    expectVec(e.camPos, 0, 0, 10);
}

// keyboard 0 blocks movement and the overlay toggle, but the quit key still acts.
TEST(Keyboard, ControlsOffIgnoreEverythingButQuit) {
    RunningEngine e;
    e.keyboard = 0;
    handleKey(e, e.keys[kKeyForward]);
    handleKey(e, e.keys[kKeyOverlay]);
    expectVec(e.camPos, 0, 0, 0);
    EXPECT_FALSE(e.overlay);
    platform::Message m;
    // The platform message queue outlives each test, so it is emptied first. After that, the only
    // message found must be the Close posted by the quit key.
    while (platform::nextMessage(m)) {
    }
    handleKey(e, e.keys[kKeyQuit]);
    ASSERT_TRUE(platform::nextMessage(m));
    EXPECT_EQ(m.type, platform::MessageType::Close);
}

// quitRequested(k) looks through the queued messages for a KeyDown of key k or a Close, without
// removing them. Key 'A' does not match 27, key 27 does, and a Close answers true even when asked
// for key 0.
TEST(Keyboard, QuitRequestSeenWithoutTakingTheMessage) {
    platform::Message m;
    while (platform::nextMessage(m)) {
    }
    EXPECT_FALSE(platform::quitRequested(27));
    platform::Message key{platform::MessageType::KeyDown};
    key.key = 'A';
    platform::postMessage(key);
    EXPECT_FALSE(platform::quitRequested(27));
    key.key = 27;
    platform::postMessage(key);
    EXPECT_TRUE(platform::quitRequested(27));
    platform::postMessage(platform::Message{platform::MessageType::Close});
    EXPECT_TRUE(platform::quitRequested(0));
    // The messages stay for the loop to act on.
    int n = 0;
    while (platform::nextMessage(m)) ++n;
    // All three posted messages are still queued. Once they are drained, nothing is left to
    // report.
    EXPECT_EQ(n, 3);
    EXPECT_FALSE(platform::quitRequested(27));
}

// Five presses take geometryMode from 0 through 1 to 4 and back to 0. One step up from the default
// eye angle gives 0.31, and one step down from the default separation gives 0.35. The draw-mode
// key alternates defaultPrimitive between 1 and 4.
TEST(Keyboard, TogglesAndStereoSteps) {
    RunningEngine e;
    for (int i = 0; i < 5; ++i) handleKey(e, e.keys[kKeyGeometry]);
    EXPECT_EQ(e.geometryMode, 0);   // 1, 2, 3, 4, then back to 0
    handleKey(e, e.keys[kKeyStereo]);
    handleKey(e, e.keys[kKeyEyeAngleUp]);
    handleKey(e, e.keys[kKeyEyeSepDown]);
    EXPECT_TRUE(e.stereo);
    EXPECT_NEAR(e.eyeAngle, 0.31f, 1e-6);
    EXPECT_NEAR(e.eyeSeparation, 0.35f, 1e-6);
    handleKey(e, e.keys[kKeyDrawMode]);
    EXPECT_EQ(e.defaultPrimitive, 1);
    handleKey(e, e.keys[kKeyDrawMode]);
    EXPECT_EQ(e.defaultPrimitive, 4);
}

// Focus -1 is free look, -2 is orbit, and a slot number is an object. Without a GL context nothing
// can be picked, so the first press leaves -1. From an object the key goes to orbit, and from
// orbit back to free look.
TEST(Focus, CyclesFreeLookObjectOrbit) {
    RunningEngine e;
    // Nothing under the view centre (no context to read depth from): focus stays -1.
    handleKey(e, e.keys[kKeyFocus]);
    EXPECT_EQ(e.focus, -1);
    e.focus = 3;
    handleKey(e, e.keys[kKeyFocus]);
    EXPECT_EQ(e.focus, -2);
    handleKey(e, e.keys[kKeyFocus]);
    EXPECT_EQ(e.focus, -1);
}

// drag presses the left button at (100,100), moves by (dx,dy) and releases. With focus -1 the
// camera turns, dx going to yaw and dy to pitch, so (5,-3) gives camRot y 5 and x -3. The release
// leaves keyState at 0.
TEST(Mouse, DragTurnsCameraOrbitsOrTurnsTheObject) {
    RunningEngine e;
    auto drag = [&](int dx, int dy) {
        platform::Message down{platform::MessageType::LeftDown};
        down.x = 100;
        down.y = 100;
        windowProc(e, down);
        platform::Message move{platform::MessageType::MouseMove};
        move.x = 100 + dx;
        move.y = 100 + dy;
        windowProc(e, move);
        windowProc(e, platform::Message{platform::MessageType::LeftUp});
    };
    drag(5, -3);
    EXPECT_FLOAT_EQ(e.camRot[1], 5);
    EXPECT_FLOAT_EQ(e.camRot[0], -3);
    EXPECT_EQ(e.keyState, 0);

    // The focused object sits in the table's last slot.
    const int last = kTableSlots - 1;
    testobj::place(e, last, {testobj::boxShape(1)});
    e.focus = last;
    // With an object in focus, the same drag turns the object instead: dx 4 goes to its y rotation
    // and dy 6 to its x.
    drag(4, 6);
    EXPECT_FLOAT_EQ(e.objects.at(last)->rotation[1], 4);
    EXPECT_FLOAT_EQ(e.objects.at(last)->rotation[0], 6);

    // In orbit focus, a 10-pixel horizontal drag moves the camera round at the same distance of
    // 10, and orbitYaw ends at 80 from this start.
    e.focus = -2;
    e.camPos = {0, 0, -10};
    drag(10, 0);
    EXPECT_NEAR(std::hypot(e.camPos[0], e.camPos[1], e.camPos[2]), 10, 1e-3);
    EXPECT_FLOAT_EQ(e.orbitYaw, 80);
}

// A right press sets keyState to -2 and a key press sets it to the key's code; scripts read this
// through keystate. The last step shows that none of this happens when the engine is not running.
TEST(Mouse, KeyStateFollowsButtonsAndKeys) {
    RunningEngine e;
    platform::Message right{platform::MessageType::RightDown};
    windowProc(e, right);
    EXPECT_EQ(e.keyState, -2);
    platform::Message key{platform::MessageType::KeyDown};
    key.key = 65;
    windowProc(e, key);
    EXPECT_EQ(e.keyState, 65);
    // Moving with no button held does not drag.
    platform::Message move{platform::MessageType::MouseMove};
    move.x = 50;
    windowProc(e, move);
    EXPECT_FLOAT_EQ(e.camRot[1], 0);
    // Wheel: one step per message whatever the delta.
    platform::Message wheel{platform::MessageType::Wheel};
    wheel.delta = 240;
    windowProc(e, wheel);
    // A delta of 240 still moves the translation's z by a single step of 10.
    EXPECT_NEAR(e.camPos[2], 10, 1e-4);
    e.running = false;
    windowProc(e, right);
    EXPECT_EQ(e.keyState, 65);   // ignored while not running
}
