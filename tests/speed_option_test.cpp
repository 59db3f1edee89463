// The machine's speed as the host takes it: which names and factors --speed takes,
// that it says its range, and the demonstration runs on the slowest machine.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "options.h"
#include "process.h"
#include "speed.h"

namespace gwtest {
namespace {

TEST(SpeedOption, TheNamedMachinesAndDecimalFactorsInTheRangeAreTaken) {
    struct Case {
        const char* text;
        double factor;  // 0: refused
    };
    const Case cases[] = {
        {"386", 0.4},     {"486", 1},          {"pentium", 2.5},  {"0.01", 0.01}, {"20", 20},
        {"0.015", 0.015}, {"20.000", 20},      {"0.5", 0.5},      {"3.", 3},      {".25", 0.25},
        {"1.5e-2", 0},    {"2E1", 0},
        {"0.00999", 0},   {"20.001", 0},       {"0", 0},          {"-1", 0},      {"1e-300", 0},
        {"1e6", 0},       {"0x10", 0},         {"inf", 0},        {"nan", 0},     {".", 0},
        {"1e", 0},        {"", 0},             {" 1", 0},         {"1 ", 0},      {"+2", 0},
        {"Pentium", 0},
    };
    for (const Case& c : cases) {
        const auto s = gw::host::parse_speed(c.text);
        const auto parsed = gw::host::parse_options({"--speed", c.text});
        if (c.factor == 0) {
            EXPECT_FALSE(s) << c.text;
            EXPECT_FALSE(parsed.error.empty()) << c.text;
        } else {
            ASSERT_TRUE(s) << c.text;
            EXPECT_DOUBLE_EQ(s->factor, c.factor) << c.text;
            ASSERT_TRUE(parsed.error.empty()) << c.text << ": " << parsed.error;
            EXPECT_DOUBLE_EQ(parsed.options.speed.factor, c.factor) << c.text;
        }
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
