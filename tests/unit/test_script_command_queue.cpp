// The queue between the script thread and the render thread, with two real threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "script/command_queue.h"

namespace {

CommandRecord record(uint8_t cls, const char* name, float a0 = 0) {
    CommandRecord r;
    r.state = cls;
    setCommandName(r, name);
    r.a0 = a0;
    return r;
}

struct Executor {
    std::vector<std::string> names;
    std::vector<float> firstArgs;
    std::vector<int> lines;
    const char* reject = nullptr;
    int32_t result = 0;

    static CommandResult run(void* self, const CommandRecord& rec) {
        auto* x = static_cast<Executor*>(self);
        if (x->reject && strcmp(rec.name, x->reject) == 0) return {false, 0};
        x->names.push_back(rec.name);
        x->firstArgs.push_back(rec.a0);
        x->lines.push_back(rec.line);
        return {true, x->result ? x->result : static_cast<int32_t>(x->names.size())};
    }
};

}  // namespace

TEST(CommandRecordLayout, StateNameFiveFloatsAndTheLine) {
    EXPECT_EQ(sizeof(CommandRecord), 48u);
    EXPECT_EQ(offsetof(CommandRecord, state), 0u);
    EXPECT_EQ(offsetof(CommandRecord, name), 1u);
    EXPECT_EQ(offsetof(CommandRecord, a0), 24u);
    EXPECT_EQ(offsetof(CommandRecord, a4), 40u);
    EXPECT_EQ(offsetof(CommandRecord, line), 44u);
}

TEST(CommandRecordLayout, LongNamesAreCutTo22Characters) {
    CommandRecord r;
    EXPECT_TRUE(setCommandName(r, "position"));
    EXPECT_STREQ(r.name, "position");
    EXPECT_FALSE(setCommandName(r, "a_very_long_texture_file_name_indeed"));
    EXPECT_EQ(strlen(r.name), 22u);
    EXPECT_STREQ(r.name, "a_very_long_texture_fi");
    EXPECT_TRUE(setCommandName(r, "x"));
    for (size_t i = 1; i < sizeof r.name; ++i) EXPECT_EQ(r.name[i], 0) << "byte " << i;
}

TEST(CommandQueue, HalfAQueueMoreThanFitsWaitsThenAllRunInOrder) {
    // 150 statements with the ordinary 100 records; the stress build's 3 wrap round.
    const int total = kQueueSlots + (kQueueSlots + 1) / 2;
    CommandQueue q;
    std::atomic<int> posted{0};
    std::thread producer([&] {
        for (int i = 0; i < total; ++i) {
            CommandRecord r = record(0, "color", float(i));
            r.line = i + 1;
            postCommand(q, r, false);
            posted = i + 1;
        }
    });
    // Nothing is drained yet: the producer stops when every record is taken.
    for (int i = 0; i < 100 && posted < kQueueSlots; ++i) platform::sleepMs(5);
    platform::sleepMs(50);
    EXPECT_EQ(posted.load(), kQueueSlots);

    Executor x;
    for (int i = 0; i < 200 && x.names.size() < size_t(total); ++i) {
        EXPECT_FALSE(drainQueue(q, Executor::run, &x).failed);
        platform::sleepMs(10);
    }
    producer.join();
    ASSERT_EQ(x.names.size(), size_t(total));
    for (int i = 0; i < total; ++i) {
        EXPECT_FLOAT_EQ(x.firstArgs[i], float(i));
        EXPECT_EQ(x.lines[i], i + 1);
    }
}

TEST(CommandQueue, WaitingQueryReturnsAfterEverythingPostedBeforeIt) {
    CommandQueue q;
    Executor x;
    std::atomic<int> result{-1};
    std::thread producer([&] {
        for (int i = 0; i < 10; ++i) postCommand(q, record(0, "color", float(i)), false);
        result = postCommand(q, record(53, "cCamPX"), true);
    });
    platform::sleepMs(30);
    EXPECT_EQ(result.load(), -1);   // not executed yet: the query is still waiting
    while (result.load() == -1) {
        drainQueue(q, Executor::run, &x);
        platform::sleepMs(10);
    }
    producer.join();
    // The executor answers with the number of commands run so far, the query included.
    EXPECT_EQ(result.load(), 11);
    EXPECT_EQ(x.names.size(), 11u);
}

