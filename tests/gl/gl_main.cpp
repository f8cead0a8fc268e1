#include <gtest/gtest.h>

// The fixtures render offscreen (tests/gl/gl_fixture.h): no display is needed.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
