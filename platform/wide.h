// 128-bit intermediates for the clock arithmetic: nanoseconds times a clock rate
// overflows 64 bits after a few minutes.
//
// Natively u128 is the compiler's unsigned __int128. In WebAssembly that type's
// multiplication and division are library routines (__multi3, __udivti3), slow above
// all before the browser has optimised them, and the clock divides at every retrace;
// there u128 is Wide128, the same arithmetic modulo 2^128 done inline: a product from
// four 32-bit ones, and a quotient by a divisor below 2^32 (every clock rate here) from
// 64-bit divisions. Every other division is left to the library. Its results are those
// of unsigned __int128 for every input (tests/web/unit_test.cpp compares them natively).
#pragma once

#include <cstdint>
#include <type_traits>

namespace pc {

__extension__ typedef unsigned __int128 u128_builtin;

class Wide128 {
public:
    constexpr Wide128() = default;
    // From any integer, as unsigned __int128 takes it: a negative one sign-extended.
    template <class T, class = std::enable_if_t<std::is_integral_v<T>>>
    constexpr Wide128(T v)  // NOLINT(google-explicit-constructor): stands for a built-in type
        : hi_(std::is_signed_v<T> && v < 0 ? ~std::uint64_t(0) : 0), lo_(std::uint64_t(v)) {}
    constexpr Wide128(std::uint64_t hi, std::uint64_t lo) : hi_(hi), lo_(lo) {}

    template <class T, class = std::enable_if_t<std::is_integral_v<T>>>
    constexpr explicit operator T() const { return T(lo_); }

    constexpr std::uint64_t high() const { return hi_; }
    constexpr std::uint64_t low() const { return lo_; }

    friend constexpr Wide128 operator+(Wide128 a, Wide128 b) {
        const std::uint64_t lo = a.lo_ + b.lo_;
        return {a.hi_ + b.hi_ + (lo < a.lo_ ? 1 : 0), lo};
    }
    friend constexpr Wide128 operator-(Wide128 a, Wide128 b) {
        return {a.hi_ - b.hi_ - (a.lo_ < b.lo_ ? 1 : 0), a.lo_ - b.lo_};
    }
    friend constexpr Wide128 operator*(Wide128 a, Wide128 b) {
        Wide128 r = product(a.lo_, b.lo_);
        r.hi_ += a.hi_ * b.lo_ + a.lo_ * b.hi_;
        return r;
    }
    friend constexpr Wide128 operator/(Wide128 n, Wide128 d) {
        if (d.hi_ == 0) {
            if (n.hi_ == 0) return {0, n.lo_ / d.lo_};
            if (d.lo_ != 0 && d.lo_ <= 0xFFFFFFFFu) return by_narrow(n, d.lo_);
        }
        const u128_builtin q = n.builtin() / d.builtin();
        return {std::uint64_t(q >> 64), std::uint64_t(q)};
    }
    friend constexpr bool operator==(Wide128 a, Wide128 b) { return a.hi_ == b.hi_ && a.lo_ == b.lo_; }

private:
    constexpr u128_builtin builtin() const { return u128_builtin(hi_) << 64 | lo_; }

    // The whole 128-bit product of two 64-bit numbers.
    static constexpr Wide128 product(std::uint64_t a, std::uint64_t b) {
        if ((a | b) >> 32 == 0) return {0, a * b};
        const std::uint64_t a0 = a & 0xFFFFFFFFu, a1 = a >> 32, b0 = b & 0xFFFFFFFFu, b1 = b >> 32;
        const std::uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
        const std::uint64_t mid = (p00 >> 32) + (p01 & 0xFFFFFFFFu) + (p10 & 0xFFFFFFFFu);
        return {p11 + (p01 >> 32) + (p10 >> 32) + (mid >> 32), mid << 32 | (p00 & 0xFFFFFFFFu)};
    }

    // n / d for 0 < d < 2^32: long division a 32-bit digit at a time, each step's
    // remainder and next digit within 64 bits.
    static constexpr Wide128 by_narrow(Wide128 n, std::uint64_t d) {
        const std::uint64_t digits[4] = {n.hi_ >> 32, n.hi_ & 0xFFFFFFFFu, n.lo_ >> 32, n.lo_ & 0xFFFFFFFFu};
        std::uint64_t q[4] = {}, r = 0;
        for (int i = 0; i < 4; ++i) {
            const std::uint64_t cur = r << 32 | digits[i];
            q[i] = cur / d;
            r = cur - q[i] * d;
        }
        return {q[0] << 32 | q[1], q[2] << 32 | q[3]};
    }

    std::uint64_t hi_ = 0, lo_ = 0;
};

#if defined(__wasm__)
using u128 = Wide128;
#else
using u128 = u128_builtin;
#endif

}  // namespace pc
