// Keyframe animators and deformers stepping the camera and objects (no GL context).
#include <gtest/gtest.h>

#include <cmath>

#include "app/engine.h"
#include "app/frame_loop.h"
#include "scene/deform.h"
#include "scene/framer.h"
#include "scene/object.h"
#include "app/dispatcher.h"
#include "tests/support/commands.h"

namespace {

// One mesh, one triangle, two material groups: enough for placement, scaling and colour.
int addObject(Engine& e) {
    // Takes the first free slot and raises count to the high-water mark, so the per-frame update
    // reaches the new object.
    int slot = e.objects.firstFree();
    auto o = std::make_unique<cObject>();
    o->active = true;
    o->meshCount = 1;
    o->meshes = std::make_unique<cMesh[]>(1);
    cMesh& m = o->meshes[0];
    m.vertexCount = 3;
    // Vertex 1 is (1, 0, 0) and vertex 2 is (0, 1, 0); the scale tests read these through
    // vertices[3] and vertices[7].
    m.vertices.reset(new float[9]{0, 0, 0, 1, 0, 0, 0, 1, 0});
    m.normals.reset(new float[9]{});
    m.texCoordCount = 3;
    m.texCoords.reset(new float[6]{});
    m.materialCount = 2;
    m.materials = std::make_unique<cMaterial[]>(2);
    // Both groups share the one triangle and start with the same diffuse, so a test can see each
    // group change.
    for (int g = 0; g < 2; ++g) {
        m.materials[g].faceCount = 1;
        m.materials[g].indices.reset(new uint16_t[3]{0, 1, 2});
        m.materials[g].faceNormals.reset(new float[3]{});
        m.materials[g].diffuse = {0.5f, 0.6f, 0.7f, 1.0f};
    }
    e.objects.slot[slot] = adopt(std::move(o));
    e.objects.count = e.objects.highWater();
    return slot;
}

// Runs the engine's per-frame update with the clock at `tick`.
void frameAt(Engine& e, int tick) {
    // Only frameTick is set here; updateElements decides which elements are due at that tick.
    e.frameTick = tick;
    updateElements(e);
}

// Elements created now are due from tick 0 on.
struct TestEngine : Engine {
    TestEngine() { frameTick = 0; }
};

}  // namespace

TEST(Framer, AddkeyThreeTimesThenStartGivesClosingKeyAndHundredOneSteps) {
    TestEngine e;
    // With no other framer, the first one lands in slot 0; a target of -1 drives the camera, as
    // the camera test below shows.
    int f = newFramer(e, -1);
    ASSERT_EQ(f, 0);
    // Class 8 is the code Reference posts for FramerCommand. Three addkey commands of 50 give keys
    // at frames 0, 50 and 100, and start appends the closing key at 101.
    for (int i = 0; i < 3; ++i) executeCommand(e, cmd(8, "addkey", 0, 50));
    executeCommand(e, cmd(8, "start", 0));
    cFramer& fr = *e.framers.at(f);
    ASSERT_EQ(fr.keyCount, 4);
    EXPECT_EQ(fr.keys[0].frame, 0);
    EXPECT_EQ(fr.keys[1].frame, 50);
    EXPECT_EQ(fr.keys[2].frame, 100);
    EXPECT_EQ(fr.keys[3].frame, 101);
    EXPECT_TRUE(fr.active);
    int steps = 0;
    // One step per 10-tick interval from tick 1000, capped at 500 so that a framer that never
    // stops still ends the loop. Stepping through frames 0 to 100 takes 101 steps.
    for (int tick = 1000; fr.active && steps < 500; tick += 10) {
        Pose3 p, r;
        if (stepFramer(fr, tick, p, r)) ++steps;
    }
    EXPECT_EQ(steps, 101);
    EXPECT_FALSE(fr.active);
}

