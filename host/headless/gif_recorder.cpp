#include "gif_recorder.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "contact_sheet.h"
#include "messages.h"
#include "record.h"
#include "wide.h"

namespace gw::host {

namespace {

// Written to the file once this much has been coded, and at the end.
constexpr std::size_t kWriteAt = 1u << 20;

int coding_threads(int wanted) {
    if (wanted >= 0) return std::min(wanted, 16);
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    const int usable = sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 2;
    // The run itself takes little beside the coding: on two cores both code.
    return usable <= 1 ? 0 : std::min(usable, 4);
}

}  // namespace

// One slot's image: the rectangle of the 320 x 240 picture that changed, as indices
// into its colours.
struct GifRecorder::Job {
    std::uint64_t number = 0;
    int x = 0, y = 0, width = 1, height = 1;
    CompactPicture picture;
    int colours = 1;
    int delay_cs = 0;
    std::vector<std::uint8_t> coded;  // the image as the file holds it
};

GifRecorder::GifRecorder(std::string path, int threads)
    : path_(path), out_(std::move(path)), threads_wanted_(coding_threads(threads)) {}

GifRecorder::~GifRecorder() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.clear();  // never finished: the file is not wanted
    }
    stop_threads();
    if (fd_ >= 0) close(fd_);
    if (sigpipe_saved_) sigaction(SIGPIPE, &old_sigpipe_, nullptr);
}

bool GifRecorder::wanted_for(const std::string& path) {
    if (path.size() < 4) return false;
    std::string tail = path.substr(path.size() - 4);
    for (char& c : tail) c = char(std::tolower(static_cast<unsigned char>(c)));
    return tail == ".gif";
}

std::uint64_t GifRecorder::slot_time(std::uint64_t k) {
    return std::uint64_t(pc::u128(k) * 2 * VideoRecorder::kRateDen * 1'000'000'000u / VideoRecorder::kRateNum);
}

std::uint64_t GifRecorder::shown_cs(std::uint64_t k) { return (slot_time(k) + 5'000'000) / 10'000'000; }

bool GifRecorder::prepare() {
    std::string error;
    if (!out_.open(error)) {
        say("--record: cannot write " + error);
        return false;
    }
    fd_ = open(out_.writing().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0) {
        const int err = errno;
        out_.discard();
        say("--record: cannot write " + path_ + ": " + std::strerror(err));
        return false;
    }
    // A pipe whose reader has gone must show as an error on write, not end the run.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigpipe_saved_ = sigaction(SIGPIPE, &ignore, &old_sigpipe_) == 0;
    gif_begin(pending_, kWidth * kScale, kHeight * kScale);
    // Where no thread can be started, the images are coded as they come.
    try {
        for (int i = 0; i < threads_wanted_; ++i) threads_.emplace_back([this] { work(); });
    } catch (const std::system_error&) {
    }
    return true;
}

void GifRecorder::frame(const pc::Frame& f) { show(f.pixels, f.width, f.height, f.time_ns); }

void GifRecorder::show(const std::uint32_t* pixels, int width, int height, std::uint64_t time_ns) {
    if (fd_ < 0 || failed_) return;
    emit_slots(time_ns, false);  // those slots showed the picture before this one
    held_.take(pixels, width, height);
}

bool GifRecorder::finish(const pc::Machine& m) { return end(m.now()); }

void GifRecorder::emit_slots(std::uint64_t t, bool inclusive) {
    while (!failed_ && (inclusive ? slot_time(next_slot_) <= t : slot_time(next_slot_) < t)) {
        submit(next_job());
        ++next_slot_;
    }
}

std::unique_ptr<GifRecorder::Job> GifRecorder::next_job() {
    auto job = std::make_unique<Job>();
    job->delay_cs = int(shown_cs(next_slot_ + 1) - shown_cs(next_slot_));
    const std::uint32_t* now = held_.data();
    const std::size_t row_bytes = sizeof(std::uint32_t) * kWidth;
    int y0 = 0, y1 = kHeight - 1, x0 = 0, x1 = kWidth - 1;
    if (have_shown_) {
        const std::uint32_t* was = shown_.data();
        auto same_row = [&](int y) { return std::memcmp(now + y * kWidth, was + y * kWidth, row_bytes) == 0; };
        while (y0 < kHeight && same_row(y0)) ++y0;
        if (y0 == kHeight) {  // the same picture: one pixel drawn over itself
            job->picture = CompactPicture::from(now, 1, 0);
            return job;
        }
        while (same_row(y1)) --y1;
        x0 = kWidth, x1 = -1;
        for (int y = y0; y <= y1; ++y) {
            const std::uint32_t *a = now + y * kWidth, *b = was + y * kWidth;
            for (int x = 0; x < x0; ++x)
                if (a[x] != b[x]) x0 = x;
            for (int x = kWidth - 1; x > x1; --x)
                if (a[x] != b[x]) x1 = x;
        }
    } else {
        shown_.resize(std::size_t(kWidth) * kHeight);
        have_shown_ = true;
    }
    job->x = x0, job->y = y0, job->width = x1 - x0 + 1, job->height = y1 - y0 + 1;
    std::vector<std::uint32_t> rect(std::size_t(job->width) * job->height);
    for (int y = y0; y <= y1; ++y) {
        const std::uint32_t* from = now + y * kWidth + x0;
        std::copy(from, from + job->width, rect.begin() + std::ptrdiff_t(y - y0) * job->width);
        std::copy(from, from + job->width, shown_.begin() + std::ptrdiff_t(y) * kWidth + x0);
    }
    job->picture = CompactPicture::from(rect.data(), rect.size(), 0);
    job->colours = 1 + *std::max_element(job->picture.pixels.begin(), job->picture.pixels.end());
    return job;
}

void GifRecorder::encode(Job& job, GifLzw& lzw) const {
    GifImage image;
    image.x = job.x * kScale;
    image.y = job.y * kScale;
    image.indices = {job.picture.pixels.data(), job.width, job.width, job.height, kScale};
    image.palette = job.picture.palette.data();
    image.colours = job.colours;
    image.delay_cs = job.delay_cs;
    gif_image(job.coded, image, lzw);
}

void GifRecorder::submit(std::unique_ptr<Job> job) {
    if (threads_.empty()) {
        encode(*job, lzw_);
        pending_.insert(pending_.end(), job->coded.begin(), job->coded.end());
        write_out(pending_, false);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        job->number = submitted_++;
        queue_.push_back(std::move(job));
    }
    work_ready_.notify_one();
    collect(false);
}

void GifRecorder::collect(bool wait_for_all) {
    // A few images ahead of the file at most: memory stays bounded, the threads busy.
    const std::uint64_t ahead = 2 * threads_.size() + 2;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        auto it = coded_.find(written_);
        if (it != coded_.end()) {
            std::vector<std::uint8_t> bytes = std::move(it->second);
            coded_.erase(it);
            ++written_;
            lock.unlock();
            pending_.insert(pending_.end(), bytes.begin(), bytes.end());
            write_out(pending_, false);
            lock.lock();
            continue;
        }
        const std::uint64_t waiting = submitted_ - written_;
        if (waiting == 0 || (!wait_for_all && waiting <= ahead)) return;
        image_ready_.wait(lock);
    }
}

