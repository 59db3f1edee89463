// The machine's speed as the host takes it: --speed takes what the PC's parser takes,
// says its range, and the demonstration runs on the slowest machine.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "options.h"
#include "process.h"
#include "speed.h"

namespace gwtest {
namespace {

TEST(SpeedOption, TakesWhatTheMachinesParserTakes) {
    for (const char* text : {"386", "486", "pentium", "0.01", "20", ".25", "3.", "0.00999", "20.001", "0", "-1",
                             "1.5e-2", "0x10", "inf", "nan", "", " 1", "Pentium"}) {
        const bool taken = gw::host::parse_options({"--speed", text}).error.empty();
        EXPECT_EQ(taken, pc::parse_speed(text).has_value()) << "'" << text << "'";
    }
    EXPECT_NE(gw::host::help_text("gw_demo").find("0.01 to 20"), std::string::npos);
}

TEST(SpeedOption, AFactorOutsideTheRangeStopsTheRunWithStatusTwo) {
    for (const char* f : {"0.005", "25", "1e-3", "0x10"}) {
        Child c({GW_DEMO_PATH, "--headless", "--speed", f});
        EXPECT_EQ(c.wait(60), 2) << f;
        EXPECT_EQ(std::count(c.err().begin(), c.err().end(), '\n'), 1) << c.err();
        EXPECT_NE(c.err().find("0.01 to 20"), std::string::npos) << c.err();
    }
}

// The demonstration itself, as a user runs it on the slowest machine.
TEST(SpeedOption, TheDemonstrationRunsToItsEndOnTheSlowestMachine) {
    Child c({GW_DEMO_PATH, "--headless", "--speed", "0.01"}, {}, GW_SOURCE_DIR "/demo");
    ASSERT_EQ(c.wait(300), 0) << c.err();
    EXPECT_NE(c.out().find("Thank you"), std::string::npos);
}

}  // namespace
}  // namespace gwtest
