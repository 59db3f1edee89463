// Sound read back: a WAV file's samples, raw 16-bit samples, and the steady tones in
// them.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "files.h"

namespace gwtest {

// 16-bit mono sound and its rate.
struct Sound {
    int rate = 0;
    std::vector<std::int16_t> samples;
};

// The samples of a 16-bit mono WAV file, from its data chunk; no samples when the file
// is not one.
inline Sound read_wav(const fs::path& path) {
    const std::string f = read_file(path);
    Sound s;
    if (f.size() < 44 || f.compare(0, 4, "RIFF") != 0 || f.compare(8, 4, "WAVE") != 0) return s;
    auto u32 = [&](std::size_t at) {
        return std::uint32_t(std::uint8_t(f[at]) | std::uint8_t(f[at + 1]) << 8 | std::uint8_t(f[at + 2]) << 16 |
                             std::uint32_t(std::uint8_t(f[at + 3])) << 24);
    };
    s.rate = int(u32(24));
    for (std::size_t at = 12; at + 8 <= f.size(); at += 8 + u32(at + 4)) {
        if (f.compare(at, 4, "data") != 0) continue;
        const std::size_t end = std::min<std::size_t>(f.size(), at + 8 + u32(at + 4));
        for (std::size_t i = at + 8; i + 1 < end; i += 2)
            s.samples.push_back(std::int16_t(std::uint8_t(f[i]) | std::uint8_t(f[i + 1]) << 8));
        break;
    }
    return s;
}

// Raw 16-bit samples in the machine's byte order, as SDL's disk driver writes them.
inline std::vector<std::int16_t> read_raw_samples(const fs::path& path) {
    const std::string bytes = read_file(path);
    std::vector<std::int16_t> samples(bytes.size() / 2);
    if (!samples.empty()) std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

// When the wave rises through zero, in seconds from the first sample, to a fraction of a
// sample; a rise counts once the wave has been well below zero since the last (some
// hysteresis, so that noise about zero is no rise).
inline std::vector<double> rising_crossings(const std::vector<std::int16_t>& s, int rate) {
    std::vector<double> rises;
    bool low = false;
    for (std::size_t i = 1; i < s.size(); ++i) {
        if (s[i] < -2000) low = true;
        if (low && s[i - 1] < 0 && s[i] >= 0) {
            rises.push_back((double(i - 1) + double(-s[i - 1]) / (double(s[i]) - s[i - 1])) / rate);
            low = false;
        }
    }
    return rises;
}

// A stretch of steady tone in 16-bit sound: where it starts and how long it lasts
// (seconds), and its frequency.
struct Tone {
    double start = 0, length = 0, hz = 0;
};

// Finds the tones from the rising zero crossings. A period
// (from one rise to the next) that matches a neighbour within 3% is steady; a tone is a
// run of steady periods of one length. The period across a change of tone matches
// neither side and is shared half and half between them. Silence, and tones shorter
// than four periods, are not reported.
inline std::vector<Tone> find_tones(const std::vector<std::int16_t>& s, int rate) {
    const std::vector<double> rises = rising_crossings(s, rate);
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
