// The demonstration as a whole: one headless run with dumps after every screen, and
// the state and pictures each screen must leave behind.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "dump.h"
#include "headless/contact_sheet.h"
#include "pictures.h"
#include "process.h"
#include "rom_tables.h"

namespace gwtest {
namespace {

// The demonstration run to its end in `cwd`, where it finds its pictures.
Ran run_demo(const std::vector<std::string>& args, const fs::path& cwd, double wall_seconds = 300) {
    std::vector<std::string> argv = {GW_DEMO_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_to_end(argv, {}, wall_seconds, cwd);
}

Palette startup_palette() {
    Palette p;
    for (int i = 0; i < 256; ++i)
        p.push_back({pc::rom::startup_palette[3 * i], pc::rom::startup_palette[3 * i + 1], pc::rom::startup_palette[3 * i + 2]});
    return p;
}

// The picture's own palette, as the PCX file holds it (each byte divided by 4).
Palette pcx_palette(const fs::path& file) {
    const std::string s = read_file(file);
    Palette p;
    if (s.size() < 769 || static_cast<unsigned char>(s[s.size() - 769]) != 0x0C) return p;
    for (int i = 0; i < 256; ++i) {
        const auto* b = reinterpret_cast<const unsigned char*>(s.data() + s.size() - 768 + 3 * i);
        p.push_back({b[0] / 4, b[1] / 4, b[2] / 4});
    }
    return p;
}

const fs::path kDemoDir = fs::path(GW_SOURCE_DIR) / "demo";

class DemoRun : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new ScratchDir("demo");
        const Ran r = run_demo({"--headless", "--dump", (*dir_ / "a").string()}, kDemoDir);
        status_ = r.status;
        out_ = new std::string(r.out + r.err);
        cps_ = new std::vector<Checkpoint>(read_dump(*dir_ / "a"));
    }
    static void TearDownTestSuite() {
        delete dir_;
        delete out_;
        delete cps_;
    }
    const Checkpoint& after(const std::string& name) {
        for (const auto& c : *cps_)
            if (c.name == name) return c;
        ADD_FAILURE() << "no checkpoint " << name;
        static Checkpoint none;
        return none;
    }
    static ScratchDir* dir_;
    static int status_;
    static std::string* out_;
    static std::vector<Checkpoint>* cps_;
};

ScratchDir* DemoRun::dir_;
int DemoRun::status_;
std::string* DemoRun::out_;
std::vector<Checkpoint>* DemoRun::cps_;

TEST_F(DemoRun, RunsThroughAllThirteenScreensToTheFarewell) {
    EXPECT_EQ(status_, 0) << *out_;
    std::vector<std::string> names;
    for (const auto& c : *cps_) names.push_back(c.name);
    EXPECT_EQ(names, (std::vector<std::string>{"welcome", "mode_info", "drawing", "sound_generate", "animate",
                                               "palette", "character", "font", "mouse_support", "pcx_demo",
                                               "fx", "lib_info", "order_info", "exit"}));
    EXPECT_NE(out_->find("Thank you for watching"), std::string::npos);
    for (const auto& c : *cps_) ASSERT_EQ(c.pages[0].size(), 320u * 240) << c.name;
}

TEST_F(DemoRun, EachScreenLeavesTheStateTheNextOneReliesOn) {
    struct Row {
        const char* screen;
        int display, draw, trans_on, trans_color, font;
        char palette;  // 's' start-up, '4' start-up with entry 4 grey, 'p' the picture's
    };
    const Row table[] = {
        {"welcome", 0, 0, 1, 0, 0, '4'},       {"mode_info", 0, 0, 1, 0, 0, '4'},
        {"drawing", 0, 0, 1, 0, 0, '4'},       {"sound_generate", 1, 0, 1, 0, 0, '4'},
        {"animate", 0, 0, 1, 0, 1, '4'},       {"palette", 0, 0, 1, 0, 1, 's'},
        {"character", 0, 1, 1, 0, 1, 's'},     {"font", 0, 0, 1, 0, 1, 's'},
        {"mouse_support", 0, 0, 1, 0, 0, 'p'}, {"pcx_demo", 0, 0, 0, 15, 0, 'p'},
        {"fx", 1, 1, 0, 15, 0, 's'},           {"lib_info", 0, 0, 0, 15, 1, 's'},
        {"order_info", 0, 0, 0, 15, 1, 's'},
    };
    auto grey4 = startup_palette();
    grey4[4] = {31, 31, 31};
    const auto picture = pcx_palette(kDemoDir / "GW_DEMO.PCX");
    ASSERT_EQ(picture.size(), 256u);
    for (const Row& r : table) {
        const Checkpoint& c = after(r.screen);
        SCOPED_TRACE(r.screen);
        EXPECT_EQ(c.number("page", "display"), r.display);
        EXPECT_EQ(c.number("draw_page"), r.draw);
        EXPECT_EQ(c.number("on", "transparency"), r.trans_on);
        EXPECT_EQ(c.number("color", "transparency"), r.trans_color);
        EXPECT_EQ(c.number("number", "font"), r.font);
        EXPECT_EQ(c.number("direction"), 0);
        EXPECT_EQ(c.number("xmagnify"), 1);
        EXPECT_EQ(c.number("ymagnify"), 1);
        EXPECT_EQ(c.number("next", "image_space"), 0xE100);
        const auto& expect = r.palette == 's' ? startup_palette() : r.palette == '4' ? grey4 : picture;
        EXPECT_TRUE(c.palette == expect);
    }
}

TEST_F(DemoRun, TheCaptionCollapsesIntoTheCentreLine) {
    const Checkpoint& c = after("welcome");
    int lit = 0;
    for (int y = 98; y <= 114; ++y)
        for (int x = 60; x <= 260; ++x) lit += c.px(0, x, y) != 0;
    EXPECT_EQ(lit, 0);
}

TEST_F(DemoRun, TheFillFloodsTheFrameAroundTheRectangle) {
    const Checkpoint& c = after("drawing");
    EXPECT_EQ(c.px(0, 5, 5), 9);      // outside the rectangle, above the line
    EXPECT_EQ(c.px(0, 160, 82), 9);   // where the fill started
    EXPECT_EQ(c.px(0, 300, 84), 9);
    EXPECT_EQ(c.px(0, 100, 86), 15);  // the line
    EXPECT_EQ(c.px(0, 30, 50), 15);   // the rectangle
    EXPECT_EQ(c.px(0, 35, 70), 0);    // inside it: untouched
    EXPECT_NE(c.px(0, 5, 100), 9);    // below the line: untouched
}

TEST_F(DemoRun, TheSweepLeavesBothPagesBlack) {
    const Checkpoint& c = after("sound_generate");
    for (int p : {0, 1}) {
        int lit = 0;
        for (auto v : c.pages[p]) lit += v != 0;
        EXPECT_EQ(lit, 0) << "page " << p;
    }
}

// Set pixels of `text` in the 8 x 8 ROM font.
int glyph_pixels(const char* text) {
    int n = 0;
    for (const char* s = text; *s; ++s)
        for (int r = 0; r < 8; ++r) n += __builtin_popcount(pc::rom::font_8x8[std::uint8_t(*s) * 8 + r]);
    return n;
}

TEST_F(DemoRun, TheAnimationLeavesNoTrail) {
    const Checkpoint& c = after("animate");
    EXPECT_EQ(c.pages[0], c.pages[1]);
    // What is lit is the caption and at most five words, nothing more.
    int lit = 0;
    for (auto v : c.pages[0]) lit += v != 0;
    const int caption = glyph_pixels("GLIMWAVE PROVIDES FAST, FLICKER-FREE");
    EXPECT_GE(lit, caption);
    EXPECT_LE(lit, caption + 5 * glyph_pixels("ANIMATION"));
    for (int x = 0; x < 320; ++x)
        for (int y : {0, 49, 58, 69}) ASSERT_EQ(c.px(0, x, y), 0) << x << "," << y;
}

TEST_F(DemoRun, TheLetterStandsStampedOnBothPagesAndTheFirstLineHasGone) {
    const Checkpoint& c = after("character");
    int black = 0;
    for (int y = 139; y <= 151; ++y)
        for (int x = 190; x <= 201; ++x) {
            EXPECT_EQ(c.px(0, x, y), c.px(1, x, y)) << x << "," << y;
            black += c.px(0, x, y) == 0;
        }
    EXPECT_GT(black, 10);  // the "A"
    for (int p : {0, 1})
        for (int y = 45; y <= 58; ++y)
            for (int x = 0; x < 320; ++x) ASSERT_EQ(c.px(p, x, y), 15) << p << ": " << x << "," << y;
    // The second line ends at x = -241 on page 0: only its last letter's last column
    // is left, at the left edge.
    for (int y = 66; y <= 74; ++y)
        for (int x = 1; x < 320; ++x) ASSERT_EQ(c.px(0, x, y), 15) << x << "," << y;
    // Page 2 holds a white page.
    for (auto v : c.pages[2]) ASSERT_EQ(v, 15);
}

TEST_F(DemoRun, TheMouseFilledItsTwoCells) {
    const Checkpoint& c = after("mouse_support");
    for (int y = 115; y < 120; ++y)
        for (int x : {100, 104, 135, 139}) EXPECT_EQ(c.px(0, x, y), 0) << x << "," << y;
    EXPECT_EQ(c.px(0, 201, 143), 0);
    EXPECT_EQ(c.px(0, 194, 143), 0);
    EXPECT_EQ(c.px(0, 122, 117), 15);  // a cell the pointer passed over is still white
}

TEST_F(DemoRun, TheCaptionsLeaveNoTraceOnTheCleanPages) {
    const Checkpoint& c = after("pcx_demo");
    EXPECT_EQ(c.pages[1], c.pages[2]);
    EXPECT_NE(c.pages[0], c.pages[1]);
    // Outside the captions' final places, page 0 is the picture too.
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) {
            const bool captions = x >= 20 && x < 20 + 4 * 62 && ((y >= 102 && y < 119) || (y >= 122 && y < 139));
            if (!captions) ASSERT_EQ(c.px(0, x, y), c.px(2, x, y)) << x << "," << y;
        }
}

