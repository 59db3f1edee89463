// Holding the virtual clock to wall time, and where the picture goes in the window.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>

namespace gw::host {

// At every retrace the model asks how long to wait: virtual time t is due at the wall
// moment it was anchored to plus (t - anchor). A model ahead of the wall clock sleeps
// until then; one that has fallen behind by more than kBehind, two frames (a slow host,
// a stopped process, a window being dragged), is not hurried to catch up but anchored
// afresh, so that it goes on at the normal pace from where it is.
class Pacer {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kBehind{33};

    void anchor(std::uint64_t virtual_ns, Clock::time_point wall) {
        virtual_ = virtual_ns;
        wall_ = wall;
    }
    // The moment to sleep until before showing virtual time t; nullopt when it is
    // due already (after anchoring afresh if it is late by more than kBehind).
    std::optional<Clock::time_point> due(std::uint64_t t, Clock::time_point now) {
        const Clock::time_point target =
            wall_ + std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(t - virtual_));
        if (target > now) return target;
        if (now - target > kBehind) {
            anchor(t, now);
            ++reanchored_;
        }
        return std::nullopt;
    }
    int reanchored() const { return reanchored_; }

private:
    std::uint64_t virtual_ = 0;
    Clock::time_point wall_{};
    int reanchored_ = 0;
};

struct PictureRect {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const PictureRect&) const = default;
};

// The 4:3 picture in an output of w x h pixels: the largest whole multiple of
// 320 x 240 that fits, centred, with black bars around it; an output smaller than
// 320 x 240 gets the largest 4:3 rectangle that fits.
inline PictureRect picture_rect(int w, int h) {
    PictureRect r;
    if (w >= 320 && h >= 240) {
        const int n = std::min(w / 320, h / 240);
        r.w = 320 * n;
        r.h = 240 * n;
    } else if (w * 3 <= h * 4) {
        r.w = w;
        r.h = w * 3 / 4;
    } else {
        r.h = h;
        r.w = h * 4 / 3;
    }
    r.x = (w - r.w) / 2;
    r.y = (h - r.h) / 2;
    return r;
}

// Where the pointer is over the picture, from 0 (left, top) to 1 (right, bottom), each
// way held to that range: (x, y) in window coordinates, the window w x h of them, its
// output ow x oh pixels (more than w x h on a high-density screen). The middle of a
// pixel counts.
struct PictureFraction {
    double x = 0, y = 0;
    bool operator==(const PictureFraction&) const = default;
};
inline PictureFraction picture_fraction(int x, int y, int w, int h, int ow, int oh) {
    const PictureRect r = picture_rect(ow, oh);
    if (w <= 0 || h <= 0 || r.w <= 0 || r.h <= 0) return {};
    const double px = (x + 0.5) * ow / w, py = (y + 0.5) * oh / h;
    return {std::clamp((px - r.x) / r.w, 0.0, 1.0), std::clamp((py - r.y) / r.h, 0.0, 1.0)};
}

}  // namespace gw::host
