// The GIF written here, read back by ffmpeg: every slot's picture and the time it is
// shown, through palette changes, repeated pictures, changes in a corner, a picture of
// one colour and noise (code widths growing to 12 bits, the table cleared when full),
// the same file whether coded on threads or not.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "files.h"
#include "headless/gif_recorder.h"
#include "process.h"

namespace gwtest {
namespace {

using gw::host::GifRecorder;
constexpr int kW = GifRecorder::kWidth, kH = GifRecorder::kHeight, kS = GifRecorder::kScale;
using Picture = std::vector<std::uint32_t>;  // kW x kH, 0x00RRGGBB

// What ffmpeg reads in a GIF: each image as the screen shows it, and when.
struct Decoded {
    std::vector<double> times;           // seconds
    std::vector<std::string> frames;     // (kW * kS) x (kH * kS) x RGB
};

Decoded decode(const fs::path& gif, const fs::path& scratch) {
    Decoded d;
    auto [probed, times] = run_command({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                                        "frame=pts_time", "-of", "csv=p=0", "file:" + gif.string()});
    EXPECT_EQ(probed, 0) << times;
    std::istringstream in(times);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) d.times.push_back(std::stod(line));
    const fs::path raw = scratch / "frames.rgb";
    auto [status, text] = run_command({"ffmpeg", "-v", "error", "-y", "-i", "file:" + gif.string(), "-fps_mode",
                                       "passthrough", "-f", "rawvideo", "-pix_fmt", "rgb24", "file:" + raw.string()});
    EXPECT_EQ(status, 0) << text;
    const std::string bytes = read_file(raw);
    const std::size_t size = std::size_t(kW * kS) * (kH * kS) * 3;
    for (std::size_t at = 0; at + size <= bytes.size(); at += size) d.frames.push_back(bytes.substr(at, size));
    return d;
}

// The picture three times as large, as RGB bytes.
std::string magnified(const Picture& p) {
    std::string out;
    out.reserve(std::size_t(kW * kS) * (kH * kS) * 3);
    for (int y = 0; y < kH * kS; ++y)
        for (int x = 0; x < kW * kS; ++x) {
            const std::uint32_t c = p[std::size_t(y / kS) * kW + std::size_t(x / kS)];
            out += char(c >> 16);
            out += char(c >> 8);
            out += char(c);
        }
    return out;
}

Picture from_indices(const std::vector<std::uint8_t>& idx, const std::uint32_t* palette) {
    Picture p(idx.size());
    for (std::size_t i = 0; i < idx.size(); ++i) p[i] = palette[idx[i]];
    return p;
}

// Slot k shows `pictures[k]`, handed over at its slot's time; none handed over leaves
// the one before showing.
struct Slot {
    const char* what;
    std::optional<Picture> picture;
};

std::vector<Slot> slots() {
    std::uint32_t warm[256], cold[256];
    for (std::uint32_t i = 0; i < 256; ++i) {
        warm[i] = i << 16 | (255 - i) << 8 | ((i * 7) & 255);
        cold[i] = (255 - i) << 16 | i << 8 | 0x40;
    }
    std::vector<std::uint8_t> ramp(std::size_t(kW) * kH), noise(ramp.size()), few(ramp.size());
    std::mt19937 rng(21);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const std::size_t i = std::size_t(y) * kW + x;
            ramp[i] = std::uint8_t(x + 3 * y);
            noise[i] = std::uint8_t(rng());
            few[i] = std::uint8_t(rng() % 3);
        }
    const Picture warm_ramp = from_indices(ramp, warm), cold_ramp = from_indices(ramp, cold);
    Picture corner = cold_ramp, origin, middle;
    for (int y = kH - 4; y < kH; ++y)
        for (int x = kW - 5; x < kW; ++x) corner[std::size_t(y) * kW + x] = 0x123456;
    origin = corner;
    origin[0] = 0xABCDEF;
    middle = origin;
    for (int y = 50; y < 53; ++y)
        for (int x = 100; x < 107; ++x) middle[std::size_t(y) * kW + x] = warm[(x * y) & 255];
    const std::uint32_t three[] = {0xFF0000, 0x00FF00, 0x0000FF};
    return {
        {"256 colours", warm_ramp},
        {"the same indices, every colour changed", cold_ramp},
        {"the same picture handed over again", cold_ramp},
        {"no picture handed over", std::nullopt},
        {"a corner changed, in a colour new to the picture", corner},
        {"the first pixel changed", origin},
        {"a rectangle inside changed", middle},
        {"one colour", Picture(std::size_t(kW) * kH, 0x00FF80)},
        {"noise of 256 colours", from_indices(noise, warm)},
        {"noise of 3 colours", from_indices(few, three)},
        {"noise of 256 colours again, after a picture of 3", from_indices(noise, cold)},
        {"black", Picture(std::size_t(kW) * kH, 0)},
    };
}

// Records the slots into `file`, coded on `threads` threads; the pictures each slot shows.
std::vector<Picture> record(const std::vector<Slot>& feed, const fs::path& file, int threads) {
    GifRecorder r(file.string(), threads);
    EXPECT_TRUE(r.prepare());
    std::vector<Picture> shown;
    for (std::size_t k = 0; k < feed.size(); ++k) {
        if (feed[k].picture) r.show(feed[k].picture->data(), kW, kH, GifRecorder::slot_time(k));
        shown.push_back(feed[k].picture ? *feed[k].picture : shown.back());
    }
    EXPECT_TRUE(r.end(GifRecorder::slot_time(feed.size() - 1)));
    EXPECT_EQ(r.slots_written(), feed.size());
    return shown;
}

