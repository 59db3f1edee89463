// The mouse_paint example run headless from a mouse script: what it painted, read
// back from its dump.
#include <gtest/gtest.h>
#include <png.h>

#include <csetjmp>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace gwtest {
namespace {

namespace fs = std::filesystem;

// The palette indices of an 8-bit indexed PNG, as the dumps write them.
std::vector<std::uint8_t> read_indexed_png(const fs::path& path, int& width, int& height) {
    std::vector<std::uint8_t> pixels;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return pixels;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(f);
        return {};
    }
    png_init_io(png, f);
    png_read_png(png, info, PNG_TRANSFORM_PACKING, nullptr);
    width = int(png_get_image_width(png, info));
    height = int(png_get_image_height(png, info));
    if (png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE) {
        png_bytepp rows = png_get_rows(png, info);
        for (int y = 0; y < height; ++y) pixels.insert(pixels.end(), rows[y], rows[y] + width);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return pixels;
}

std::string slurp(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class MousePaintRun : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("gw_mouse_paint_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Runs the example with `args`; returns its exit status, with its output in
    // out_ and err_.
    int run(const std::string& args) {
        const std::string cmd = std::string("'") + GW_MOUSE_PAINT_PATH + "' " + args + " >'" +
                                (dir_ / "out.txt").string() + "' 2>'" + (dir_ / "err.txt").string() + "'";
        const int status = std::system(cmd.c_str());
        out_ = slurp(dir_ / "out.txt");
        err_ = slurp(dir_ / "err.txt");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string script(const std::string& text) {
        std::ofstream(dir_ / "mouse.txt") << text;
        return (dir_ / "mouse.txt").string();
    }

    fs::path dir_;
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
    ASSERT_EQ(run("--headless --mouse '" + s + "' --dump '" + (dir_ / "dump").string() + "'"), 0) << err_;
    EXPECT_EQ(out_, "mouse_paint: done\n");
    const fs::path painted = dir_ / "dump" / "01-painted";
    int w = 0, h = 0;
    const auto page = read_indexed_png(painted / "page0.png", w, h);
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
    const std::string state = slurp(painted / "state.json");
    EXPECT_NE(state.find("\"mouse\": {\"present\": 1, \"visible\": 0, \"x\": 200, \"y\": 200, \"buttons\": 0}"),
              std::string::npos)
        << state;
    EXPECT_NE(slurp(dir_ / "dump" / "02-exit" / "state.json").find("\"present\": 0"), std::string::npos);
}

TEST_F(MousePaintRun, WithoutADriverItSaysSo) {
    // Its main gives 1, and that is the run's status.
    ASSERT_EQ(run("--headless --no-mouse --dump '" + (dir_ / "dump").string() + "'"), 1) << err_;
    EXPECT_EQ(out_, "mouse_paint: there is no mouse driver\n");
    EXPECT_FALSE(fs::exists(dir_ / "dump" / "01-painted"));
}

TEST_F(MousePaintRun, AMalformedScriptStopsTheRunWithOneLine) {
    const std::string s = script("0.5 40 40 0\n0.6 40 forty 1\n");
    EXPECT_EQ(run("--headless --mouse '" + s + "'"), 2);
    EXPECT_EQ(err_, "mouse_paint: --mouse " + s + ": line 2: y 'forty' is not a whole number from -32768 to 32767\n");
    EXPECT_EQ(out_, "");
}

}  // namespace
}  // namespace gwtest