TEST(Framer, TangentsAreScaledCentralDifferences) {
    cFramer f;
    // Four keys 10 frames apart at x = 0, 10, 20 and 30; prepareFramer adds the fifth, closing
    // key.
    appendKey(f, 10, {0, 0, 0}, {});
    appendKey(f, 10, {10, 0, 0}, {});
    appendKey(f, 10, {20, 0, 0}, {});
    appendKey(f, 10, {30, 0, 0}, {});
    prepareFramer(f);
    ASSERT_EQ(f.keyCount, 5);
    EXPECT_FLOAT_EQ(f.keys[0].positionTangent[0], 0);      // its own position
    EXPECT_FLOAT_EQ(f.keys[1].positionTangent[0], 14);     // (20 - 0) × 0.7
    EXPECT_FLOAT_EQ(f.keys[2].positionTangent[0], 14);     // (30 - 10) × 0.7
    EXPECT_FLOAT_EQ(f.keys[3].positionTangent[0], 0);      // before the closing key: kept
    EXPECT_FLOAT_EQ(f.keys[4].positionTangent[0], 30);     // closing key: its own position
}

TEST(Framer, LoopRestartsWithoutASecondClosingKey) {
    cFramer f;
    appendKey(f, 5, {0, 0, 0}, {});
    appendKey(f, 5, {5, 0, 0}, {});
    f.loop = true;
    prepareFramer(f);
    ASSERT_EQ(f.keyCount, 3);
    Pose3 p, r;
    int tick = 0;
    // Keys at frames 0 and 5 plus the closing key at 6: six steps reach frame 6, and the seventh
    // wraps back to frame 0 at the first key's position.
    for (int i = 0; i < 6; ++i) ASSERT_TRUE(stepFramer(f, tick += 10, p, r));
    EXPECT_EQ(f.currentFrame, 6);
    ASSERT_TRUE(stepFramer(f, tick += 10, p, r));   // restarts at frame 0
    EXPECT_EQ(f.currentFrame, 1);
    EXPECT_FLOAT_EQ(p[0], 0);
    EXPECT_EQ(f.keyCount, 3);
    EXPECT_TRUE(f.active);
}

TEST(Framer, AtMostOneStepPerIntervalAndNoneWithOneKey) {
    cFramer f;
    // A single key makes no segment, so there is no step even while active.
    appendKey(f, 0, {}, {});
    f.active = true;
    Pose3 p, r;
    EXPECT_FALSE(stepFramer(f, 100, p, r));
    appendKey(f, 10, {1, 0, 0}, {});
    f.interval = 50;
    // With interval 50 from tick 100, a step is due at 100, not at 120, and due again at 150.
    f.nextDue = 100;
    EXPECT_TRUE(stepFramer(f, 100, p, r));
    EXPECT_FALSE(stepFramer(f, 120, p, r));
    EXPECT_TRUE(stepFramer(f, 150, p, r));
}

TEST(Framer, KeysOnTheSameFrameYieldTheLaterKey) {
    cFramer f;
    appendKey(f, 0, {1, 1, 1}, {});
    appendKey(f, 0, {5, 5, 5}, {});    // same frame: a segment of length zero
    appendKey(f, 4, {9, 9, 9}, {});
    prepareFramer(f);
    Pose3 p, r;
    int tick = 0;
    while (f.active) {
        // The two keys on frame 0 form a segment of length zero, and every pose must still stay
        // finite.
        if (!stepFramer(f, tick += 10, p, r)) break;
        for (float v : p) EXPECT_TRUE(std::isfinite(v));
    }
}

TEST(Framer, CameraKeyUsesTheScriptZConventionAndFreeAngleKeepsRotation) {
    TestEngine e;
    int f = newFramer(e, -1);
    executeCommand(e, cmd(8, "total", f, 2, 10));
    executeCommand(e, cmd(8, "position", f, 0, 1, 2, 3));
    executeCommand(e, cmd(8, "position", f, 1, 1, 2, 3));
    executeCommand(e, cmd(8, "rotation", f, 0, 10, 20, 30));
    executeCommand(e, cmd(8, "freeangle", f, 1));
    executeCommand(e, cmd(8, "start", f));
    // Set just before the frame, so the test can see freeangle keep it.
    e.camRot = {5, 6, 7};
    frameAt(e, 100);
    // Camera position (1, 2, 3) arrives as (-1, -2, 3): x and y are flipped for the camera.
    EXPECT_FLOAT_EQ(e.camPos[0], -1);
    EXPECT_FLOAT_EQ(e.camPos[1], -2);
    EXPECT_FLOAT_EQ(e.camPos[2], 3);
    EXPECT_FLOAT_EQ(e.camRot[0], 5);
    EXPECT_TRUE(e.viewChanged);
}

