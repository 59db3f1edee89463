// The library's tests' main: the library's state as the program starts, kept before
// any test runs (reset_state_test.cpp compares with it), then the tests.
#include <gtest/gtest.h>

#include "library_memory.h"

int main(int argc, char** argv) {
    gwtest::LibraryMemory::keep_start();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
