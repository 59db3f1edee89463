// The mouse driver of mouse.h and the interrupt 33h service of pc.h.
#include "mouse.h"

#include <algorithm>
#include <utility>

#include "machine.h"

namespace pc {

// Leaves buttons_ and handler_calls_ alone, so a button held across a reset raises no second
// pressed flag in report().
void MouseDriver::reset() {
    min_x_ = 0;
    max_x_ = 639;
    min_y_ = 0;
    max_y_ = 199;
    x_ = 320;
    y_ = 100;
    mask_ = 0;
    handler_ = nullptr;
}

// std::clamp requires minimum <= maximum, which the swap in call() guarantees.
void MouseDriver::clamp_position() {
    x_ = std::clamp(x_, min_x_, max_x_);
    y_ = std::clamp(y_, min_y_, max_y_);
}

void MouseDriver::call(Regs& r) {
    switch (r.ax) {
        case 0x0000:
            reset();
            r.ax = hardware_ ? 0xFFFF : 0x0000;
            r.bx = hardware_ ? 3 : 0;
            return;
        case 0x0004:
            x_ = std::int16_t(r.cx);
            y_ = std::int16_t(r.dx);
            clamp_position();
            return;
        case 0x0007:
        case 0x0008: {
            std::int16_t lo = std::int16_t(r.cx), hi = std::int16_t(r.dx);
            // Compared as signed values: CX = 600, DX = 10 gives the range 10..600, and FFFFh
            // counts as -1.
            if (lo > hi) std::swap(lo, hi);
            (r.ax == 0x0007 ? min_x_ : min_y_) = lo;
            (r.ax == 0x0007 ? max_x_ : max_y_) = hi;
            clamp_position();
            return;
        }
        case 0x000C:
            mask_ = r.cx;
            handler_ = r.handler;
            return;
        default: return;
    }
}

void MouseDriver::report(const InputEvent& e) {
    if (!hardware_) return;
    // Clamping comes before the comparison, so a pointer at 639 that is reported at 700 has not
    // moved.
    const std::int16_t nx = std::clamp(e.x, min_x_, max_x_);
    const std::int16_t ny = std::clamp(e.y, min_y_, max_y_);
    const std::uint16_t now = e.buttons & 7;
    std::uint16_t flags = (nx != x_ || ny != y_) ? 0x01 : 0x00;
    // Per button: pressed flag, released flag.
    static constexpr std::uint16_t kBit[3] = {1, 2, 4};
    static constexpr std::uint16_t kPressed[3] = {0x02, 0x08, 0x20};
    static constexpr std::uint16_t kReleased[3] = {0x04, 0x10, 0x40};
    // Flags come from the difference with the last report: buttons going from 1 to 2 give 04h |
    // 08h = 0Ch.
    for (int b = 0; b < 3; ++b) {
        const bool was = buttons_ & kBit[b], is = now & kBit[b];
        if (is && !was) flags |= kPressed[b];
        if (was && !is) flags |= kReleased[b];
    }
    // Stored before the mask is tested, so a masked change is not raised again by a later report,
    // and a handler that calls back into the driver finds the new state.
    x_ = nx;
    y_ = ny;
    buttons_ = now;
    const std::uint16_t reported = flags & mask_;
    if (reported == 0 || handler_ == nullptr) return;
    ++handler_calls_;
    handler_(reported, buttons_, std::uint16_t(x_), std::uint16_t(y_));
}

void MouseDriver::add_to(Digest& d) const {
    // The casts through uint16_t stop a negative coordinate from sign-extending over the fields
    // packed above it.
    d.add(std::uint64_t(hardware_) | std::uint64_t(std::uint16_t(x_)) << 8 | std::uint64_t(std::uint16_t(y_)) << 24 |
          std::uint64_t(buttons_) << 40);
    d.add(std::uint64_t(std::uint16_t(min_x_)) | std::uint64_t(std::uint16_t(max_x_)) << 16 |
          std::uint64_t(std::uint16_t(min_y_)) << 32 | std::uint64_t(std::uint16_t(max_y_)) << 48);
    d.add(mask_);
    d.add(reinterpret_cast<std::uintptr_t>(handler_));
    d.add(handler_calls_);
}

void mouse_int33(Regs& r) {
    Machine& m = Machine::current();
    m.record(TraceEntry::Kind::service, 0x3300u | (r.ax >> 8), r.ax);
    // A vector is four bytes, offset word first, so 33h lies at CCh. Reading it on every call lets
    // a program's change to the vector take effect.
    const std::uint8_t* v = m.memory() + 4 * 0x33;
    const FarPtr vector{std::uint16_t(v[2] | v[3] << 8), std::uint16_t(v[0] | v[1] << 8)};
    MouseDriver* driver = m.mouse();
    if (driver && vector.segment == layout::kMouseDriver.segment &&
        vector.offset == layout::kMouseDriver.offset) {
        // The cost is chosen before the call because a reset overwrites AX.
        m.spend(r.ax == 0 ? m.costs().mouse_reset : m.costs().mouse_call);
        driver->call(r);
        return;
    }
    m.spend(m.costs().io);  // INT and IRET, nothing more
}

}  // namespace pc
