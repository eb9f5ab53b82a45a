// A test program for the tests of wine_run.sh: with our main, each test ends
// the program in its own way once main was reached.

#include <gtest/gtest.h>

#include "host/win32.h"

#include <cstdlib>

TEST(Probe, Passes) {
    SUCCEED();
}

TEST(Probe, Fails) {
    FAIL() << "failing on purpose";
}

TEST(Probe, ExitsWithSeven) {
    std::exit(7);
}

// Not a fault: under Wine that opens the crash dialog, which waits for a click.
TEST(Probe, Aborts) {
    std::abort();
}

// Programs a test starts do not find the marker's name.
TEST(Probe, MarkerNotPassedOn) {
    EXPECT_EQ(GetEnvironmentVariableW(L"ZELTOR_TEST_STARTED", nullptr, 0), 0u);
}
