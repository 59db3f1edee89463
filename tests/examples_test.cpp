// The example programs run headless, judged by what they drew: their dumps read back
// page by page, and their palettes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "dump.h"
#include "process.h"
#include "sound.h"

namespace gwtest {
namespace {

constexpr double kFramePeriod = 800.0 * 527.0 / 25.175e6;  // seconds, the library's mode

// An example run headless to its end.
struct ExampleRun {
    int status = -1;
    std::string out, err;
    fs::path dump;

    // The checkpoint named `name` (the dump's NN-name folder).
    Checkpoint checkpoint(const std::string& name) const {
        const fs::path f = checkpoint_folder(dump, name);
        if (f.empty()) ADD_FAILURE() << "no checkpoint " << name << " in " << dump;
        return f.empty() ? Checkpoint{} : read_checkpoint(f);
    }
};

class Examples : public ::testing::Test {
protected:

    // Runs example `name` headless with `args`, dumping its checkpoints.
    ExampleRun run(const std::string& name, std::vector<std::string> args = {}) {
        ExampleRun r;
        r.dump = dir_ / (name + "-dump-" + std::to_string(++runs_));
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

    ScratchDir dir_{"examples"};
    int runs_ = 0;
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
    EXPECT_EQ(moving.shown(), 0);
    EXPECT_EQ(stopped.shown(), 0);
    EXPECT_NE(moving.shown_page(), stopped.shown_page());
    // 200 frames, one a retrace.
    EXPECT_NEAR(stopped.time_s() - moving.time_s(), 200 * kFramePeriod, 2 * kFramePeriod);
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
    EXPECT_NEAR(stopped.time_s() - flying.time_s(), 240 * kFramePeriod, 2 * kFramePeriod);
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
    EXPECT_NEAR(cycled.time_s() - start.time_s(), 64 * kFramePeriod, 1.5 * kFramePeriod);
}

// ---------------------------------------------------------------- hello, fonts

// The colours of a page within a rectangle, x1 to x2 - 1 and y1 to y2 - 1.
std::set<std::uint8_t> colours_in(const Page& p, int x1, int y1, int x2, int y2) {
    std::set<std::uint8_t> s;
    for (int y = y1; y < y2; ++y)
        for (int x = x1; x < x2; ++x) s.insert(p[320 * y + x]);
    return s;
}

// The smallest rectangle holding every pixel of `colour`: left, top, right, bottom
// (inclusive); all -1 when there is none.
std::array<int, 4> bounds_of(const Page& p, std::uint8_t colour) {
    std::array<int, 4> b = {-1, -1, -1, -1};
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) {
            if (p[320 * y + x] != colour) continue;
            if (b[0] < 0 || x < b[0]) b[0] = x;
            if (b[1] < 0) b[1] = y;
            if (x > b[2]) b[2] = x;
            b[3] = y;
        }
    return b;
}

TEST_F(Examples, HelloDrawsItsPictureOnPageOneAndShowsIt) {
    const ExampleRun r = run("hello");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "hello: done\n");
    const Checkpoint c = r.checkpoint("hello");
    ASSERT_EQ(c.pages[1].size(), 320u * 240u);
    EXPECT_EQ(c.shown(), 1);
    EXPECT_EQ(c.number("video_error"), 0);
    const Page& p = c.pages[1];
    // The disc: yellow inside a white rim of radius 60 about (160, 100), on blue.
    EXPECT_EQ(p[320 * 100 + 160], 14);
    EXPECT_EQ(p[320 * 40 + 160], 15);
    EXPECT_EQ(p[320 * 39 + 160], 1);
    EXPECT_EQ(p[320 * 100 + 220], 15);
    EXPECT_EQ(p[320 * 100 + 221], 1);
    // The red band, x 40 to 279 and y 170 to 219, holds the white text and nothing else.
    EXPECT_EQ(bounds_of(p, 4), (std::array<int, 4>{40, 170, 279, 219}));
    EXPECT_EQ(colours_in(p, 40, 170, 280, 220), (std::set<std::uint8_t>{4, 15}));
    // "Hello!" at twice the size, centred on x 160: six cells of 16 from x 113 to 208,
    // rows 179 to 210; its ink lies within and reaches both halves.
    const auto ink = [&] {
        std::array<int, 4> b = {320, 240, -1, -1};
        for (int y = 170; y < 220; ++y)
            for (int x = 40; x < 280; ++x)
                if (p[320 * y + x] == 15) {
                    b = {std::min(b[0], x), std::min(b[1], y), std::max(b[2], x), std::max(b[3], y)};
                }
        return b;
    }();
    EXPECT_GE(ink[0], 113);
    EXPECT_LT(ink[0], 130);
    EXPECT_LE(ink[2], 208);
    EXPECT_GT(ink[2], 190);
    EXPECT_GE(ink[1], 179);
    EXPECT_LE(ink[3], 210);
    // Nothing else anywhere: blue, the disc and the band.
    EXPECT_EQ(colours_in(p, 0, 0, 320, 240), (std::set<std::uint8_t>{1, 4, 14, 15}));
    EXPECT_EQ(r.checkpoint("exit").time_s() - c.time_s() > 2 * 18 / 18.2065 - 0.06, true);
}

TEST_F(Examples, FontsShowsEachFontFileInItsOwnCellSize) {
    // Run where the font files are: fonts/ under the source tree.
    ExampleRun r;
    r.dump = dir_ / "dump";
    Child child({std::string(GW_EXAMPLES_DIR) + "/fonts", "--headless", "--dump", r.dump.string()}, {},
                GW_SOURCE_DIR);
    const auto status = child.wait(120);
    ASSERT_EQ(status, 0) << child.err();
    EXPECT_EQ(child.out(), "fonts: done\n");
    const Checkpoint c = r.checkpoint("fonts");
    EXPECT_EQ(c.number("video_error"), 0);
    const Page& p = c.shown_page();
    ASSERT_EQ(p.size(), 320u * 240u);
    // Line i is drawn in colour 10 + i in the font it names: its ink spans fewer than
    // n cells of the font's width and no more than one cell's height.
    const struct {
        std::string text;
        int width, height;
    } lines[] = {{"narrow12, 6 x 12", 6, 12}, {"fixed13, 8 x 13", 8, 13}, {"mono24, 12 x 24", 12, 24},
                 {"large28, 16 x 28", 16, 28}};
    int above = 40;
    for (std::size_t i = 0; i < 4; ++i) {
        const auto b = bounds_of(p, std::uint8_t(10 + i));
        const int n = int(lines[i].text.size());
        SCOPED_TRACE(lines[i].text);
        EXPECT_GT(b[2] - b[0] + 1, (n - 1) * lines[i].width);
        EXPECT_LE(b[2] - b[0] + 1, n * lines[i].width);
        EXPECT_GT(b[3] - b[1] + 1, lines[i].height / 2);
        EXPECT_LE(b[3] - b[1] + 1, lines[i].height);
        EXPECT_GT(b[1], above);  // each line below the one before
        above = b[3];
    }
    // Text with a background paints whole cells: twelve cells of font 0 magnified 2 x 1.
    const auto red = bounds_of(p, 4);
    EXPECT_EQ(red[2] - red[0] + 1, 12 * 8 * 2);
    EXPECT_EQ(red[3] - red[1] + 1, 16);
    // The shadow, two pixels down and right of the yellow text, in dark grey.
    const auto yellow = bounds_of(p, 14), grey = bounds_of(p, 8);
    EXPECT_EQ(grey[2], yellow[2] + 2);
    EXPECT_EQ(grey[3], yellow[3] + 2);
    // Justified right: the last cell ends on the x given, 311.
    const auto right = bounds_of(p, 3);
    EXPECT_LE(right[2], 311);
    EXPECT_GT(right[2], 311 - 8);
    // "DOWN", top to bottom: four cells of font 1 stacked in one column of cells.
    const auto down = bounds_of(p, 5);
    EXPECT_LE(down[2] - down[0] + 1, 8);
    EXPECT_GT(down[3] - down[1] + 1, 3 * 8);
    EXPECT_LE(down[3] - down[1] + 1, 4 * 8);
}

// -------------------------------------------------------------------- apples

TEST_F(Examples, ApplesMovesTheBasketWithTheArrowKeysAndCountsWhatFalls) {
    const struct {
        std::vector<std::string> keys;
        const char* first_event;  // the first apple, which falls where the basket starts
        const char* end;
        int basket_left;  // at the end
    } cases[] = {
        {{}, "caught", "game-over", 144},
        {{"--key-at", "0.5=Left", "--key-at", "0.6=Left", "--key-at", "2.5=Esc"}, "missed", "quit", 112},
        {{"--key-at", "0.5=Right", "--key-at", "2.5=Esc"}, "caught", "quit", 160},
        {{"--key-at", "0.2=Esc"}, nullptr, "quit", 144},
    };
    for (const auto& c : cases) {
        std::string keys;
        for (const auto& k : c.keys) keys += k + " ";
        SCOPED_TRACE(keys);
        const ExampleRun r = run("apples", c.keys);
        ASSERT_EQ(r.status, 0) << r.err;
        const auto names = checkpoint_names(r.dump);
        ASSERT_GE(names.size(), 2u);
        EXPECT_EQ(names[names.size() - 2], c.end);
        EXPECT_EQ(names.back(), "exit");
        if (c.first_event) EXPECT_EQ(names[0], c.first_event);
        const int caught = int(std::count(names.begin(), names.end(), "caught"));
        const int missed = int(std::count(names.begin(), names.end(), "missed"));
        EXPECT_EQ(r.out, "apples: caught " + std::to_string(caught) + ", missed " + std::to_string(missed) + "\n");
        if (std::string(c.end) == "game-over") EXPECT_EQ(missed, 3);
        const Checkpoint end = r.checkpoint(c.end);
        EXPECT_EQ(end.number("video_error"), 0) << "a call failed";
        const auto basket = bounds_of(end.shown_page(), 6);
        EXPECT_EQ(basket, (std::array<int, 4>{c.basket_left, 212, c.basket_left + 31, 223}));
    }
    // The basket stays on the screen however far it is pushed.
    for (const char* key : {"Left", "Right"}) {
        std::vector<std::string> keys;
        for (int i = 0; i < 15; ++i) keys.insert(keys.end(), {"--key-at", "0." + std::to_string(i + 10) + "=" + key});
        keys.insert(keys.end(), {"--key-at", "1=Esc"});
        const ExampleRun r = run("apples", keys);
        ASSERT_EQ(r.status, 0) << r.err;
        const auto basket = bounds_of(r.checkpoint("quit").shown_page(), 6);
        EXPECT_EQ(std::string(key) == "Left" ? basket[0] : basket[2], std::string(key) == "Left" ? 0 : 319) << key;
    }
}

// The examples' timed waits count ticks across midnight, when the clock's count starts
// again from 0: started a few seconds before it, so that midnight falls inside the wait,
// each run lasts as long as one started in the morning.
TEST_F(Examples, TimedWaitsLastTheirLengthAcrossMidnight) {
    const struct {
        const char* name;
        std::vector<std::string> args;  // a key long after the end: no automatic key either
        const char* last_before;        // the wait runs from this checkpoint to the end (null: all the run)
        const char* clock;              // midnight inside the wait
    } cases[] = {
        {"apples", {"--key-at", "1000"}, "game-over", "23:59:52"},
        {"mouse_paint", {}, nullptr, "23:59:55"},  // untouched, it ends after 10 s idle
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto length = [&](std::vector<std::string> args) {
            const ExampleRun r = run(c.name, args);
            EXPECT_EQ(r.status, 0) << r.err;
            const double end = r.checkpoint("exit").time_s();
            return std::pair{end, c.last_before ? end - r.checkpoint(c.last_before).time_s() : end};
        };
        const auto [morning, morning_wait] = length(c.args);
        std::vector<std::string> late = c.args;
        late.insert(late.end(), {"--clock", c.clock});
        const auto [midnight, midnight_wait] = length(late);
        EXPECT_GT(morning, 8.0);  // midnight is inside the run
        EXPECT_NEAR(midnight, morning, 0.06);
        EXPECT_NEAR(midnight_wait, morning_wait, 0.06);
    }
}

TEST_F(Examples, ApplesSoundsHighForACatchAndLowForAMiss) {
    const fs::path wav = dir_ / "apples.wav";
    const ExampleRun r = run("apples", {"--audio", wav.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    const Sound sound = read_wav(wav);
    const auto tones = find_tones(sound.samples, sound.rate);
    ASSERT_GT(sound.rate, 0);
    ASSERT_GT(sound.samples.size(), std::size_t(sound.rate));
    auto tone_at = [&](double at, double hz) -> const Tone* {
        for (const Tone& t : tones)
            if (std::abs(t.start - at) < 0.02 && std::abs(t.hz - hz) < hz * 0.01) return &t;
        return nullptr;
    };
    auto heard = [&] {
        std::ostringstream s;
        for (const Tone& t : tones) s << " " << t.hz << " Hz at " << t.start << " for " << t.length << ";";
        return s.str();
    };
    // A catch starts a high tone and a miss a low one, five frames long; the last miss
    // is cut short by the end of the game, which plays three falling notes of 3, 3 and
    // 6 ticks.
    const auto names = checkpoint_names(r.dump);
    ASSERT_EQ(names, (std::vector<std::string>{"caught", "missed", "missed", "caught", "missed", "game-over", "exit"}));
    std::vector<double> at;
    for (const Checkpoint& c : read_dump(r.dump)) at.push_back(c.time_s());
    const std::size_t game_over = names.size() - 2;
    for (std::size_t i = 0; i + 1 < game_over; ++i) {
        const Tone* t = tone_at(at[i], names[i] == "caught" ? 880 : 110);
        ASSERT_NE(t, nullptr) << names[i] << " at " << at[i] << "; heard" << heard();
        EXPECT_NEAR(t->length, 5 * kFramePeriod, kFramePeriod) << names[i];
    }
    const double tick = 65536 / 1193182.0;
    double from = at[game_over];
    for (const auto& [hz, ticks] : {std::pair{220.0, 3}, std::pair{165.0, 3}, std::pair{110.0, 6}}) {
        const Tone* t = tone_at(from, hz);
        ASSERT_NE(t, nullptr) << hz << " Hz at " << from << "; heard" << heard();
        EXPECT_GE(t->length, (ticks - 1) * tick - 0.02) << hz;
        EXPECT_LE(t->length, ticks * tick + 0.02) << hz;
        from = t->start + t->length;
    }
}

// ------------------------------------------------------------------ pcx_view

// A PCX picture of 8 bits a pixel: the header, the pixels run-length encoded line by
// line, then the 0Ch marker and the palette (components 0 to 255).
std::string make_pcx(int width, int height, const std::vector<std::uint8_t>& pixels,
                     const std::vector<std::uint8_t>& palette, int bits = 8) {
    std::string f(128, '\0');
    auto put16 = [&](std::size_t at, int v) {
        f[at] = char(v & 0xFF);
        f[at + 1] = char(v >> 8);
    };
    f[0] = 0x0A, f[1] = 5, f[2] = 1, f[3] = char(bits), f[65] = 1;
    put16(8, width - 1);
    put16(10, height - 1);
    put16(66, width);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width;) {
            const std::uint8_t v = pixels[std::size_t(width * y + x)];
            int n = 1;
            while (x + n < width && n < 63 && pixels[std::size_t(width * y + x + n)] == v) ++n;
            if (n > 1 || v >= 0xC0) f += char(0xC0 | n);
            f += char(v);
            x += n;
        }
    f += char(0x0C);
    f.append(palette.begin(), palette.end());
    return f;
}

TEST_F(Examples, PcxViewShowsAPictureWithItsColours) {
    std::vector<std::uint8_t> pixels(320 * 240), palette(768);
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) pixels[std::size_t(320 * y + x)] = std::uint8_t(x / 10 + 32 * (y / 30));
    for (int i = 0; i < 768; ++i) palette[std::size_t(i)] = std::uint8_t(i % 3 == 0 ? i / 3 : i % 3 == 1 ? 255 - i / 3 : 4 * (i / 3 % 64));
    const fs::path file = dir_ / "BANDS.PCX";
    write_file(file, make_pcx(320, 240, pixels, palette));
    const ExampleRun r = run("pcx_view", {file.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "pcx_view: " + file.string() + ": 320 x 240\n");
    const Checkpoint shown = r.checkpoint("picture");
    EXPECT_EQ(shown.shown(), 0);
    EXPECT_EQ(shown.pages[0], pixels);
    ASSERT_EQ(shown.palette.size(), 256u);
    for (int i = 0; i < 256; ++i) {
        const std::array<int, 3> want = {palette[std::size_t(3 * i)] / 4, palette[std::size_t(3 * i + 1)] / 4,
                                         palette[std::size_t(3 * i + 2)] / 4};
        EXPECT_EQ(shown.palette[std::size_t(i)], want) << i;
    }
}

TEST_F(Examples, PcxViewSaysWhyItCannotShowAFile) {
    std::vector<std::uint8_t> pixels(64 * 48, 7), palette(768, 100);
    const std::string good = make_pcx(64, 48, pixels, palette);
    const struct {
        std::string name, bytes, message;
    } cases[] = {
        {"missing.pcx", "", "cannot be opened"},
        {"notes.txt", "Dear reader, this is not a picture at all, though it is long enough to have a header. "
                      "It goes on and on, and on, for more than a hundred and twenty-eight bytes.",
         "is not a PCX picture"},
        {"tiny.pcx", "\x0A\x05\x01\x08", "is not a PCX picture"},
        {"sixteen.pcx", make_pcx(64, 48, pixels, palette, 4),
         "has 4 bits a pixel in 1 planes; only 8 bits in one plane (256 colours) can be shown"},
        {"cut.pcx", good.substr(0, 128 + 20), "is cut short or damaged"},
    };
    for (const auto& k : cases) {
        const fs::path file = dir_ / k.name;
        if (!k.bytes.empty()) write_file(file, k.bytes);
        const ExampleRun r = run("pcx_view", {file.string()});
        EXPECT_EQ(r.status, 1) << k.name;
        EXPECT_EQ(r.err, "pcx_view: " + file.string() + ": " + k.message + "\n") << k.name;
        EXPECT_EQ(r.out, "") << k.name;
        // It went back to text before saying so, and the library said why in its error.
        const Checkpoint end = r.checkpoint("exit");
        EXPECT_EQ(end.number("width"), 720) << k.name;
        EXPECT_EQ(end.number("video_error"), k.name == "missing.pcx" ? 10 : 4) << k.name;
    }
}

// The status says what became of the picture: 0 shown, 1 not shown, 2 not named (or
// more than one named). The picture comes wherever it stands among the host's options,
// and after "--" even when its name begins with "-".
TEST_F(Examples, PcxViewsStatusSaysWhetherItShowedThePicture) {
    std::vector<std::uint8_t> pixels(64 * 48, 9), palette(768, 60);
    const std::string good = make_pcx(64, 48, pixels, palette);
    std::ofstream(dir_ / "SMALL.PCX", std::ios::binary) << good;
    std::ofstream(dir_ / "-DASH.PCX", std::ios::binary) << good;
    std::ofstream(dir_ / "notes.txt") << "not a picture";
    const std::string usage = "usage: pcx_view [options] FILE.PCX (--help lists the options)\n";
    const std::string shown = "pcx_view: SMALL.PCX: 64 x 48\n";
    const struct {
        std::vector<std::string> args;
        int status;
        std::string out, err;
    } cases[] = {
        {{"SMALL.PCX"}, 0, shown, ""},
        {{"--speed", "386", "SMALL.PCX", "--key-at", "0.5"}, 0, shown, ""},
        {{"--", "-DASH.PCX"}, 0, "pcx_view: -DASH.PCX: 64 x 48\n", ""},
        {{"missing.pcx"}, 1, "", "pcx_view: missing.pcx: cannot be opened\n"},
        {{"notes.txt"}, 1, "", "pcx_view: notes.txt: is not a PCX picture\n"},
        {{}, 2, "", usage},
        {{"--key-at", "0.5"}, 2, "", usage},
        {{""}, 2, "", usage},
        {{"SMALL.PCX", "notes.txt"}, 2, "", "pcx_view: one picture at a time; usage: pcx_view [options] FILE.PCX\n"},
    };
    for (const auto& k : cases) {
        std::string line;
        for (const auto& a : k.args) line += "'" + a + "' ";
        SCOPED_TRACE(line);
        std::vector<std::string> argv = {std::string(GW_EXAMPLES_DIR) + "/pcx_view", "--headless"};
        argv.insert(argv.end(), k.args.begin(), k.args.end());
        Child c(argv, {}, dir_);
        const auto status = c.wait(120);
        ASSERT_TRUE(status.has_value());
        EXPECT_EQ(*status, k.status);
        EXPECT_EQ(c.out(), k.out);
        EXPECT_EQ(c.err(), k.err);
    }
    // --help names the picture it takes.
    Child help({std::string(GW_EXAMPLES_DIR) + "/pcx_view", "--help"});
    ASSERT_EQ(help.wait(120), 0);
    EXPECT_EQ(help.out().substr(0, help.out().find('\n')), "usage: pcx_view [options] FILE.PCX");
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
        EXPECT_EQ(r.checkpoint("exit").number("video_error"), 0) << c.name << ": a call failed";
    }
}

// ------------------------------------------------------------------ installed

// The examples are installed with the library: the programs beside each other in bin/,
// each named gw_NAME there (bin/ is every package's), their sources with the
// documentation; an installed one runs.
TEST_F(Examples, AreInstalledWithTheLibrary) {
    const fs::path prefix = dir_ / "prefix";
    const auto [status, out] = run_command({"cmake", "--install", GW_BUILD_DIR, "--prefix", prefix.string()});
    ASSERT_EQ(status, 0) << out;
    for (const char* name : {"hello", "fonts", "sprites", "starfield", "plasma", "pcx_view", "mouse_paint", "apples"}) {
        EXPECT_TRUE(fs::exists(prefix / "bin" / ("gw_" + std::string(name)))) << name;
        EXPECT_TRUE(fs::exists(prefix / "share/doc/glimwave/examples" / (std::string(name) + ".c"))) << name;
    }
    Child c({(prefix / "bin/gw_sprites").string(), "--headless", "--key-at", "0.5"});
    ASSERT_EQ(c.wait(120), 0) << c.err();
    EXPECT_NE(c.out().find("sprites: "), std::string::npos) << c.out();
}

}  // namespace
}  // namespace gwtest

