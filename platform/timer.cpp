// Channel 0 of the interval timer and the timer interrupt it raises, for programs that
// hook it: the rate they program, the counter they read back, and their function
// called once for every interrupt, in virtual time.
#include "machine.h"

#include "wide.h"

namespace pc {

using detail::hot;
using detail::clock_now;
using detail::clock_set;

// ------------------------------------------------------------ channel 0

void TimerChannel0::write_control(std::uint8_t value, std::uint64_t count_now) {
    port_.control(value, count_at(count_now), mode_);
}

void TimerChannel0::write_data(std::uint8_t value, std::uint64_t count_now) {
    const std::optional<std::uint32_t> written = port_.write(value);
    if (!written) return;
    std::uint32_t count = *written;
    if (count == 0) count = 65536;
    if (count == 1 && (mode_ == 2 || mode_ == 3)) count = 2;  // the 8254 cannot divide by one there
    // The period under way ends at its own length; the new one starts from there.
    base_ = irq_after(count_now);
    divisor_ = count;
}

std::uint64_t TimerChannel0::irq_after(std::uint64_t c) const {
    if (c < base_) return base_;
    return base_ + ((c - base_) / divisor_ + 1) * divisor_;
}

// What the counter holds at count `c`.
std::uint16_t TimerChannel0::count_at(std::uint64_t c) const {
    const std::uint64_t n = divisor_;
    const std::uint64_t start = c < base_ ? base_ - n : base_;  // the period under way began there
    return pit_count(n, mode_, c < start ? 0 : (c - start) % n);
}

std::uint8_t TimerChannel0::read_data(std::uint64_t count_now) { return port_.read(count_at(count_now)); }

void TimerChannel0::add_to(Digest& d) const {
    d.add(base_);
    d.add(divisor_);
    d.add(std::uint64_t(mode_) | port_.state_word());
}

// ------------------------------------------------------------- the hook

std::uint64_t Machine::counts_at(std::uint64_t t) { return std::uint64_t((u128)t * 1'193'182u / 1'000'000'000u); }

// The first nanosecond at which count c has been reached.
std::uint64_t Machine::time_of_count(std::uint64_t c) {
    return std::uint64_t(((u128)c * 1'000'000'000u + 1'193'181u) / 1'193'182u);
}

TimerHook Machine::set_timer_hook(TimerHook hook) {
    const TimerHook old = timer_hook_;
    if (hook && !old) next_hook_count_ = timer0_.irq_after(counts_at(clock_now()));
    timer_hook_ = hook;
    return old;
}

std::uint64_t Machine::next_hook_time() const {
    if (!timer_hook_) return kNever;
    return time_of_count(next_hook_count_);
}

void Machine::call_timer_hook() {
    // The interrupt after this one follows the channel's rate as it is now, so a hook
    // that reprograms the channel has the new rate from the period under way on.
    next_hook_count_ = timer0_.irq_after(next_hook_count_);
    ++hook_calls_;
    timer_hook_();
}

void Machine::wait_until(std::uint64_t t) {
    safe_point();
    while (clock_now() < t) {
        std::uint64_t next = std::min(t, next_input_time());
        while (hot.deadline <= next) {
            clock_set(std::max(clock_now(), hot.deadline));
            reach_deadline();
            next = std::min(next, next_input_time());
        }
        if (next > clock_now()) clock_set(next);
        safe_point();
    }
}

}  // namespace pc
