#include "messages.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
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

// The length of the well-formed UTF-8 sequence of a printable character at `at`, 0 when
// the bytes there are not one (a stray or overlong byte, a surrogate, a C1 control).
std::size_t printable_sequence(std::string_view s, std::size_t at) {
    const auto byte = [&](std::size_t i) { return i < s.size() ? unsigned(std::uint8_t(s[i])) : 0u; };
    const unsigned b0 = byte(at);
    if (b0 >= 0x20 && b0 < 0x7F) return 1;
    const std::size_t n = b0 >= 0xF0 && b0 <= 0xF4 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC2 && b0 < 0xE0 ? 2 : 0;
    if (n == 0 || b0 > 0xF4) return 0;
    std::uint32_t code = b0 & (0x7Fu >> n);
    for (std::size_t i = 1; i < n; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
        code = code << 6 | (byte(at + i) & 0x3F);
    }
    const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < least[n] || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000)) return 0;
    return code < 0xA0 ? 0 : n;  // U+0080 to U+009F act as controls on some terminals
}

}  // namespace

std::string quoted(std::string_view value, std::size_t longest) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out = "'";
    std::size_t shown = 0, at = 0;
    for (; at < value.size() && shown < longest; ++shown) {
        const char c = value[at];
        if (const std::size_t n = printable_sequence(value, at); n > 0 && c != '\\') {
            out.append(value.substr(at, n));
            at += n;
            continue;
        }
        ++at;
        if (c == '\\') out += "\\\\";
        else if (c == '\t') out += "\\t";
        else if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else out += std::string("\\x") + hex[std::uint8_t(c) >> 4] + hex[std::uint8_t(c) & 15];
    }
    return out + (at < value.size() ? "...'" : "'");
}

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
