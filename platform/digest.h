// A running 64-bit digest of machine state, for tests that compare two runs: the same
// values added in the same order give the same digest. Not for anything cryptographic.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace pc {

class Digest {
public:
    void add(std::uint64_t v) {
        h_ ^= v + 0x9E3779B97F4A7C15ull + (h_ << 6) + (h_ >> 2);
        h_ *= 0xFF51AFD7ED558CCDull;
        h_ ^= h_ >> 32;
    }
    void add_bytes(const void* data, std::size_t n) {
        const auto* p = static_cast<const std::uint8_t*>(data);
        add(n);
        // Four lanes of words, so that the 256 KiB of video memory take a few
        // microseconds.
        std::uint64_t a = h_, b = ~h_, c = h_ * 3, d = h_ ^ 0x5851F42D4C957F2Dull;
        std::size_t i = 0;
        for (; i + 32 <= n; i += 32) {
            std::uint64_t w[4];
            std::memcpy(w, p + i, sizeof w);
            a = (a + w[0]) * 0x9E3779B97F4A7C15ull;
            b = (b + w[1]) * 0xC2B2AE3D27D4EB4Full;
            c = (c + w[2]) * 0x165667B19E3779F9ull;
            d = (d + w[3]) * 0xD6E8FEB86659FD93ull;
            a ^= a >> 32;
            b ^= b >> 32;
            c ^= c >> 32;
            d ^= d >> 32;
        }
        add(a);
        add(b);
        add(c);
        add(d);
        for (; i < n; ++i) add(p[i]);
    }
    std::uint64_t value() const { return h_; }

private:
    std::uint64_t h_ = 0x84222325CBF29CE4ull;
};

}  // namespace pc
