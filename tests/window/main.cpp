// The window tests' own entry: with the child flag the binary runs a scenario
// under the screen layer instead of the tests.
#include "tests/window/harness.h"

#include <gtest/gtest.h>

#include <cstring>

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], windowtest::ChildFlag) == 0) return windowtest::RunChild(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
