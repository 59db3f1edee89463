// Programs run as processes by the tests: a child with its output captured, its exit
// status, and a run to its end.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "files.h"

namespace gwtest {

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

// A program run to its end: its exit status (-1 for a signal, -2 when it had not ended
// in time and was killed) and what it wrote.
struct Ran {
    int status = -2;
    std::string out, err;
};
inline Ran run_to_end(const std::vector<std::string>& argv, const Child::Env& env = {}, double seconds = 120,
                      const fs::path& cwd = {}) {
    Child c(argv, env, cwd);
    const auto status = c.wait(seconds);
    return {status ? *status : -2, c.out(), c.err()};
}

// Runs a command to its end and returns its status and standard output (and standard
// error after it, when the command failed).
inline std::pair<int, std::string> run_command(const std::vector<std::string>& argv, const Child::Env& env = {},
                                               double seconds = 120, const fs::path& cwd = {}) {
    const Ran r = run_to_end(argv, env, seconds, cwd);
    return {r.status, r.out + (r.status == 0 ? "" : r.err)};
}

// The number a test program printed after `word` and a space (a virtual time in
// nanoseconds, say); 0 when it printed none.
inline std::uint64_t printed_number(const std::string& out, const std::string& word) {
    const auto at = out.find(word + " ");
    return at == std::string::npos ? 0 : std::strtoull(out.c_str() + at + word.size() + 1, nullptr, 10);
}

}  // namespace gwtest
