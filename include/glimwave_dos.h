/**
 * @file glimwave_dos.h
 * The short names DOS C compilers gave the PC's ports, memory, interrupts, keyboard,
 * delays and speaker, over glimwave_pc.h, so that code written for them builds with few
 * edits: outp/inp, outpw/inpw, outportb/inportb, outport/inport, peekb/pokeb,
 * peek/poke, int86 with union REGS, kbhit/getch, delay, sound/nosound, disable/enable.
 *
 * These names are common words that other code may use as well; only a program that
 * includes this header gets them (glimwave.h and glimwave_pc.h define none of them).
 * All are macros or static inline functions.
 */
#ifndef GLIMWAVE_DOS_H
#define GLIMWAVE_DOS_H

#include "glimwave.h"
#include "glimwave_pc.h"

/** @name Ports */
/** @{ */
#define inp(port) gw_inp((uint16_t)(port))                           /**< a byte from a port */
#define outp(port, value) gw_outp((uint16_t)(port), (uint8_t)(value)) /**< a byte to a port */
#define inpw(port) gw_inpw((uint16_t)(port))                         /**< a word from a port */
#define outpw(port, value) gw_outpw((uint16_t)(port), (uint16_t)(value)) /**< a word to a port */
#define inportb(port) gw_inp((uint16_t)(port))                       /**< a byte from a port */
#define outportb(port, value) gw_outp((uint16_t)(port), (uint8_t)(value)) /**< a byte to a port */
#define inport(port) gw_inpw((uint16_t)(port))                       /**< a word from a port */
#define outport(port, value) gw_outpw((uint16_t)(port), (uint16_t)(value)) /**< a word to a port */
/** @} */

/** @name Memory by segment and offset */
/** @{ */
#define peekb(segment, offset) gw_peekb((uint16_t)(segment), (uint16_t)(offset)) /**< a byte */
#define pokeb(segment, offset, value) gw_pokeb((uint16_t)(segment), (uint16_t)(offset), (uint8_t)(value)) /**< a byte */
#define peek(segment, offset) gw_peekw((uint16_t)(segment), (uint16_t)(offset)) /**< a word */
#define poke(segment, offset, value) gw_pokew((uint16_t)(segment), (uint16_t)(offset), (uint16_t)(value)) /**< a word */
/** @} */

/** The word registers of union REGS. */
struct WORDREGS {
    uint16_t ax; /**< AX */
    uint16_t bx; /**< BX */
    uint16_t cx; /**< CX */
    uint16_t dx; /**< DX */
    uint16_t si; /**< SI */
    uint16_t di; /**< DI */
    uint16_t cflag; /**< the carry flag after the call, 0 or 1 */
    uint16_t flags; /**< the flags */
};
/** The byte registers of union REGS, low byte first as in the word registers. */
struct BYTEREGS {
    uint8_t al; /**< AL */
    uint8_t ah; /**< AH */
    uint8_t bl; /**< BL */
    uint8_t bh; /**< BH */
    uint8_t cl; /**< CL */
    uint8_t ch; /**< CH */
    uint8_t dl; /**< DL */
    uint8_t dh; /**< DH */
};
/** The registers of int86(), as words (x) or bytes (h). */
union REGS {
    struct WORDREGS x; /**< as words */
    struct BYTEREGS h; /**< as bytes */
};
/** The segment registers of int86x(). */
struct SREGS {
    uint16_t es; /**< ES */
    uint16_t cs; /**< CS */
    uint16_t ss; /**< SS */
    uint16_t ds; /**< DS */
};

/**
 * INT n with segment registers: the registers from `in` and `seg`, the results into
 * `out` and `seg`.
 * @param n the interrupt number
 * @param in the registers going in
 * @param out the registers coming out (may be `in`)
 * @param seg the segment registers, in and out
 * @return AX after the call.
 */
static inline int int86x(int n, union REGS* in, union REGS* out, struct SREGS* seg) {
    GW_REGS r = {in->x.ax, in->x.bx, in->x.cx, in->x.dx, in->x.si, in->x.di, 0, seg->ds, seg->es, in->x.flags};
    gw_int((uint8_t)n, &r);
    out->x.ax = r.ax;
    out->x.bx = r.bx;
    out->x.cx = r.cx;
    out->x.dx = r.dx;
    out->x.si = r.si;
    out->x.di = r.di;
    out->x.flags = r.flags;
    out->x.cflag = (uint16_t)(r.flags & GW_CARRY_FLAG);
    seg->ds = r.ds;
    seg->es = r.es;
    return r.ax;
}

/**
 * INT n: the registers from `in`, the results into `out`; the segment registers 0.
 * @param n the interrupt number
 * @param in the registers going in
 * @param out the registers coming out (may be `in`)
 * @return AX after the call.
 */
static inline int int86(int n, union REGS* in, union REGS* out) {
    struct SREGS seg = {0, 0, 0, 0};
    return int86x(n, in, out, &seg);
}

/** @name The keyboard */
/** @{ */
#define kbhit() ((int)gw_key_waiting())             /**< is a key waiting? 1 or 0 */
/**
 * Waits for a key and takes it: its character, or 0 for a key without one (the next
 * call then gives its scan code, as a DOS getch does).
 * @return the character or scan code.
 */
static inline int getch(void) {
    static int pending = -1;
    if (pending >= 0) {
        const int scan = pending;
        pending = -1;
        return scan;
    }
    const uint16_t key = gw_read_key();
    if ((key & 0xFF) == 0 || (key & 0xFF) == 0xE0) pending = key >> 8;
    return key & 0xFF;
}
/** @} */

/** @name Time and the speaker */
/** @{ */
#define delay(milliseconds) gw_wait_us((uint32_t)(milliseconds) * 1000u) /**< waits, in milliseconds */
/**
 * Sounds the speaker at `frequency` Hz, through timer channel 2 and port 61h.
 * @param frequency 19 Hz and up; lower ones sound at the lowest the timer gives
 */
static inline void sound(unsigned frequency) {
    const uint32_t divisor = frequency > 18 ? 1193182u / frequency : 65535u;
    gw_outp(0x43, 0xB6);
    gw_outp(0x42, (uint8_t)divisor);
    gw_outp(0x42, (uint8_t)(divisor >> 8));
    gw_outp(0x61, (uint8_t)(gw_inp(0x61) | 3));
}
/** Silences the speaker. */
static inline void nosound(void) { gw_outp(0x61, (uint8_t)(gw_inp(0x61) & 0xFC)); }
#define disable() gw_disable() /**< CLI */
#define enable() gw_enable()   /**< STI */
/** @} */

#endif /* GLIMWAVE_DOS_H */
