#include "record.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <utility>

#include "messages.h"
#include "wide.h"

extern char** environ;

namespace gw::host {

namespace {

// x264 takes a thread and a half for each core and then waits on them: on a loaded
// machine four make the same file in two thirds of the time and half the memory, and
// where the run may use only one or two cores, as many as it has.
int encoder_threads() {
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    const int usable = sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 4;
    return std::clamp(usable, 1, 4);
}

// Pipe ends well above the descriptors the child is given (3 and 4), closed on exec.
int high_fd(int fd) {
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 10);
    close(fd);
    return moved;
}

// How much may wait in memory for ffmpeg before the run waits for it instead.
constexpr std::size_t kPendingLimit = 8u << 20;

// How long ffmpeg may take nothing, while the run waits on it, before the video is
// given up: far beyond any pause of a working encoder. Once a stop has been asked for,
// a second (an encoder that takes nothing then is not going to); and to finish the
// file once its input has ended, a few.
constexpr auto kStall = std::chrono::seconds(30);
constexpr auto kStallAfterStop = std::chrono::seconds(1);
constexpr auto kFinishAfterStop = std::chrono::seconds(5);
constexpr int kWaitSliceMs = 100;

// One slot as a fraction in lowest terms (NUT takes no other): 2108/125875 s.
std::pair<std::uint64_t, std::uint64_t> slot_fraction() {
    const std::uint64_t num = VideoRecorder::kRateDen, den = VideoRecorder::kRateNum;
    const std::uint64_t g = std::gcd(num, den);
    return {num / g, den / g};
}

}  // namespace

VideoRecorder::VideoRecorder(std::string path)
    : path_(path),
      out_(std::move(path)),
      nut_(kWidth, kHeight, slot_fraction().first, slot_fraction().second),
      shown_(std::size_t(kWidth) * kHeight, 0) {}

VideoRecorder::~VideoRecorder() {
    close_outlets();
    if (child_ > 0) {
        // Never finished: the video is not wanted.
        kill(child_, SIGKILL);
        int status = 0;
        waitpid(child_, &status, 0);
        keep_child(0);
    }
    if (errors_fd_ >= 0) close(errors_fd_);
    if (sigpipe_saved_) sigaction(SIGPIPE, &old_sigpipe_, nullptr);
}

std::uint64_t VideoRecorder::slot_time(std::uint64_t k) const {
    return std::uint64_t(pc::u128(k) * kRateDen * 1'000'000'000u / kRateNum);
}

std::vector<std::string> VideoRecorder::ffmpeg_arguments() const {
    const auto [slot_num, slot_den] = slot_fraction();
    const std::string slot = std::to_string(slot_num) + "/" + std::to_string(slot_den);
    const std::string scaled = "scale=" + std::to_string(kWidth * kScale) + ":" +
                               std::to_string(kHeight * kScale) + ":flags=neighbor";
    std::vector<std::string> a = {"ffmpeg", "-hide_banner", "-nostdin", "-loglevel", "error", "-y"};
    // NUT: every frame with its slot's number on a time base of one slot.
    a.insert(a.end(), {"-f", "nut", "-thread_queue_size", "64", "-probesize", "32", "-analyzeduration", "0", "-i",
                       "pipe:3"});
    a.insert(a.end(), {"-f", "s16le", "-ar", std::to_string(kAudioRate), "-ac", "1", "-thread_queue_size", "512",
                       "-probesize", "32", "-analyzeduration", "0", "-i", "pipe:4", "-map", "0:v", "-map", "1:a",
                       "-vf", scaled, "-filter_threads", "1",
                       // Each frame keeps its time: no repeats put back in, the slot as
                       // the time base (the MP4's ticks are then 1/125,875 s).
                       "-fps_mode:v", "passthrough", "-enc_time_base:v", slot,
                       // No frames stored out of order: their decoding times would lag
                       // their showing times by as much as a still stretch lasts, and the
                       // track would end that much before the run.
                       "-c:v", "libx264", "-bf", "0", "-threads", std::to_string(encoder_threads()), "-preset",
                       "veryfast", "-crf", "18", "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "128k", "-movflags",
                       "+faststart", "-f", "mp4"});
    a.push_back("file:" + out_.writing());
    return a;
}

int VideoRecorder::spawn_ffmpeg(int video_in, int audio_in, int errors_out, pid_t& pid) const {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (errors_out >= 0) {
        posix_spawn_file_actions_adddup2(&actions, errors_out, 1);
        posix_spawn_file_actions_adddup2(&actions, errors_out, 2);
    }
    posix_spawn_file_actions_adddup2(&actions, video_in, 3);
    if (audio_in >= 0) posix_spawn_file_actions_adddup2(&actions, audio_in, 4);

    std::vector<std::string> args = ffmpeg_arguments();
    std::vector<char*> argv;
    for (std::string& s : args) argv.push_back(s.data());
    argv.push_back(nullptr);
    // ffmpeg gets a process group of its own: Ctrl+C in the terminal is for the run,
    // which then ends the video itself (a window run finishes it; a headless one that
    // is stopped closes the pipes, and ffmpeg finishes what it has).
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGINT);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF);
    const int rc = posix_spawnp(&pid, "ffmpeg", &actions, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    return rc;
}

