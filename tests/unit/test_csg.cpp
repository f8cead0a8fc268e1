// CSG elements without GL: creation, the commands in their matching order, the
// conditions of active, and the operand marks given back by delete and cleanup.
#include <gtest/gtest.h>

#include "app/dispatcher.h"
#include "app/engine.h"
#include "effects/csg.h"
#include "tests/support/box_object.h"
#include "tests/support/capacity.h"
#include "tests/support/commands.h"

namespace {

// run builds a record through cmd and executes it on the fixture's engine. objects places a box of
// size 1 in each given slot, so elements have real operands.
class CsgUnit : public ::testing::Test {
protected:
    Engine e;
    CommandResult run(uint8_t cls, const char* name, float a0 = 0, float a1 = 0, float a2 = 0, float a3 = 0) {
        return executeCommand(e, cmd(cls, name, a0, a1, a2, a3));
    }
    void objects(std::initializer_list<int> slots) {
        for (int s : slots) testobj::place(e, s, {testobj::boxShape(1)});
    }
};

}  // namespace

// A new element takes the lowest free slot: 0, then 1. Deleting 0 returns 1, and the next new
// reuses slot 0. object1 comes from a0 cut to 16 bits and object2 from a1. The element starts as
// intersect and inactive.
TEST_F(CsgUnit, NewTakesTheLowestSlotWithObjectOneCutTo16Bits) {
    const int c = run(kClassNew, "cCSG", 70000, 0).result;   // 70000 & 0xFFFF = 4464
    ASSERT_EQ(c, 0);
    const cCSG& x = *e.csgs.at(c);
    EXPECT_EQ(x.object1, 4464);
    EXPECT_EQ(x.object2, 0);
    EXPECT_TRUE(x.intersect);
    EXPECT_FALSE(x.active);
    EXPECT_EQ(run(kClassNew, "cCSG", 1, 2).result, 1);
    EXPECT_EQ(e.csgs.count, 2);
    EXPECT_EQ(run(kClassDelete, "cCSG", 0).result, 1);
    EXPECT_EQ(run(kClassNew, "cCSG", 3).result, 0);
}

// The cases run in order on one element, so each row expects the state left by the rows before it.
// settings cuts its first object to 16 bits (65543 gives 7) but keeps 70000 as the second. object1
// and object2 store their value as given, even -2.
TEST_F(CsgUnit, CommandsInMatchingOrder) {
    objects({0, 1});
    const int c = run(kClassNew, "cCSG", 0, 1).result;
    const cCSG& x = *e.csgs.at(c);
    struct Case {
        const char* word;
        float a1, a2, a3;
        int object1, object2;
        bool intersect;
    } cases[] = {
        {"opmode", 0, 0, 0, 0, 1, false},
        {"opmode", 2, 0, 0, 0, 1, true},
        {"opmode", 0.5f, 0, 0, 0, 1, true},   // any value other than 0
        {"settings", 3, 4, 0, 3, 4, false},
        {"settings", 65536 + 7, 70000, 1, 7, 70000, true},
        {"object1", 70000, 0, 0, 70000, 70000, true},
        {"object2", -2, 0, 0, 70000, -2, true},
        {"object12", 9, 0, 0, 9, -2, true},   // contains object1 first
    };
    for (const Case& k : cases) {
        // The element's slot goes in a0 and the command's values after it.
        EXPECT_TRUE(run(kClassCsg, k.word, float(c), k.a1, k.a2, k.a3).recognised) << k.word;
        EXPECT_EQ(x.object1, k.object1) << k.word << " " << k.a1;
        EXPECT_EQ(x.object2, k.object2) << k.word << " " << k.a1;
        EXPECT_EQ(x.intersect, k.intersect) << k.word << " " << k.a1;
    }
    // "object" alone contains neither object1 nor object2, so it matches no word.
    EXPECT_FALSE(run(kClassCsg, "object", float(c), 1).recognised);
}

