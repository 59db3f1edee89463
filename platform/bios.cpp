// The BIOS and DOS services of pc.h, as the model answers them.
#include <algorithm>

#include "machine.h"
#include "rom_tables.h"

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
    // This adapter's BIOS knows the two modes the library uses and the 16-colour
    // 640 x 480; any other request leaves the adapter as it is, as a BIOS does with a
    // mode it lacks.
    mode &= 0x7F;
    if (mode != 0x13 && mode != 0x03 && mode != 0x12) return;
    m.vga().program_mode(mode, m.now());
    m.retimed();
    detail::set_deadline(m.vga().next_retrace_after(m.now()));
    std::uint8_t* bda = m.memory() + layout::kBda;
    bda[0x49] = mode;
    bda[0x4A] = mode == 0x13 ? 40 : 80;  // text columns
    bda[0x4B] = 0;
    std::fill(bda + 0x50, bda + 0x60, std::uint8_t(0));  // every page's cursor home
    bda[0x60] = 0x0E;  // cursor end and start lines
    bda[0x61] = 0x0D;
    bda[0x62] = 0;     // page 0 shown
    bda[0x84] = mode == 0x12 ? 29 : 24;  // rows less one
    bda[0x85] = mode == 0x13 ? 8 : 16;   // character height
}

namespace {

bool in_text_mode(Machine& m) { return m.memory()[layout::kBda + 0x49] == 0x03; }

// The text screen's columns and last row, as the BIOS data area has them (the power-on
// area, before any mode set, leaves them to the 80 x 25 screen).
int text_columns(const std::uint8_t* bda) { return bda[0x4A] ? bda[0x4A] : 80; }
int text_last_row(const std::uint8_t* bda) { return bda[0x84] ? bda[0x84] : 24; }

// The hardware cursor of page 0 where the BIOS data area has it.
void place_cursor(Machine& m) {
    const std::uint8_t* bda = m.memory() + layout::kBda;
    const int at = bda[0x51] * text_columns(bda) + bda[0x50];
    m.vga().write_port(0x3D4, 0x0E);
    m.vga().write_port(0x3D5, std::uint8_t(at >> 8));
    m.vga().write_port(0x3D4, 0x0F);
    m.vga().write_port(0x3D5, std::uint8_t(at));
}

// One line up, the new foot blank in `attribute`.
void scroll_up(Machine& m, std::uint8_t attribute) {
    const std::uint8_t* bda = m.memory() + layout::kBda;
    const int cols = text_columns(bda), rows = text_last_row(bda) + 1;
    Vga& v = m.vga();
    for (int i = 0; i < (rows - 1) * cols; ++i) {
        const std::uint16_t c = v.text_cell(std::uint32_t(i + cols));
        v.set_text_cell(std::uint32_t(i), std::uint8_t(c), std::uint8_t(c >> 8));
    }
    for (int i = (rows - 1) * cols; i < rows * cols; ++i) v.set_text_cell(std::uint32_t(i), ' ', attribute);
}

}  // namespace

void bios_load_text_font(std::uint8_t rows) {
    Machine& m = Machine::current();
    service(m, 0x10, 0x11, rows == 8 ? 0x12u : 0x14u, m.costs().set_mode / 4);
    if (!in_text_mode(m) || (rows != 8 && rows != 16)) return;
    Vga& v = m.vga();
    v.load_font(rows == 8 ? rom::font_8x8 : rom::font_8x16, rows, 0);
    auto crtc = [&v](std::uint8_t index, std::uint8_t value) {
        v.write_port(0x3D4, index);
        v.write_port(0x3D5, value);
    };
    crtc(0x09, std::uint8_t((v.crtc(0x09) & 0xE0) | (rows - 1)));
    crtc(0x0A, std::uint8_t(rows - 2));  // the cursor on the cell's last two lines but one
    crtc(0x0B, std::uint8_t(rows - 1));
    std::uint8_t* bda = m.memory() + layout::kBda;
    bda[0x84] = std::uint8_t(v.timing().display_lines / rows - 1);
    bda[0x85] = rows;
    bda[0x60] = std::uint8_t(rows - 1);
    bda[0x61] = std::uint8_t(rows - 2);
    place_cursor(m);
}

void bios_set_cursor_shape(std::uint8_t start, std::uint8_t end) {
    Machine& m = Machine::current();
    service(m, 0x10, 0x01, std::uint32_t(start) << 8 | end, m.costs().font_info);
    std::uint8_t* bda = m.memory() + layout::kBda;
    bda[0x60] = end & 0x1F;
    bda[0x61] = start & 0x3F;
    if (!in_text_mode(m)) return;
    m.vga().write_port(0x3D4, 0x0A);
    m.vga().write_port(0x3D5, std::uint8_t((m.vga().crtc(0x0A) & 0xC0) | (start & 0x3F)));
    m.vga().write_port(0x3D4, 0x0B);
    m.vga().write_port(0x3D5, std::uint8_t((m.vga().crtc(0x0B) & 0xE0) | (end & 0x1F)));
}

