// Particle emitters without GL: the commands on the record, the emission ramp,
// births, ticks and the quads the simulation writes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>

#include "app/dispatcher.h"
#include "app/engine.h"
#include "effects/particle.h"
#include "tests/support/capacity.h"
#include "tests/support/child_run.h"
#include "tests/support/commands.h"

namespace {

const Vec3 kRight{1, 0, 0}, kUp{0, 1, 0};

class Particles : public ::testing::Test {
  protected:
    Engine e;
    cParticle* p = nullptr;
    int slot = -1;

    void SetUp() override {
        slot = executeCommand(e, cmd(kClassNew, "cParticle", -1)).result;
        ASSERT_EQ(slot, 0);
        p = e.particles.at(slot);
        srand(7);
    }
    CommandResult run(const char* name, float a1 = 0, float a2 = 0, float a3 = 0, float a4 = 0) {
        return executeCommand(e, cmd(kClassParticle, name, float(slot), a1, a2, a3, a4));
    }
    // Calls until the whole pool has been reached (the ramp), without ticks.
    void fill() {
        for (int i = 0; i <= p->count; ++i) simulateParticles(*p, false, kRight, kUp);
    }
};

TEST_F(Particles, NewEmitterHasItsDefaultsAndAPoolOfFiftyUnborn) {
    EXPECT_FALSE(p->active);
    EXPECT_EQ(p->count, 50);
    EXPECT_EQ(p->particles.size(), 50u);
    EXPECT_EQ(p->vertices.size(), 50u * 12);
    EXPECT_EQ(p->colours.size(), 50u * 16);
    for (const Particle& q : p->particles) EXPECT_EQ(q.life, 0);
    // Every quad: top-left (0, 1), top-right (1, 1), bottom-right (1, 0), bottom-left (0, 0).
    const float tc[8] = {0, 1, 1, 1, 1, 0, 0, 0};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(p->texCoords[49 * 8 + i], tc[i]);
    EXPECT_EQ(p->size, 10.0f);
    EXPECT_EQ(p->maxLife, 20);
    EXPECT_EQ(p->depthTest, 1);
    EXPECT_EQ(p->additive, 1);
    EXPECT_EQ(p->ageing, 1);
    EXPECT_EQ(p->tickInterval, 10);
    EXPECT_EQ(p->nextTick, tickAdd(e.frameTick, 10));
    EXPECT_EQ(p->objectIndex, -1);
    EXPECT_EQ(executeCommand(e, cmd(kClassNew, "cParticle", 4)).result, 1);
    EXPECT_EQ(e.particles.at(1)->objectIndex, 4);
    EXPECT_EQ(e.particles.count, 2);

    EXPECT_EQ(executeCommand(e, cmd(kClassStatus, "cParticle", 0)).result, 0);
    run("active", 1);
    EXPECT_EQ(executeCommand(e, cmd(kClassStatus, "cParticle", 0)).result, 1);
    EXPECT_EQ(executeCommand(e, cmd(kClassDelete, "cParticle", 1)).result, 1);
    EXPECT_EQ(e.particles.count, 1);
}

TEST_F(Particles, CommandsStoreTheirValues) {
    EXPECT_TRUE(run("position", 0, 0, 5).recognised);
    EXPECT_EQ(p->position, (Vec3{0, 0, -5}));
    run("rotation", 10, 20, 30);
    EXPECT_EQ(p->rotation, (Vec3{10, 20, 30}));
    run("volume", 5, 0.5f, -3);
    EXPECT_EQ(p->volume, (Vec3{10, 1, 0}));   // full edges; a negative edge is a point
    run("direct", 1, 2, 3);
    run("accel", 4, 5, 6);
    EXPECT_EQ(p->direction, (Vec3{1, 2, 3}));
    EXPECT_EQ(p->acceleration, (Vec3{4, 5, 6}));
    run("rgb1", 1, 0.5f, 0);
    run("rgb2", 0, 0, 1);
    EXPECT_EQ(p->startColour, (std::array<float, 4>{1, 0.5f, 0, 1}));
    EXPECT_EQ(p->endColour, (std::array<float, 4>{0, 0, 1, 1}));
    run("size", 2.5f);
    run("radius", 3);
    run("life", 7.9f);
    run("speed", 25);
    run("texture", 4);
    run("blend", 0.5f);   // truncated: 0
    run("casual", 0.5f);  // any value but 0
    run("space", 0);
    EXPECT_EQ(p->size, 2.5f);
    EXPECT_EQ(p->spread, 3.0f);
    EXPECT_EQ(p->maxLife, 7);
    EXPECT_EQ(p->tickInterval, 25);
    EXPECT_EQ(p->texture, 4);
    EXPECT_EQ(p->additive, 0);
    EXPECT_TRUE(p->randomColours);
    EXPECT_TRUE(p->worldSpace);
    run("test", 0);
    EXPECT_EQ(p->depthTest, 0);
    run("test", 2);   // only 0 and 1 are modes
    EXPECT_EQ(p->depthTest, 0);
    run("dead", 0);
    EXPECT_EQ(p->ageing, 0);
    run("dead", 0.25f);
    EXPECT_EQ(p->ageing, 1);
    EXPECT_FALSE(run("bogus").recognised);
    // An empty slot is ignored without a message.
    EXPECT_TRUE(executeCommand(e, cmd(kClassParticle, "size", 9, 1)).recognised);
}

TEST_F(Particles, AttachmentsAndOffsets) {
    run("add", 3, 1, 7);
    EXPECT_EQ(p->objectIndex, 3);
    ASSERT_EQ(p->attachments.size(), 1u);
    EXPECT_EQ(p->attachments[0].mesh, 1);
    EXPECT_EQ(p->attachments[0].vertex, 7);
    // Truncated to an integer, then to 16 bits.
    run("offset", 0, 1.7f, -2.9f, 70000);
    EXPECT_EQ(p->attachments[0].offset, (Vec3{1, -2, 4464}));
    run("offset", 5, 1, 1, 1);     // no such point
    run("offset", -1, 1, 1, 1);
    EXPECT_EQ(p->attachments.size(), 1u);
    for (int i = 0; i < 1200; ++i) run("add", 3, 0, i);
    EXPECT_EQ(p->attachments.size(), size_t(kParticleAddLimit));
}

TEST_F(Particles, TotalResizesThePoolAsAnUnsigned16BitNumber) {
    run("total", 0);
    EXPECT_EQ(p->count, 0);
    EXPECT_TRUE(p->vertices.empty());
    simulateParticles(*p, true, kRight, kUp);
    EXPECT_EQ(drawnQuads(*p), 0);
    run("total", -1);
    EXPECT_EQ(p->count, 65535);
    EXPECT_EQ(p->texCoords.size(), 65535u * 8);
    run("total", 3.9f);
    EXPECT_EQ(p->count, 3);
}

TEST_F(Particles, TheRampReachesTwoMoreParticlesPerCall) {
    std::vector<int> handled;
    for (int call = 0; call < 27; ++call) {
        simulateParticles(*p, false, kRight, kUp);
        handled.push_back(drawnQuads(*p));
    }
    EXPECT_EQ(handled[0], 2);
    EXPECT_EQ(handled[1], 4);
    EXPECT_EQ(handled[23], 48);
    EXPECT_EQ(handled[24], 50);
    EXPECT_EQ(handled[26], 50);
    int born = 0;
    for (const Particle& q : p->particles) born += q.life > 0;
    EXPECT_EQ(born, 50);

    // The ramp count is kept by `total`: a smaller pool is drawn whole, never past its end.
    run("total", 10);
    simulateParticles(*p, false, kRight, kUp);
    EXPECT_EQ(drawnQuads(*p), 10);
    // A larger one goes on two at a time from where the ramp stands.
    run("total", 100);
    simulateParticles(*p, false, kRight, kUp);
    EXPECT_EQ(drawnQuads(*p), 12);
}

TEST_F(Particles, BirthBoxes) {
    // No box: every particle is born exactly at the emitter.
    run("position", 3, 4, 5);
    fill();
    for (const Particle& q : p->particles) EXPECT_EQ(q.position, (Vec3{3, 4, -5}));

    // volume 5: an edge of 10 around the emitter, on whole-number offsets -5..5.
    run("total", 2000);
    run("volume", 5, 5, 5);
    run("position", 0, 0, 0);
    fill();
    std::set<int> seen;
    for (const Particle& q : p->particles)
        for (float c : q.position) {
            EXPECT_EQ(c, std::floor(c));
            EXPECT_GE(c, -5);
            EXPECT_LE(c, 5);
            seen.insert(int(c));
        }
    EXPECT_EQ(seen.size(), 11u);

    // An edge below 0 is a point, and takes no remainder by zero.
    run("volume", -0.3f, -1.5f, -40);
    run("total", 20);
    p->rampCount = 0;
    fill();
    for (const Particle& q : p->particles) EXPECT_EQ(q.position, (Vec3{0, 0, 0}));
}

TEST_F(Particles, LivesColoursAndTicks) {
    run("rgb1", 1, 0, 0);
    run("rgb2", 0, 1, 0);
    run("life", 1);
    run("direct", 1, 0, 0);
    run("accel", 0, 2, 0);
    fill();
    const Particle& q = p->particles[0];
    // One tick of life: the step is the whole colour difference.
    EXPECT_EQ(q.life, 1);
    EXPECT_EQ(q.colourStep, (std::array<float, 4>{-1, 1, 0, 0}));
    simulateParticles(*p, true, kRight, kUp);
    EXPECT_EQ(q.life, 0);
    EXPECT_EQ(q.colour, (std::array<float, 4>{0, 1, 0, 1}));
    EXPECT_EQ(q.position, (Vec3{1, 0, 0}));   // velocity 0 (no radius) + direction + drift 0
    EXPECT_EQ(q.drift, (Vec3{0, 2, 0}));
    // Dead: the next call gives it a new life at the emitter.
    simulateParticles(*p, false, kRight, kUp);
    EXPECT_EQ(q.life, 1);
    EXPECT_EQ(q.position, (Vec3{0, 0, 0}));
    EXPECT_EQ(q.drift, (Vec3{0, 0, 0}));

    // Lives of 0 or less count as 1: no division by zero.
    for (float life : {0.0f, -5.0f}) {
        run("life", life);
        p->particles[3].life = 0;
        simulateParticles(*p, false, kRight, kUp);
        EXPECT_EQ(p->particles[3].life, 1);
        EXPECT_EQ(p->particles[3].colourStep[0], -1.0f);
    }
}

TEST_F(Particles, ImmortalParticlesNeverAgeButTheUnbornAreStillBorn) {
    run("dead", 0);
    run("total", 6);
    simulateParticles(*p, true, kRight, kUp);   // born: 0 and 1
    const int32_t life0 = p->particles[0].life;
    for (int i = 0; i < 30; ++i) simulateParticles(*p, true, kRight, kUp);
    EXPECT_EQ(p->particles[0].life, life0);
    for (const Particle& q : p->particles) EXPECT_GT(q.life, 0);
    // rgb1 recolours the living pool of immortals.
    run("rgb1", 0.25f, 0.5f, 0.75f);
    for (const Particle& q : p->particles) EXPECT_EQ(q.colour, (std::array<float, 4>{0.25f, 0.5f, 0.75f, 1}));
}

TEST_F(Particles, RandomColoursAndVelocities) {
    run("casual", 1);
    run("radius", 4);
    run("total", 200);
    fill();
    bool differ = false;
    for (const Particle& q : p->particles) {
        for (int c = 0; c < 3; ++c) {
            EXPECT_GE(q.colour[c], 0);
            EXPECT_LE(q.colour[c], 1);
            EXPECT_GE(q.velocity[c], -4);
            EXPECT_LT(q.velocity[c], 4);
        }
        differ |= q.colour != p->particles[0].colour;
    }
    EXPECT_TRUE(differ);
}

TEST_F(Particles, SingleBirthsByHandAndLaterBirthsKeepTheirPlace) {
    run("position", 10, 0, 0);
    run("total", 4);
    run("single", 4, 1, 1, 1);    // outside the pool
    run("single", -1, 1, 1, 1);
    EXPECT_FALSE(p->manualMode);
    run("life", 1);
    run("direct", 0, 1, 0);
    run("single", 2, 1, 2, 3);
    EXPECT_TRUE(p->manualMode);
    const Particle& q = p->particles[2];
    EXPECT_EQ(q.position, (Vec3{11, 2, 3}));
    EXPECT_EQ(q.life, 1);
    fill();
    simulateParticles(*p, true, kRight, kUp);   // its life runs out
    EXPECT_EQ(q.life, 0);
    simulateParticles(*p, false, kRight, kUp);  // reborn where it was
    EXPECT_EQ(q.life, 1);
    EXPECT_EQ(q.position, (Vec3{11, 3, 3}));
}

TEST_F(Particles, QuadsFaceTheGivenAxesInTheParticleColour) {
    run("rgb1", 0.1f, 0.2f, 0.3f);
    run("position", 5, 6, 0);
    run("total", 1);
    simulateParticles(*p, false, Vec3{2, 0, 0}, Vec3{0, 3, 0});
    const float corners[12] = {3, 9, 0, 7, 9, 0, 7, 3, 0, 3, 3, 0};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(p->vertices[i], corners[i]) << i;
    for (int k = 0; k < 4; ++k) EXPECT_EQ(p->colours[4 * k + 2], 0.3f);
}

}  // namespace

