// The 8254 timer's rules, shared by channel 0 (the tick and a program's own rate) and
// channel 2 (the speaker): how a counter counts, and how its port is spoken to.
#pragma once

#include <cstdint>
#include <optional>

namespace pc {

// What a counter of divisor n (1 to 65,536) holds `phase` input counts into its period
// (0 <= phase < n). In mode 3 it counts down by two, twice a period: an even N from N to 2
// in each half; an odd N loads N - 1 and counts the longer half, (N + 1) / 2 counts, from
// N - 1 to 0, and the shorter one from N - 1 to 2, so only even values show. In the other
// modes it counts down by one from N to 1. 65,536 reads as 0.
inline std::uint16_t pit_count(std::uint64_t n, int mode, std::uint64_t phase) {
    if (mode != 3) return std::uint16_t(n - phase);
    const std::uint64_t first_half = (n + 1) / 2;
    const std::uint64_t into = phase < first_half ? phase : phase - first_half;
    return std::uint16_t((n & ~std::uint64_t{1}) - 2 * into);
}

// One counter's side of the port protocol: the access mode a control word sets (low
// byte, high byte, or low then high), the flip-flops that pick the byte of a two-byte
// write or read, and the counter-latch command's held count. A control word resets both
// flip-flops; a latched count is read once (both bytes in the two-byte mode) and then
// the counter is read live again.
class PitPort {
public:
    // A control word's bits 5-4 and 3-1, for this counter. True when it set a mode (the
    // caller takes `mode`, 0-5), false for a counter-latch command, which holds
    // `count_now` unless a count is held already.
    bool control(std::uint8_t value, std::uint16_t count_now, std::uint8_t& mode) {
        const std::uint8_t access = (value >> 4) & 3;
        if (access == 0) {
            if (!latched_) {
                latch_ = count_now;
                latched_ = true;
                read_high_next_ = false;
            }
            return false;
        }
        access_ = access;
        high_next_ = false;
        read_high_next_ = false;
        mode = (value >> 1) & 7;
        if (mode > 5) mode -= 4;  // 6 and 7 are modes 2 and 3
        return true;
    }

    // A byte written to the counter's port: the new count (0 stands for 65,536, as the
    // caller takes it) once it is whole, nothing after the low byte of a two-byte write.
    std::optional<std::uint32_t> write(std::uint8_t value) {
        if (access_ == 1) return value;
        if (access_ == 2) return std::uint32_t(value) << 8;
        if (!high_next_) {
            low_byte_ = value;
            high_next_ = true;
            return std::nullopt;
        }
        high_next_ = false;
        return std::uint32_t(value) << 8 | low_byte_;
    }

    // A byte read from the counter's port, the counter holding `count_now`.
    std::uint8_t read(std::uint16_t count_now) {
        const std::uint16_t v = latched_ ? latch_ : count_now;
        std::uint8_t out;
        if (access_ == 1) out = std::uint8_t(v);
        else if (access_ == 2) out = std::uint8_t(v >> 8);
        else {
            out = read_high_next_ ? std::uint8_t(v >> 8) : std::uint8_t(v);
            read_high_next_ = !read_high_next_;
            if (read_high_next_) return out;
        }
        latched_ = false;
        return out;
    }

    // The port's state in one word above bits 0-7 (which the caller fills), for digests.
    std::uint64_t state_word() const {
        return std::uint64_t(access_) << 8 | std::uint64_t(high_next_) << 16 | std::uint64_t(low_byte_) << 24 |
               std::uint64_t(latched_) << 32 | std::uint64_t(latch_) << 40 | std::uint64_t(read_high_next_) << 56;
    }

private:
    std::uint8_t access_ = 3;     // 1 low byte, 2 high byte, 3 low then high
    bool high_next_ = false;      // the write flip-flop
    std::uint8_t low_byte_ = 0;
    bool latched_ = false;        // a counter-latch command holds `latch_`
    std::uint16_t latch_ = 0;
    bool read_high_next_ = false;  // the read flip-flop
};

}  // namespace pc