namespace gwtest {
namespace {

// ------------------------------------------- the programs that drive the PC themselves

TEST_F(Examples, TheModeSetByHandIsTheLibrarysAndDrawsTheSame) {
    const ExampleRun r = run("gw_mode_by_hand");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out, "gw_mode_by_hand: the mode set by hand is video_mode()'s\n");
    const Checkpoint by_hand = r.checkpoint("by_hand"), by_library = r.checkpoint("by_library");
    ASSERT_EQ(by_hand.pages[0].size(), 320u * 240u);
    EXPECT_EQ(by_hand.pages[0], by_library.pages[0]);
    // Four pixels a byte: colour 32 + x / 20 in the top band.
    EXPECT_EQ(by_hand.pages[0][19], 32);
    EXPECT_EQ(by_hand.pages[0][20], 33);
}

TEST_F(Examples, PlaneWritesFillOnePixelInFourAndLatchCopiesRepeatTheTile) {
    const ExampleRun r = run("gw_planes");
    ASSERT_EQ(r.status, 0) << r.err;
    const Checkpoint planes = r.checkpoint("planes");
    const Page& p = planes.pages[0];
    ASSERT_EQ(p.size(), 320u * 240u);
    for (int y : {0, 50, 99})
        for (int x = 0; x < 320; ++x) {
            const int plane = x % 4, group = x / 4;
            const int want = group / 20 == plane ? 40 + 8 * plane : 0;
            ASSERT_EQ(p[std::size_t(y) * 320 + x], want) << x << "," << y;
        }
    for (int y = 120; y < 136; ++y)
        for (int x = 16; x < 320; ++x)
            ASSERT_EQ(p[std::size_t(y) * 320 + x], p[std::size_t(y) * 320 + x % 16]) << x << "," << y;
    EXPECT_EQ(p[120 * 320 + 0], 15);  // the tile's diagonal
}

TEST_F(Examples, TheKeyLoopMovesWhileKeysAreHeldAndRunsOnItsTimer) {
    const ExampleRun r = run("gw_key_loop", {"--key-at", "0.5=Right", "--key-at", "0.55=Up", "--key-at", "1=Esc"});
    ASSERT_EQ(r.status, 0) << r.err;
    int frames = 0, moved = 0, x = 0, y = 0;
    unsigned long interrupts = 0;
    ASSERT_EQ(std::sscanf(r.out.c_str(), "gw_key_loop: %d frames, %lu timer interrupts, moved on %d, ship at %d,%d",
                          &frames, &interrupts, &moved, &x, &y),
              5)
        << r.out;
    EXPECT_GT(x, 150);  // Right and Up, each held 100 ms, both for a while
    EXPECT_LT(y, 110);
    EXPECT_GT(moved, 0);
    // 70 a second from the hook, set after video_mode()'s 5 ticks of settling, to Esc
    // at 1 s: about 0.7 s of them.
    EXPECT_GT(interrupts, 40u);
    EXPECT_LT(interrupts, 60u);
}

TEST_F(Examples, TheOtherRegisterLevelProgramsRunToTheirEnd) {
    const struct {
        const char* name;
        const char* out;
    } cases[] = {{"gw_mode_360", "gw_mode_360: done\n"},
                 {"gw_text_screen", "gw_text_screen: done\n"},
                 {"gw_split_scroll", "gw_split_scroll: 100 frames\n"}};
    for (const auto& c : cases) {
        const ExampleRun r = run(c.name, {"--key-at", "0.5"});
        EXPECT_EQ(r.status, 0) << c.name << r.err;
        if (std::string(c.name) != "gw_split_scroll") EXPECT_EQ(r.out, c.out);
        else EXPECT_NE(r.out.find("gw_split_scroll: "), std::string::npos) << r.out;
    }
}

}  // namespace
}  // namespace gwtest
