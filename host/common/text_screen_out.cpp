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
    // The same bytes, as DOS's console output would put them on the screen.
    if (pc::Machine::exists() && !pc::Machine::current().vga().geometry().graphics)
        for (size_t i = 0; i < size; ++i) {
            if (data[i] == '\n') pc::bios_teletype('\r');
            pc::bios_teletype(std::uint8_t(data[i]));
        }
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

}  // namespace gw::host

#else

namespace gw::host {
void tee_stdout_to_text_screen() {}
}  // namespace gw::host

#endif
