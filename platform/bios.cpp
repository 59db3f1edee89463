// The BIOS and DOS services of pc.h, as the model answers them.
#include <algorithm>

#include "machine.h"

namespace pc {

namespace {

void service(Machine& m, std::uint8_t interrupt, std::uint8_t ah, std::uint32_t detail,
             std::uint64_t cost) {
    m.record(TraceEntry::Kind::service, std::uint32_t(interrupt) << 8 | ah, detail);
    m.spend(cost);
}

}  // namespace

void bios_set_mode(std::uint8_t mode) {
    Machine& m = Machine::current();
    service(m, 0x10, 0x00, mode, m.costs().set_mode);
    // This adapter's BIOS knows the two modes the library uses; any other request
    // leaves the adapter as it is, as a BIOS does with a mode it lacks.
    mode &= 0x7F;
    if (mode != 0x13 && mode != 0x03) return;
    m.vga().program_mode(mode, m.now());
    m.retimed();
    detail::set_deadline(m.vga().next_retrace_after(m.now()));
    std::uint8_t* bda = m.memory() + layout::kBda;
    bda[0x49] = mode;
    bda[0x4A] = mode == 0x13 ? 40 : 80;  // text columns
    bda[0x4B] = 0;
}

void bios_set_dac(std::uint16_t index, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    Machine& m = Machine::current();
    service(m, 0x10, 0x10, 0x1000u | index, m.costs().dac_call + m.costs().dac_entry);
    m.vga().set_dac(index & 0xFF, red, green, blue);
}

void bios_set_dac_block(std::uint16_t first, std::uint16_t count, const std::uint8_t* rgb) {
    Machine& m = Machine::current();
    service(m, 0x10, 0x10, 0x1200u, m.costs().dac_call + count * m.costs().dac_entry);
    m.vga().set_dac_block(first & 0xFF, count, rgb);
}

void bios_get_dac_block(std::uint16_t first, std::uint16_t count, std::uint8_t* rgb) {
    Machine& m = Machine::current();
    service(m, 0x10, 0x10, 0x1700u, m.costs().dac_call + count * m.costs().dac_entry);
    for (std::uint32_t i = 0; i < count; ++i) {
        const auto c = m.vga().dac(int((first + i) & 0xFF));
        std::copy(c.begin(), c.end(), rgb + 3 * i);
    }
}

FarPtr dos_get_vector(std::uint8_t n) {
    Machine& m = Machine::current();
    service(m, 0x21, 0x35, n, m.costs().dos_call);
    const std::uint8_t* v = m.memory() + 4 * n;
    return {std::uint16_t(v[2] | v[3] << 8), std::uint16_t(v[0] | v[1] << 8)};
}

FarPtr bios_font_info(std::uint8_t bh) {
    Machine& m = Machine::current();
    service(m, 0x10, 0x11, 0x3000u | bh, m.costs().font_info);
    const std::uint8_t* ivt = m.memory();
    auto vector = [ivt](int n) {
        return FarPtr{std::uint16_t(ivt[4 * n + 2] | ivt[4 * n + 3] << 8),
                      std::uint16_t(ivt[4 * n] | ivt[4 * n + 1] << 8)};
    };
    switch (bh) {
        case 0x00: return vector(0x1F);
        case 0x01: return vector(0x43);
        case 0x03: return layout::kFont8x8;
        case 0x04: return {layout::kFont8x8.segment, std::uint16_t(layout::kFont8x8.offset + 1024)};
        // 06h is the 8 x 16 table. This ROM has no 8 x 14 table and no 9-dot
        // alternates (02h, 05h, 07h); it answers those with the 8 x 16 table too.
        default: return layout::kFont8x16;
    }
}

const std::uint8_t* far_pointer(FarPtr p) {
    return Machine::current().memory() + (layout::linear(p) & 0xFFFFF);
}

std::uint32_t bios_get_ticks() {
    Machine& m = Machine::current();
    const std::uint64_t cost = m.costs().ticks;
    service(m, 0x1A, 0x00, 0, cost);
    m.poll(Machine::Poll::ticks, cost);
    const std::uint32_t ticks = m.read_ticks_service();
    m.poll_done(Machine::Poll::ticks, ticks);
    return ticks;
}

bool bios_key_waiting(std::uint16_t* key) {
    Machine& m = Machine::current();
    const std::uint64_t cost = m.costs().keyboard;
    service(m, 0x16, 0x01, 0, cost);
    m.poll(Machine::Poll::keyboard, cost);
    m.keyboard().drop_enhanced_words();
    if (m.keyboard().empty()) m.keyboard_polled_empty();
    const bool waiting = !m.keyboard().empty();
    if (waiting) {
        m.keyboard_not_empty();
        if (key) *key = m.keyboard().peek();
    }
    m.poll_done(Machine::Poll::keyboard, waiting ? 0x10000u | m.keyboard().peek() : 0);
    return waiting;
}

std::uint16_t bios_read_key() {
    Machine& m = Machine::current();
    const std::uint64_t cost = m.costs().keyboard;
    service(m, 0x16, 0x00, 0, cost);
    // The BIOS waits with interrupts on, so keys can arrive; each round is a poll.
    for (;;) {
        m.poll(Machine::Poll::keyboard, cost);
        m.keyboard().drop_enhanced_words();
        if (m.keyboard().empty()) m.keyboard_polled_empty();
        if (!m.keyboard().empty()) break;
        m.poll_done(Machine::Poll::keyboard, 0);
        m.spend(cost);
    }
    m.keyboard_not_empty();
    const std::uint16_t key = m.keyboard().pop();
    m.poll_done(Machine::Poll::keyboard, 0x10000u | key);
    return key;
}

void disable_interrupts() {
    Machine& m = Machine::current();
    m.spend(m.costs().cli_sti);
    m.set_interrupts(false);
}

void enable_interrupts() {
    Machine& m = Machine::current();
    m.spend(m.costs().cli_sti);
    m.set_interrupts(true);
    m.safe_point();  // what fell due while they were off is taken at once
}

bool interrupts_enabled() { return Machine::current().interrupts_enabled(); }

void wait_input_status(std::uint8_t mask, std::uint8_t want) { Machine::current().wait_input_status(mask, want); }

}  // namespace pc