// Pools past the particles' memory budget are refused, with a line saying so, and
// keep their size; a new emitter is refused once not even its 50 particles fit.
TEST(ParticleBudget, PoolsPastTheMemoryBudgetAreRefusedAndKeepTheirSize) {
    const int whole = static_cast<int>(kParticleMemoryBudget / particlePoolBytes(65535));
    VALDRIN_NEEDS_SLOTS(whole + 2, kTableSlots, "particle");
    Engine e;
    auto run = [&](const char* word, int slot, float a1 = 0) {
        return executeCommand(e, cmd(kClassParticle, word, float(slot), a1));
    };
    testing::internal::CaptureStderr();
    for (int i = 0; i < whole; ++i) {
        ASSERT_EQ(executeCommand(e, cmd(kClassNew, "cParticle", -1)).result, i);
        run("total", i, 65535);
        ASSERT_EQ(e.particles.at(i)->count, 65535) << i;
    }
    const int next = executeCommand(e, cmd(kClassNew, "cParticle", -1)).result;
    ASSERT_EQ(next, whole);
    EXPECT_TRUE(run("total", next, 65535).recognised);
    EXPECT_EQ(e.particles.at(next)->count, 50);
    EXPECT_EQ(e.particles.at(next)->particles.size(), 50u);
    // What is left of the budget, to the particle: then no room for a new emitter.
    size_t used = 0;
    for (int i = 0; i < whole; ++i) used += particlePoolBytes(65535);
    const int rest = static_cast<int>((kParticleMemoryBudget - used) / particlePoolBytes(1));
    run("total", next, float(rest));
    EXPECT_EQ(e.particles.at(next)->count, rest);
    EXPECT_EQ(executeCommand(e, cmd(kClassNew, "cParticle", -1)).result, -1);
    EXPECT_EQ(e.particles.at(next + 1), nullptr);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("particle " + std::to_string(next) +
                       ": total 65535 refused: every pool together would pass the particles' memory budget of 256 "
                       "MiB; the pool stays at 50"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("new cParticle refused: the particles' memory budget of 256 MiB is spent"), std::string::npos)
        << err;
    // A smaller pool is taken again once a big one is given back.
    executeCommand(e, cmd(kClassDelete, "cParticle", 0));
    run("total", next, 65535);
    EXPECT_EQ(e.particles.at(next)->count, 65535);
}

