// Recording: the video of a run through ffmpeg (MP4 with sound, GIF) at one size and on
// one grid of frame times across mode changes, an MP4's repeated frames left out, the
// safe handling of file names and of a missing ffmpeg, and the contact sheet.
#include <gtest/gtest.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <chrono>
#include <cstdlib>


#include "headless/contact_sheet.h"
#include "headless/gif_recorder.h"
#include "headless/record.h"
#include "pictures.h"
#include "process.h"
#include "sound.h"
#include "rom_tables.h"

namespace gwtest {
namespace {

using gw::host::ContactSheet;
using gw::host::VideoRecorder;

constexpr double kFrame = 800.0 * 527 / 25'175'000;  // the library's mode, in seconds

TEST(VideoRecorder, SlotsFallOnTheModesOwnRateExactly) {
    VideoRecorder mp4("x.mp4");
    EXPECT_FALSE(gw::host::GifRecorder::wanted_for("x.mp4"));
    EXPECT_TRUE(gw::host::GifRecorder::wanted_for("x.GIF"));
    // 125,875 frames of 25,175,000 / 421,600 Hz last 2,108 seconds to the nanosecond.
    EXPECT_EQ(mp4.slot_time(0), 0u);
    EXPECT_EQ(mp4.slot_time(1), 16'746'772u);
    EXPECT_EQ(mp4.slot_time(125'875), 2'108'000'000'000u);
    EXPECT_EQ(mp4.slot_time(125'875 * 100), 210'800'000'000'000u);
    EXPECT_EQ(gw::host::GifRecorder::slot_time(125'875), 4'216'000'000'000u);  // every second frame
    // The output name goes behind "file:", so that no name is an option or a protocol.
    VideoRecorder odd("-i http:x.mp4");
    EXPECT_EQ(odd.ffmpeg_arguments().back(), "file:-i http:x.mp4");
    EXPECT_EQ(odd.ffmpeg_arguments().front(), "ffmpeg");
}

// The frames a recording hands ffmpeg, in NUT: read back through a pipe, as the
// recorder feeds it, every frame comes out bit for bit at its own time, the timestamps
// as far apart as they come, and ffmpeg has nothing to say.
TEST(NutVideoStream, FfmpegReadsEveryFrameAtItsTimeExactly) {
    const std::uint8_t check[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(gw::host::NutVideoStream::crc(check, sizeof check), 0x89A1897Fu);  // 04C11DB7h from 0, unreflected

    ScratchDir dir("nut");
    const int width = 7, height = 3;  // rows of an odd length
    const gw::host::NutVideoStream nut(width, height, 2108, 125875);
    const std::uint64_t times[] = {0, 1, 2, 127, 128, 129, 5000, 1ull << 20, (1ull << 40) + 3};
    std::vector<std::uint8_t> file, pictures;
    nut.start(file);
    std::uint8_t value = 1;
    for (std::uint64_t t : times) {
        nut.frame_header(t, file);
        for (std::size_t i = 0; i < nut.frame_bytes(); ++i) pictures.push_back(value += 37);
        file.insert(file.end(), pictures.end() - std::ptrdiff_t(nut.frame_bytes()), pictures.end());
    }
    write_file(dir / "in.nut", file);
    const Ran probed = run_to_end({"sh", "-c",
                                   "ffprobe -v error -f nut -show_entries stream=time_base,codec_name,pix_fmt,width,height"
                                   " -show_entries packet=pts -of csv=p=0 pipe:0 < \"$0\"",
                                   (dir / "in.nut").string()});
    ASSERT_EQ(probed.status, 0) << probed.err;
    EXPECT_EQ(probed.err, "");
    std::string want;
    for (std::uint64_t t : times) want += std::to_string(t) + "\n";
    want += "rawvideo,7,3,bgr0,2108/125875\n";
    EXPECT_EQ(probed.out, want);
    const Ran decoded = run_to_end({"sh", "-c", "ffmpeg -v error -f nut -i pipe:0 -fps_mode passthrough -f rawvideo -pix_fmt bgr0 \"$1\" < \"$0\"",
                                    (dir / "in.nut").string(), (dir / "out.raw").string()});
    ASSERT_EQ(decoded.status, 0) << decoded.err;
    EXPECT_EQ(decoded.err, "");
    EXPECT_TRUE(read_bytes(dir / "out.raw") == pictures);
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

constexpr const char* kSlotRate = "125875/2108";

// The picture a player shows at `t` seconds: the video brought to one frame a slot
// first, so that a frame that lasts several slots is found at each of them.
Rgb frame_at(const fs::path& video, double t, const fs::path& out) {
    auto [status, text] =
        run_command({"ffmpeg", "-v", "error", "-y", "-i", "file:" + video.string(), "-vf",
                     std::string("fps=") + kSlotRate, "-ss", std::to_string(t), "-frames:v", "1", "file:" + out.string()});
    EXPECT_EQ(status, 0) << text;
    return read_rgb_png(out);
}

// The video's frames as stored: each one's time and how long it lasts, in the
// stream's time base, which `time_base` receives.
struct Stored {
    std::int64_t pts, duration;
};
std::vector<Stored> stored_frames(const fs::path& video, std::string& time_base) {
    auto [status, out] = run_command({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                                      "stream=time_base:packet=pts,duration", "-of", "csv=nk=0",
                                      "file:" + video.string()});
    EXPECT_EQ(status, 0) << out;
    std::vector<Stored> frames;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("stream,time_base=", 0) == 0) time_base = line.substr(17);
        Stored f{};
        if (std::sscanf(line.c_str(), "packet,pts=%" SCNd64 ",duration=%" SCNd64, &f.pts, &f.duration) == 2)
            frames.push_back(f);
    }
    return frames;
}

// The video decoded at one frame a slot, as a player shows it: a hash of each frame.
// By the fps filter, each frame exactly at its slots; or by ffmpeg's constant-rate
// output (-fps_mode cfr), which gives as many frames but may move the frame after a
// still stretch a slot early.
enum class SlotRate { filter, fps_mode_cfr };
std::vector<std::string> frames_at_the_slot_rate(const fs::path& video, SlotRate how = SlotRate::filter) {
    std::vector<std::string> argv = {"ffmpeg", "-v", "error", "-i", "file:" + video.string(), "-map", "0:v"};
    if (how == SlotRate::filter)
        argv.insert(argv.end(), {"-vf", std::string("fps=") + kSlotRate});
    else
        argv.insert(argv.end(), {"-fps_mode", "cfr", "-r", kSlotRate});
    argv.insert(argv.end(), {"-f", "framemd5", "-"});
    auto [status, out] = run_command(argv);
    EXPECT_EQ(status, 0) << out;
    std::vector<std::string> hashes;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#') hashes.push_back(line.substr(line.rfind(',') + 1));
    return hashes;
}

bool near_colour(std::uint32_t got, std::uint32_t want, int tolerance) {
    for (int shift : {16, 8, 0})
        if (std::abs(int((got >> shift) & 0xFF) - int((want >> shift) & 0xFF)) > tolerance) return false;
    return true;
}

class Recording : public ::testing::Test {
protected:
    Child::Env no_display() const { return {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"SDL_VIDEODRIVER", ""}}; }
    ScratchDir dir_{"record"};
};

TEST_F(Recording, AnMp4KeepsOneSizeAndTheSlotGridThroughModeChangesWithTheSound) {
    // A name that would be an option, with spaces, quotes and a colon in it.
    const fs::path video = dir_ / "-run 'one' \"two\" :3.mp4";
    auto [status, out] = run_command({GW_TEST_PROGRAMS, "modes", "--headless", "--record", video.string()});
    ASSERT_EQ(status, 0) << out;
    const double end = printed_number(out, "end") / 1e9;
    ASSERT_GT(end, 3.0);
    const Probe v = probe(video, "v:0");
    EXPECT_EQ(v.codec, "h264");
    EXPECT_EQ(v.width, 960);
    EXPECT_EQ(v.height, 720);
    EXPECT_EQ(v.rate, "125875/2108");
    // Every frame at a slot's time, a tick of 1/125,875 s being 2,108 to the slot; from
    // slot 0 to the last slot of the run, which lasts one slot, to the end.
    const long slots = long(end / kFrame) + 1;  // a slot for each frame time from 0 to the end
    std::string time_base;
    const std::vector<Stored> stored = stored_frames(video, time_base);
    EXPECT_EQ(time_base, "1/125875");
    ASSERT_FALSE(stored.empty());
    EXPECT_EQ(stored.front().pts, 0);
    EXPECT_EQ(stored.back().pts, (slots - 1) * 2108);
    EXPECT_EQ(stored.back().duration, 2108);
    for (std::size_t i = 0; i < stored.size(); ++i) {
        EXPECT_EQ(stored[i].pts % 2108, 0) << i;
        if (i > 0) EXPECT_EQ(stored[i].pts, stored[i - 1].pts + stored[i - 1].duration) << i;
    }
    EXPECT_NEAR(v.duration, slots * kFrame, 1e-5);
    // Decoded at the slot rate, a frame for each slot.
    EXPECT_EQ(long(frames_at_the_slot_rate(video, SlotRate::fps_mode_cfr).size()), slots);
    EXPECT_EQ(long(frames_at_the_slot_rate(video, SlotRate::filter).size()), slots);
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

// A frame that repeats the one before is not stored: the one before lasts longer. A
// still second holds no frame but the one that begins it (and the run's last, which
// ends the video); a stretch where every frame changes keeps every one, and played at
// the slot rate each slot shows its own picture.
TEST_F(Recording, AnMp4StoresAStillStretchOnceAndEveryFrameOfAMovingOne) {
    const fs::path video = dir_ / "motion.mp4";
    auto [status, out] = run_command({GW_TEST_PROGRAMS, "motion", "--headless", "--record", video.string()});
    ASSERT_EQ(status, 0) << out;
    const double moving = printed_number(out, "moving") / 1e9, still = printed_number(out, "still") / 1e9,
                 end = printed_number(out, "end") / 1e9;
    ASSERT_GT(still - moving, 80 * kFrame);
    const long slots = long(end / kFrame) + 1;
    std::string time_base;
    const std::vector<Stored> stored = stored_frames(video, time_base);
    ASSERT_EQ(time_base, "1/125875");
    const std::vector<std::string> shown = frames_at_the_slot_rate(video);
    ASSERT_EQ(long(shown.size()), slots);

    struct Stretch {
        const char* what;
        double from, to;  // seconds
        bool moving;
    };
    const Stretch stretches[] = {
        {"the first still second, once the mode has settled", 0.5, moving - kFrame, false},
        {"the frames that change", moving, still, true},
        {"the last still second, before the last slot", still + 2 * kFrame, end - kFrame, false},
    };
    for (const Stretch& s : stretches) {
        const long first = long(std::ceil(s.from / kFrame)), last = long(s.to / kFrame);  // slots
        ASSERT_LT(first + 10, last) << s.what;
        long kept = 0;
        for (const Stored& f : stored) kept += f.pts / 2108 >= first && f.pts / 2108 <= last;
        EXPECT_EQ(kept, s.moving ? last - first + 1 : 0) << s.what;
        for (long k = first + 1; k <= last; ++k)
            EXPECT_EQ(shown[std::size_t(k)] != shown[std::size_t(k - 1)], s.moving) << s.what << ", slot " << k;
    }
    EXPECT_EQ(stored.back().pts / 2108, slots - 1);  // the last slot, stored although it repeats
    EXPECT_LT(long(stored.size()), slots / 2);
}

TEST_F(Recording, TheMp4sSoundIsTheSpeakers) {
    const fs::path video = dir_ / "tones.mp4", raw = dir_ / "tones.raw";
    auto [status, out] = run_command({GW_TEST_PROGRAMS, "tones", "--headless", "--record", video.string()});
    ASSERT_EQ(status, 0) << out;
    auto [decoded, text] = run_command({"ffmpeg", "-v", "error", "-y", "-i", video.string(), "-f", "s16le", "-ac", "1",
                                        "-ar", "48000", raw.string()});
    ASSERT_EQ(decoded, 0) << text;
    const auto tones = find_tones(read_raw_samples(raw), 48000);
    ASSERT_EQ(tones.size(), 5u);
    const double want[] = {261, 106, 203, 300, 397};
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(tones[i].hz, want[i], want[i] * 0.005) << i;
    // In step with the picture: the first tone starts where the program started it
    // (AAC's own delay of a frame of 1,024 samples at most aside).
    EXPECT_NEAR(tones[0].start, printed_number(out, "tone") / 1e9, 0.03);
}

TEST_F(Recording, AGifIsLosslessAtHalfTheRate) {
    const fs::path gif = dir_ / "run.gif", shot = dir_ / "shot.png";
    auto [status, out] = run_command(
        {GW_TEST_PROGRAMS, "modes", "--headless", "--record", gif.string(), "--screenshot", "0.8=" + shot.string()});
    ASSERT_EQ(status, 0) << out;
    const double end = printed_number(out, "end") / 1e9;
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
// Out of descriptors after the picture's pipe is made, before the sound's: the first
// pipe is closed again and the file left unmade. In a child, with room for two more
// descriptors, so that the picture's pipe is the one made.
TEST_F(Recording, APipeThatCannotBeMadeLeavesNoneOpen) {
    const std::string video = dir_.path("v.mp4");
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const int lowest = dup(0);
        close(lowest);
        if (lowest < 0 || fcntl(lowest + 1, F_GETFD) != -1) _exit(3);  // no room to arrange it
        const rlimit room{rlim_t(lowest + 2), rlim_t(lowest + 2)};
        if (setrlimit(RLIMIT_NOFILE, &room) != 0) _exit(3);
        {
            VideoRecorder r(video);
            if (r.prepare()) _exit(4);
        }
        const bool open = fcntl(lowest, F_GETFD) != -1 || fcntl(lowest + 1, F_GETFD) != -1;
        _exit(open ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: a pipe left open; 3: no room to arrange it; 4: it started";
    EXPECT_TRUE(fs::is_empty(dir_ / ""));
}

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

// An ffmpeg that takes nothing and never ends (a stand-in on the PATH) never holds the
// run: a stop asked for ends it at once, by that signal; left alone, the run gives the
// video up after 30 s of wall time in one line and ends with status 1. Either way
// nothing is left behind, and the stand-in is stopped too.
TEST_F(Recording, AnEncoderThatTakesNothingNeverHoldsTheRun) {
    const fs::path bin = dir_ / "bin";
    fs::create_directories(bin);
    write_file(bin / "ffmpeg", "#!/bin/sh\necho $$ > \"$GW_FAKE_PID\"\nexec sleep 600\n");
    fs::permissions(bin / "ffmpeg", fs::perms(0755));
    struct Case {
        std::string program;
        int stop_signal;  // sent once the program is ready; 0 for none
        double within;    // seconds of wall time, at most
        int status;       // -1: ended by the signal
        bool says_why;
    };
    const Case cases[] = {
        {"forever", SIGINT, 10, -1, false},
        {"forever", SIGTERM, 10, -1, false},
        {"picture", 0, 90, 1, true},
    };
    int k = 0;
    for (const Case& c : cases) {
        const fs::path out = dir_ / ("run" + std::to_string(++k)), video = out / "video.mp4";
        const fs::path pid_file = dir_ / ("ffmpeg" + std::to_string(k) + ".pid");
        fs::create_directories(out);
        Child::Env env = no_display();
        env.push_back({"PATH", bin.string() + ":" + std::getenv("PATH")});
        env.push_back({"GW_FAKE_PID", pid_file.string()});
        const auto started = std::chrono::steady_clock::now();
        Child run({GW_TEST_PROGRAMS, c.program, "--headless", "--key-at", "2", "--record", video.string()}, env);
        ASSERT_TRUE(run.wait_for("ready", 60)) << c.program;
        if (c.stop_signal) kill(run.pid(), c.stop_signal);
        const auto status = run.wait(120);
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        ASSERT_TRUE(status) << c.program;
        EXPECT_EQ(*status, c.status) << c.program << ": " << run.err();
        EXPECT_EQ(run.signal(), c.stop_signal) << c.program;
        EXPECT_LT(took, c.within) << c.program;
        if (!c.stop_signal) EXPECT_GT(took, 29.0);
        EXPECT_EQ(run.err(), c.says_why ? "picture: --record: ffmpeg has taken nothing for 30 s; " + video.string() +
                                              " is given up\n"
                                        : "")
            << c.program;
        EXPECT_TRUE(fs::is_empty(out)) << c.program;
        const pid_t fake = pid_t(std::stol(read_file(pid_file)));
        bool gone = false;
        for (int i = 0; i < 100 && !gone; ++i) {
            gone = kill(fake, 0) != 0 && errno == ESRCH;
            if (!gone) usleep(20'000);
        }
        EXPECT_TRUE(gone) << c.program << ": the stand-in still runs";
    }
}

// ------------------------------------------------------------ contact sheet

TEST(ContactSheetLabels, TheTimeAtTheRightNumberAndNameAtTheLeftOfTheFirst) {
    struct Case {
        int number;
        std::string name;
        int column;
        std::uint64_t time_ns;
        std::string want;
    };
    const Case cases[] = {
        {1, "welcome", 0, 5'531'179'000, "01 welcome" + std::string(24, ' ') + "5.53 s"},
        {12, "a\tb\xC3\xA9", 0, 0, "12 a?b??" + std::string(26, ' ') + "0.00 s"},
        {3, std::string(60, 'x'), 0, 124'055'078'000, "03 " + std::string(27, 'x') + "~ 124.06 s"},
        {4, std::string(30, 'y'), 0, 1'000'000'000, "04 " + std::string(30, 'y') + " 1.00 s"},
        {4, "welcome", 2, 12'345'000'000, std::string(33, ' ') + "12.35 s"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ContactSheet::label(c.number, c.name, c.column, c.time_ns), c.want) << c.name;
        EXPECT_EQ(c.want.size(), 40u) << c.want;  // the cell's width in 8-pixel characters
    }
}

// The sheet's geometry: cells of 320 x 240 with a label line below, four to a row.
constexpr int kPitchX = ContactSheet::kCellWidth + ContactSheet::kMargin;
constexpr int kPitchY = ContactSheet::kCellHeight + ContactSheet::kLabelHeight + ContactSheet::kMargin;
int cell_x(int column) { return ContactSheet::kMargin + column * kPitchX; }
int cell_y(int row) { return ContactSheet::kMargin + row * kPitchY; }

// A label read back from the sheet, glyph by glyph in the BIOS's 8 x 8 font: a cell
// that is no glyph exactly, in ink on the background, reads as '\x7f'.
std::string read_label(const Rgb& s, int row, int column) {
    const int x0 = cell_x(column), y0 = cell_y(row) + ContactSheet::kCellHeight + (ContactSheet::kLabelHeight - 8) / 2;
    std::string text;
    for (int i = 0; i < ContactSheet::kCellWidth / 8; ++i) {
        char found = '\x7f';
        for (int ch = 32; ch < 127 && found == '\x7f'; ++ch) {
            bool same = true;
            for (int r = 0; r < 8 && same; ++r)
                for (int b = 0; b < 8 && same; ++b) {
                    const bool ink = pc::rom::font_8x8[8 * ch + r] & (0x80 >> b);
                    same = s.at(x0 + 8 * i + b, y0 + r) == (ink ? ContactSheet::kInk : ContactSheet::kBackground);
                }
            if (same) found = char(ch);
        }
        text += found;
    }
    return text;
}

// The time a label gives, in seconds; -1 when it gives none.
double label_time(const std::string& label) {
    const auto end = label.rfind(" s");
    const auto start = label.rfind(' ', end == std::string::npos ? 0 : end - 1);
    if (end == std::string::npos || start == std::string::npos) return -1;
    return std::stod(label.substr(start + 1, end - start - 1));
}

TEST_F(Recording, TheContactSheetEndsEachRowWithTheFrameShownAtItsCheckpoint) {
    const fs::path sheet = dir_ / "sheet.png";
    auto [status, out] = run_command({GW_TEST_PROGRAMS, "sheet", "--headless", "--contact-sheet", sheet.string()});
    ASSERT_EQ(status, 0) << out;
    const Rgb s = read_rgb_png(sheet);
    // Four rows (three checkpoints and the exit) of four.
    ASSERT_EQ(s.width, ContactSheet::kMargin + 4 * kPitchX);
    ASSERT_EQ(s.height, ContactSheet::kMargin + 4 * kPitchY);
    // Red was shown at the first checkpoint and still at the second (blue was drawn
    // but no frame had shown it yet); blue at the third and at the exit.
    const std::uint32_t want[] = {0xFF0000, 0xFF0000, 0x0000FF, 0x0000FF};
    const std::string names[] = {"first", "not shown yet", "a name much too long for its cell, and \x01 odd", "exit"};
    for (int r = 0; r < 4; ++r) {
        const int x0 = cell_x(3), y0 = cell_y(r);
        EXPECT_EQ(s.at(x0 + 1, y0 + 1), want[r]) << r;
        EXPECT_EQ(s.at(x0 + 318, y0 + 238), want[r]) << r;
        // The labels, pixel for pixel: the first with the row's number and name, each
        // with the time its picture was shown.
        for (int c = 0; c < 4; ++c) {
            const std::string label = read_label(s, r, c);
            const double t = label_time(label);
            EXPECT_GT(t, 0.05) << label;
            EXPECT_LT(t, 1.0) << label;
            EXPECT_EQ(label, ContactSheet::label(r + 1, names[r], c, std::uint64_t(t * 1e9))) << label;
        }
    }
}

// Each row samples its stretch of the run: the pictures shown a quarter, a half, three
// quarters of the way through it and at its end. Two stretches of four colours, each
// colour shown for a second around one of those moments, then the end of the run.
TEST_F(Recording, EachRowOfTheSheetSamplesItsStretchEvenly) {
    const fs::path sheet = dir_ / "sheet.png";
    auto [status, out] = run_command({GW_TEST_PROGRAMS, "stretches", "--headless", "--contact-sheet", sheet.string()});
    ASSERT_EQ(status, 0) << out;
    const Rgb s = read_rgb_png(sheet);
    ASSERT_EQ(s.height, ContactSheet::kMargin + 3 * kPitchY);
    const std::uint32_t want[3][4] = {{0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF},
                                      {0xFFFF00, 0x00FFFF, 0xFF00FF, 0xFFFFFF},
                                      {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF}};  // the run's end: no time at all
    const double stretch = 72 * 65536 / 1193182.0;  // 72 ticks, and the drawing before the first
    double from = 0;
    for (int r = 0; r < 3; ++r) {
        // A stretch ends at its checkpoint: the last picture is the one shown then.
        const double to = label_time(read_label(s, r, 3));
        if (r < 2) EXPECT_NEAR(to - from, stretch, r == 0 ? 0.3 : 0.02) << read_label(s, r, 3);
        for (int c = 0; c < 4; ++c) {
            EXPECT_EQ(s.at(cell_x(c) + 160, cell_y(r) + 120), want[r][c]) << "row " << r << ", column " << c;
            // Shown at the moment sampled or before it, by a sixteenth of the stretch at most.
            const double at = from + (to - from) * (c + 1) / 4;
            const double t = label_time(read_label(s, r, c));
            EXPECT_LE(t, at + 0.01) << read_label(s, r, c);
            EXPECT_GT(t, at - (to - from) / 16 - 0.02) << read_label(s, r, c);
        }
        from = to;
    }
}

// The moments sampled fall exactly on frames or between them: at a quarter, a half or
// three quarters of a stretch the picture is the frame shown at that moment, the one
// at it when a frame falls on it, else the last before it, never the next one.
TEST_F(Recording, TheSheetTakesTheFrameShownAtEachQuarterPoint) {
    struct Stretch {
        std::vector<std::uint64_t> frames;  // their times, in ns; frame i is all one colour
        std::uint64_t checkpoint;
        std::array<int, 4> shown;  // the frame each column shows
    };
    const Stretch stretches[] = {
        {{0, 250, 500, 750}, 1000, {1, 2, 3, 3}},        // on the quarter points: taken, not the next
        {{1000, 1300, 1600, 1900}, 2000, {0, 1, 2, 3}},  // between them: the last before
        {{2000, 2249, 2251, 2500, 2501, 2749, 2751}, 3000, {1, 3, 5, 6}},  // one ns either side
    };
    const fs::path path = dir_ / "sheet.png";
    ContactSheet sheet(path.string());
    ASSERT_TRUE(sheet.prepare());
    auto colour = [](int stretch, int frame) {
        return 0x102030u * std::uint32_t(stretch + 1) + 0x0F0000u * std::uint32_t(frame);
    };
    std::vector<std::uint32_t> pixels(320 * 240);
    for (int r = 0; r < int(std::size(stretches)); ++r) {
        for (int i = 0; i < int(stretches[r].frames.size()); ++i) {
            std::fill(pixels.begin(), pixels.end(), colour(r, i));
            pc::Frame f;
            f.width = 320, f.height = 240, f.pixels = pixels.data(), f.time_ns = stretches[r].frames[std::size_t(i)];
            sheet.frame(f);
        }
        sheet.checkpoint("stretch " + std::to_string(r), stretches[r].checkpoint);
    }
    ASSERT_TRUE(sheet.finish());
    const Rgb s = read_rgb_png(path);
    ASSERT_EQ(s.height, ContactSheet::kMargin + int(std::size(stretches)) * kPitchY);
    for (int r = 0; r < int(std::size(stretches)); ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(s.at(cell_x(c) + 160, cell_y(r) + 120), colour(r, stretches[r].shown[std::size_t(c)]))
                << "stretch " << r << ", column " << c;
}

// However many checkpoints a run marks, the sheet holds its first kMostRows, says once
// that the rest are left out, and keeps memory bounded.
TEST_F(Recording, TheSheetHoldsAtMostItsRowsInBoundedMemory) {
    long rss[2] = {0, 0};
    const int checkpoints[2] = {70, 2000};
    for (int i = 0; i < 2; ++i) {
        const fs::path sheet = dir_ / ("sheet-" + std::to_string(i) + ".png");
        // Under the address sanitizer, what is freed is held back for a while (256 MB by
        // default), which each checkpoint's few kilobytes of state would fill: held
        // back little, the peak is what the run keeps.
        Child::Env env = no_display();
        const char* asan = std::getenv("ASAN_OPTIONS");
        env.push_back({"ASAN_OPTIONS", std::string(asan ? asan : "") + ":quarantine_size_mb=4"});
        env.push_back({"GW_PEAK_MEMORY", "1"});
        Child run({GW_TEST_PROGRAMS, "checkpoints", std::to_string(checkpoints[i]), "--headless", "--contact-sheet",
                   sheet.string()},
                  env);
        ASSERT_EQ(run.wait(300), 0) << run.err();
        rss[i] = peak_memory_kb(run.out());
        ASSERT_GT(rss[i], 0) << run.out();
        EXPECT_EQ(run.err(), "checkpoints: --contact-sheet: the sheet holds 64 rows; checkpoint 65 ('65') and those "
                             "after it are left out\n");
        const Rgb s = read_rgb_png(sheet);
        ASSERT_EQ(s.height, ContactSheet::kMargin + ContactSheet::kMostRows * kPitchY);
        EXPECT_EQ(read_label(s, 63, 0).substr(0, 6), "64 64 ");
    }
    // 2,000 pictures of 320 x 240 would be 600 MB in 32 bits, 150 MB in 8.
    EXPECT_LT(rss[1] - rss[0], 16 * 1024) << "peak memory " << rss[0] << " KB for 70 checkpoints, " << rss[1]
                                          << " KB for 2,000";
}

// A sheet of many rows made straight from frames, against the sheet built here pixel
// by pixel: each row's pieces in their place whatever thread made them, the cells
// those frames' pictures (one row's frames at half the size, scaled), the labels, the
// background; and the same file from one, two and four threads.
std::uint32_t sheet_frame_pixel(int row, int index, int x, int y) {
    std::uint32_t h = std::uint32_t(x / 3) * 2654435761u ^ std::uint32_t(y / 2 + 1000 * row) * 40503u ^ std::uint32_t(index);
    h ^= h >> 15;
    return (h * 2246822519u) & 0xE0E0E0;
}

TEST(ContactSheetPieces, ManyRowsComeOutAsTheirFramesFromAnyNumberOfThreads) {
    constexpr int kRows = 19, kShown = 8, kHalfRow = 7;
    constexpr std::uint64_t kStep = 50'000'000;
    ScratchDir d("sheet-pieces");
    std::string files[3];
    const int threads[3] = {1, 2, 4};
    for (int t = 0; t < 3; ++t) {
        const fs::path path = d / ("sheet" + std::to_string(threads[t]) + ".png");
        ContactSheet sheet(path.string(), threads[t]);
        ASSERT_TRUE(sheet.prepare());
        std::uint64_t now = 0;
        for (int r = 0; r < kRows; ++r) {
            const int w = r == kHalfRow ? 160 : 320, h = r == kHalfRow ? 120 : 240;
            for (int i = 1; i <= kShown; ++i) {
                std::vector<std::uint32_t> px(std::size_t(w) * h);
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x) px[std::size_t(y) * w + x] = sheet_frame_pixel(r, i, x, y);
                pc::Frame f;
                f.width = w;
                f.height = h;
                f.pixels = px.data();
                f.time_ns = now += kStep;
                f.number = std::uint64_t(r * kShown + i);
                sheet.frame(f);
            }
            sheet.checkpoint("row " + std::to_string(r + 1), now);
        }
        ASSERT_TRUE(sheet.finish());
        files[t] = read_file(path);
    }
    EXPECT_TRUE(files[0] == files[1]) << "1 and 2 threads differ";
    EXPECT_TRUE(files[0] == files[2]) << "1 and 4 threads differ";

    const Rgb s = read_rgb_png(d / "sheet1.png");
    ASSERT_EQ(s.width, ContactSheet::kMargin + 4 * kPitchX);
    ASSERT_EQ(s.height, ContactSheet::kMargin + kRows * kPitchY);
    std::vector<std::uint32_t> want(std::size_t(s.width) * s.height, ContactSheet::kBackground);
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < 4; ++c) {
            // Frames shown a step apart, eight a row: at a quarter of the way the second.
            const int index = 2 * (c + 1);
            const int scale = r == kHalfRow ? 2 : 1;
            for (int y = 0; y < ContactSheet::kCellHeight; ++y)
                for (int x = 0; x < ContactSheet::kCellWidth; ++x)
                    want[std::size_t(cell_y(r) + y) * s.width + cell_x(c) + x] =
                        sheet_frame_pixel(r, index, x / scale, y / scale);
            const std::uint64_t shown = (std::uint64_t(r) * kShown + index) * kStep;
            const std::string text = ContactSheet::label(r + 1, "row " + std::to_string(r + 1), c, shown);
            const int y0 = cell_y(r) + ContactSheet::kCellHeight + (ContactSheet::kLabelHeight - 8) / 2;
            for (std::size_t i = 0; i < text.size(); ++i)
                for (int gy = 0; gy < 8; ++gy)
                    for (int b = 0; b < 8; ++b)
                        if (pc::rom::font_8x8[8 * std::uint8_t(text[i]) + gy] & (0x80 >> b))
                            want[std::size_t(y0 + gy) * s.width + cell_x(c) + 8 * int(i) + b] = ContactSheet::kInk;
        }
    std::size_t wrong = 0;
    int first_x = -1, first_y = -1;
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x)
            if (s.at(x, y) != want[std::size_t(y) * s.width + x] && wrong++ == 0) first_x = x, first_y = y;
    EXPECT_EQ(wrong, 0u) << "the first at " << first_x << ", " << first_y;
}

TEST(CompactPicture, KeepsEveryColourOfAPictureOfUpTo256AndTheNearestBeyond) {
    // 256 grey levels, then 44 colours a step of blue away from one of them.
    std::vector<std::uint32_t> px;
    for (std::uint32_t g = 0; g < 256; ++g) px.push_back(g * 0x010101u);
    for (std::uint32_t g = 0; g < 44; ++g) px.push_back(g * 0x010101u + 1);
    const auto p = gw::host::CompactPicture::from(px.data(), px.size(), 7);
    EXPECT_EQ(p.time_ns, 7u);
    for (std::size_t i = 0; i < 256; ++i) EXPECT_EQ(p.at(i), px[i]) << i;
    for (std::size_t i = 256; i < 300; ++i) EXPECT_EQ(p.at(i), px[i] - 1) << i;
}

}  // namespace
}  // namespace gwtest