TEST_F(DemoRun, TheEffectsEndOnABlackPageWithTheStartUpColours) {
    const Checkpoint& c = after("fx");
    for (auto v : c.pages[1]) ASSERT_EQ(v, 0);
    EXPECT_TRUE(c.palette == startup_palette());
    const Checkpoint& info = after("lib_info");
    for (auto v : info.pages[0]) ASSERT_EQ(v, 0);
}

// Two runs give the same dumps and the same sound, byte for byte: fourteen checkpoints
// of three pages, a palette and a state each. So does a third that records a video (to
// an encoder that takes every frame and keeps none) and a contact sheet beside them:
// what the recorders do changes nothing the program meets.
TEST(DemoRuns, RepeatExactly) {
    ScratchDir d("demo-twice");
    const fs::path bin = d / "bin";
    fs::create_directories(bin);
    write_file(bin / "ffmpeg", "#!/bin/sh\ncat <&3 >/dev/null & cat <&4 >/dev/null\nwait\n");
    fs::permissions(bin / "ffmpeg", fs::perms(0755));
    struct Case {
        std::string name;
        bool recorders;
    };
    for (const Case& c : {Case{"a", false}, Case{"b", false}, Case{"c", true}}) {
        std::vector<std::string> args = {"--headless", "--dump", (d / c.name).string(), "--audio",
                                         (d / (c.name + ".wav")).string()};
        Child::Env env;
        if (c.recorders) {
            args.insert(args.end(), {"--record", (d / "c.mp4").string(), "--contact-sheet", (d / "c.png").string()});
            env.push_back({"PATH", bin.string() + ":" + std::getenv("PATH")});
        }
        std::vector<std::string> argv = {GW_DEMO_PATH};
        argv.insert(argv.end(), args.begin(), args.end());
        const Ran r = run_to_end(argv, env, 300, kDemoDir);
        ASSERT_EQ(r.status, 0) << c.name << ": " << r.err;
    }
    EXPECT_TRUE(fs::exists(d / "c.png"));
    EXPECT_TRUE(fs::exists(d / "c.mp4"));
    for (const char* other : {"b", "c"}) {
        std::size_t files = 0;
        for (const auto& e : fs::recursive_directory_iterator(d / "a")) {
            if (!e.is_regular_file()) continue;
            ++files;
            EXPECT_EQ(read_file(e.path()), read_file(d / other / fs::relative(e.path(), d / "a"))) << other << " " << e.path();
        }
        EXPECT_EQ(files, 14u * 5 + 1) << other;  // and the dump's marker
        EXPECT_EQ(read_file(d / "a.wav"), read_file(d / (std::string(other) + ".wav"))) << other;
    }
    EXPECT_GT(read_file(d / "a.wav").size(), 44u);
}

