/**
 * @file glimwave_pc.h
 * The PC itself, for programs that program the adapter, the timer and the keyboard
 * their own way: the I/O ports, memory by segment and offset, the BIOS and driver
 * services by interrupt number, a timer hook and the keys held down.
 *
 * Every call is one access (or service) of the PC the library runs on, at the virtual
 * time the machine's model gives it (a port access 400 ns, a byte of video memory
 * 200 ns, a byte of other memory 60 ns, on the default 486-class machine), so that a
 * loop of them runs as many rounds as it would on that PC, and a run is deterministic.
 * A program may mix these calls with the library's: the library keeps no copy of the
 * registers, but it does expect the adapter as video_mode() leaves it when it draws.
 *
 * Each call is also a moment at which interrupts may be taken (while they are enabled):
 * keys arrive, the mouse driver calls its handler and the timer hook runs between two
 * of them, as between two instructions of a DOS program. The library's own calls are
 * never interrupted in the middle.
 *
 * Include it beside glimwave.h; it declares nothing that glimwave.h declares, and
 * neither header defines the short DOS names (outp, inp, int86, kbhit, ...):
 * glimwave_dos.h does, for code brought over from DOS.
 */
#ifndef GLIMWAVE_PC_H
#define GLIMWAVE_PC_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/**
 * @defgroup ports I/O ports
 * The adapter (3C0h-3CFh, 3D4h/3D5h, 3DAh; 3B4h/3B5h/3BAh in monochrome addressing),
 * the timer (40h channel 0, 42h channel 2, 43h its control), the speaker gate (61h)
 * and the keyboard (60h, 64h). A port the PC has nothing behind reads FFh and takes
 * writes without effect; each access costs its time all the same.
 * @{
 */

/**
 * IN AL, DX: reads one byte from a port. Input Status 1 (3DAh) gives the display's
 * state at the moment of the read: bit 0 while the display is blanked (between lines
 * and during the vertical blank), bit 3 during the vertical retrace. A read also resets
 * the Attribute Controller's index/data flip-flop, as on a VGA.
 * @param port 0 to FFFFh
 * @return the byte read.
 */
uint8_t gw_inp(uint16_t port);

/**
 * IN AX, DX: a word from an 8-bit device, read as two bytes: the port, then the next one.
 * @param port 0 to FFFFh
 * @return the byte of `port` in the low half, that of `port` + 1 in the high half.
 */
uint16_t gw_inpw(uint16_t port);

/**
 * OUT DX, AL: writes one byte to a port.
 * @param port 0 to FFFFh
 * @param value the byte
 */
void gw_outp(uint16_t port, uint8_t value);

/**
 * OUT DX, AX: a word to an 8-bit device, written as two bytes: the low one to `port`,
 * the high one to `port` + 1. To an index register (3C4h, 3CEh, 3D4h) this sets the
 * index and then writes the register it selects: `gw_outpw(0x3C4, 0x0F02)` enables all
 * four planes through Map Mask. One access, at one port access's cost.
 * @param port 0 to FFFFh
 * @param value the two bytes, the one for `port` in the low half
 */
void gw_outpw(uint16_t port, uint16_t value);

/** @} */

/**
 * @defgroup memory Memory
 * Bytes and words of the PC's first megabyte by segment and offset (the address is
 * segment x 16 + offset, wrapped at 1 MiB). A word is two bytes, low one first; its
 * second byte is at offset + 1 in the same segment (offset FFFFh wraps to 0).
 *
 * - A000:0000-BFFF:FFFF is the adapter's video memory, as Memory Map Select (Graphics
 *   Controller register 06h, bits 2-3) maps it: at A000h for 64 KiB (the graphics
 *   modes), at B800h for 32 KiB (the colour text modes). Each access goes through the
 *   planes, latches and write and read modes: a read loads the four latches, a write
 *   goes into the planes Map Mask enables. An address outside the mapped range reads
 *   FFh and takes writes without effect.
 * - 0040:0000-0040:00FF is the BIOS data area, as the BIOS keeps it: the video mode at
 *   0049h, the columns at 004Ah, the cursor at 0050h, the keyboard buffer from 001Eh
 *   with its head and tail at 001Ah and 001Ch (a program may empty it by setting the
 *   head to the tail), the tick count since midnight at 006Ch (four bytes, the count of
 *   the moment read; writes to it are dropped: the BIOS keeps it).
 * - C000:0000 up to the end of the megabyte is ROM: the adapter's BIOS with its 8 x 8
 *   and 8 x 16 character tables (their addresses come from INT 10h AX = 1130h). Writes
 *   are dropped.
 * - The rest is memory: the interrupt vectors from 0000:0000 (which INT 21h AH = 25h
 *   and 35h set and read) and free memory the program may use as it likes.
 * @{
 */

/**
 * Reads a byte of memory.
 * @param segment the segment
 * @param offset the offset in it
 * @return the byte.
 */
uint8_t gw_peekb(uint16_t segment, uint16_t offset);

/**
 * Reads a word of memory: two byte reads, `offset` then `offset` + 1.
 * @param segment the segment
 * @param offset the offset in it
 * @return the word, the byte at `offset` in the low half.
 */
uint16_t gw_peekw(uint16_t segment, uint16_t offset);

/**
 * Writes a byte of memory.
 * @param segment the segment
 * @param offset the offset in it
 * @param value the byte
 */
void gw_pokeb(uint16_t segment, uint16_t offset, uint8_t value);

/**
 * Writes a word of memory: two byte writes, the low byte at `offset`, then the high
 * byte at `offset` + 1 (in text mode, a character and then its attribute).
 * @param segment the segment
 * @param offset the offset in it
 * @param value the word
 */
void gw_pokew(uint16_t segment, uint16_t offset, uint16_t value);

/** @} */

/**
 * @defgroup services BIOS and driver services
 * INT n with a register record, as far as the PC's BIOS, DOS and mouse driver have them:
 *
 * - 10h, the video BIOS: AH = 00h set mode (13h, 320 x 200 x 256, 03h, the 80 x 25
 *   text mode, and 12h, 640 x 480 x 16; others leave the adapter as it is), 01h cursor
 *   shape (CH first, CL last scan line), 02h cursor position of page 0 (DH row, DL
 *   column), 03h read it back (DX, and the shape in CX), 0Eh teletype (AL the character;
 *   CR, LF, backspace and bell obeyed, the line wrapping and the screen scrolling: in
 *   text the cell keeps its attribute, in mode 13h the 8 x 8 character is drawn in
 *   colour BL on 0, its bytes written at A000h through the adapter as it is set, so
 *   that with chain-4 off they land in the planes Map Mask enables; mode 12h draws
 *   nothing), 0Fh get mode (AL mode, AH columns, BH page), AX = 1010h set one DAC register (BX, DH red, CH green, CL blue), 1012h
 *   set CX registers from BX out of the table at ES:DX, 1015h read one (into DH, CH,
 *   CL), 1017h read CX registers into ES:DX, 1130h font information (BH = 06h the 8 x 16
 *   table, 03h the 8 x 8 table, 01h the one INT 43h leads to: the address in ES:BP,
 *   bytes per character in CX, text rows - 1 in DL), 1A00h display combination (AL =
 *   1Ah, BL = 08h: a VGA with a colour display).
 * - 16h, the keyboard: AH = 00h (or 10h) wait for a key and take it (AX, as
 *   gw_read_key() gives it), 01h (or 11h) is a key waiting (the zero flag clear when one
 *   is, AX the key, left in the buffer), 02h (or 12h) the shift flags (AL).
 * - 1Ah, AH = 00h: the tick count since midnight in CX:DX, AL = 1 if midnight passed
 *   since the last call.
 * - 33h, the mouse driver, when one is loaded (see init_mouse()): AX, BX, CX and DX in
 *   and out, except function 000Ch (the event handler, which the library's mouse calls
 *   set).
 * - 21h, DOS: AH = 35h get interrupt vector AL (into ES:BX), 25h set it (from DS:DX).
 *   The vector is kept, and read back, but the PC does not run code through it: a
 *   timer handler is set with gw_set_timer_hook().
 *
 * Any other function comes back with every register as it went in, as from a handler
 * that only returns.
 * @{
 */

/** The registers of an interrupt call. */
typedef struct {
    uint16_t ax; /**< AX */
    uint16_t bx; /**< BX */
    uint16_t cx; /**< CX */
    uint16_t dx; /**< DX */
    uint16_t si; /**< SI */
    uint16_t di; /**< DI */
    uint16_t bp; /**< BP */
    uint16_t ds; /**< DS */
    uint16_t es; /**< ES */
    uint16_t flags;                              /**< the flags: ::GW_CARRY_FLAG, ::GW_ZERO_FLAG */
} GW_REGS;

/** The carry flag in GW_REGS::flags. */
#define GW_CARRY_FLAG 0x0001
/** The zero flag in GW_REGS::flags. */
#define GW_ZERO_FLAG 0x0040

/**
 * INT n: calls the service with the registers in `regs` and leaves its results there.
 * @param n the interrupt number
 * @param regs the registers, in and out; a null pointer calls nothing
 * @return 1 when the PC has the function, 0 when the registers came back unchanged.
 */
int16_t gw_int(uint8_t n, GW_REGS* regs);

/** @} */

/**
 * @defgroup timer Timer hook and interrupts
 * The timer interrupt (IRQ 0) comes at the end of every period of timer channel 0:
 * 1,193,182 / 65,536 = 18.2065 times a second as the BIOS sets it, or 1,193,182 /
 * divisor when the program writes a divisor (43h: 36h, then 40h: its low and then high
 * byte). A new divisor starts when the period under way ends. The BIOS's tick count
 * (get_clock(), 0040:006Ch) keeps 18.2 Hz whatever the rate, as a DOS program's handler
 * keeps it by calling the old one at the old rate.
 * @{
 */

/** A function of the program called at every timer interrupt. */
typedef void (*GW_TIMER_HOOK)(void);

/**
 * Hooks the timer interrupt, as a DOS program hooks 08h or 1Ch: `hook` is called once
 * for every interrupt from now on, in virtual time, at the first moment interrupts can
 * be taken (one of this header's calls, or a wait of the library's) from the
 * interrupt's own moment on. While it runs no other interrupt is taken; it may use this
 * header's calls (ports, memory) but not the library's drawing. Set it back to null (or
 * to what it replaced) before the program ends.
 * @param hook the function, or a null pointer for none
 * @return the hook it replaces, or a null pointer.
 */
GW_TIMER_HOOK gw_set_timer_hook(GW_TIMER_HOOK hook);

/** CLI: no interrupt is taken until gw_enable() (the timer hook's calls wait). */
void gw_disable(void);

/** STI: interrupts are taken again; those that fell due meanwhile are taken at once. */
void gw_enable(void);

/**
 * Lets virtual time pass, as a delay loop whose rounds nobody counts: the timer hook,
 * the keys and the frames on the way all come at their moment.
 * @param microseconds how long
 */
void gw_wait_us(uint32_t microseconds);

/** @} */

/**
 * @defgroup keys The keyboard
 * The keyboard as a program sees it below the BIOS buffer: port 60h holds the last code
 * the keyboard sent, a make code (1-7Fh) when a key goes down and its break code (make
 * + 80h) when it comes up; port 64h bit 0 is set while that code is new. gw_key_held()
 * says whether a key is down now, any number at once. A key the host only reports
 * typed (a scripted key, --key-at) is held for 100 ms. Extended keys (the cursor keys
 * beside the keypad) send their keypad key's code, without the E0h that precedes it on
 * a PC.
 * @{
 */

/** Make codes of a few keys, for gw_key_held() and port 60h. */
enum {
    GW_SCAN_ESC = 0x01,   /**< Esc */
    GW_SCAN_ENTER = 0x1C, /**< Enter */
    GW_SCAN_CTRL = 0x1D,  /**< Ctrl */
    GW_SCAN_A = 0x1E,     /**< A */
    GW_SCAN_S = 0x1F,     /**< S */
    GW_SCAN_D = 0x20,     /**< D */
    GW_SCAN_W = 0x11,     /**< W */
    GW_SCAN_SHIFT = 0x2A, /**< left Shift */
    GW_SCAN_SPACE = 0x39, /**< the space bar */
    GW_SCAN_UP = 0x48,    /**< Up */
    GW_SCAN_LEFT = 0x4B,  /**< Left */
    GW_SCAN_RIGHT = 0x4D, /**< Right */
    GW_SCAN_DOWN = 0x50   /**< Down */
};

/**
 * Is the key with this make code held down now?
 * @param scan the key's make code, 1 to 7Fh
 * @return 1 or 0.
 */
int16_t gw_key_held(uint8_t scan);

/** @} */

#ifdef __cplusplus
}
#endif

#endif /* GLIMWAVE_PC_H */