TEST(GifWriter, FfmpegReadsBackEverySlotsPictureAtItsTime) {
    ScratchDir dir("gif");
    const std::vector<Slot> feed = slots();
    const std::vector<Picture> shown = record(feed, dir / "slots.gif", 0);
    const Decoded d = decode(dir / "slots.gif", dir);
    ASSERT_EQ(d.frames.size(), feed.size());
    ASSERT_EQ(d.times.size(), feed.size());
    for (std::size_t k = 0; k < feed.size(); ++k) {
        EXPECT_TRUE(d.frames[k] == magnified(shown[k])) << "slot " << k << ": " << feed[k].what;
        EXPECT_NEAR(d.times[k], double(GifRecorder::shown_cs(k)) / 100, 1e-6) << "slot " << k;
        EXPECT_NEAR(d.times[k], double(GifRecorder::slot_time(k)) / 1e9, 0.005 + 1e-6) << "slot " << k;
    }
}

TEST(GifWriter, CodedOnThreadsTheFileIsTheSame) {
    ScratchDir dir("gif");
    std::vector<Slot> feed = slots();
    // Enough slots to keep every thread busy and the images coming back out of order:
    // large ones and single pixels in turn.
    for (int round = 0; round < 3; ++round)
        for (const Slot& s : slots()) feed.push_back(s);
    record(feed, dir / "inline.gif", 0);
    const std::string inline_bytes = read_file(dir / "inline.gif");
    ASSERT_GT(inline_bytes.size(), 1000u);
    for (int threads : {1, 2, 4}) {
        const fs::path file = dir / ("threads-" + std::to_string(threads) + ".gif");
        record(feed, file, threads);
        EXPECT_TRUE(read_file(file) == inline_bytes) << threads << " threads";
    }
}

TEST(GifWriter, ARepeatedPictureCostsAFewBytesASlot) {
    ScratchDir dir("gif");
    const std::vector<Slot> all = slots();
    std::vector<Slot> once = {all[8]}, held = once;  // noise: a large image
    for (int i = 0; i < 100; ++i) held.push_back(i % 2 ? all[8] : Slot{"nothing", std::nullopt});
    record(once, dir / "once.gif", 0);
    record(held, dir / "held.gif", 0);
    const auto once_size = fs::file_size(dir / "once.gif"), held_size = fs::file_size(dir / "held.gif");
    EXPECT_LE(held_size - once_size, 100u * 40) << once_size << " bytes, then " << held_size;
    const Decoded d = decode(dir / "held.gif", dir);
    ASSERT_EQ(d.frames.size(), held.size());
    EXPECT_TRUE(d.frames.back() == magnified(*all[8].picture));
}

// Shown from its slot's time rounded to the hundredth: each delay three or four
// hundredths, and the shown times never more than 5 ms from the slots, however long
// the run.
TEST(GifWriter, ShownTimesStayOnTheSlotsWithoutDrift) {
    for (std::uint64_t k = 0; k < 3'000'000; k += 1 + k / 1000) {
        const std::int64_t error = std::int64_t(GifRecorder::shown_cs(k) * 10'000'000) - std::int64_t(GifRecorder::slot_time(k));
        ASSERT_LE(std::llabs(error), 5'000'000) << "slot " << k;
        const std::uint64_t delay = GifRecorder::shown_cs(k + 1) - GifRecorder::shown_cs(k);
        ASSERT_TRUE(delay == 3 || delay == 4) << "slot " << k << ": " << delay;
    }
}

// A recording never finished (the run ended otherwise) leaves nothing, the threads
// stopped with images still to code.
TEST(GifWriter, ARecordingNeverFinishedLeavesNothing) {
    ScratchDir dir("gif");
    const std::vector<Slot> feed = slots();
    for (int threads : {0, 3}) {
        {
            GifRecorder r((dir / "never.gif").string(), threads);
            ASSERT_TRUE(r.prepare());
            for (std::size_t k = 0; k < feed.size(); ++k)
                if (feed[k].picture) r.show(feed[k].picture->data(), kW, kH, GifRecorder::slot_time(k));
        }
        EXPECT_TRUE(fs::is_empty(dir.dir())) << threads << " threads";
    }
}

// The program writes its GIF itself: a run with no ffmpeg to be found makes one, whole,
// of the slots from the start to the run's end.
TEST(GifWriter, AGifNeedsNoFfmpeg) {
    ScratchDir dir("gif");
    const fs::path gif = dir / "run.gif";
    auto [status, out] = run_command({GW_TEST_PROGRAMS, "modes", "--headless", "--record", gif.string()},
                                     {{"PATH", "/nonexistent"}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}});
    ASSERT_EQ(status, 0) << out;
    const double end = double(printed_number(out, "end")) / 1e9;
    ASSERT_GT(end, 3.0);
    const Decoded d = decode(gif, dir);
    EXPECT_EQ(d.times.size(), std::size_t(end * 1e9 / double(GifRecorder::slot_time(1))) + 1);
    EXPECT_EQ(d.frames.size(), d.times.size());
    EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(dir.dir()), {}).size(), 2u) << "the GIF and the frames";
}

}  // namespace
}  // namespace gwtest