bool VideoRecorder::prepare() {
    // The file must be writable before the run is worth starting; ffmpeg writes it
    // under a name of its own, given the file's name once it is whole.
    std::string error;
    if (!out_.open(error)) {
        say("--record: cannot write " + error);
        return false;
    }

    int vpipe[2] = {-1, -1}, apipe[2] = {-1, -1};
    if (pipe2(vpipe, O_CLOEXEC) != 0 || pipe2(apipe, O_CLOEXEC) != 0) {
        const int err = errno;
        for (int fd : vpipe)  // made when only the sound's pipe failed
            if (fd >= 0) close(fd);
        say(std::string("--record: cannot make a pipe: ") + std::strerror(err));
        return false;
    }
    for (int* fd : {&vpipe[0], &vpipe[1], &apipe[0], &apipe[1]})
        if (*fd >= 0) *fd = high_fd(*fd);
    // ffmpeg's own messages come back through a pipe, read as the run goes: at
    // "-loglevel error" a line there means it has failed, and it may then wait on
    // one input while the run waits on the other.
    int epipe[2] = {-1, -1};
    if (pipe2(epipe, O_CLOEXEC) == 0) {
        epipe[0] = high_fd(epipe[0]);
        epipe[1] = high_fd(epipe[1]);
        errors_fd_ = epipe[0];
        fcntl(errors_fd_, F_SETFL, fcntl(errors_fd_, F_GETFL) | O_NONBLOCK);
    }

    pid_t pid = -1;
    const int rc = spawn_ffmpeg(vpipe[0], apipe[0], epipe[1], pid);
    for (int fd : {vpipe[0], apipe[0], epipe[1]})
        if (fd >= 0) close(fd);
    if (rc != 0) {
        for (int fd : {vpipe[1], apipe[1]})
            if (fd >= 0) close(fd);
        out_.discard();
        if (rc == ENOENT)
            say("--record: ffmpeg is not installed (not found on the PATH); it is needed to make " + path_);
        else
            say(std::string("--record: cannot start ffmpeg: ") + std::strerror(rc));
        return false;
    }
    child_ = pid;
    keep_child(pid);
    took_at_ = Clock::now();
    video_.fd = vpipe[1];
    audio_.fd = apipe[1];
    for (int fd : {video_.fd, audio_.fd})
        if (fd >= 0) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    // A few frames in the pipe rather than a fifth of one: ffmpeg and the run take
    // turns far less often. Where the system allows less, the pipe keeps its size.
    if (video_.fd >= 0) fcntl(video_.fd, F_SETPIPE_SZ, 1 << 20);
    // A child that stops reading must show as an error on write, not end the run.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigpipe_saved_ = sigaction(SIGPIPE, &ignore, &old_sigpipe_) == 0;
    std::vector<std::uint8_t> head;
    nut_.start(head);
    push(video_, head.data(), head.size());
    return true;
}

void VideoRecorder::start(const pc::Machine& m) {
    sound_ = std::make_unique<pc::SpeakerRenderer>(const_cast<pc::Machine&>(m).speaker(), kAudioRate);
}

void VideoRecorder::frame(const pc::Frame& f) {
    if (child_ < 0 || broken_) return;
    if (read_errors()) return;
    emit_slots(f.time_ns, false);  // those slots showed the frame before this one
    held_.take(f.pixels, f.width, f.height);
    fresh_ = true;
    sound_until(f.time_ns);
    drain(kPendingLimit);
}

