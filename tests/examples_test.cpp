// The example programs run headless, judged by what they drew: their dumps read back
// page by page, and their palettes.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "process_support.h"

namespace gwtest {
namespace {

using Page = std::vector<std::uint8_t>;  // 320 x 240 palette indices
using Palette = std::vector<std::array<int, 3>>;

constexpr double kFramePeriod = 800.0 * 527.0 / 25.175e6;  // seconds, the library's mode

Page read_page(const fs::path& path) {
    Page page;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return page;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(f);
        return Page{};
    }
    png_init_io(png, f);
    png_read_info(png, info);
    if (png_get_image_width(png, info) == 320 && png_get_image_height(png, info) == 240 &&
        png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE && png_get_bit_depth(png, info) == 8) {
        page.resize(320 * 240);
        for (int y = 0; y < 240; ++y) png_read_row(png, page.data() + 320 * y, nullptr);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return page;
}

// The number after `"key": ` in a dump's state.json, or -1.
double json_number(const std::string& json, const std::string& key) {
    const auto at = json.find("\"" + key + "\": ");
    if (at == std::string::npos) return -1;
    return std::stod(json.substr(at + key.size() + 4));
}

// One checkpoint of a dump: its three pages, its palette, the page shown and the time.
struct Checkpoint {
    std::array<Page, 3> pages;
    Palette palette;
    int shown = -1;
    double time_s = -1;

    const Page& shown_page() const { return pages[shown == 1 ? 1 : 0]; }
    const Page& hidden_page() const { return pages[shown == 1 ? 0 : 1]; }
};

Checkpoint read_checkpoint(const fs::path& dir) {
    Checkpoint c;
    for (int p = 0; p < 3; ++p) c.pages[p] = read_page(dir / ("page" + std::to_string(p) + ".png"));
    std::istringstream pal(read_file(dir / "palette.txt"));
    for (int i, r, g, b; pal >> i >> r >> g >> b;) c.palette.push_back({r, g, b});
    const std::string state = read_file(dir / "state.json");
    c.shown = int(json_number(state, "page"));
    c.time_s = json_number(state, "time_s");
    return c;
}

// An example run headless to its end.
struct ExampleRun {
    int status = -1;
    std::string out, err;
    fs::path dump;

    // The checkpoint named `name` (the dump's NN-name folder).
    Checkpoint checkpoint(const std::string& name) const {
        for (const auto& e : fs::directory_iterator(dump))
            if (e.path().filename().string().substr(3) == name) return read_checkpoint(e.path());
        ADD_FAILURE() << "no checkpoint " << name << " in " << dump;
        return {};
    }
};

class Examples : public ::testing::Test {
protected:
    void SetUp() override { dir_ = fresh_dir(::testing::UnitTest::GetInstance()->current_test_info()->name()); }
    void TearDown() override { fs::remove_all(dir_); }

    // Runs example `name` headless with `args`, dumping its checkpoints.
    ExampleRun run(const std::string& name, std::vector<std::string> args = {}) {
        ExampleRun r;
        r.dump = dir_ / (name + "-dump");
        std::vector<std::string> argv = {std::string(GW_EXAMPLES_DIR) + "/" + name, "--headless", "--dump",
                                         r.dump.string()};
        argv.insert(argv.end(), args.begin(), args.end());
        Child c(argv);
        const auto status = c.wait(300);
        r.status = status ? *status : -2;
        r.out = c.out();
        r.err = c.err();
        return r;
    }

