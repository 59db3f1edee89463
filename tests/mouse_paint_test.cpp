// The mouse_paint example run headless from a mouse script: what it painted, read
// back from its dump.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pictures.h"
#include "process.h"

namespace gwtest {
namespace {

class MousePaintRun : public ::testing::Test {
protected:
    // Runs the example with `args`; returns its exit status, with its output in
    // out_ and err_.
    int run(std::vector<std::string> args) {
        args.insert(args.begin(), GW_MOUSE_PAINT_PATH);
        const Ran r = run_to_end(args);
        out_ = r.out;
        err_ = r.err;
        return r.status;
    }
    std::string script(const std::string& text) {
        write_file(dir_ / "mouse.txt", text);
        return dir_.path("mouse.txt");
    }

    ScratchDir dir_{"mouse-paint"};
    std::string out_, err_;
};

TEST_F(MousePaintRun, PaintsTheStrokesTheScriptMakes) {
    const std::string s = script(
        "# a white stroke along row 40, dragged in two moves\n"
        "0.5 40 40 0\n"
        "0.6 40 40 1\n"
        "0.7 80 40 1\n"
        "0.8 120 40 1\n"
        "0.9 120 40 0\n"
        "# a right press picks red; a stroke down column 60\n"
        "1.0 120 60 2\n"
        "1.1 120 60 0\n"
        "1.2 60 60 1\n"
        "1.3 60 120 1\n"
        "1.4 60 120 0\n"
        "# moving with no button paints nothing\n"
        "1.5 250 200 0\n"
        "# a right double click: two more colours, then the end\n"
        "2.0 200 200 2\n"
        "2.1 200 200 0\n"
        "2.2 200 200 2\n"
        "2.3 200 200 0\n");
    ASSERT_EQ(run({"--headless", "--mouse", s, "--dump", dir_.path("dump")}), 0) << err_;
    EXPECT_EQ(out_, "mouse_paint: done\n");
    const fs::path painted = dir_ / "dump" / "01-painted";
    const Page page = read_page(painted / "page0.png");
    ASSERT_EQ(page.size(), 320u * 240u);

    // Expected: blue (1) everywhere, the white stroke (15) 3 pixels high over x 39..121,
    // the red one (12) 3 wide over y 59..121, and the swatch in the last colour (9,
    // after red, green, blue) with its black frame. No trace of the pointer.
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) {
            std::uint8_t want = 1;
            if (x >= 39 && x <= 121 && y >= 39 && y <= 41) want = 15;
            if (x >= 59 && x <= 61 && y >= 59 && y <= 121) want = 12;
            if (x >= 2 && x < 14 && y >= 2 && y < 14) want = (x == 2 || x == 13 || y == 2 || y == 13) ? 0 : 9;
            ASSERT_EQ(page[320 * y + x], want) << x << "," << y;
        }
    const std::string state = read_file(painted / "state.json");
    EXPECT_NE(state.find("\"mouse\": {\"present\": 1, \"visible\": 0, \"x\": 200, \"y\": 200, \"buttons\": 0}"),
              std::string::npos)
        << state;
    EXPECT_NE(read_file(dir_ / "dump" / "02-exit" / "state.json").find("\"present\": 0"), std::string::npos);
}

TEST_F(MousePaintRun, WithoutADriverItSaysSo) {
    // Its main gives 1, and that is the run's status.
    ASSERT_EQ(run({"--headless", "--no-mouse", "--dump", dir_.path("dump")}), 1) << err_;
    EXPECT_EQ(out_, "mouse_paint: there is no mouse driver\n");
    EXPECT_FALSE(fs::exists(dir_ / "dump" / "01-painted"));
}

TEST_F(MousePaintRun, AMalformedScriptStopsTheRunWithOneLine) {
    const std::string s = script("0.5 40 40 0\n0.6 40 forty 1\n");
    EXPECT_EQ(run({"--headless", "--mouse", s}), 2);
    EXPECT_EQ(err_, "mouse_paint: --mouse '" + s + "': line 2: y 'forty' is not a whole number from -32768 to 32767\n");
    EXPECT_EQ(out_, "");
}

}  // namespace
}  // namespace gwtest