void bios_set_cursor(std::uint8_t row, std::uint8_t column) {
    Machine& m = Machine::current();
    service(m, 0x10, 0x02, std::uint32_t(row) << 8 | column, m.costs().font_info);
    std::uint8_t* bda = m.memory() + layout::kBda;
    bda[0x50] = column;
    bda[0x51] = row;
    if (in_text_mode(m)) place_cursor(m);
}

void Machine::drain_console() {
    if (draining_) return;  // a teletype's own safe points
    draining_ = true;
    const std::string text = std::move(console_);
    console_.clear();
    if (in_text_mode(*this))
        for (const char c : text) {
            if (c == '\n') bios_teletype('\r');
            bios_teletype(std::uint8_t(c));
        }
    draining_ = false;
}

namespace {

// Where a teletype character moves the cursor: CR, LF, backspace and bell obeyed, any
// other character written at (col, row) first (`put` says so), the line wrapping.
// Gives true when the cursor has gone below the last row: the screen scrolls.
bool teletype_step(std::uint8_t ch, int cols, int last_row, int& col, int& row, bool& put) {
    put = false;
    switch (ch) {
        case 0x07: break;  // the bell: this BIOS keeps the speaker for the program
        case 0x08: col = std::max(0, col - 1); break;
        case 0x0A: ++row; break;
        case 0x0D: col = 0; break;
        default:
            put = true;
            if (++col == cols) {
                col = 0;
                ++row;
            }
    }
    return row > last_row;
}

constexpr std::uint32_t kGraphicsWindow = 0xA0000, kLineBytes = 320;

// Mode 13h's teletype, as its BIOS writes: the 8 x 8 cell byte by byte at A000h
// (colour where the glyph has a dot, 0 elsewhere), and a scroll that moves the screen's
// bytes up eight lines and clears the foot, every byte through the adapter as it is
// set now (after a program has turned chain-4 off, they land where that puts them).
void draw_glyph_13h(std::uint8_t ch, int col, int row, std::uint8_t colour) {
    const std::uint32_t at = kGraphicsWindow + std::uint32_t(row) * 8 * kLineBytes + std::uint32_t(col) * 8;
    for (int y = 0; y < 8; ++y) {
        const std::uint8_t dots = rom::font_8x8[ch * 8 + y];
        for (int x = 0; x < 8; ++x)
            memory_write(at + std::uint32_t(y) * kLineBytes + std::uint32_t(x), (dots << x) & 0x80 ? colour : 0);
    }
}

void scroll_13h(int rows) {
    const std::uint32_t kept = std::uint32_t(rows - 1) * 8 * kLineBytes, line = 8 * kLineBytes;
    for (std::uint32_t i = 0; i < kept; ++i) memory_write(kGraphicsWindow + i, memory_read(kGraphicsWindow + i + line));
    for (std::uint32_t i = kept; i < kept + line; ++i) memory_write(kGraphicsWindow + i, 0);
}

}  // namespace

void bios_teletype(std::uint8_t ch, std::uint8_t colour) {
    Machine& m = Machine::current();
    service(m, 0x10, 0x0E, std::uint32_t(colour) << 8 | ch, m.costs().teletype);
    std::uint8_t* bda = m.memory() + layout::kBda;
    const bool text = in_text_mode(m), mode_13h = bda[0x49] == 0x13;
    if (!text && !mode_13h) return;
    const int cols = text_columns(bda), last_row = text_last_row(bda);
    int col = bda[0x50], row = bda[0x51];
    const int at_col = col, at_row = row;
    bool put = false;
    const bool scrolls = teletype_step(ch, cols, last_row, col, row, put);
    Vga& v = m.vga();
    if (put && text) {
        const std::uint32_t at = std::uint32_t(at_row * cols + at_col);
        v.set_text_cell(at, ch, std::uint8_t(v.text_cell(at) >> 8));  // the attribute stays
    } else if (put) {
        draw_glyph_13h(ch, at_col, at_row, colour);
    }
    if (scrolls) {
        // In text, the new line takes the attribute of the character at the cursor.
        if (text) scroll_up(m, std::uint8_t(v.text_cell(std::uint32_t(last_row * cols + col)) >> 8));
        else scroll_13h(last_row + 1);
        row = last_row;
    }
    bda[0x50] = std::uint8_t(col);
    bda[0x51] = std::uint8_t(row);
    if (text) place_cursor(m);
}

namespace {

[[gnu::noinline]] void set_dac_apart(Machine& m, std::uint16_t index, std::uint8_t red, std::uint8_t green,
                                     std::uint8_t blue) {
    service(m, 0x10, 0x10, 0x1000u | index, m.costs().dac_call + m.costs().dac_entry);
    m.vga().set_dac(index & 0xFF, red, green, blue);
}

}  // namespace

// The service as set_dac_apart gives it; the commonest case, untraced, clear of the
// next deadline and not run access by access, without a call.
void bios_set_dac(std::uint16_t index, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    Machine& m = Machine::current();
    const std::uint64_t cost = m.costs().dac_call + m.costs().dac_entry;
    // Untraced and clear of the deadline (the next retrace's, never 0): the call's time
    // taken off the count at once, and the entry set.
    if (m.tracing() || detail::hot.access_by_access || !detail::clock_take(std::int64_t(cost))) [[unlikely]]
        return set_dac_apart(m, index, red, green, blue);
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
