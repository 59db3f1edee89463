// For the tests that run programs as processes: a child with its output captured, an
// X server of the test's own (Xvfb) for the window, PNG reading, and tone analysis of
// 16-bit sound.
#pragma once

#include <fcntl.h>
#include <png.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace gwtest {

namespace fs = std::filesystem;

inline fs::path fresh_dir(const std::string& name) {
    const fs::path d = fs::temp_directory_path() / ("glimwave-" + name + "-" + std::to_string(getpid()));
    fs::remove_all(d);
    fs::create_directories(d);
    return d;
}

inline std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A child process: argv[0] is looked up on the PATH; `env` entries are set (an empty
// value unsets); standard output and error are captured; `in_child` runs in the child
// just before the program starts (to set a resource limit, say).
class Child {
public:
    using Env = std::vector<std::pair<std::string, std::string>>;

    Child(const std::vector<std::string>& argv, const Env& env = {}, const fs::path& cwd = {},
          const std::function<void()>& in_child = {}) {
        int out[2], err[2];
        if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return;
        std::fflush(nullptr);
        pid_ = fork();
        if (pid_ == 0) {
            dup2(out[1], 1);
            dup2(err[1], 2);
            const int null = open("/dev/null", O_RDONLY);
            dup2(null, 0);
            if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
            for (const auto& [k, v] : env) {
                if (v.empty()) unsetenv(k.c_str());
                else setenv(k.c_str(), v.c_str(), 1);
            }
            if (in_child) in_child();
            std::vector<char*> args;
            for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            execvp(args[0], args.data());
            std::fprintf(stderr, "cannot run %s\n", args[0]);
            _exit(127);
        }
        close(out[1]);
        close(err[1]);
        out_fd_ = out[0];
        err_fd_ = err[0];
    }
    ~Child() {
        if (pid_ > 0 && !status_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (out_fd_ >= 0) close(out_fd_);
        if (err_fd_ >= 0) close(err_fd_);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t pid() const { return pid_; }
    int signal() const { return signal_; }  // what ended it, once it has ended (0: none)
    const std::string& out() const { return out_; }
    const std::string& err() const { return err_; }

    // Reads output until standard output holds `needle`; false after `seconds`.
    bool wait_for(const std::string& needle, double seconds) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (out_.find(needle) == std::string::npos) {
            const auto left = until - std::chrono::steady_clock::now();
            if (left <= std::chrono::steady_clock::duration::zero()) return false;
            if (!read_some(int(std::chrono::duration_cast<std::chrono::milliseconds>(left).count()) + 1)) {
                return out_.find(needle) != std::string::npos;
            }
        }
        return true;
    }

    // The exit status (-1 for a signal) if the child has ended; nullopt, and it goes on,
    // if not.
    std::optional<int> ended() {
        if (status_) return status_;
        int s = 0;
        if (waitpid(pid_, &s, WNOHANG) != pid_) return std::nullopt;
        status_ = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
        signal_ = WIFSIGNALED(s) ? WTERMSIG(s) : 0;
        return status_;
    }

    // The exit status (-1 for a signal); nullopt, and the child killed, after `seconds`.
    std::optional<int> wait(double seconds) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!status_) {
            if (ended()) break;
            if (std::chrono::steady_clock::now() > until) {
                kill(pid_, SIGKILL);
                waitpid(pid_, nullptr, 0);
                status_ = -2;
                return std::nullopt;
            }
            read_some(20);
        }
        while (read_some(0)) {
        }
        return status_;
    }

private:
    // One round of reading; false once both outputs are at their end.
    bool read_some(int timeout_ms) {
        pollfd fds[2];
        int n = 0;
        for (int fd : {out_fd_, err_fd_})
            if (fd >= 0) fds[n++] = {fd, POLLIN, 0};
        if (n == 0) return false;
        if (poll(fds, nfds_t(n), timeout_ms) <= 0) return true;
        for (int i = 0; i < n; ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP))) continue;
            char buf[4096];
            const ssize_t got = read(fds[i].fd, buf, sizeof buf);
            std::string& into = fds[i].fd == out_fd_ ? out_ : err_;
            if (got > 0) {
                into.append(buf, std::size_t(got));
            } else {
                close(fds[i].fd);
                (fds[i].fd == out_fd_ ? out_fd_ : err_fd_) = -1;
            }
        }
        return true;
    }

    pid_t pid_ = -1;
    int out_fd_ = -1, err_fd_ = -1;
    std::string out_, err_;
    std::optional<int> status_;
    int signal_ = 0;
};

// The peak memory a test program printed at its end (GW_PEAK_MEMORY set), in kB; -1
// when it printed none.
inline long peak_memory_kb(const std::string& out) {
    const auto at = out.find("peak memory ");
    return at == std::string::npos ? -1 : std::stol(out.substr(at + 12));
}