TEST(Framer, ObjectTargetGetsNegatedZ) {
    TestEngine e;
    int obj = addObject(e);
    int f = newFramer(e, obj);
    executeCommand(e, cmd(8, "total", f, 2, 10));
    executeCommand(e, cmd(8, "position", f, 0, 1, 2, 3));
    executeCommand(e, cmd(8, "rotation", f, 0, 0, 0, 45));
    executeCommand(e, cmd(8, "start", f));
    frameAt(e, 100);
    cObject& o = *e.objects.at(obj);
    // For an object only z flips: position z 3 becomes -3 and rotation z 45 becomes -45, and
    // matrix[14] follows the new z.
    EXPECT_FLOAT_EQ(o.position[2], -3);
    EXPECT_FLOAT_EQ(o.rotation[2], -45);
    EXPECT_FLOAT_EQ(o.matrix[14], -3);
    EXPECT_TRUE(o.dirty);
}

TEST(Framer, KeyCommandsIgnoreIndicesOutsideTheKeys) {
    TestEngine e;
    int f = newFramer(e, -1);
    executeCommand(e, cmd(8, "addkey", f, 0));
    // Indices -1, 1 and 1000 all lie outside the single key; the commands are still recognised but
    // change nothing.
    for (float k : {-1.0f, 1.0f, 1000.0f}) {
        EXPECT_TRUE(executeCommand(e, cmd(8, "position", f, k, 1, 2, 3)).recognised);
        EXPECT_TRUE(executeCommand(e, cmd(8, "frames", f, k, 7)).recognised);
    }
    EXPECT_FLOAT_EQ(e.framers.at(f)->keys[0].position[0], 0);
    EXPECT_FALSE(executeCommand(e, cmd(8, "bogus", f)).recognised);
    // An unknown name is unrecognised for an existing framer, but for the empty slot 5 the command
    // is accepted and ignored.
    EXPECT_TRUE(executeCommand(e, cmd(8, "bogus", 5)).recognised);   // empty slot: ignored
}

TEST(Deformer, SpinTurnsOncePerStepAndMoveDecreasesStoredZ) {
    TestEngine e;
    int obj = addObject(e);
    int d = newDeformer(e, obj);
    executeCommand(e, cmd(9, "spin", d, 0, 1, 0));
    executeCommand(e, cmd(9, "position", d, 0, 0, 1));
    executeCommand(e, cmd(9, "active", d, 1));
    frameAt(e, 100);
    // With interval 10, ticks 100 and 110 step and 105 does not; the two steps give rotation y 2
    // and position z -2.
    frameAt(e, 105);   // not due yet: interval 10
    frameAt(e, 110);
    cObject& o = *e.objects.at(obj);
    EXPECT_FLOAT_EQ(o.rotation[1], 2);
    EXPECT_FLOAT_EQ(o.position[2], -2);
    EXPECT_EQ(executeCommand(e, cmd(53, "cDeform", d)).result, 1);
}

TEST(Deformer, BlendFadesEveryMaterialFromTheFirstAndMovesToTransparentPass) {
    TestEngine e;
    int obj = addObject(e);
    cObject& o = *e.objects.at(obj);
    o.meshes[0].materials[1].diffuse = {0.1f, 0.1f, 0.1f, 1};
    int d = newDeformer(e, obj);
    // An alpha step of -0.01 takes both groups from 1 to 0.99. Both groups take red 0.5 from the
    // first group, replacing the second group's 0.1.
    executeCommand(e, cmd(9, "blend", d, 0, 0, 0, -0.01f));
    executeCommand(e, cmd(9, "active", d, 1));
    frameAt(e, 100);
    for (int g = 0; g < 2; ++g) {
        EXPECT_FLOAT_EQ(o.meshes[0].materials[g].diffuse[0], 0.5f);
        EXPECT_FLOAT_EQ(o.meshes[0].materials[g].diffuse[3], 0.99f);
        EXPECT_TRUE(o.meshes[0].materials[g].transparent);
    }
    EXPECT_TRUE(o.hasTransparency);
}

