// The render thread's drain: at most a ring's worth of records per 10 ms mark, and
// one round for each mark a long frame let pass while the script keeps the ring full.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "app/engine.h"
#include "app/script_runner.h"
#include "core/capacity.h"

namespace {

struct Drain : ::testing::Test {
    Engine e;
    ScriptRunner r;
    std::atomic<int> posted{0};
    int total = 0;
    std::thread producer;

    void SetUp() override {
        r.engine = &e;
        r.running = true;
        r.queue = std::make_shared<CommandQueue>();
        // Generous: the rounds must not depend on how soon a loaded machine runs the
        // producer thread again.
        r.refillWaitUs = 2'000'000;
    }
    void TearDown() override {
        auto skip = [](void*, const CommandRecord&) { return kCommandDone; };
        while (producer.joinable() && posted < total) drainQueue(*r.queue, skip, nullptr);
        if (producer.joinable()) producer.join();
    }
    // A script thread sending `count` scene commands as fast as it can.
    void send(int count) {
        total = count;
        producer = std::thread([this, count] {
            CommandRecord rec;
            rec.state = kClassScene;
            setCommandName(rec, "transp");
            for (int i = 0; i < count; ++i) {
                rec.a0 = float(i + 1);   // "transp" keeps it: the last record executed
                postCommand(*r.queue, rec, false);
                posted = i + 1;
            }
        });
        while (posted < std::min(count, kQueueSlots)) std::this_thread::yield();
    }
    // Runs a drain lateMs after it was due, with the ring full; returns the records it
    // executed.
    int drainLate(int lateMs) {
        while (!r.queue->full() && posted < total) std::this_thread::yield();
        float before = e.alphaRef;
        e.frameTick = tickAdd(r.nextDue, lateMs);
        drainCommands(r);
        return static_cast<int>(e.alphaRef - before);
    }
};

}  // namespace

TEST_F(Drain, OneRoundPerIntervalMarkPassedWhileTheScriptFloods) {
    send(3000);
    struct Case {
        int lateMs, executed;
    } cases[] = {{0, 1}, {9, 1}, {10, 2}, {25, 3}, {49, 5}, {1000, 5}};  // rings of records
    for (const Case& c : cases)
        EXPECT_EQ(drainLate(c.lateMs), c.executed * kQueueSlots) << "late by " << c.lateMs << " ms";
}

// The marks taken are the marks passed: frames of 36 ms take 3, 4, 3 … rounds, so the
// script keeps a ring's worth of records per 10 ms however long the frames are.
TEST_F(Drain, TheCadenceKeepsItsMarksAcrossLongFrames) {
    send(3000);
    int32_t start = r.nextDue;
    e.frameTick = start;
    int executed = 0;
    for (int frame = 1; frame <= 5; ++frame) {
        int32_t tick = tickAdd(start, 36 * frame);
        executed += drainLate(static_cast<int32_t>(uint32_t(tick) - uint32_t(r.nextDue)));
    }
    // The marks from 0 to 180 ms: 19 rounds of a ring each.
    EXPECT_EQ(executed, 19 * kQueueSlots);
    EXPECT_EQ(r.nextDue, tickAdd(start, 190));
    // A frame longer than five rounds restarts the cadence after it.
    drainLate(1000);
    EXPECT_EQ(r.nextDue, tickAdd(e.frameTick, 10));
}

TEST_F(Drain, AScriptThatDoesNotFillTheRingIsNotWaitedFor) {
    const int half = kQueueSlots / 2;
    send(half);
    int read0 = r.queue->readIndex;
    e.frameTick = tickAdd(r.nextDue, 40);
    drainCommands(r);
    EXPECT_EQ(r.queue->readIndex - read0, half);
    EXPECT_FALSE(r.queue->full());
}
