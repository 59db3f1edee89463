// What programs of their own ask of the PC beside the ports: its memory by address,
// the services by interrupt number with a register record, the timer hook, the keys
// held down and the waits (pc.h, the group for programs of their own).
#include <algorithm>

#include "machine.h"

namespace pc {

using detail::hot;

namespace {

constexpr std::uint32_t kMegabyte = 0x100000;
constexpr std::uint32_t kVideoStart = 0xA0000, kRomStart = 0xC0000;

std::uint8_t lo(std::uint16_t v) { return std::uint8_t(v); }
std::uint8_t hi(std::uint16_t v) { return std::uint8_t(v >> 8); }
void set_lo(std::uint16_t& v, std::uint8_t b) { v = std::uint16_t((v & 0xFF00) | b); }
void set_hi(std::uint16_t& v, std::uint8_t b) { v = std::uint16_t((v & 0x00FF) | b << 8); }

// Where the adapter's Memory Map Select puts its window: A0000h for 128 or 64 KiB,
// B0000h or B8000h for 32 KiB. Gives false for an address outside it.
bool window_address(std::uint32_t linear, std::uint16_t& address) {
    static constexpr std::uint32_t kStart[4] = {0xA0000, 0xA0000, 0xB0000, 0xB8000};
    static constexpr std::uint32_t kSize[4] = {0x20000, 0x10000, 0x8000, 0x8000};
    const unsigned map = (Machine::current().vga().gc(6) >> 2) & 3;
    if (linear < kStart[map] || linear - kStart[map] >= kSize[map]) return false;
    address = std::uint16_t(linear - kStart[map]);
    return true;
}

bool in_tick_count(std::uint32_t linear) { return linear >= layout::kBda + 0x6C && linear < layout::kBda + 0x70; }

}  // namespace

std::uint8_t memory_read(std::uint32_t linear) {
    linear %= kMegabyte;
    if (linear >= kVideoStart && linear < kRomStart) {
        std::uint16_t address = 0;
        if (window_address(linear, address)) return video_read(address);
        detail::spend(detail::cost_read());
        return 0xFF;
    }
    Machine& m = Machine::current();
    m.spend(m.costs().memory);
    if (in_tick_count(linear)) return std::uint8_t(m.tick_count() >> (8 * (linear - layout::kBda - 0x6C)));
    return m.memory()[linear];
}

void memory_write(std::uint32_t linear, std::uint8_t value) {
    linear %= kMegabyte;
    if (linear >= kVideoStart && linear < kRomStart) {
        std::uint16_t address = 0;
        if (window_address(linear, address)) return video_write(address, value);
        detail::spend(detail::cost_write());
        return;
    }
    Machine& m = Machine::current();
    m.spend(m.costs().memory);
    if (linear >= kRomStart || in_tick_count(linear)) return;
    m.memory()[linear] = value;
}

// ------------------------------------------------------------ the services

namespace {

std::uint32_t far_linear(std::uint16_t segment, std::uint16_t offset) {
    return layout::linear({segment, offset}) % kMegabyte;
}

// Interrupt 10h's DAC functions (AH = 10h), with their tables in conventional memory.
bool video_dac(Regs86& r) {
    Machine& m = Machine::current();
    std::uint8_t* mem = m.memory();
    const std::uint32_t table = far_linear(r.es, r.dx);
    const std::uint16_t count = std::min<std::uint16_t>(r.cx, 256);
    switch (lo(r.ax)) {
        case 0x10: bios_set_dac(r.bx, hi(r.dx), hi(r.cx), lo(r.cx)); return true;
        case 0x12:
            if (table + 3u * count > kMegabyte) return false;
            bios_set_dac_block(r.bx, count, mem + table);
            return true;
        case 0x15: {
            std::uint8_t rgb[3];
            bios_get_dac_block(r.bx, 1, rgb);
            set_hi(r.dx, rgb[0]);
            r.cx = std::uint16_t(rgb[1] << 8 | rgb[2]);
            return true;
        }
        case 0x17:
            if (table + 3u * count > kVideoStart) return false;  // the table must lie in memory
            bios_get_dac_block(r.bx, count, mem + table);
            return true;
        default: return false;
    }
}

// Interrupt 10h: the mode, the cursor's place and shape, the teletype, the DAC, the
// text fonts and font tables, and the display combination.
bool video_service(Regs86& r) {
    Machine& m = Machine::current();
    std::uint8_t* bda = m.memory() + layout::kBda;
    switch (hi(r.ax)) {
        case 0x00: bios_set_mode(lo(r.ax)); return true;
        case 0x01: bios_set_cursor_shape(hi(r.cx), lo(r.cx)); return true;
        case 0x02:
            if (hi(r.bx) != 0) return false;  // page 0 only
            bios_set_cursor(hi(r.dx), lo(r.dx));
            return true;
        case 0x03:
            m.spend(m.costs().font_info);
            r.dx = std::uint16_t(bda[0x51] << 8 | bda[0x50]);
            r.cx = std::uint16_t(bda[0x61] << 8 | bda[0x60]);
            return true;
        case 0x0E: bios_teletype(lo(r.ax), lo(r.bx)); return true;
        case 0x0F:
            m.spend(m.costs().font_info);
            r.ax = std::uint16_t(bda[0x4A] << 8 | bda[0x49]);
            set_hi(r.bx, bda[0x62]);
            return true;
        case 0x10: return video_dac(r);
        case 0x11: {
            if (lo(r.ax) == 0x12 || lo(r.ax) == 0x14) {
                if (lo(r.bx) != 0) return false;  // font block 0 only
                bios_load_text_font(lo(r.ax) == 0x12 ? 8 : 16);
                return true;
            }
            if (lo(r.ax) != 0x30) return false;
            const FarPtr p = bios_font_info(hi(r.bx));
            r.es = p.segment;
            r.bp = p.offset;
            r.cx = bda[0x85] ? bda[0x85] : 16;  // bytes per character of the current font
            set_lo(r.dx, bda[0x84] ? bda[0x84] : 24);  // text rows - 1
            return true;
        }
        case 0x1A:
            if (lo(r.ax) != 0x00) return false;
            m.spend(m.costs().font_info);
            set_lo(r.ax, 0x1A);
            r.bx = 0x0008;  // a VGA with a colour display, and no second adapter
            return true;
        default: return false;
    }
}

bool keyboard_service(Regs86& r) {
    Machine& m = Machine::current();
    switch (hi(r.ax)) {
        case 0x00:
        case 0x10: r.ax = bios_read_key(); return true;
        case 0x01:
        case 0x11: {
            std::uint16_t key = 0;
            if (bios_key_waiting(&key)) {
                r.ax = key;
                r.flags &= std::uint16_t(~kZeroFlag);
            } else {
                r.flags |= kZeroFlag;
            }
            return true;
        }
        case 0x02:
        case 0x12:
            m.spend(m.costs().keyboard);
            set_lo(r.ax, m.memory()[layout::kBda + 0x17]);
            return true;
        default: return false;
    }
}

bool time_service(Regs86& r) {
    if (hi(r.ax) != 0x00) return false;
    const std::uint32_t ticks = bios_get_ticks();
    r.cx = std::uint16_t(ticks >> 16);
    r.dx = std::uint16_t(ticks);
    set_lo(r.ax, Machine::current().midnight_flag() ? 1 : 0);
    return true;
}

bool mouse_service(Regs86& r) {
    Machine& m = Machine::current();
    if (r.ax == 0x000C) return false;  // a handler is a host function: the library's calls set one
    Regs call;
    call.ax = r.ax;
    call.bx = r.bx;
    call.cx = r.cx;
    call.dx = r.dx;
    mouse_int33(call);
    const std::uint8_t* v = m.memory() + 4 * 0x33;
    const bool answered = m.mouse() != nullptr && (v[0] | v[1] << 8) == layout::kMouseDriver.offset &&
                          (v[2] | v[3] << 8) == layout::kMouseDriver.segment;
    r.ax = call.ax;
    r.bx = call.bx;
    r.cx = call.cx;
    r.dx = call.dx;
    return answered;
}

bool dos_service(Regs86& r) {
    Machine& m = Machine::current();
    switch (hi(r.ax)) {
        case 0x35: {
            const FarPtr p = dos_get_vector(lo(r.ax));
            r.es = p.segment;
            r.bx = p.offset;
            return true;
        }
        case 0x25: {
            m.record(TraceEntry::Kind::service, 0x2125u, lo(r.ax));
            m.spend(m.costs().dos_call);
            std::uint8_t* v = m.memory() + 4 * lo(r.ax);
            v[0] = lo(r.dx);
            v[1] = hi(r.dx);
            v[2] = lo(r.ds);
            v[3] = hi(r.ds);
            return true;
        }
        default: return false;
    }
}

}  // namespace

bool interrupt(std::uint8_t n, Regs86& r) {
    const Regs86 in = r;
    bool answered = false;
    switch (n) {
        case 0x10: answered = video_service(r); break;
        case 0x16: answered = keyboard_service(r); break;
        case 0x1A: answered = time_service(r); break;
        case 0x33: answered = mouse_service(r); break;
        case 0x21: answered = dos_service(r); break;
        default: break;
    }
    if (!answered) {
        r = in;
        if (n != 0x33) detail::spend(detail::cost_out());  // INT and IRET, nothing more
    }
    return answered;
}

// --------------------------------------------- the hook, the keys, the waits

TimerHook set_timer_hook(TimerHook hook) { return Machine::current().set_timer_hook(hook); }

void interrupt_point() { Machine::current().safe_point(); }

bool key_held(std::uint8_t scan) {
    Machine& m = Machine::current();
    m.safe_point();
    return m.keyboard_port().held(scan);
}

void wait_for(std::uint64_t ns) {
    Machine& m = Machine::current();
    m.wait_until(m.now() + ns);
}

}  // namespace pc
