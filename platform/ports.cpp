// The slow paths of pc.h's single accesses: the ones that meet a deadline, and those
// that reach the devices behind the ports and the window.
#include "machine.h"

#include "vga_regs.h"

namespace pc {

using detail::hot;
using detail::clock_now;

namespace detail {

void derive_fast_state() {
    using namespace vga_reg;
    // Unchained, sequential, write mode 0 with no rotation, logic or set/reset, read mode 0.
    const std::uint8_t memory_mode = hot.seq[kSeqMemoryMode];
    const bool plain_memory = !(memory_mode & kMemoryChain4) && (memory_mode & kMemorySequential) &&
                              (hot.gc[kGcMode] & (kModeWriteMode | kModeReadCompare)) == 0 &&
                              hot.gc[kGcDataRotate] == 0 && (hot.gc[kGcEnableSetReset] & 0x0F) == 0;
    hot.fast_mem = plain_memory && !hot.tracing && hot.vram;
    hot.fast_io = !hot.tracing;
    set_deadline(hot.deadline);
}

void reach_deadline() { Machine::current().reach_deadline(); }

void keep_held_frames() { Machine::current().vga().keep_held_frames(); }
void keep_held_block(unsigned block) { Machine::current().vga().keep_held_block(block); }
void keep_held_frames_at(std::uint32_t first, std::uint32_t count) {
    Machine::current().vga().keep_held_frames_at(first, count);
}

void io_write8(std::uint16_t port, std::uint8_t value) {
    Machine& m = Machine::current();
    m.record(TraceEntry::Kind::out8, port, value);
    if ((port >= 0x3C0 && port <= 0x3CF) || port == 0x3B4 || port == 0x3B5 || port == 0x3BA ||
        port == 0x3D4 || port == 0x3D5 || port == 0x3DA) {
        m.vga().write_port(port, value);
        m.retimed();
        return;
    }
    switch (port) {
        case 0x40: m.timer0().write_data(value, Machine::counts_at(clock_now())); return;
        case 0x42: m.speaker().write_data(value, clock_now()); return;
        case 0x43:
            if ((value >> 6) == 0) m.timer0().write_control(value, Machine::counts_at(clock_now()));
            m.speaker().write_control(value, clock_now());
            return;
        case 0x61: m.speaker().write_port61(value, clock_now()); return;
        default: return;  // the rest of the board is not modelled
    }
}

void io_write16(std::uint16_t port, std::uint16_t value) {
    // A word to an 8-bit device goes out as two bytes: the port, then the next one.
    Machine& m = Machine::current();
    m.record(TraceEntry::Kind::out16, port, value);
    m.quiet(true);
    io_write8(port, std::uint8_t(value));
    io_write8(std::uint16_t(port + 1), std::uint8_t(value >> 8));
    m.quiet(false);
}

std::uint8_t io_read8(std::uint16_t port) {
    Machine& m = Machine::current();
    std::uint8_t v = 0xFF;
    if (port == 0x3DA || port == 0x3BA) {
        m.poll(Machine::Poll::status, cost_in());
        v = m.vga().read_port(port);
        m.poll_done(Machine::Poll::status, v);
    } else if ((port >= 0x3C0 && port <= 0x3CF) || port == 0x3B4 || port == 0x3B5 ||
               port == 0x3D4 || port == 0x3D5) {
        v = m.vga().read_port(port);
    } else if (port == 0x40) {
        v = m.timer0().read_data(Machine::counts_at(clock_now()));
    } else if (port == 0x60) {
        v = m.keyboard_port().read_data();
    } else if (port == 0x64) {
        v = m.keyboard_port().read_status();
    } else if (port == 0x42) {
        v = m.speaker().read_data(clock_now());
    } else if (port == 0x61) {
        v = m.speaker().read_port61(clock_now());
    }
    m.record(TraceEntry::Kind::in8, port, v);
    return v;
}

void video_write_slow(std::uint16_t offset, std::uint8_t value) {
    spend(cost_write());
    if (hot.fast_mem) {
        before_write(offset);
        const std::uint32_t data = (value * 0x01010101u & hot.bit_mask32) | (hot.latch & ~hot.bit_mask32);
        std::uint32_t& cell = hot.vram[offset];
        cell = (cell & ~hot.map_mask32) | (data & hot.map_mask32);
        return;
    }
    vmem_write_slow(offset, value);
}

std::uint8_t video_read_slow(std::uint16_t offset) {
    spend(cost_read());
    if (hot.fast_mem) {
        hot.latch = hot.vram[offset];
        return static_cast<std::uint8_t>(hot.latch >> (hot.read_map * 8));
    }
    return vmem_read_slow(offset);
}

void vmem_write_slow(std::uint16_t offset, std::uint8_t value) {
    Machine& m = Machine::current();
    m.record(TraceEntry::Kind::mem_write, offset, value);
    m.vga().write_window(offset, value);
}

std::uint8_t vmem_read_slow(std::uint16_t offset) {
    Machine& m = Machine::current();
    const std::uint8_t v = m.vga().read_window(offset);
    m.record(TraceEntry::Kind::mem_read, offset, v);
    return v;
}

}  // namespace detail

}  // namespace pc