// A drain takes at most its limit (the script thread refills the ring while a drain
// runs, so "everything pending" would have no end); the rest waits in order.
TEST(CommandQueue, ADrainStopsAtItsLimit) {
    CommandQueue q;
    for (int i = 0; i < kQueueSlots; ++i) postCommand(q, record(0, "color", float(i)), false);
    EXPECT_TRUE(q.full());
    Executor x;
    const int limit = std::max(1, kQueueSlots * 3 / 10);
    EXPECT_EQ(drainQueue(q, Executor::run, &x, limit).executed, limit);
    EXPECT_EQ(pendingRecords(q), kQueueSlots - limit);
    EXPECT_EQ(drainQueue(q, Executor::run, &x).executed, kQueueSlots - limit);
    ASSERT_EQ(x.firstArgs.size(), size_t(kQueueSlots));
    for (int i = 0; i < kQueueSlots; ++i) EXPECT_FLOAT_EQ(x.firstArgs[i], float(i));
}

// A record whose result asks to hold ends the drain; the rest stays for the next.
TEST(CommandQueue, AHoldingRecordEndsTheDrain) {
    CommandQueue q;
    // Three records fit the smallest ring; the fourth is posted once a slot is free.
    for (const char* n : {"color", "save", "color"}) postCommand(q, record(0, n), false);
    auto holdAtSave = [](void* ctx, const CommandRecord& rec) {
        static_cast<Executor*>(ctx)->names.push_back(rec.name);
        CommandResult r;
        r.hold = strcmp(rec.name, "save") == 0;
        return r;
    };
    Executor x;
    DrainResult d = drainQueue(q, holdAtSave, &x);
    EXPECT_TRUE(d.held);
    EXPECT_EQ(d.executed, 2);
    postCommand(q, record(0, "fov"), false);
    d = drainQueue(q, holdAtSave, &x);
    EXPECT_FALSE(d.held);
    EXPECT_EQ(d.executed, 2);
    EXPECT_EQ(x.names, (std::vector<std::string>{"color", "save", "color", "fov"}));
}

TEST(CommandQueue, UnrecognisedCommandStopsExecution) {
    CommandQueue q;
    postCommand(q, record(0, "color"), false);
    postCommand(q, record(0, "colour"), false);
    postCommand(q, record(0, "fov"), false);
    Executor x;
    x.reject = "colour";
    testing::internal::CaptureStdout();
    EXPECT_TRUE(drainQueue(q, Executor::run, &x).failed);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "script error\nunrecognized command: <colour>\n    scene: did you mean 'color'?\n");
    ASSERT_EQ(x.names.size(), 1u);
    EXPECT_EQ(x.names[0], "color");
    // The failing slot stays occupied, so a later drain does nothing more.
    EXPECT_NE(q.state(1), kSlotFree);
}

TEST(CommandQueue, EmptyNameIsSkippedWithResultZero) {
    CommandQueue q;
    Executor x;
    x.result = 7;
    std::atomic<int> result{-1};
    std::thread producer([&] { result = postCommand(q, record(53, ""), true); });
    while (result.load() == -1) {
        drainQueue(q, Executor::run, &x);
        platform::sleepMs(5);
    }
    producer.join();
    EXPECT_EQ(result.load(), 0);
    EXPECT_TRUE(x.names.empty());
    // A print of an expression has no name and is executed all the same.
    postCommand(q, record(kClassPrint, "", 5), false);
    drainQueue(q, Executor::run, &x);
    ASSERT_EQ(x.firstArgs.size(), 1u);
    EXPECT_EQ(x.firstArgs[0], 5);
}

// A value that crosses as a float argument, becomes the executor's integer result
// and comes back to the script follows one float-to-integer rule on every leg:
// truncation toward zero, clamped to the 32-bit range, NaN as 0. Results of 2^31
// and beyond used to come back as INT32_MIN through an unchecked cast.
TEST(CommandQueue, ValuesRoundTripThroughAWaitingRecord) {
    struct Case {
        float value;
        int32_t back;
    } cases[] = {{1.9f, 1}, {-1.9f, -1}, {3e9f, INT32_MAX}, {-3e9f, INT32_MIN}, {NAN, 0},
                 {2147483520.0f, 2147483520}};
    CommandQueue q;
    std::atomic<bool> done{false};
    std::thread render([&] {
        auto echo = [](void*, const CommandRecord& rec) { return CommandResult{true, toInt(rec.a1)}; };
        while (!done.load()) {
            drainQueue(q, echo, nullptr);
            platform::sleepMs(1);
        }
    });
    for (const Case& c : cases) {
        CommandRecord r = record(kClassStatus, "cObjPX");
        r.a1 = c.value;
        EXPECT_EQ(postCommand(q, r, true), c.back) << c.value;
    }
    done = true;
    render.join();
}
