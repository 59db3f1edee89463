// Recording: the video of a run through ffmpeg (MP4 with sound, GIF) at one size and
// one rate across mode changes, the safe handling of file names and of a missing
// ffmpeg, and the contact sheet.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cinttypes>
#include <cstring>

#include "headless/contact_sheet.h"
#include "headless/record.h"
#include "process_support.h"
#include "rom_tables.h"

namespace gwtest {
namespace {

using gw::host::ContactSheet;
using gw::host::VideoRecorder;

constexpr double kFrame = 800.0 * 527 / 25'175'000;  // the library's mode, in seconds

TEST(VideoRecorder, SlotsFallOnTheModesOwnRateExactly) {
    VideoRecorder mp4("x.mp4"), gif("x.GIF");
    EXPECT_FALSE(mp4.gif());
    EXPECT_TRUE(gif.gif());
    // 125,875 frames of 25,175,000 / 421,600 Hz last 2,108 seconds to the nanosecond.
    EXPECT_EQ(mp4.slot_time(0), 0u);
    EXPECT_EQ(mp4.slot_time(1), 16'746'772u);
    EXPECT_EQ(mp4.slot_time(125'875), 2'108'000'000'000u);
    EXPECT_EQ(mp4.slot_time(125'875 * 100), 210'800'000'000'000u);
    EXPECT_EQ(gif.slot_time(125'875), 4'216'000'000'000u);  // every second frame
    // The output name goes behind "file:", so that no name is an option or a protocol.
    VideoRecorder odd("-i http:x.mp4");
    EXPECT_EQ(odd.ffmpeg_arguments().back(), "file:-i http:x.mp4");
    EXPECT_EQ(odd.ffmpeg_arguments().front(), "ffmpeg");
}

struct Probe {
    std::string codec, rate;
    int width = 0, height = 0;
    long frames = 0;
    double duration = 0;
    int sample_rate = 0;
};

// What ffprobe says of one stream ("v:0", "a:0").
Probe probe(const fs::path& file, const std::string& stream) {
    auto [status, out] = run_command({"ffprobe", "-v", "error", "-select_streams", stream, "-count_frames",
                                      "-show_entries",
                                      "stream=codec_name,width,height,r_frame_rate,nb_read_frames,duration,sample_rate",
                                      "-of", "default=nw=1", "file:" + file.string()});
    Probe p;
    if (status != 0) return p;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        const auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string k = line.substr(0, eq), v = line.substr(eq + 1);
        if (v == "N/A") continue;
        if (k == "codec_name") p.codec = v;
        else if (k == "r_frame_rate") p.rate = v;
        else if (k == "width") p.width = std::stoi(v);
        else if (k == "height") p.height = std::stoi(v);
        else if (k == "nb_read_frames") p.frames = std::stol(v);
        else if (k == "duration") p.duration = std::stod(v);
        else if (k == "sample_rate") p.sample_rate = std::stoi(v);
    }
    return p;
}

Rgb frame_at(const fs::path& video, double t, const fs::path& out) {
    auto [status, text] = run_command({"ffmpeg", "-v", "error", "-y", "-i", "file:" + video.string(), "-ss",
                                       std::to_string(t), "-frames:v", "1", "file:" + out.string()});
    EXPECT_EQ(status, 0) << text;
    return read_rgb_png(out);
}

bool near_colour(std::uint32_t got, std::uint32_t want, int tolerance) {
    for (int shift : {16, 8, 0})
        if (std::abs(int((got >> shift) & 0xFF) - int((want >> shift) & 0xFF)) > tolerance) return false;
    return true;
}

std::uint64_t printed_time(const std::string& out, const std::string& what) {
    const auto at = out.find(what + " ");
    std::uint64_t t = 0;
    if (at != std::string::npos) std::sscanf(out.c_str() + at + what.size() + 1, "%" SCNu64, &t);
    return t;
}

class Recording : public ::testing::Test {
protected:
    void SetUp() override { dir_ = fresh_dir(::testing::UnitTest::GetInstance()->current_test_info()->name()); }
    void TearDown() override { fs::remove_all(dir_); }
    Child::Env no_display() const { return {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"SDL_VIDEODRIVER", ""}}; }
    fs::path dir_;
};

TEST_F(Recording, AnMp4KeepsOneSizeAndRateThroughModeChangesWithTheSound) {
    // A name that would be an option, with spaces, quotes and a colon in it.
    const fs::path video = dir_ / "-run 'one' \"two\" :3.mp4";
    auto [status, out] = run_command({GW_TEST_PROGRAMS, "modes", "--headless", "--record", video.string()});
    ASSERT_EQ(status, 0) << out;
    const double end = printed_time(out, "end") / 1e9;
    ASSERT_GT(end, 3.0);
    const Probe v = probe(video, "v:0");
    EXPECT_EQ(v.codec, "h264");
    EXPECT_EQ(v.width, 960);
    EXPECT_EQ(v.height, 720);
    EXPECT_EQ(v.rate, "125875/2108");
    EXPECT_EQ(v.frames, long(end / kFrame) + 1);  // one for each frame time from 0 to the end
    const Probe a = probe(video, "a:0");
    EXPECT_EQ(a.codec, "aac");
    EXPECT_EQ(a.sample_rate, 48000);
    EXPECT_NEAR(a.duration, end, 0.05);

    // The four bands, mode 13h's two halves stretched over the same 4:3 area, then black.
    const Rgb bands = frame_at(video, 0.8, dir_ / "bands.png");
    ASSERT_EQ(bands.width, 960);
    const std::uint32_t band_colours[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
    for (int b = 0; b < 4; ++b)
        EXPECT_TRUE(near_colour(bands.at(240 * b + 120, 360), band_colours[b], 24)) << b << std::hex << " "
                                                                                    << bands.at(240 * b + 120, 360);
    const Rgb halves = frame_at(video, 1.8, dir_ / "halves.png");
    ASSERT_EQ(halves.height, 720);
    EXPECT_TRUE(near_colour(halves.at(480, 340), 0xAA0000, 24)) << std::hex << halves.at(480, 340);
    EXPECT_TRUE(near_colour(halves.at(480, 380), 0x0000AA, 24)) << std::hex << halves.at(480, 380);
    const Rgb text = frame_at(video, 2.9, dir_ / "text.png");
    EXPECT_TRUE(near_colour(text.at(480, 360), 0x000000, 8));
}

TEST_F(Recording, TheMp4sSoundIsTheSpeakers) {
    const fs::path video = dir_ / "tones.mp4", raw = dir_ / "tones.raw";
    auto [status, out] = run_command({GW_TEST_PROGRAMS, "tones", "--headless", "--record", video.string()});
    ASSERT_EQ(status, 0) << out;
    auto [decoded, text] = run_command({"ffmpeg", "-v", "error", "-y", "-i", video.string(), "-f", "s16le", "-ac", "1",
                                        "-ar", "48000", raw.string()});
    ASSERT_EQ(decoded, 0) << text;
    const std::string bytes = read_file(raw);
    std::vector<std::int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    const auto tones = find_tones(samples, 48000);
    ASSERT_EQ(tones.size(), 5u);
    const double want[] = {261, 106, 203, 300, 397};
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(tones[i].hz, want[i], want[i] * 0.005) << i;
    // In step with the picture: the first tone starts where the program started it
    // (AAC's own delay of a frame of 1,024 samples at most aside).
    EXPECT_NEAR(tones[0].start, printed_time(out, "tone") / 1e9, 0.03);
}

TEST_F(Recording, AGifIsLosslessAtHalfTheRate) {
    const fs::path gif = dir_ / "run.gif", shot = dir_ / "shot.png";
    auto [status, out] = run_command(
        {GW_TEST_PROGRAMS, "modes", "--headless", "--record", gif.string(), "--screenshot", "0.8=" + shot.string()});
    ASSERT_EQ(status, 0) << out;
    const double end = printed_time(out, "end") / 1e9;
    const Probe v = probe(gif, "v:0");
    EXPECT_EQ(v.codec, "gif");
    EXPECT_EQ(v.width, 960);
    EXPECT_EQ(v.height, 720);
    EXPECT_EQ(v.frames, long(end / (2 * kFrame)) + 1);
    EXPECT_NEAR(v.duration, end, 0.05);
    // Every colour exactly as shown.
    EXPECT_EQ(differing_pixels(frame_at(gif, 0.8, dir_ / "frame.png"), magnified(read_rgb_png(shot), 3)), 0);
}

TEST_F(Recording, WithoutFfmpegOrAWritableFileTheRunDoesNotStart) {
    Child::Env env = no_display();
    env.push_back({"PATH", "/nonexistent"});
    const fs::path video = dir_ / "never.mp4";
    Child c({GW_TEST_PROGRAMS, "modes", "--record", video.string()}, env);
    EXPECT_EQ(c.wait(30), 1);
    EXPECT_EQ(c.out(), "");  // the program never ran
    EXPECT_NE(c.err().find("ffmpeg"), std::string::npos) << c.err();
    EXPECT_EQ(std::count(c.err().begin(), c.err().end(), '\n'), 1) << c.err();
    EXPECT_FALSE(fs::exists(video));

    for (const std::string& option : {"--record", "--contact-sheet"}) {
        Child bad({GW_TEST_PROGRAMS, "modes", option, "/nonexistent-folder/x.mp4"}, no_display());
        EXPECT_EQ(bad.wait(30), 1) << option;
        EXPECT_EQ(bad.out(), "") << option;
        EXPECT_NE(bad.err().find("/nonexistent-folder/x.mp4"), std::string::npos) << bad.err();
        EXPECT_EQ(std::count(bad.err().begin(), bad.err().end(), '\n'), 1) << bad.err();
        EXPECT_EQ(bad.err().rfind("modes: " + option + ": ", 0), 0u) << "headed by the program's name: " << bad.err();
    }
}

// A video that cannot be written ends the run with status 1 and one line that names
// the cause, whether the disk is full from the start or fills during the run: ffmpeg
// stops taking frames then, and the run must not wait on it.
TEST_F(Recording, AVideoThatCannotBeWrittenEndsTheRunWithTheCause) {
    fs::create_symlink("/dev/full", dir_ / "full.mp4");
    fs::create_symlink("/dev/full", dir_ / "full.gif");
    struct Case {
        std::string file;
        long size_limit;  // bytes, 0 for none
        std::string cause;
    };
    const Case cases[] = {
        {"/dev/full", 0, "No space left on device"},
        {(dir_ / "full.mp4").string(), 0, "No space left on device"},
        {(dir_ / "full.gif").string(), 0, "No space left on device"},
        {(dir_ / "limited.mp4").string(), 100'000, "File too large"},
        {(dir_ / "limited.gif").string(), 100'000, "File too large"},
    };
    for (const Case& c : cases) {
        // Two seconds of a fine pattern: some hundreds of kilobytes of video.
        Child run({GW_TEST_PROGRAMS, "picture", "--headless", "--key-at", "2", "--record", c.file}, no_display(), {},
                  [&] {
                      if (c.size_limit == 0) return;
                      const rlimit limit{rlim_t(c.size_limit), rlim_t(c.size_limit)};
                      setrlimit(RLIMIT_FSIZE, &limit);
                  });
        EXPECT_EQ(run.wait(90), 1) << c.file << ": " << run.err();
        EXPECT_EQ(run.err(), "picture: --record: cannot write " + c.file + ": " + c.cause + "\n") << c.file;
    }
}

// ------------------------------------------------------------ contact sheet

TEST(ContactSheetLabels, NumberedCutToTheCellAndPrintable) {
    EXPECT_EQ(ContactSheet::label(1, "welcome"), "01 welcome");
    EXPECT_EQ(ContactSheet::label(12, "a\tb\xC3\xA9"), "12 a?b??");
    const std::string cut = ContactSheet::label(3, std::string(60, 'x'));
    EXPECT_EQ(cut.size(), 40u);
    EXPECT_EQ(cut.back(), '~');
    EXPECT_EQ(ContactSheet::label(4, std::string(37, 'y')), "04 " + std::string(37, 'y'));
}

TEST_F(Recording, TheContactSheetHoldsTheFrameShownAtEachCheckpointLabelled) {
    const fs::path sheet = dir_ / "sheet.png";
    auto [status, out] = run_command({GW_TEST_PROGRAMS, "sheet", "--headless", "--contact-sheet", sheet.string()});
    ASSERT_EQ(status, 0) << out;
    const Rgb s = read_rgb_png(sheet);
    // Four cells (three checkpoints and the exit), four to a row.
    const int pitch_x = ContactSheet::kCellWidth + ContactSheet::kMargin;
    const int pitch_y = ContactSheet::kCellHeight + ContactSheet::kLabelHeight + ContactSheet::kMargin;
    ASSERT_EQ(s.width, ContactSheet::kMargin + 4 * pitch_x);
    ASSERT_EQ(s.height, ContactSheet::kMargin + pitch_y);
    // Red was shown at the first checkpoint and still at the second (blue was drawn
    // but no frame had shown it yet); blue at the third and at the exit.
    const std::uint32_t want[] = {0xFF0000, 0xFF0000, 0x0000FF, 0x0000FF};
    const std::string names[] = {"first", "not shown yet", "a name much too long for its cell, and \x01 odd", "exit"};
    for (int c = 0; c < 4; ++c) {
        const int x0 = ContactSheet::kMargin + c * pitch_x, y0 = ContactSheet::kMargin;
        EXPECT_EQ(s.at(x0 + 1, y0 + 1), want[c]) << c;
        EXPECT_EQ(s.at(x0 + 318, y0 + 238), want[c]) << c;
        // The label, pixel for pixel in the BIOS's 8 x 8 font.
        const std::string label = ContactSheet::label(c + 1, names[c]);
        const int ly = y0 + ContactSheet::kCellHeight + (ContactSheet::kLabelHeight - 8) / 2;
        int wrong = 0;
        for (int i = 0; i < 40; ++i)
            for (int r = 0; r < 8; ++r)
                for (int b = 0; b < 8; ++b) {
                    const bool ink = i < int(label.size()) &&
                                     (pc::rom::font_8x8[8 * static_cast<unsigned char>(label[i]) + r] & (0x80 >> b));
                    wrong += s.at(x0 + 8 * i + b, ly + r) != (ink ? ContactSheet::kInk : ContactSheet::kBackground);
                }
        EXPECT_EQ(wrong, 0) << label;
    }
}

}  // namespace
}  // namespace gwtest
