#include "speaker.h"
#include "wide.h"

namespace pc {

namespace {

std::uint64_t counts_between(std::uint64_t from_ns, std::uint64_t to_ns) {
    if (to_ns <= from_ns) return 0;
    return std::uint64_t((u128)(to_ns - from_ns) * 1'193'182u / 1'000'000'000u);
}

}  // namespace

bool SpeakerState::out2(std::uint64_t t) const {
    switch (mode) {
        case 3: {
            if (!counting || !gate) return true;
            const std::uint64_t phase = counts_between(origin_ns, t) % divisor;
            return phase < (divisor + 1) / 2;
        }
        case 2: {
            if (!counting || !gate) return true;
            return counts_between(origin_ns, t) % divisor != divisor - 1;
        }
        case 0: return counting && gate && counts_between(origin_ns, t) >= divisor;
        default: return true;
    }
}

void Speaker::changed(std::uint64_t now) {
    state_.time_ns = now;
    if (!record_.empty() && record_.back().time_ns == now)
        record_.back() = state_;  // several writes at one instant are one change
    else
        record_.push_back(state_);
}

void Speaker::write_control(std::uint8_t value, std::uint64_t now) {
    if ((value >> 6) != 2) return;  // channels 0 and 1 keep the BIOS's programming
    if (!port_.control(value, count_now(now), state_.mode)) return;
    state_.counting = false;  // the counter waits for its new count
    changed(now);
}

void Speaker::write_data(std::uint8_t value, std::uint64_t now) {
    const std::optional<std::uint32_t> count = port_.write(value);
    if (!count) return;
    state_.divisor = *count ? *count : 65536;
    state_.counting = true;
    state_.origin_ns = now;
    changed(now);
}

std::uint16_t Speaker::count_now(std::uint64_t now) const {
    if (!state_.counting) return std::uint16_t(state_.divisor);
    const std::uint64_t n = state_.divisor;
    const std::uint64_t e = counts_between(state_.origin_ns, now);
    return pit_count(n, state_.mode, e % n);
}

std::uint8_t Speaker::read_data(std::uint64_t now) { return port_.read(count_now(now)); }

void Speaker::write_port61(std::uint8_t value, std::uint64_t now) {
    const bool gate = value & 1, data = (value >> 1) & 1;
    const bool rising_gate = gate && !state_.gate;
    port61_ = value & 0x0F;
    if (gate == state_.gate && data == state_.data) return;
    state_.gate = gate;
    state_.data = data;
    if (rising_gate && (state_.mode == 2 || state_.mode == 3)) state_.origin_ns = now;
    changed(now);
}

void Speaker::add_to(Digest& d) const {
    auto state = [&d](const SpeakerState& s) {
        d.add(s.time_ns);
        d.add(s.divisor);
        d.add(std::uint64_t(s.mode) | std::uint64_t(s.gate) << 8 | std::uint64_t(s.data) << 9 |
              std::uint64_t(s.counting) << 10);
        d.add(s.origin_ns);
    };
    state(state_);
    d.add(record_.size());
    for (const SpeakerState& s : record_) state(s);
    d.add(std::uint64_t(port61_) | port_.state_word());
}

std::uint8_t Speaker::read_port61(std::uint64_t now) const {
    const bool refresh = (now / 15'085) & 1;  // toggles with every memory refresh cycle
    return std::uint8_t(port61_ | (refresh ? 0x10 : 0) | (state_.out2(now) ? 0x20 : 0));
}

}  // namespace pc
