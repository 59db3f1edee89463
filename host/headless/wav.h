// WAV files: 16-bit PCM, mono, written as the sound comes. The header goes first with
// its sizes left open and is completed when the file is closed, so a run of any length
// keeps no more than a buffer of its sound in memory.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace gw::host {

class WavWriter {
public:
    // The most sound a WAV file holds: its sizes are 32-bit, the data's after a
    // 36-byte header (2,147,483,629 samples, 13 h 31 min at 44,100 Hz).
    static constexpr std::uint64_t kMostDataBytes = (0xFFFFFFFFull - 36) & ~1ull;

    explicit WavWriter(std::uint64_t most_data_bytes = kMostDataBytes) : most_(most_data_bytes) {}
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    // Starts the file with its header. False, with the reason in `error()`, when it cannot.
    bool open(const std::string& path, int rate_hz);
    // Appends samples. False once anything has failed (the first failure is kept in
    // `error()`); sound past the most a file holds is a failure too.
    bool write(const std::int16_t* samples, std::size_t n);
    // Completes the header and closes the file; false on a failure now or before.
    bool close();

    std::uint64_t samples() const { return data_bytes_ / 2; }
    const std::string& error() const { return error_; }

private:
    bool failed(const std::string& why);

    std::FILE* file_ = nullptr;
    int rate_ = 0;
    std::uint64_t most_;
    std::uint64_t data_bytes_ = 0;
    bool seekable_ = true;
    std::string error_;
};

}  // namespace gw::host
