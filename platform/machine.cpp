#include "machine.h"

#include <cassert>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "rom_tables.h"
#include "wide.h"

namespace pc {

namespace detail {
Hot hot;
}  // namespace detail

using detail::hot;
using detail::clock_now;
using detail::clock_set;

namespace {


std::uint64_t pit_counts(std::uint64_t t_ns) {
    return std::uint64_t((u128)t_ns * 1'193'182u / 1'000'000'000u);
}

}  // namespace

// ------------------------------------------------------------------ speed

// Within the range every cost stays at least a nanosecond, so none is clamped.
static_assert([] {
    for (auto field : Costs::kFields)
        if (Costs{}.*field < kFastestSpeed) return false;
    return true;
}());

Costs Costs::for_speed(double factor) {
    if (!(factor >= kSlowestSpeed)) factor = kSlowestSpeed;  // NaN too
    if (factor > kFastestSpeed) factor = kFastestSpeed;
    Costs c;
    for (auto field : kFields) c.*field = std::uint64_t(std::llround(double(c.*field) / factor));
    return c;
}

// ---------------------------------------------------------------- machine

void Machine::FreeBytes::operator()(std::uint8_t* p) const { std::free(p); }

std::unique_ptr<std::uint8_t[], Machine::FreeBytes> Machine::zeroed_memory() {
    void* p = std::calloc((std::size_t(1) << 20) + 16, 1);  // 1 MiB and a little room past its end
    if (!p) throw std::bad_alloc();
    return std::unique_ptr<std::uint8_t[], FreeBytes>(static_cast<std::uint8_t*>(p));
}

Machine::Machine(const MachineConfig& config)
    : config_(config),
      costs_(Costs::for_speed(config.speed.factor)),
      memory_(zeroed_memory()),
      vga_(),
      speaker_(),
      keyboard_(memory_.get() + layout::kBda) {
    if (Machine::on_) throw std::logic_error("only one PC can be on at a time");
    Machine::on_ = this;
    clock_set(0);
    hot.tracing = false;
    hot.access_by_access = config.access_by_access;
    detail::set_access_costs(costs_.io, costs_.vmem);
    detail::derive_fast_state();
    initial_counts_ = std::uint64_t(config.clock_seconds % 86400) * 1'193'182u;
    last_day_read_ = (initial_counts_ >> 16) / kTicksPerDay;
    timer0_.start((65536 - initial_counts_ % 65536) % 65536);  // in step with the BIOS's ticks
    set_vectors();
    if (config.mouse == MouseSetup::no_hardware || config.mouse == MouseSetup::driver) {
        mouse_ = std::make_unique<MouseDriver>(config.mouse == MouseSetup::driver);
        mouse_sink_ = [this](const InputEvent& e) { mouse_->report(e); };
    }
    detail::set_deadline(vga_.next_retrace_after(0));
}

Machine::~Machine() {
    Machine::on_ = nullptr;
    hot.vram = nullptr;
    detail::derive_fast_state();  // every short path closed: there is no memory behind them
    detail::set_deadline(~std::uint64_t{0});
}

void Machine::record_entry(TraceEntry::Kind kind, std::uint32_t address, std::uint32_t value) {
    trace_.push_back({kind, address, value, detail::clock_now()});
}


void Machine::set_vectors() {
    std::uint8_t* m = memory_.get();
    auto set_vector = [m](int n, FarPtr p) {
        m[4 * n] = std::uint8_t(p.offset);
        m[4 * n + 1] = std::uint8_t(p.offset >> 8);
        m[4 * n + 2] = std::uint8_t(p.segment);
        m[4 * n + 3] = std::uint8_t(p.segment >> 8);
    };
    for (int n = 0; n < 256; ++n) set_vector(n, layout::kIret);
    m[layout::linear(layout::kIret)] = 0xCF;  // IRET

    // The VGA BIOS: its ROM signature and the two character tables.
    m[0xC0000] = 0x55;
    m[0xC0001] = 0xAA;
    std::memcpy(m + layout::linear(layout::kFont8x8), rom::font_8x8, sizeof rom::font_8x8);
    std::memcpy(m + layout::linear(layout::kFont8x16), rom::font_8x16, sizeof rom::font_8x16);
    set_vector(0x10, {0xC000, 0x0100});
    set_vector(0x1F, {layout::kFont8x8.segment, std::uint16_t(layout::kFont8x8.offset + 1024)});
    set_vector(0x43, layout::kFont8x8);

    switch (config_.mouse) {
        case MouseSetup::none: set_vector(0x33, {0, 0}); break;
        case MouseSetup::bare_iret: set_vector(0x33, layout::kIret); break;
        case MouseSetup::no_hardware:
        case MouseSetup::driver:
            m[layout::linear(layout::kMouseDriver)] = 0xEB;  // the driver's entry: a short jump
            set_vector(0x33, layout::kMouseDriver);
            break;
    }
    m[layout::kBda + 0x49] = 0x03;  // video mode: the PC starts in text mode
}

std::uint32_t Machine::tick_count_at(std::uint64_t t) const {
    return std::uint32_t(((initial_counts_ + pit_counts(t)) >> 16) % kTicksPerDay);
}

std::uint32_t Machine::tick_count() const { return tick_count_at(clock_now()); }

std::uint64_t Machine::next_tick_after(std::uint64_t t) const {
    const std::uint64_t total = (initial_counts_ + pit_counts(t)) >> 16;
    const std::uint64_t counts = ((total + 1) << 16) - initial_counts_;
    return std::uint64_t(((u128)counts * 1'000'000'000u + 1'193'181u) / 1'193'182u);
}

std::uint32_t Machine::read_ticks_service() {
    const std::uint64_t total = (initial_counts_ + pit_counts(clock_now())) >> 16;
    const std::uint64_t day = total / kTicksPerDay;
    const auto count = std::uint32_t(total % kTicksPerDay);
    midnight_flag_ = day > last_day_read_;
    last_day_read_ = day;
    std::uint8_t* bda = memory_.get() + layout::kBda;
    for (int i = 0; i < 4; ++i) bda[0x6C + i] = std::uint8_t(count >> (8 * i));
    bda[0x70] = 0;  // the flag is handed over, and cleared, by the read
    return count;
}

// ----------------------------------------------------------------- time

void Machine::advance_to(std::uint64_t t) {
    while (hot.deadline <= t) {
        clock_set(std::max(clock_now(), hot.deadline));
        reach_deadline();
    }
    if (t > clock_now()) clock_set(t);
}

void Machine::reach_deadline() {
    while (clock_now() >= hot.deadline) {
        const std::uint64_t when = hot.deadline;
        const bool want = host_ && host_->wants_frame(when);
        Frame f;
        f.number = vga_.frames_handed();
        f.time_ns = when;
        f.refresh_hz = vga_.timing().refresh_hz();
        // The frame ending now as the adapter holds it, before the retrace latches anew.
        HeldFrame held;
        if (!want && host_ && host_->holds_frame(when)) held = vga_.hold(f);
        vga_.start_retrace(when, want);
        detail::set_deadline(vga_.next_retrace_after(when));
        if (want) {
            f.width = vga_.frame_width();
            f.height = vga_.frame_height();
            f.pixels = vga_.composed().data();
            f.graphics = vga_.geometry().graphics;
            host_->frame(f);
        } else if (held) {
            host_->held_frame(held);
        }
        if (host_) host_->retrace(when);
    }
    // A count that ran out short of a deadline further off than it reaches counts again.
    if (hot.left <= 0) detail::count_to_deadline(clock_now());
}

void Machine::hand_over_screen() {
    if (!host_) return;  // wanted or not at this moment: it is the run's last picture
    Frame f;
    vga_.compose(screen_now_, f.width, f.height);
    f.pixels = screen_now_.data();
    f.number = vga_.frames_handed();
    f.time_ns = clock_now();
    f.refresh_hz = vga_.timing().refresh_hz();
    f.graphics = vga_.geometry().graphics;
    host_->frame(f);
}

void Machine::retimed() {
    if (vga_.take_retimed(clock_now())) detail::set_deadline(vga_.next_retrace_after(clock_now()));
}

std::uint64_t Machine::digest(bool with_video_memory) const {
    Digest d;
    vga_.add_to(d, with_video_memory);
    speaker_.add_to(d);
    if (mouse_) mouse_->add_to(d);
    d.add(clock_now());
    d.add(hot.deadline);
    d.add_bytes(memory_.get(), layout::kBda + 0x100);  // the vectors and the BIOS data area
    // The input still to come was posted alike; how much of it is left, and the next
    // event, tell how far delivery has gone.
    d.add(events_.size());
    if (!events_.empty()) {
        const InputEvent& e = events_.front();
        d.add(e.time_ns);
        d.add(std::uint64_t(e.kind) | std::uint64_t(e.key) << 8 | std::uint64_t(std::uint16_t(e.x)) << 24 |
              std::uint64_t(std::uint16_t(e.y)) << 40);
        d.add(e.buttons);
    }
    d.add(std::uint64_t(interrupts_) | std::uint64_t(in_interrupt_) << 1 | std::uint64_t(repeat_) << 2 |
          std::uint64_t(midnight_flag_) << 3 | std::uint64_t(last_poll_) << 8 | std::uint64_t(auto_key_) << 16);
    d.add(last_poll_end_);
    d.add(last_answer_);
    d.add(std::uint64_t(std::uint32_t(streak_)));
    d.add(last_day_read_);
    d.add(auto_key_after_);
    d.add(empty_since_);
    keyboard_port_.add_to(d);
    timer0_.add_to(d);
    d.add(next_hook_count_);
    d.add(hook_calls_);
    d.add(timer_hook_ != nullptr);
    return d.value();
}

void Machine::set_trace(bool on) {
    tracing_ = on;
    hot.tracing = on;
    detail::derive_fast_state();
}

}  // namespace pc