void VideoRecorder::emit_slots(std::uint64_t t, bool inclusive) {
    while (inclusive ? slot_time(next_slot_) <= t : slot_time(next_slot_) < t) {
        keep_slot(next_slot_);
        ++next_slot_;
    }
}

// A slot showing what the one before showed, bit for bit, is left out: the frame
// before lasts until the next one's time. Only a picture taken since the last slot can
// differ, and it is compared then.
void VideoRecorder::keep_slot(std::uint64_t k) {
    const std::size_t bytes = nut_.frame_bytes();
    const bool changed = fresh_ && std::memcmp(held_.data(), shown_.data(), bytes) != 0;
    fresh_ = false;
    if (shown_slot_ && !changed) return;
    std::memcpy(shown_.data(), held_.data(), bytes);
    send_frame(k, shown_.data());
}

void VideoRecorder::send_frame(std::uint64_t k, const std::uint32_t* pixels) {
    frame_head_.clear();
    nut_.frame_header(k, frame_head_);
    push(video_, frame_head_.data(), frame_head_.size());
    push(video_, pixels, nut_.frame_bytes());
    shown_slot_ = k;
}

void VideoRecorder::sound_until(std::uint64_t t) {
    if (!sound_) return;
    samples_.clear();
    sound_->render_until(t, samples_);
    if (!samples_.empty()) push(audio_, samples_.data(), samples_.size() * sizeof samples_[0]);
}

void VideoRecorder::push(Outlet& o, const void* data, std::size_t n) {
    if (broken_ || o.fd < 0) return;
    if (o.sent == o.pending.size()) {
        o.pending.clear();
        o.sent = 0;
    }
    const auto* p = static_cast<const std::uint8_t*>(data);
    o.pending.insert(o.pending.end(), p, p + n);
    write_some(o);
}