TEST(DemoRuns, WithoutItsPicturesStillReachesTheFarewell) {
    // None in the folder it runs in, none in the data folder it falls back on.
    ScratchDir empty("demo-nopics");
    const Ran r = run_to_end({GW_DEMO_PATH, "--headless", "--dump", (empty / "d").string()},
                             {{"GLIMWAVE_DATA_DIR", empty.string()}}, 300, empty);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Thank you for watching"), std::string::npos);
    // The picture screens then show page 1 as the character screen left it: white.
    const auto cps = read_dump(empty / "d");
    for (const auto& c : cps)
        if (c.name == "pcx_demo") EXPECT_EQ(c.px(2, 300, 10), 15);
}

// Seconds from the lib_info checkpoint to the order_info one, from their states.
double ordering_screen_seconds(const std::vector<Checkpoint>& cps) {
    double a = -1, b = -1;
    for (const auto& c : cps) {
        if (c.name == "lib_info") a = c.time_s();
        if (c.name == "order_info") b = c.time_s();
    }
    return b - a;
}

// The farewell the demonstration prints after text_mode() stands on the text screen the
// run ends on: in the contact sheet's last picture the 80 x 25 screen, scaled to 320 x
// 240, has its three lines of text in rows 0, 2 and 3, the cursor below them in row 4,
// and nothing else.
TEST(DemoRuns, TheFarewellIsOnTheTextScreen) {
    ScratchDir d("demo-farewell");
    const Ran r = run_demo({"--headless", "--contact-sheet", (d / "sheet.png").string()}, kDemoDir);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Thank you for watching"), std::string::npos);  // and on standard output as before
    const Png sheet = read_png(d / "sheet.png");
    using Sheet = gw::host::ContactSheet;
    const int row_pitch = Sheet::kCellHeight + Sheet::kLabelHeight + Sheet::kMargin;
    ASSERT_EQ(sheet.color_type, PNG_COLOR_TYPE_RGB);
    ASSERT_GT(sheet.height, row_pitch);
    const int rows = (sheet.height - Sheet::kMargin) / row_pitch;
    const int x0 = Sheet::kMargin + (Sheet::kColumns - 1) * (Sheet::kCellWidth + Sheet::kMargin);
    const int y0 = Sheet::kMargin + (rows - 1) * row_pitch;
    std::array<int, 25> lit{};  // bright dots in each text row
    for (int y = 0; y < Sheet::kCellHeight; ++y)
        for (int x = 0; x < Sheet::kCellWidth; ++x) {
            const std::uint8_t* px = &sheet.samples[(std::size_t(y0 + y) * sheet.width + std::size_t(x0 + x)) * 3];
            if (px[0] > 0x80 && px[1] > 0x80 && px[2] > 0x80) ++lit[std::size_t(y * 25 / Sheet::kCellHeight)];
        }
    for (int row = 0; row < 25; ++row) {
        const bool text = row == 0 || row == 2 || row == 3;
        if (text) EXPECT_GT(lit[std::size_t(row)], 100) << "row " << row;
        else if (row != 4) EXPECT_EQ(lit[std::size_t(row)], 0) << "row " << row;
    }
}

