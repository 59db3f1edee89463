// An MP4 of the run, made by ffmpeg: H.264 with the speaker's sound in AAC. (A name
// ending in .gif is written by the program itself: gif_recorder.h.)
//
// The video keeps one size and one grid of frame times whatever the adapter does (mode
// 13h, the text mode at the end): slot k of the video shows what was on the screen at
// the virtual moment slot_time(k), each frame brought to 320 x 240 and shown three times
// as large with nearest neighbour. The slots come at the library's mode's own rate,
// 25,175,000 / (800 x 527) = 59.71 Hz. An MP4 stores only the slots whose picture
// differs, bit for bit, from the slot's before (and always the first and the last): a
// frame lasts until the next one stored, each at its slot's time on a time base of
// 1/125,875 s (2,108 to the slot), and the last one to the end of the run. Played, or
// decoded at the slot rate, every slot shows its picture; a still screen costs the
// encoder nothing.
//
// ffmpeg runs as a child process with an argument vector (no shell), the output name
// behind "file:" so that no name is taken for an option or another protocol; it writes
// under a temporary name, given the file's own when the video is whole. Frames (in NUT,
// which carries each one's time) and sound reach it through two pipes, fed together so that neither waits on the other; its
// messages come back through a third, read as the run goes: a line there means it has
// failed (a full disk, say), and it is stopped at once rather than waited on.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host_link.h"
#include "machine.h"
#include "nut_stream.h"
#include "output_file.h"
#include "picture.h"
#include "render.h"

namespace gw::host {

class VideoRecorder {
public:
    explicit VideoRecorder(std::string path);
    ~VideoRecorder();
    VideoRecorder(const VideoRecorder&) = delete;
    VideoRecorder& operator=(const VideoRecorder&) = delete;

    // Starts ffmpeg. False, with one line on standard error, when it is not installed
    // or the file cannot be written.
    bool prepare();
    void start(const pc::Machine& m);  // the sound comes from this machine's speaker
    void frame(const pc::Frame& f);    // every frame the adapter hands over
    bool finish(const pc::Machine& m);  // the rest of the run, then waits for ffmpeg

    std::uint64_t slot_time(std::uint64_t k) const;
    std::vector<std::string> ffmpeg_arguments() const;
    // Starts ffmpeg reading the frames from video_in and the sound from audio_in (-1:
    // none), its messages to errors_out (-1: none); posix_spawnp's result.
    int spawn_ffmpeg(int video_in, int audio_in, int errors_out, pid_t& pid) const;
    std::uint64_t slots_written() const { return next_slot_; }

    static constexpr int kWidth = 320, kHeight = 240, kScale = 3, kAudioRate = 48000;
    static constexpr std::uint64_t kRateNum = 25'175'000, kRateDen = 800 * 527;

private:
    struct Outlet {
        int fd = -1;
        std::vector<std::uint8_t> pending;
        std::size_t sent = 0;  // of `pending`
        std::size_t left() const { return pending.size() - sent; }
    };
    void emit_slots(std::uint64_t t, bool inclusive);
    void keep_slot(std::uint64_t k);  // MP4: slot k's frame, unless it repeats the one before
    void send_frame(std::uint64_t k, const std::uint32_t* pixels);
    void sound_until(std::uint64_t t);
    void push(Outlet& o, const void* data, std::size_t n);
    bool write_some(Outlet& o);
    void drain(std::size_t limit);
    using Clock = std::chrono::steady_clock;
    bool stalled(Clock::time_point since, Clock::duration after_stop, const char* what);
    void give_up();  // ffmpeg stopped, its pipes closed
    void close_outlets();
    bool read_errors();  // true once ffmpeg has failed
    std::string ffmpeg_complaint() const;
    void fail(const std::string& why);  // says why, once

    std::string path_;
    OutputFile out_;
    HeldPicture held_{kWidth, kHeight};
    std::uint64_t next_slot_ = 0;
    // MP4: the frames go to ffmpeg in NUT, only those that differ from the one before.
    NutVideoStream nut_;
    std::vector<std::uint32_t> shown_;  // the picture of the last frame sent
    std::optional<std::uint64_t> shown_slot_;  // its slot
    bool fresh_ = false;  // a frame taken since the last slot
    std::vector<std::uint8_t> frame_head_;
    std::unique_ptr<pc::SpeakerRenderer> sound_;
    std::vector<std::int16_t> samples_;
    Outlet video_, audio_;
    pid_t child_ = -1;
    int errors_fd_ = -1;   // ffmpeg's standard output and error
    std::string errors_;   // what came through it
    Clock::time_point took_at_{};  // when ffmpeg last took data or said something
    bool broken_ = false;  // ffmpeg stopped reading
    bool failed_ = false;  // and that has been said
    bool sigpipe_saved_ = false;
    struct sigaction old_sigpipe_ {};
};

}  // namespace gw::host