// Runs a command to its end and returns its status and standard output.
inline std::pair<int, std::string> run_command(const std::vector<std::string>& argv, const Child::Env& env = {},
                                               double seconds = 120, const fs::path& cwd = {}) {
    Child c(argv, env, cwd);
    const auto status = c.wait(seconds);
    return {status ? *status : -2, c.out() + (status == 0 ? "" : c.err())};
}

// An RGB picture, 8 bits a channel.
struct Rgb {
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;  // width * height * 3
    std::uint32_t at(int x, int y) const {
        const std::uint8_t* p = &pixels[(std::size_t(y) * width + x) * 3];
        return std::uint32_t(p[0] << 16 | p[1] << 8 | p[2]);
    }
};

inline Rgb read_rgb_png(const fs::path& path) {
    Rgb img;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return img;
    image.format = PNG_FORMAT_RGB;
    img.pixels.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, img.pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return Rgb{};
    }
    img.width = int(image.width);
    img.height = int(image.height);
    return img;
}

// `small` shown n times as large, nearest neighbour.
inline Rgb magnified(const Rgb& small, int n) {
    Rgb big;
    big.width = small.width * n;
    big.height = small.height * n;
    big.pixels.resize(std::size_t(big.width) * big.height * 3);
    for (int y = 0; y < big.height; ++y)
        for (int x = 0; x < big.width; ++x)
            for (int c = 0; c < 3; ++c)
                big.pixels[(std::size_t(y) * big.width + x) * 3 + c] =
                    small.pixels[(std::size_t(y / n) * small.width + x / n) * 3 + c];
    return big;
}

// Pixels that differ between two pictures of one size; -1 when the sizes differ.
inline long differing_pixels(const Rgb& a, const Rgb& b) {
    if (a.width != b.width || a.height != b.height || a.pixels.empty()) return -1;
    long n = 0;
    for (std::size_t i = 0; i < a.pixels.size(); i += 3)
        n += a.pixels[i] != b.pixels[i] || a.pixels[i + 1] != b.pixels[i + 1] || a.pixels[i + 2] != b.pixels[i + 2];
    return n;
}

// A stretch of steady tone in 16-bit sound: where it starts and how long it lasts
// (seconds), and its frequency.
struct Tone {
    double start = 0, length = 0, hz = 0;
};

// Finds the tones from the rising zero crossings (with some hysteresis). A period
// (from one rise to the next) that matches a neighbour within 3% is steady; a tone is a
// run of steady periods of one length. The period across a change of tone matches
// neither side and is shared half and half between them. Silence, and tones shorter
// than four periods, are not reported.
inline std::vector<Tone> find_tones(const std::vector<std::int16_t>& s, int rate) {
    std::vector<double> rises;
    bool low = false;
    for (std::size_t i = 1; i < s.size(); ++i) {
        if (s[i] < -2000) low = true;
        if (low && s[i - 1] < 0 && s[i] >= 0) {
            rises.push_back((double(i - 1) + double(-s[i - 1]) / (double(s[i]) - s[i - 1])) / rate);
            low = false;
        }
    }
    const std::size_t n = rises.size() < 2 ? 0 : rises.size() - 1;  // period k: rises k to k+1
    auto period = [&](std::size_t k) { return rises[k + 1] - rises[k]; };
    auto close = [](double a, double b) { return std::abs(a - b) <= 0.03 * std::min(a, b); };
    // Gaps of silence are not periods: nothing longer than 0.1 s counts.
    auto real = [&](std::size_t k) { return period(k) < 0.1; };
    std::vector<bool> steady(n, false);
    for (std::size_t k = 0; k < n; ++k)
        steady[k] = real(k) && ((k > 0 && real(k - 1) && close(period(k), period(k - 1))) ||
                                (k + 1 < n && real(k + 1) && close(period(k), period(k + 1))));
    std::vector<Tone> tones;
    for (std::size_t k = 0; k < n;) {
        if (!steady[k]) {
            ++k;
            continue;
        }
        std::size_t end = k + 1;
        while (end < n && steady[end] && close(period(end), period(k))) ++end;
        if (end - k >= 4) {
            const double p = (rises[end] - rises[k]) / double(end - k);
            double from = rises[k], to = rises[end];
            // A change of tone shares its period; a gap (silence, a glitch) does not.
            if (k > 0 && !steady[k - 1] && period(k - 1) < 2 * p) from -= period(k - 1) / 2;
            if (end < n && !steady[end] && period(end) < 2 * p) to += period(end) / 2;
            tones.push_back({from, to - from, 1 / p});
        }
        k = end;
    }
    return tones;
}

}  // namespace gwtest