    fs::path dir_;
};

std::size_t count_if_pixel(const Page& p, bool (*pred)(std::uint8_t)) {
    std::size_t n = 0;
    for (std::uint8_t c : p) n += pred(c);
    return n;
}

// ------------------------------------------------------------------- sprites

bool is_sprite_colour(std::uint8_t c) { return c == 12 || c == 15 || c == 14 || c == 10 || c == 4; }

TEST_F(Examples, SpritesMoveOverACleanBackgroundOnTwoPages) {
    const ExampleRun r = run("sprites", {"--key-at", "100"});  // no key before the last frame
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "sprites: 300 frames\n");
    const Checkpoint moving = r.checkpoint("moving"), stopped = r.checkpoint("stopped");
    for (const Checkpoint* c : {&moving, &stopped}) {
        const Page& background = c->pages[2];
        ASSERT_EQ(background.size(), 320u * 240u);
        // Page 2 is the clean background: no sprite was ever drawn on it.
        EXPECT_EQ(count_if_pixel(background, is_sprite_colour), 0u);
        for (const Page* page : {&c->shown_page(), &c->hidden_page()}) {
            ASSERT_EQ(page->size(), 320u * 240u);
            // The sprites' pixels and the background, and nothing else: no trail of an
            // earlier frame, no corner of a sprite hiding the background.
            std::size_t sprite_pixels = 0;
            for (std::size_t i = 0; i < page->size(); ++i) {
                if ((*page)[i] == background[i]) continue;
                ASSERT_TRUE(is_sprite_colour((*page)[i])) << "pixel " << i % 320 << "," << i / 320;
                ++sprite_pixels;
            }
            // Six sprites of about 150 pixels each, some perhaps overlapping.
            EXPECT_GT(sprite_pixels, 500u);
            EXPECT_LE(sprite_pixels, 6u * 16u * 16u);
            for (std::uint8_t colour : {12, 14, 10}) {  // the ball, the diamond, the face
                EXPECT_NE(std::count(page->begin(), page->end(), colour), 0) << int(colour);
            }
        }
        // The page shown and the one behind it are a frame apart.
        EXPECT_NE(c->shown_page(), c->hidden_page());
        // The ground below row 200 is never crossed.
        EXPECT_TRUE(std::equal(c->shown_page().begin() + 320 * 200, c->shown_page().end(),
                               background.begin() + 320 * 200));
    }
    // Frame 100 is shown on page 0, the last, frame 300, too; in between they moved.
    EXPECT_EQ(moving.shown, 0);
    EXPECT_EQ(stopped.shown, 0);
    EXPECT_NE(moving.shown_page(), stopped.shown_page());
    // 200 frames, one a retrace.
    EXPECT_NEAR(stopped.time_s - moving.time_s, 200 * kFramePeriod, 2 * kFramePeriod);
}

// ------------------------------------------------------------------ starfield

bool is_star_colour(std::uint8_t c) { return c >= 20 && c <= 31; }

TEST_F(Examples, StarfieldDrawsStarsOverTheBlackOfABackdropKeptOnPageTwo) {
    const ExampleRun r = run("starfield", {"--key-at", "100"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "starfield: 360 frames\n");
    const Checkpoint flying = r.checkpoint("flying"), stopped = r.checkpoint("stopped");
    for (const Checkpoint* c : {&flying, &stopped}) {
        const Page& backdrop = c->pages[2];
        ASSERT_EQ(backdrop.size(), 320u * 240u);
        EXPECT_EQ(count_if_pixel(backdrop, is_star_colour), 0u);
        // The planet and the caption, at least, are on the backdrop.
        EXPECT_GT(count_if_pixel(backdrop, [](std::uint8_t v) { return v == 12; }), 5000u);
        EXPECT_GT(count_if_pixel(backdrop, [](std::uint8_t v) { return v == 14; }), 100u);
        for (const Page* page : {&c->shown_page(), &c->hidden_page()}) {
            ASSERT_EQ(page->size(), 320u * 240u);
            std::size_t stars = 0;
            for (std::size_t i = 0; i < page->size(); ++i) {
                if ((*page)[i] == backdrop[i]) continue;
                // A star, and only where the backdrop is black: behind the planet and the
                // caption there are none.
                ASSERT_TRUE(is_star_colour((*page)[i]) && backdrop[i] == 0)
                    << "pixel " << i % 320 << "," << i / 320 << ": " << int((*page)[i]) << " over "
                    << int(backdrop[i]);
                ++stars;
            }
            EXPECT_GT(stars, 100u);
        }
        EXPECT_NE(c->shown_page(), c->hidden_page());
    }
    EXPECT_NE(flying.shown_page(), stopped.shown_page());
    EXPECT_NEAR(stopped.time_s - flying.time_s, 240 * kFramePeriod, 2 * kFramePeriod);
}

// --------------------------------------------------------------------- plasma

TEST_F(Examples, PlasmaMovesByItsPaletteAloneOneStepAFrame) {
    const ExampleRun r = run("plasma", {"--key-at", "100"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "plasma: 300 frames\n");
    const Checkpoint start = r.checkpoint("start"), cycled = r.checkpoint("cycled"),
                     stopped = r.checkpoint("stopped");
    ASSERT_EQ(start.pages[0].size(), 320u * 240u);
    ASSERT_EQ(start.palette.size(), 256u);
    ASSERT_EQ(cycled.palette.size(), 256u);
    // Not a pixel is drawn after the start.
    EXPECT_EQ(cycled.pages[0], start.pages[0]);
    EXPECT_EQ(stopped.pages[0], start.pages[0]);
    // The plasma uses nearly every index of the loop, the caption 255 over 0.
    const std::set<std::uint8_t> used(start.pages[0].begin(), start.pages[0].begin() + 320 * 224);
    EXPECT_GT(used.size(), 240u);
    EXPECT_FALSE(used.count(0) || used.count(255));
    EXPECT_GT(std::count(start.pages[0].begin() + 320 * 224, start.pages[0].end(), 255), 200);
    // 64 frames later every entry 1 to 254 has the colour entry i + 64 (round the loop)
    // had at the start; black and white stay.
    for (const Checkpoint* c : {&start, &cycled, &stopped}) {
        EXPECT_EQ(c->palette[0], (std::array<int, 3>{0, 0, 0}));
        EXPECT_EQ(c->palette[255], (std::array<int, 3>{63, 63, 63}));
    }
    for (int i = 1; i <= 254; ++i) EXPECT_EQ(cycled.palette[i], start.palette[1 + (i - 1 + 64) % 254]) << i;
    EXPECT_NE(cycled.palette, start.palette);
    EXPECT_NEAR(cycled.time_s - start.time_s, 64 * kFramePeriod, 1.5 * kFramePeriod);
}

// ------------------------------------------------------------ every animation

// A key ends each animation early, whenever it comes: the headless run presses one
// three virtual seconds after the program starts polling the keyboard.
TEST_F(Examples, AKeyEndsEachAnimationEarly) {
    const struct {
        const char* name;
        int frames;
    } cases[] = {{"sprites", 300}, {"starfield", 360}, {"plasma", 300}};
    for (const auto& c : cases) {
        const ExampleRun r = run(c.name);
        ASSERT_EQ(r.status, 0) << c.name << ": " << r.err;
        int frames = -1;
        ASSERT_EQ(std::sscanf(r.out.c_str(), (std::string(c.name) + ": %d frames").c_str(), &frames), 1) << r.out;
        // Three seconds of a frame each retrace, give or take the frame the key came in.
        EXPECT_NEAR(frames, 3.0 / kFramePeriod, 3) << c.name;
        EXPECT_LT(frames, c.frames) << c.name;
        r.checkpoint("stopped");
    }
}

}  // namespace
}  // namespace gwtest