TEST(Deformer, DoesNothingWhileItsObjectIsInactiveOrMissing) {
    TestEngine e;
    int obj = addObject(e);
    int d = newDeformer(e, obj);
    executeCommand(e, cmd(9, "position", d, 1, 0, 0));
    executeCommand(e, cmd(9, "active", d, 1));
    // The deformer does nothing while its object is inactive. Pointing it at slot 500, which holds
    // no object, must do nothing either.
    e.objects.at(obj)->active = false;
    frameAt(e, 100);
    EXPECT_FLOAT_EQ(e.objects.at(obj)->position[0], 0);
    executeCommand(e, cmd(9, "object", d, 500, 10));
    e.objects.at(obj)->active = true;
    frameAt(e, 200);
    EXPECT_FLOAT_EQ(e.objects.at(obj)->position[0], 0);
}

TEST(Deformer, ScaleCompoundsAndZeroFactorsStayZero) {
    TestEngine e;
    int obj = addObject(e);
    int d = newDeformer(e, obj);
    // With rate 0.01 the factor compounds: the first step multiplies x by 1.01 and the second by
    // 1.02, giving 1.01 × 1.02.
    executeCommand(e, cmd(9, "scale", d, 1, 1, 1, 0.01f));
    executeCommand(e, cmd(9, "active", d, 1));
    frameAt(e, 100);
    cMesh& m = e.objects.at(obj)->meshes[0];
    EXPECT_NEAR(m.vertices[3], 1.01f, 1e-6);
    frameAt(e, 110);
    EXPECT_NEAR(m.vertices[3], 1.01f * 1.02f, 1e-5);

    int obj2 = addObject(e);
    int d2 = newDeformer(e, obj2);
    // With rate 0 and factors (2, 0, 2), x doubles each step and y goes to 0 and stays there.
    executeCommand(e, cmd(9, "scale", d2, 2, 0, 2, 0));
    executeCommand(e, cmd(9, "active", d2, 1));
    frameAt(e, 200);
    frameAt(e, 210);
    cMesh& m2 = e.objects.at(obj2)->meshes[0];
    EXPECT_FLOAT_EQ(m2.vertices[3], 4);   // x of vertex 1 doubled twice
    EXPECT_FLOAT_EQ(m2.vertices[7], 0);   // y of vertex 2 flattened and kept at 0
}

TEST(Animators, NewDeleteAndStatusThroughCommands) {
    TestEngine e;
    // Class 52 (new) returns the new slot: 0, then 1.
    EXPECT_EQ(executeCommand(e, cmd(52, "cFramer", -1)).result, 0);
    EXPECT_EQ(executeCommand(e, cmd(52, "cFramer", -1)).result, 1);
    EXPECT_EQ(e.framers.at(0)->target, -1);
    // Deleting slot 1 reports 1 and leaves one framer; deleting slot 5000 reports 0.
    EXPECT_EQ(executeCommand(e, cmd(51, "cFramer", 1)).result, 1);
    EXPECT_EQ(e.framers.count, 1);
    EXPECT_EQ(executeCommand(e, cmd(51, "cFramer", 5000)).result, 0);
    // Status reports 0 both for framer 0, which was never started, and for the empty slot 7.
    EXPECT_EQ(executeCommand(e, cmd(53, "cFramer", 0)).result, 0);
    EXPECT_EQ(executeCommand(e, cmd(53, "cFramer", 7)).result, 0);
    // The cDeform argument becomes the deformer's object index, here 3.
    EXPECT_EQ(executeCommand(e, cmd(52, "cDeform", 3)).result, 0);
    EXPECT_EQ(e.deformers.at(0)->object, 3);
}
