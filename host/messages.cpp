#include "messages.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace gw::host {

namespace {

std::string& name_storage() {
    static std::string name = "glimwave";
    return name;
}

}  // namespace

void set_program_name(const std::string& name) { name_storage() = name.empty() ? "glimwave" : name; }

const std::string& program_name() { return name_storage(); }

namespace {
std::size_t g_shown = 0;  // characters of the progress line on the terminal
}  // namespace

void say(const std::string& what) {
    clear_progress();
    std::fprintf(stderr, "%s: %s\n", program_name().c_str(), what.c_str());
    std::fflush(stderr);
}

bool progress_wanted() { return isatty(STDERR_FILENO) == 1; }

void show_progress(const std::string& text) {
    std::string line = program_name() + ": " + text;
    const std::size_t width = line.size();
    // Spaces over what the last one left, rather than an escape code every terminal
    // may not know.
    if (line.size() < g_shown) line.append(g_shown - line.size(), ' ');
    std::fprintf(stderr, "\r%s", line.c_str());
    if (line.size() > width) std::fprintf(stderr, "\r%s", line.substr(0, width).c_str());
    std::fflush(stderr);
    g_shown = width;
}

namespace {

ssize_t write_aside(void*, const char* data, std::size_t n) {
    clear_progress();
    std::size_t done = 0;
    while (done < n) {
        const ssize_t k = write(STDOUT_FILENO, data + done, n - done);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) return done ? ssize_t(done) : -1;
        done += std::size_t(k);
    }
    return ssize_t(n);
}

}  // namespace

ProgressAside::ProgressAside() {
    if (isatty(STDOUT_FILENO) != 1) return;  // elsewhere, it cannot meet the line
    cookie_io_functions_t io{};
    io.write = write_aside;
    mine_ = fopencookie(nullptr, "w", io);
    if (!mine_) return;
    setvbuf(mine_, nullptr, _IOLBF, BUFSIZ);  // as a terminal's standard output is
    std::fflush(stdout);
    saved_ = stdout;
    stdout = mine_;
}

ProgressAside::~ProgressAside() {
    if (!mine_) return;
    std::fflush(mine_);
    if (stdout == mine_) stdout = saved_;
    std::fclose(mine_);
}

void clear_progress() {
    if (g_shown == 0) return;
    std::fprintf(stderr, "\r%s\r", std::string(g_shown, ' ').c_str());
    std::fflush(stderr);
    g_shown = 0;
}

}  // namespace gw::host
