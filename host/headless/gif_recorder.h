// A GIF of the run, written here (no sound): 960 x 720, each picture brought to
// 320 x 240 and shown three times as large with nearest neighbour, every colour as it
// was shown (the adapter never shows more than 256 at once, and each image carries
// its own colour table).
//
// The rate is every second slot of the library's mode's own, 25,175,000 / (2 x 800 x
// 527) = 29.86 Hz: delays come in hundredths of a second and a reader takes one shorter
// than two for a tenth. Slot k is one image, shown from slot_time(k) rounded to the
// hundredth, so the shown times never stray from the slots by more than 5 ms. An image
// holds only the rectangle that changed since the one before (a slot that repeats its
// picture, a single pixel), drawn over what was shown.
//
// Images are coded on threads beside the run (as many as the cores it may use, less
// one, up to four) and written in order, under a temporary name that the file takes when
// it is whole (output_file.h). A write that fails (a full disk) is said in one line.
#pragma once

#include <signal.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "gif_writer.h"
#include "output_file.h"
#include "picture.h"
#include "video_output.h"

namespace gw::host {

class GifRecorder : public VideoOutput {
public:
    // `threads`: coding threads beside the run; -1 for the cores' count less one (up to
    // four), 0 to code each image as it comes.
    explicit GifRecorder(std::string path, int threads = -1);
    ~GifRecorder() override;
    GifRecorder(const GifRecorder&) = delete;
    GifRecorder& operator=(const GifRecorder&) = delete;

    static bool wanted_for(const std::string& path);  // a name ending in .gif, any case

    bool prepare() override;
    void start(const pc::Machine&) override {}
    void frame(const pc::Frame& f) override;
    bool finish(const pc::Machine& m) override;
    std::uint64_t slots_written() const override { return next_slot_; }

    // A frame as the adapter hands it over at `time_ns`: what frame() and finish() do
    // with the machine's frames and its clock.
    void show(const std::uint32_t* pixels, int width, int height, std::uint64_t time_ns);
    bool end(std::uint64_t time_ns);

    static std::uint64_t slot_time(std::uint64_t k);
    // When slot k starts in the file, in hundredths of a second.
    static std::uint64_t shown_cs(std::uint64_t k);

    static constexpr int kWidth = 320, kHeight = 240, kScale = 3;

private:
    struct Job;
    void emit_slots(std::uint64_t t, bool inclusive);
    std::unique_ptr<Job> next_job();  // the held picture as the next slot's image
    void encode(Job& job, GifLzw& lzw) const;
    void submit(std::unique_ptr<Job> job);
    void collect(bool wait_for_all);  // writes what the threads have coded, in order
    void work();                      // a coding thread
    void stop_threads();
    void write_out(std::vector<std::uint8_t>& bytes, bool all);
    void fail(int err);

    std::string path_;
    OutputFile out_;
    int fd_ = -1;
    HeldPicture held_{kWidth, kHeight};
    std::vector<std::uint32_t> shown_;  // the picture the file shows so far
    bool have_shown_ = false;
    std::uint64_t next_slot_ = 0;
    std::vector<std::uint8_t> pending_;  // written when it grows large, and at the end
    GifLzw lzw_;                         // for images coded here
    bool failed_ = false;
    bool sigpipe_saved_ = false;
    struct sigaction old_sigpipe_ {};

    // The coding threads: jobs in, images out by number, written in that order.
    int threads_wanted_;
    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable work_ready_, image_ready_;
    std::deque<std::unique_ptr<Job>> queue_;
    std::map<std::uint64_t, std::vector<std::uint8_t>> coded_;
    std::uint64_t submitted_ = 0, written_ = 0;
    bool stopping_ = false;
};

}  // namespace gw::host
