#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (!::testing::GTEST_FLAG(list_tests) && !getenv("DISPLAY")) {
        fprintf(stderr, "gl_tests need a display: run them under xvfb-run (tools/test.sh does)\n");
        return 1;
    }
    return RUN_ALL_TESTS();
}
