// The PC open to programs of their own (glimwave_pc.h): each call one access or
// service of the PC, through pc.h, and a moment at which interrupts may be taken.
#include "glimwave_pc.h"

#include "pc.h"

namespace {

// Real-mode addressing: the segment counts 16-byte steps, so A000h:0010h gives A0010h. The sum is
// not cut to 20 bits here; FFFFh:FFFFh gives 10FFEFh.
std::uint32_t linear(std::uint16_t segment, std::uint16_t offset) {
    return (std::uint32_t(segment) << 4) + offset;
}

}  // namespace

extern "C" {

uint8_t gw_inp(uint16_t port) {
    pc::interrupt_point();
    return pc::inp(port);
}

uint16_t gw_inpw(uint16_t port) {
    pc::interrupt_point();
    // Read in a statement of its own because C++ leaves the order of the operands of | open; this
    // fixes low port first.
    const std::uint8_t low = pc::inp(port);
    return std::uint16_t(low | pc::inp(std::uint16_t(port + 1)) << 8);
}

void gw_outp(uint16_t port, uint8_t value) {
    pc::interrupt_point();
    pc::outp(port, value);
}

void gw_outpw(uint16_t port, uint16_t value) {
    pc::interrupt_point();
    pc::outpw(port, value);
}

uint8_t gw_peekb(uint16_t segment, uint16_t offset) {
    pc::interrupt_point();
    return pc::memory_read(linear(segment, offset));
}

uint16_t gw_peekw(uint16_t segment, uint16_t offset) {
    pc::interrupt_point();
    const std::uint8_t low = pc::memory_read(linear(segment, offset));
    // The offset wraps within its segment: at offset FFFFh the high byte comes from offset 0 of
    // the same segment.
    return std::uint16_t(low | pc::memory_read(linear(segment, std::uint16_t(offset + 1))) << 8);
}

void gw_pokeb(uint16_t segment, uint16_t offset, uint8_t value) {
    pc::interrupt_point();
    pc::memory_write(linear(segment, offset), value);
}

void gw_pokew(uint16_t segment, uint16_t offset, uint16_t value) {
    pc::interrupt_point();
    // Low byte first, as gw_peekw reads it: 1234h stores 34h, then 12h at the next offset.
    pc::memory_write(linear(segment, offset), std::uint8_t(value));
    pc::memory_write(linear(segment, std::uint16_t(offset + 1)), std::uint8_t(value >> 8));
}

int16_t gw_int(uint8_t n, GW_REGS* regs) {
    // A null block gives the same 0 as an unanswered interrupt, and no interrupt point is passed.
    if (!regs) return 0;
    pc::interrupt_point();
    pc::Regs86 r;
    r.ax = regs->ax;
    r.bx = regs->bx;
    r.cx = regs->cx;
    r.dx = regs->dx;
    r.si = regs->si;
    r.di = regs->di;
    r.bp = regs->bp;
    r.ds = regs->ds;
    r.es = regs->es;
    r.flags = regs->flags;
    const bool answered = pc::interrupt(n, r);
    // Copied back whether or not the interrupt was answered; only the return value tells the two
    // apart.
    regs->ax = r.ax;
    regs->bx = r.bx;
    regs->cx = r.cx;
    regs->dx = r.dx;
    regs->si = r.si;
    regs->di = r.di;
    regs->bp = r.bp;
    regs->ds = r.ds;
    regs->es = r.es;
    regs->flags = r.flags;
    return answered ? 1 : 0;
}

GW_TIMER_HOOK gw_set_timer_hook(GW_TIMER_HOOK hook) { return pc::set_timer_hook(hook); }

void gw_disable(void) { pc::disable_interrupts(); }

void gw_enable(void) { pc::enable_interrupts(); }

// Widened before multiplying: in 32 bits the product would wrap from 4,294,968 microseconds, about
// 4.3 seconds.
void gw_wait_us(uint32_t microseconds) { pc::wait_for(std::uint64_t(microseconds) * 1000u); }

int16_t gw_key_held(uint8_t scan) { return pc::key_held(scan) ? 1 : 0; }

}  // extern "C"