// Writes what the pipe takes now; false once ffmpeg has gone.
bool VideoRecorder::write_some(Outlet& o) {
    while (o.left() > 0) {
        const ssize_t n = write(o.fd, o.pending.data() + o.sent, o.left());
        if (n > 0) {
            o.sent += std::size_t(n);
            took_at_ = Clock::now();
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        broken_ = true;
        return false;
    }
    if (o.sent > (1u << 20) && o.sent * 2 > o.pending.size()) {
        o.pending.erase(o.pending.begin(), o.pending.begin() + std::ptrdiff_t(o.sent));
        o.sent = 0;
    }
    return true;
}

void VideoRecorder::drain(std::size_t limit) {
    // Wait on both pipes at once: ffmpeg reads whichever of its inputs it needs next,
    // and both always hold the run up to about the same moment.
    const Clock::time_point since = Clock::now();
    while (!broken_ && video_.left() + audio_.left() > limit) {
        pollfd fds[3];
        Outlet* outs[3];
        int n = 0;
        for (Outlet* o : {&video_, &audio_}) {
            if (o->fd < 0 || o->left() == 0) continue;
            fds[n] = {o->fd, POLLOUT, 0};
            outs[n++] = o;
        }
        if (errors_fd_ >= 0) {
            fds[n] = {errors_fd_, POLLIN, 0};
            outs[n++] = nullptr;
        }
        if (poll(fds, nfds_t(n), kWaitSliceMs) < 0 && errno != EINTR) {
            fail("cannot wait for ffmpeg: " + std::string(std::strerror(errno)));
            break;
        }
        for (int i = 0; i < n; ++i) {
            if (!outs[i]) {
                if (fds[i].revents) read_errors();
            } else if (fds[i].revents & (POLLERR | POLLHUP | POLLNVAL)) {
                broken_ = true;
            } else if (fds[i].revents & POLLOUT) {
                write_some(*outs[i]);
            }
        }
        if (!broken_ && stalled(since, kStallAfterStop, "has taken nothing for 30 s")) break;
    }
}

// True, the video given up, when ffmpeg has taken nothing since `since` for too long:
// said in one line, unless the run was asked to stop.
bool VideoRecorder::stalled(Clock::time_point since, Clock::duration after_stop, const char* what) {
    const Clock::duration idle = Clock::now() - std::max(since, took_at_);
    const bool stopping = stop_asked();
    if (idle < (stopping ? after_stop : kStall)) return false;
    if (!stopping) fail(std::string("ffmpeg ") + what + "; " + path_ + " is given up");
    give_up();
    return true;
}

void VideoRecorder::give_up() {
    broken_ = true;
    failed_ = true;
    close_outlets();
    // The whole group: what ffmpeg started goes with it, and with it the messages' pipe.
    if (child_ > 0) kill(-child_, SIGKILL);
    if (errors_fd_ >= 0) close(errors_fd_);
    errors_fd_ = -1;
}

void VideoRecorder::close_outlets() {
    for (Outlet* o : {&video_, &audio_}) {
        if (o->fd >= 0) close(o->fd);
        o->fd = -1;
        o->pending.clear();
        o->sent = 0;
    }
}

bool VideoRecorder::read_errors() {
    if (errors_fd_ < 0) return failed_;
    char buf[4096];
    for (;;) {
        const ssize_t n = read(errors_fd_, buf, sizeof buf);
        if (n > 0) {
            if (errors_.size() < 65536) errors_.append(buf, std::size_t(n));
            took_at_ = Clock::now();
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) {  // ffmpeg has gone
            close(errors_fd_);
            errors_fd_ = -1;
        }
        break;
    }
    if (!failed_ && errors_.find('\n') != std::string::npos) {
        // Whatever it was, ffmpeg takes no more: let it go.
        fail(ffmpeg_complaint());
        close_outlets();
        if (child_ > 0) kill(child_, SIGKILL);
    }
    return failed_;
}

// What ffmpeg said, as one line: the system's reason for a failed write ("No space
// left on device", "File too large") when its messages hold one, else their first line.
std::string VideoRecorder::ffmpeg_complaint() const {
    for (int e = 1; e < 200; ++e) {
        const std::string reason = std::strerror(e);
        if (reason.rfind("Unknown error", 0) != 0 && errors_.find(reason) != std::string::npos)
            return "cannot write " + path_ + ": " + reason;
    }
    std::string text = errors_;
    while (!text.empty() && (text.front() == '\n' || text.front() == '\r')) text.erase(0, 1);
    text = text.substr(0, text.find_first_of("\r\n"));
    return text.empty() ? "" : "ffmpeg could not make " + path_ + ": " + text;
}

void VideoRecorder::fail(const std::string& why) {
    broken_ = true;
    if (failed_) return;
    failed_ = true;
    say("--record: " + why);
}

bool VideoRecorder::finish(const pc::Machine& m) {
    if (child_ < 0) return false;
    if (!broken_) {
        emit_slots(m.now(), true);
        // The last slot is always sent, so that the last frame lasts to the end.
        if (next_slot_ > 0 && shown_slot_ != next_slot_ - 1) send_frame(next_slot_ - 1, shown_.data());
        sound_until(m.now());
        drain(0);
    }
    close_outlets();
    // What ffmpeg says as it ends is read to the end, so that it never waits on a full
    // pipe; then its status.
    const Clock::time_point since = Clock::now();
    while (errors_fd_ >= 0) {
        pollfd p{errors_fd_, POLLIN, 0};
        if (poll(&p, 1, kWaitSliceMs) < 0 && errno != EINTR) break;
        read_errors();
        if (errors_fd_ >= 0 && stalled(since, kFinishAfterStop, "has not finished in the 30 s since the run ended")) break;
    }
    int status = 0;
    while (waitpid(child_, &status, 0) < 0 && errno == EINTR) {
    }
    child_ = -1;
    keep_child(0);
    if (sigpipe_saved_) {
        sigaction(SIGPIPE, &old_sigpipe_, nullptr);
        sigpipe_saved_ = false;
    }
    if (!failed_ && WIFEXITED(status) && WEXITSTATUS(status) == 0 && !broken_) {
        std::string error;
        if (out_.commit(error)) return true;
        fail("cannot write " + error);
    }
    out_.discard();
    if (failed_) return false;
    std::string why = ffmpeg_complaint();
    if (why.empty())
        why = "ffmpeg could not make " + path_ + ": " +
              (WIFEXITED(status) ? "it exited with status " + std::to_string(WEXITSTATUS(status))
                                 : "it was stopped by signal " + std::to_string(WTERMSIG(status)));
    fail(why);
    return false;
}

}  // namespace gw::host