void GifRecorder::work() {
    GifLzw lzw;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        work_ready_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (queue_.empty()) return;
        std::unique_ptr<Job> job = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();
        encode(*job, lzw);
        lock.lock();
        coded_[job->number] = std::move(job->coded);
        image_ready_.notify_all();
    }
}

void GifRecorder::stop_threads() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    work_ready_.notify_all();
    for (std::thread& t : threads_) t.join();
    threads_.clear();
}

void GifRecorder::write_out(std::vector<std::uint8_t>& bytes, bool all) {
    if (failed_) bytes.clear();
    if (bytes.empty() || (!all && bytes.size() < kWriteAt)) return;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += std::size_t(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd p{fd_, POLLOUT, 0};  // a pipe left non-blocking by whoever made it
            poll(&p, 1, -1);
        } else {
            fail(n < 0 ? errno : ENOSPC);
            break;
        }
    }
    bytes.clear();
}

void GifRecorder::fail(int err) {
    if (failed_) return;
    failed_ = true;
    say("--record: cannot write " + path_ + ": " + std::strerror(err));
}

bool GifRecorder::end(std::uint64_t time_ns) {
    if (fd_ < 0) return false;
    emit_slots(time_ns, true);
    if (!threads_.empty()) collect(true);
    stop_threads();
    gif_end(pending_);
    write_out(pending_, true);
    if (close(fd_) != 0) fail(errno);
    fd_ = -1;
    if (sigpipe_saved_) {
        sigaction(SIGPIPE, &old_sigpipe_, nullptr);
        sigpipe_saved_ = false;
    }
    if (!failed_) {
        std::string error;
        if (out_.commit(error)) return true;
        failed_ = true;
        say("--record: cannot write " + error);
    }
    out_.discard();
    return false;
}

}  // namespace gw::host