// The frames a run holds and composes only when it keeps them give the files that
// composing every frame at its retrace gives, byte for byte: the contact sheet and the
// screenshots, some at moments the demonstration draws on the page it shows.
TEST(DemoRuns, HeldFramesGiveTheFilesThatComposingEveryFrameGives) {
    ScratchDir d("demo-held");
    const std::vector<std::string> times = {"0.5", "13.9", "30.1", "41.77", "56", "92.05", "110.3"};
    for (const char* way : {"held", "every"}) {
        std::vector<std::string> args = {"--headless", "--contact-sheet", (d / (std::string(way) + ".png")).string()};
        for (std::size_t i = 0; i < times.size(); ++i)
            args.push_back("--screenshot=" + times[i] + "=" + (d / (way + std::to_string(i) + ".png")).string());
        const Child::Env env = {{"GLIMWAVE_COMPOSE_EVERY_FRAME", way == std::string("every") ? "1" : ""}};
        std::vector<std::string> argv = {GW_DEMO_PATH};
        argv.insert(argv.end(), args.begin(), args.end());
        const Ran run = run_to_end(argv, env, 300, kDemoDir);
        ASSERT_EQ(run.status, 0) << way << ": " << run.err;
    }
    EXPECT_EQ(read_file(d / "held.png"), read_file(d / "every.png")) << "the contact sheets differ";
    for (std::size_t i = 0; i < times.size(); ++i)
        EXPECT_EQ(read_file(d / ("held" + std::to_string(i) + ".png")), read_file(d / ("every" + std::to_string(i) + ".png")))
            << "the screenshot at " << times[i] << " s";
}