// active switches on only when shadow CSG is enabled and both objects exist below the object
// count. Slot 1 is empty, 6 equals the count, and -1 is negative, so those cases stay off. The
// same object twice (5,5) is accepted. Each case deletes its element, so the next new gets the
// same slot and the marks start clear.
TEST_F(CsgUnit, ActiveNeedsBothObjectsBelowTheCountAndTheSwitch) {
    VALDRIN_NEEDS_SLOTS(6, kTableSlots, "object");
    objects({0, 2, 5});   // count 6, slot 1 empty
    struct Case {
        float a, b;
        bool enable, on;
    } cases[] = {
        {0, 2, false, false}, {0, 1, true, false}, {0, 6, true, false},
        {-1, 2, true, false}, {0, 2, true, true},  {5, 5, true, true},
    };
    for (const Case& k : cases) {
        e.shadowCsgEnable = k.enable;
        const int c = run(kClassNew, "cCSG", k.a, k.b).result;
        run(kClassCsg, "active", float(c), 0);   // any value
        EXPECT_EQ(run(kClassStatus, "cCSG", float(c)).result, k.on ? 1 : 0) << k.a << " " << k.b;
        for (int s : {0, 2, 5}) {
            // Only the operands of an element that went active carry the mark.
            const bool operand = k.on && (s == int(k.a) || s == int(k.b));
            EXPECT_EQ(e.objects.at(s)->csgOperand, operand) << k.a << " " << k.b << " slot " << s;
        }
        run(kClassDelete, "cCSG", float(c));
    }
    e.shadowCsgEnable = true;
    // settings switches it off again; the marks stay.
    const int c = run(kClassNew, "cCSG", 0, 2).result;
    run(kClassCsg, "active", float(c), 1);
    // settings takes the element out of active and changes its objects to 2 and 5, but slot 0
    // keeps the mark from the activation.
    run(kClassCsg, "settings", float(c), 2, 5, 0);
    EXPECT_EQ(run(kClassStatus, "cCSG", float(c)).result, 0);
    EXPECT_TRUE(e.objects.at(0)->csgOperand);
}

// Activating on (0,1), changing to (2,3) and activating again leaves all four objects marked,
// since settings does not clear marks. delete must still clear every mark and mark each object
// dirty.
TEST_F(CsgUnit, DeleteAndCleanupGiveEveryMarkedObjectBack) {
    VALDRIN_NEEDS_SLOTS(5, kTableSlots, "object");
    objects({0, 1, 2, 3});
    const int c = run(kClassNew, "cCSG", 0, 1).result;
    run(kClassCsg, "active", float(c), 1);
    run(kClassCsg, "settings", float(c), 2, 3, 1);
    run(kClassCsg, "active", float(c), 1);
    for (int s : {0, 1, 2, 3}) EXPECT_TRUE(e.objects.at(s)->csgOperand) << s;
    for (int s : {0, 1, 2, 3}) e.objects.at(s)->dirty = false;
    EXPECT_EQ(run(kClassDelete, "cCSG", float(c)).result, 1);
    for (int s : {0, 1, 2, 3}) {
        EXPECT_FALSE(e.objects.at(s)->csgOperand) << s;
        EXPECT_TRUE(e.objects.at(s)->dirty) << s;   // their frustum test is due
    }
    EXPECT_EQ(e.csgs.count, 0);

    // The element above its objects' slots; cleanup releases it before them, and an
    // element whose objects are gone is released without touching them.
    objects({4});
    // d holds objects 0 and 4. The second element names 2 and 3, and object 2 is then deleted.
    // delete all therefore meets one element with live objects and one with a missing object.
    const int d = run(kClassNew, "cCSG", 0, 4).result;
    run(kClassCsg, "active", float(d), 1);
    run(kClassNew, "cCSG", 2, 3);
    run(kClassDelete, "cObject", 2);
    EXPECT_EQ(run(kClassDelete, "all").result, 1);
    EXPECT_EQ(e.csgs.count, 0);
    EXPECT_EQ(e.objects.count, 0);
}
