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

// On to the stream it stands in front of (which may pass it on further).
ssize_t write_aside(void* next, const char* data, std::size_t n) {
    clear_progress();
    auto* out = static_cast<std::FILE*>(next);
    const std::size_t done = std::fwrite(data, 1, n, out);
    std::fflush(out);
    return done ? ssize_t(done) : -1;
}

}  // namespace

ProgressAside::ProgressAside() {
#ifdef __EMSCRIPTEN__
    return;  // a page has no terminal (and its C library's stdout cannot be replaced)
#endif
    if (isatty(STDOUT_FILENO) != 1) return;  // elsewhere, it cannot meet the line
    cookie_io_functions_t io{};
    io.write = write_aside;
    std::fflush(stdout);
    saved_ = stdout;
    mine_ = fopencookie(saved_, "w", io);
    if (!mine_) return;
    setvbuf(mine_, nullptr, _IOLBF, BUFSIZ);  // as a terminal's standard output is
#ifndef __EMSCRIPTEN__
    stdout = mine_;
#endif
}

ProgressAside::~ProgressAside() {
    if (!mine_) return;
    std::fflush(mine_);
#ifndef __EMSCRIPTEN__
    if (stdout == mine_) stdout = saved_;
#endif
    std::fclose(mine_);
}

void clear_progress() {
    if (g_shown == 0) return;
    std::fprintf(stderr, "\r%s\r", std::string(g_shown, ' ').c_str());
    std::fflush(stderr);
    g_shown = 0;
}

}  // namespace gw::host