TEST(DemoRuns, AKeyPressedEarlyEndsTheOrderingScreenAtOnce) {
    ScratchDir d("demo-key");
    ASSERT_EQ(run_demo({"--headless", "--key-at", "2", "--dump", (d / "early").string()}, kDemoDir).status, 0);
    ASSERT_EQ(run_demo({"--headless", "--dump", (d / "late").string()}, kDemoDir).status, 0);
    const double early = ordering_screen_seconds(read_dump(d / "early"));
    const double late = ordering_screen_seconds(read_dump(d / "late"));
    EXPECT_GT(early, 0);
    EXPECT_LT(early, 1.0);   // texts, then straight into the fade
    EXPECT_GT(late, 3.0);    // three seconds of waiting before the automatic key
}

// The virtual seconds from the first checkpoint to the last.
double run_seconds(const std::vector<Checkpoint>& cps) { return cps.empty() ? -1 : cps.back().time_s() - cps.front().time_s(); }

// Started in the last seconds of a day, each timed loop in turn has midnight inside it
// (the welcome pulse, the colour bars, the sound screen, the animation); one start
// crosses between loops and one starts at midnight itself. Each run reaches its end
// after as long as a morning run, give or take a few ticks a loop.
TEST(DemoRuns, StartedBeforeMidnightEndAfterTheirUsualLength) {
    ScratchDir d("demo-midnight");
    ASSERT_EQ(run_demo({"--headless", "--dump", (d / "morning").string()}, kDemoDir).status, 0);
    const double usual = run_seconds(read_dump(d / "morning"));
    ASSERT_GT(usual, 60.0);
    for (const char* start : {"23:59:58", "23:59:50", "23:59:15", "23:59:00", "23:59:30", "00:00:00"}) {
        SCOPED_TRACE(start);
        const fs::path dump = d / (std::string(start).replace(2, 1, "-").replace(5, 1, "-"));
        // A run that misses midnight waits a whole virtual day in each loop: far longer.
        const Ran r = run_demo({"--headless", "--clock", start, "--dump", dump.string()}, kDemoDir, 60);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find("Thank you for watching"), std::string::npos);
        const auto cps = read_dump(dump);
        ASSERT_EQ(cps.size(), 14u);
        EXPECT_EQ(cps.back().name, "exit");
        EXPECT_NEAR(run_seconds(cps), usual, 1.0);
    }
}

}  // namespace
}  // namespace gwtest
