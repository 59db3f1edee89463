#include "wav.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace gw::host {

namespace {

void put32(unsigned char* b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[i] = std::uint8_t(v >> (8 * i));
}

void put16(unsigned char* b, std::uint16_t v) {
    b[0] = std::uint8_t(v);
    b[1] = std::uint8_t(v >> 8);
}

// The 44-byte header of a mono 16-bit PCM file holding `data_bytes` of sound.
void header(unsigned char* h, int rate, std::uint32_t data_bytes) {
    std::memcpy(h, "RIFF", 4);
    put32(h + 4, 36 + data_bytes);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    put32(h + 16, 16);
    put16(h + 20, 1);  // PCM
    put16(h + 22, 1);  // mono
    put32(h + 24, std::uint32_t(rate));
    put32(h + 28, std::uint32_t(rate) * 2);
    put16(h + 32, 2);
    put16(h + 34, 16);
    std::memcpy(h + 36, "data", 4);
    put32(h + 40, data_bytes);
}

}  // namespace

WavWriter::~WavWriter() {
    if (file_) std::fclose(file_);
}

bool WavWriter::failed(const std::string& why) {
    if (error_.empty()) error_ = why;
    return false;
}

bool WavWriter::open(const std::string& path, int rate_hz) {
    rate_ = rate_hz;
    file_ = std::fopen(path.c_str(), "wb");
    if (!file_) return failed(std::strerror(errno));
    // A pipe cannot have its header completed: it gets the largest sizes, which
    // readers of a stream take as "to the end".
    seekable_ = lseek(fileno(file_), 0, SEEK_CUR) >= 0;
    unsigned char h[44];
    header(h, rate_, seekable_ ? 0 : 0xFFFFFFFFu - 36);
    if (std::fwrite(h, 1, sizeof h, file_) != sizeof h) return failed(std::strerror(errno));
    return true;
}

bool WavWriter::write(const std::int16_t* samples, std::size_t n) {
    if (!file_ || !error_.empty()) return false;
    if (data_bytes_ + 2 * std::uint64_t(n) > most_) {
        char why[160];
        const double seconds = double(most_ / 2) / rate_;
        std::snprintf(why, sizeof why, "the sound is longer than a WAV file holds (%d h %02d min)",
                      int(seconds / 3600), int(seconds / 60) % 60);
        return failed(why);
    }
    unsigned char buf[4096];
    while (n > 0) {
        const std::size_t k = std::min(n, sizeof buf / 2);
        for (std::size_t i = 0; i < k; ++i) put16(buf + 2 * i, std::uint16_t(samples[i]));
        if (std::fwrite(buf, 2, k, file_) != k) return failed(std::strerror(errno));
        data_bytes_ += 2 * k;
        samples += k;
        n -= k;
    }
    return true;
}

bool WavWriter::close() {
    if (!file_) return false;
    bool ok = error_.empty();
    if (ok && !seekable_) {
        if (std::fflush(file_) != 0) ok = failed(std::strerror(errno));
    } else if (ok) {
        unsigned char h[44];
        header(h, rate_, std::uint32_t(data_bytes_));
        if (std::fflush(file_) != 0 || std::fseek(file_, 0, SEEK_SET) != 0 ||
            std::fwrite(h, 1, sizeof h, file_) != sizeof h || std::fflush(file_) != 0)
            ok = failed(std::strerror(errno));
    }
    if (std::fclose(file_) != 0 && ok) ok = failed(std::strerror(errno));
    file_ = nullptr;
    return ok;
}

}  // namespace gw::host