// Memory running out inside a command (the standard library's std::bad_alloc)
// refuses that command with a line saying so; the program and the emitter go on.
TEST(CommandBoundary, AnAllocationFailureRefusesTheCommandAndTheProgramGoesOn) {
    if (underAddressSanitizer()) GTEST_SKIP() << "the address sanitizer ends a process whose allocation fails";
    const ChildRun child = runInChild([] {
        Engine e;
        const int slot = executeCommand(e, cmd(kClassNew, "cParticle", -1)).result;
        // Address space for a little more than is mapped now: a pool of 65535 (within
        // the budget) cannot be had.
        long pages = 0;
        if (FILE* f = fopen("/proc/self/statm", "r")) {
            if (fscanf(f, "%ld", &pages) != 1) pages = 0;
            fclose(f);
        }
        const rlim_t limit = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (rlim_t(4) << 20);
        rlimit as{limit, limit};
        setrlimit(RLIMIT_AS, &as);
        testing::internal::CaptureStderr();
        const CommandResult r = executeCommand(e, cmd(kClassParticle, "total", float(slot), 65535));
        const CommandResult n = executeCommand(e, cmd(kClassNew, "cParticle", -1));
        std::string err = testing::internal::GetCapturedStderr();
        const cParticle& p = *e.particles.at(slot);
        // The command after it still runs.
        executeCommand(e, cmd(kClassParticle, "size", float(slot), 5));
        return std::to_string(r.recognised) + " " + std::to_string(p.count) + " " +
               std::to_string(p.particles.size()) + " " + std::to_string(p.vertices.size()) + " " +
               std::to_string(int(p.size)) + " " + std::to_string(n.result) + "\n" + err;
    });
    ASSERT_TRUE(child.exited) << "signal " << child.signal;
    EXPECT_EQ(child.said.substr(0, child.said.find('\n')), "1 50 50 600 5 1") << child.said;
    EXPECT_NE(child.said.find("total: not enough memory, the command is refused"), std::string::npos) << child.said;
}
