#include "render.h"

#include <algorithm>
#include <cmath>

namespace pc {

double SpeakerRenderer::high_time(const SpeakerState& s, double a, double b) const {
    if (b <= a || !s.data) return 0;
    if (!s.tone()) {
        // Not periodic: the line holds one level (a one-shot mode changes at most once,
        // which sampling at the middle is close enough for).
        return s.level(std::uint64_t((a + b) / 2)) ? b - a : 0;
    }
    const double period = s.divisor * 1e9 / kPitHz;
    const double high = (s.mode == 3 ? (s.divisor + 1) / 2 : s.divisor - 1) * 1e9 / kPitHz;
    auto cumulative = [&](double t) {
        const double x = std::max(0.0, t - double(s.origin_ns));
        const double whole = std::floor(x / period);
        return whole * high + std::min(x - whole * period, high);
    };
    return cumulative(b) - cumulative(a);
}

double SpeakerRenderer::average_level(double a, double b) {
    const auto& rec = speaker_.record();
    // States are in time order; move to the one in force at `a`.
    while (state_index_ + 1 < rec.size() && double(rec[state_index_ + 1].time_ns) <= a) ++state_index_;
    double high = 0;
    for (std::size_t i = state_index_; i < rec.size(); ++i) {
        const double from = std::max(a, double(rec[i].time_ns));
        const double to = i + 1 < rec.size() ? std::min(b, double(rec[i + 1].time_ns)) : b;
        if (from >= b) break;
        high += high_time(rec[i], from, to);
    }
    return high / (b - a);
}

void SpeakerRenderer::render_until(std::uint64_t until_ns, std::vector<std::int16_t>& out) {
    const double ns_per_sample = 1e9 / rate_;
    // The DC block: a one-pole high-pass with its corner near 10 Hz.
    const double r = std::exp(-2 * M_PI * 10.0 / rate_);
    for (;;) {
        const double a = double(next_sample_) * ns_per_sample;
        const double b = a + ns_per_sample;
        if (b > double(until_ns)) break;
        const double x = average_level(a, b);
        const double y = x - last_in_ + r * last_out_;
        last_in_ = x;
        last_out_ = y;
        out.push_back(std::int16_t(std::clamp(y * 24000.0, -32767.0, 32767.0)));
        ++next_sample_;
    }
}

}  // namespace pc
