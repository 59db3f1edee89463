#include "text_screen_out.h"

#include <cstdio>

#include "machine.h"

#if defined(__GLIBC__)
#include <unistd.h>

#include <cerrno>

namespace gw::host {

namespace {

ssize_t write_both(void*, const char* data, size_t size) {
    for (size_t done = 0; done < size;) {
        const ssize_t n = ::write(STDOUT_FILENO, data + done, size - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return done ? ssize_t(done) : -1;
        }
        done += size_t(n);
    }
    // The same bytes for the text screen, put there at the PC's next safe point.
    if (pc::Machine::exists()) pc::Machine::current().console_output(data, size);
    return ssize_t(size);
}

}  // namespace

void tee_stdout_to_text_screen() {
    static bool done = false;
    if (done) return;
    done = true;
    std::fflush(stdout);
    cookie_io_functions_t io{};
    io.write = write_both;
    FILE* tee = fopencookie(nullptr, "w", io);
    if (!tee) return;
    // Buffered as the stream it stands for: by lines on a terminal, else in blocks.
    setvbuf(tee, nullptr, isatty(STDOUT_FILENO) ? _IOLBF : _IOFBF, BUFSIZ);
    stdout = tee;
}

void take_printed_output() {}

}  // namespace gw::host

#elif defined(__EMSCRIPTEN__)
#include <emscripten.h>

// Up to `cap` bytes of what the page's script has received from standard output and
// not handed over yet; how many.
EM_JS(int, gwjs_take_printed, (char* out, int cap), {
    const text = Module.gw.takePrinted(cap);
    for (let i = 0; i < text.length; i++) HEAPU8[out + i] = text.charCodeAt(i) & 255;
    return text.length;
});

namespace gw::host {

void tee_stdout_to_text_screen() {}

void take_printed_output() {
    if (!pc::Machine::exists()) return;
    char chunk[512];
    while (const int n = gwjs_take_printed(chunk, int(sizeof chunk)))
        pc::Machine::current().console_output(chunk, std::size_t(n));
}

}  // namespace gw::host

#else

namespace gw::host {
void tee_stdout_to_text_screen() {}
void take_printed_output() {}
}  // namespace gw::host

#endif
