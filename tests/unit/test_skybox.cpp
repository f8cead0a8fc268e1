// The skybox record without GL: creation from the far plane, its words in their
// order, and a face base name that loads nothing.
#include <gtest/gtest.h>

#include "app/dispatcher.h"
#include "app/engine.h"
#include "effects/skybox.h"
#include "tests/support/commands.h"

namespace {

CommandResult sky(Engine& e, const char* name, float a0 = 0, float a1 = 0, float a2 = 0) {
    return executeCommand(e, cmd(kClassSkybox, name, a0, a1, a2));
}

TEST(Skybox, OneAtMostItsHalfSizeComesFromTheFarPlaneAtCreation) {
    Engine e;
    // Commands without a skybox are ignored.
    EXPECT_TRUE(sky(e, "active", 1).recognised);
    EXPECT_EQ(executeCommand(e, cmd(kClassNew, "cSkybox")).result, 1);
    EXPECT_EQ(executeCommand(e, cmd(kClassNew, "cSkybox")).result, 0);
    EXPECT_EQ(e.skybox.at(0)->halfSize, 40000);
    EXPECT_FALSE(e.skybox.at(0)->active);
    EXPECT_EQ(executeCommand(e, cmd(kClassDelete, "cSkybox")).result, 1);
    EXPECT_EQ(e.skybox.at(0), nullptr);
    e.farPlane = 1000;
    executeCommand(e, cmd(kClassNew, "cSkybox"));
    EXPECT_EQ(e.skybox.at(0)->halfSize, 500);
    e.farPlane = 5000;   // later depth ranges do not resize it
    EXPECT_EQ(e.skybox.at(0)->halfSize, 500);
}

TEST(Skybox, WordsAndBaseNames) {
    Engine e;
    executeCommand(e, cmd(kClassNew, "cSkybox"));
    cSkybox& s = *e.skybox.at(0);
    sky(e, "active", 1);
    EXPECT_EQ(executeCommand(e, cmd(kClassStatus, "cSkybox")).result, 1);
    sky(e, "size", 7);
    EXPECT_EQ(s.halfSize, 3);
    sky(e, "size", -7);
    EXPECT_EQ(s.halfSize, -3);
    sky(e, "rotation", 10, 20, 30);
    EXPECT_EQ(s.rotation, (Vec3{10, 20, 30}));
    sky(e, "color", 0.2f, 0.3f, 0.4f);
    EXPECT_EQ(s.colour, (std::array<float, 4>{0.2f, 0.3f, 0.4f, 1}));
    // A face set named after a word is that word.
    EXPECT_TRUE(sky(e, "colorsky", 0.5f, 0.6f, 0.7f).recognised);
    EXPECT_EQ(s.colour, (std::array<float, 4>{0.5f, 0.6f, 0.7f, 1}));
    EXPECT_EQ(s.faceTexture, 0);
    // Any other name is a face set; one that loads nothing is not recognised.
    EXPECT_FALSE(sky(e, "nosuchsky").recognised);
    EXPECT_EQ(s.faceTexture, 0);
}

}  // namespace
