/*
 * Turns the state of the PC and the library into sections of labelled text fields, plus the raw
 * values that the panel's marks are drawn from. Control enters at build_model, which copies the
 * latches, start address and geometry into the model first and then calls one builder per section;
 * some builders read those copies, so the sections are filled last. The small helpers at the top
 * decode register bits into numbers and words. text_screen works out separately which plane offset
 * each character cell is read from, and its blink setting decides how the pointer section explains
 * an attribute byte. Fields carry ids, through which Model::find looks them up.
 */
#include "inspector_model.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace gw::host {

namespace {

// The attribute makes the compiler check the arguments against the format string. It needs this
// separate declaration because GCC does not accept an attribute in this position on a function
// definition.
std::string format(const char* f, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* f, ...) {
    // vsnprintf cuts the result at 159 characters and a terminator, so a longer field is shortened
    // rather than written past the buffer.
    char buf[160];
    va_list ap;
    va_start(ap, f);
    std::vsnprintf(buf, sizeof buf, f, ap);
    va_end(ap);
    return buf;
}

const char* on_off(bool on) { return on ? "on" : "off"; }
// The result is 0 or 1, which lets callers shift it into place as well as test it.
int bit(unsigned v, int b) { return int((v >> b) & 1u); }

// A vertical count of the CRT controller: eight bits of its own register and the
// ninth and tenth from the places given (register, bit).
int vertical(const pc::Vga& v, int reg, int r8, int b8, int r9, int b9) {
    // A negative r9 means there is no tenth bit. With 0Dh in register 06h and 3Eh in the overflow
    // register 07h, bit 0 adds nothing and bit 5 adds 200h, which gives 20Dh, or 525.
    return v.crtc(reg) | bit(v.crtc(r8), b8) << 8 | (r9 < 0 ? 0 : bit(v.crtc(r9), b9) << 9);
}

const char* write_mode_function(int f) {
    static const char* const names[] = {"replace", "AND", "OR", "XOR"};
    // The caller passes the register shifted right by 3 with any higher bits still in it; the mask
    // drops them and keeps the index inside the table.
    return names[f & 3];
}

const char* memory_map(int m) {
    static const char* const maps[] = {"A0000h 128K", "A0000h 64K", "B0000h 32K", "B8000h 32K"};
    return maps[m & 3];
}

const char* addressing(int shift) { return shift == 2 ? "doubleword" : shift == 1 ? "word" : "byte"; }

// "L", "LR", "LRM" for the buttons held (left, right, middle), "-" for none.
std::string buttons_text(unsigned b) {
    std::string s;
    // Bits above the first three are ignored, so 5 gives "LM" and 8 gives "-".
    for (auto [mask, name] : {std::pair{1u, 'L'}, std::pair{2u, 'R'}, std::pair{4u, 'M'}})
        if (b & mask) s += name;
    return s.empty() ? "-" : s;
}

}  // namespace

// A linear search in section order: the first field with the id wins, and an unknown id gives
// nullptr. The pointer leads into `sections`, so it is invalid once that vector or its fields are
// replaced.
const Field* Model::find(const std::string& id) const {
    for (const Section& s : sections)
        for (const Field& f : s.fields)
            if (f.id == id) return &f;
    return nullptr;
}

// Shares the const search. Casting the const away is sound because this overload is called on a
// Model that is not const.
Field* Model::find(const std::string& id) {
    return const_cast<Field*>(static_cast<const Model*>(this)->find(id));
}

namespace {

// The DAC entry of attribute colour `colour`: through the palette registers, Colour
// Plane Enable and Colour Select (its bits 5-4 taking the palette's when mode control
// bit 7 says so), then the Pel Mask.
int attribute_dac_index(const pc::Vga& v, int colour) {
    // A plane that is switched off clears its bit before the palette lookup, so several attribute
    // colours can end at the same palette register. The mask also keeps the register number within
    // 0 to 15.
    colour &= v.attr(0x12) & 0x0F;
    int index = v.attr(colour) & 0x3F;
    const int select = v.attr(0x14);
    // Example: palette value 14h with Colour Select 06h. With mode bit 7 set, bits 5-4 become 2,
    // giving 24h; with it clear the value stays 14h.
    if (bit(v.attr(0x10), 7)) index = (index & 0x0F) | (select & 0x03) << 4;
    // Colour Select bits 3-2 become index bits 7-6 whatever mode bit 7 says, so the 24h above
    // becomes 64h. The Pel Mask comes last, as it acts on the finished index.
    return (index | (select & 0x0C) << 4) & v.pel_mask();
}

// The plane offset the display reads for CRTC address `counter`.
std::uint16_t cell_offset(const pc::Vga& v, const pc::Geometry& g, std::uint32_t counter) {
    // The address counter is 16 bits wide, so a sum that ran past FFFFh wraps to the start before
    // it is shifted.
    counter &= 0xFFFF;
    if (g.address_shift == 0) return std::uint16_t(counter);
    // The cast drops the two bits shifted out at the top, so doubleword addresses wrap within the
    // 64 KiB of a plane.
    if (g.address_shift == 2) return std::uint16_t(counter << 2);
    // Word mode moves a high counter bit into address bit 0: bit 15 or bit 13, as Mode Control bit
    // 5 selects. Counter 2000h reads offset 4001h when bit 13 is chosen and 4000h when bit 15 is.
    const int wrap_bit = bit(v.crtc(0x17), 5) ? 15 : 13;
    return std::uint16_t(counter << 1 | ((counter >> wrap_bit) & 1));
}

}  // namespace

TextScreen text_screen(const pc::Vga& v) {
    TextScreen t;
    const pc::Geometry g = v.geometry();
    // In a graphics mode the defaults go back with `shown` false and `offsets` empty, so check
    // `shown` before calling TextScreen::offset.
    if (g.graphics) return t;
    t.shown = true;
    t.cell_width = bit(v.seq(1), 0) ? 8 : 9;
    t.cell_height = (v.crtc(0x09) & 0x1F) + 1;
    // The clamps keep the cell table between 1 and 256 each way whatever the registers hold. A
    // width of 720 with 9-dot cells gives 80 columns.
    t.columns = std::clamp(g.width / t.cell_width, 1, 256);
    // The inner max guards the division against a row height of zero.
    t.rows = std::clamp(g.height / std::max(1, g.scanlines_per_row), 1, 256);
    t.blink = bit(v.attr(0x10), 3);
    for (int i = 0; i < 16; ++i) {
        t.dac_index[i] = attribute_dac_index(v, i);
        t.colour[i] = v.dac_rgb32(t.dac_index[i]);
    }
    t.cursor_first = v.crtc(0x0A) & 0x1F;
    t.cursor_last = v.crtc(0x0B) & 0x1F;
    // Bit 5 of Cursor Start switches the cursor off, hence the negation. A first line below the
    // last one also counts as no cursor. This says nothing of whether the cursor's cell is on the
    // screen; cursor_row does.
    t.cursor_on = !bit(v.crtc(0x0A), 5) && t.cursor_first <= t.cursor_last;
    t.cursor_address = std::uint16_t(v.crtc(0x0E) << 8 | v.crtc(0x0F));
    // Row by row from the latched start, and from address 0 below the split line.
    t.offsets.resize(std::size_t(t.rows) * t.columns);
    std::uint32_t counter = v.latched_start();
    bool split = false;
    for (int r = 0; r < t.rows; ++r) {
        if (!split && r * g.scanlines_per_row > g.line_compare) {
            split = true;
            counter = 0;
        }
        for (int c = 0; c < t.columns; ++c) {
            const std::uint32_t at = (counter + std::uint32_t(c)) & 0xFFFF;
            t.offsets[std::size_t(r) * t.columns + c] = cell_offset(v, g, at);
            // The cursor address is in counter units, so it is compared before cell_offset
            // converts the address. An address can appear twice, for instance above and below the
            // split; the first cell found is kept.
            if (at == t.cursor_address && t.cursor_row < 0) {
                t.cursor_row = r;
                t.cursor_column = c;
            }
        }
        // The step is the pitch, not the number of columns, so a row in memory may be wider than
        // the row shown.
        counter += std::uint32_t(g.pitch);
    }
    return t;
}

std::string area_name(std::uint16_t offset, const LibraryView& lib) {
    const bool expanded = lib.known && lib.image_space_next < kImageSpace;
    // Taking the high offsets out first leaves values below E100h, which is three pages of 4B00h,
    // so the division below can give just 0, 1 or 2.
    if (offset >= kImageSpace) return offset >= kImageSpaceEnd ? "beyond image space" : "image space";
    const int page = offset / kPageBytes;
    if (page == 2 && expanded) return "image space (page 2)";
    return format("page %d", page);
}

namespace {

// ---------------------------------------------------------------- adapter

Section sequencer(const pc::Vga& v) {
    Section seq{"SEQUENCER", "3C4h", {}};
    const std::uint8_t mem_mode = v.seq(4), clocking = v.seq(1);
    seq.fields.push_back({"seq.map_mask", "Map Mask", format("%02Xh", v.seq(2))});
    // Bit 2 disables odd/even addressing when set, hence the negation: 06h prints as chain-4 off,
    // odd/even off.
    seq.fields.push_back({"seq.memory_mode", "Memory Mode",
                          format("%02Xh  chain-4 %s, odd/even %s", mem_mode, on_off(bit(mem_mode, 3)),
                                 on_off(!bit(mem_mode, 2)))});
    // Bit 5 blanks the screen when set, so it is negated too: 01h reads as 8-dot, screen on, and
    // 21h as 8-dot, screen off.
    seq.fields.push_back({"seq.clocking", "Clocking",
                          format("%02Xh  %d-dot%s, screen %s", clocking, bit(clocking, 0) ? 8 : 9,
                                 bit(clocking, 3) ? ", clock/2" : "", on_off(!bit(clocking, 5)))});
    return seq;
}

Section graphics_controller(const pc::Vga& v) {
    Section gc{"GRAPHICS CONTROLLER", "3CEh", {}};
    const std::uint8_t mode = v.gc(5), rotate = v.gc(3), misc = v.gc(6);
    gc.fields.push_back({"gc.read_map", "Read Map", format("%02Xh", v.gc(4))});
    // The two extreme masks get a word: 00h picks the latches for every bit and FFh the data. A
    // mixed mask is printed bare.
    gc.fields.push_back({"gc.bit_mask", "Bit Mask",
                         format("%02Xh", v.gc(8)) + (v.gc(8) == 0 ? "  latches" : v.gc(8) == 0xFF ? "  data" : "")});
    gc.fields.push_back({"gc.mode", "Mode",
                         format("%02Xh  write %d, read %d%s", mode, mode & 3, bit(mode, 3),
                                bit(mode, 6) ? ", 256-col" : "")});
    // Bits 2-0 are the rotate count and bits 4-3 the logical function, so 18h reads "by 0, XOR".
    gc.fields.push_back({"gc.rotate", "Data Rotate",
                         format("%02Xh  by %d, %s", rotate, rotate & 7, write_mode_function(rotate >> 3))});
    gc.fields.push_back({"gc.set_reset", "Set/Reset", format("%02Xh  enable %02Xh", v.gc(0), v.gc(1))});
    // Bits 3-2 choose the memory window and bit 0 graphics or text: 05h reads "A0000h 64K,
    // graphics".
    gc.fields.push_back({"gc.misc", "Misc", format("%02Xh  %s, %s", misc, memory_map(misc >> 2),
                                                     bit(misc, 0) ? "graphics" : "text")});
    return gc;
}

Section crt_controller(const pc::Vga& v, const pc::Geometry& g, const Model& md) {
    Section crtc{"CRT CONTROLLER", "3D4h", {}};
    // The register holds the total less 2, and the display end below holds the last line's number.
    // Overflow 3Eh with DFh in register 12h gives 1DFh, or 479, so 480 lines are shown.
    const int vtotal = vertical(v, 0x06, 0x07, 0, 0x07, 5) + 2;
    const int vdisp = vertical(v, 0x12, 0x07, 1, 0x07, 6) + 1;
    const int vrs = vertical(v, 0x10, 0x07, 2, 0x07, 7);
    const int vre = v.crtc(0x11) & 0x0F;
    const int vrs_end = vrs + (((vre - vrs) & 0x0F) ? ((vre - vrs) & 0x0F) : 16);
    const int vbs = vertical(v, 0x15, 0x07, 3, 0x09, 5);
    const int vbe_span = (v.crtc(0x16) - (vbs & 0xFF)) & 0xFF;
    const int vbs_end = vbs + (vbe_span ? vbe_span : 256);
    const std::uint8_t ul = v.crtc(0x14), mc = v.crtc(0x17), msl = v.crtc(0x09);
    // The two values differ after a program writes a new start address and before the CRTC latches
    // it.
    crtc.fields.push_back({"crtc.start", "Start",
                           format("%04Xh, latched %04Xh", v.start_address(), md.latched_start)});
    crtc.fields.push_back({"crtc.offset", "Offset", format("%02Xh  %d a row, %s", v.crtc(0x13), g.pitch,
                                                            addressing(g.address_shift))});
    crtc.fields.push_back({"crtc.max_scan", "Max Scan",
                           format("%02Xh  %d line%s a row", msl, g.scanlines_per_row, g.scanlines_per_row == 1 ? "" : "s")});
    crtc.fields.push_back({"crtc.vtotal", "V Total", format("%02Xh  %d lines, ovf %02Xh", v.crtc(0x06), vtotal, v.crtc(0x07))});
    crtc.fields.push_back({"crtc.vdisplay", "V Disp End", format("%02Xh  %d lines shown", v.crtc(0x12), vdisp)});
    crtc.fields.push_back({"crtc.vretrace", "V Retrace",
                           format("%02Xh  lines %d to %d", v.crtc(0x10), vrs, vrs_end - 1)});
    crtc.fields.push_back({"crtc.vretrace_end", "V Ret End",
                           format("%02Xh  protect %s", v.crtc(0x11), bit(v.crtc(0x11), 7) ? "on (0-7)" : "off")});
    crtc.fields.push_back({"crtc.vblank", "V Blank",
                           format("%02Xh-%02Xh  lines %d to %d", v.crtc(0x15), v.crtc(0x16), vbs, vbs_end - 1)});
    crtc.fields.push_back({"crtc.underline", "Underline",
                           format("%02Xh  doubleword %s", ul, on_off(bit(ul, 6)))});
    crtc.fields.push_back({"crtc.mode_control", "Mode Ctrl",
                           format("%02Xh  %s mode%s", mc, bit(mc, 6) ? "byte" : "word", bit(mc, 7) ? "" : ", no sync")});
    return crtc;
}

Section misc_and_latches(const pc::Vga& v, const Model& md) {
    Section other{"MISC OUTPUT, LATCHES", "3C2h", {}};
    const std::uint8_t mo = v.misc();
    // The two sync polarity bits tell a VGA monitor the picture's height. E3h has both set and
    // reads as 25 MHz, 3Dxh, 480 lines; 63h has bit 6 alone and reads as 400 lines.
    const int sync = bit(mo, 7) << 1 | bit(mo, 6);
    static const char* const sync_lines[] = {"", " 400 lines", " 350 lines", " 480 lines"};
    other.fields.push_back({"misc", "Misc Output",
                            format("%02Xh  %s MHz, 3%cxh%s", mo, ((mo >> 2) & 3) == 1 ? "28" : "25",
                                   bit(mo, 0) ? 'D' : 'B', sync_lines[sync])});
    // The scan line after which the picture starts again from offset 0 (the line
    // compare), and the Attribute Controller's pel panning, "still" when the mode
    // control keeps the part below the split unpanned.
    const std::uint8_t pan = v.attr(0x13), amode = v.attr(0x10);
    const pc::Geometry g = v.geometry();
    const std::string split_at =
        g.line_compare + 1 >= v.timing().display_lines ? std::string("none") : format("line %d", g.line_compare + 1);
    other.fields.push_back({"split", "Split/Pan",
                            split_at + format(", pan %02Xh%s", pan, bit(amode, 5) ? " (still)" : "")});
    // Printed from the lowest byte to the highest. The value comes from the model, so build_model
    // has to fill it before calling this.
    other.fields.push_back({"latches", "Latches", format("%02X %02X %02X %02X", md.latches & 0xFF,
                                                         (md.latches >> 8) & 0xFF, (md.latches >> 16) & 0xFF,
                                                         md.latches >> 24)});
    return other;
}

// The DAC, and the entry pointed at (-1: none).
Section dac_section(const pc::Vga& v, int entry) {
    Section dac{"DAC", "3C8h", {}};
    dac.fields.push_back({"dac.pel_mask", "Pel Mask", format("%02Xh", v.pel_mask())});
    if (entry >= 0) {
        const auto c = v.dac(entry);
        // Widens a 6-bit DAC level to 8 bits by repeating its top two bits at the bottom, so that
        // 0 stays 0, 32 becomes 130 and 63 becomes 255. A plain shift would stop at 252.
        const auto eight = [](int x) { return (x << 2) | (x >> 4); };
        dac.fields.push_back({"dac.entry", format("Entry %3d", entry),
                              format("%2d %2d %2d  8-bit %3d %3d %3d", c[0], c[1], c[2], eight(c[0]), eight(c[1]),
                                     eight(c[2]))});
    } else {
        dac.fields.push_back({"dac.entry", "Entry", "(point at one)"});
    }
    return dac;
}

// ----------------------------------------------------------------- timing

Section timing_section(const pc::Machine& m) {
    const pc::Vga& v = m.vga();
    Section timing{"TIMING", "", {}};
    // The time is read once, so that the beam, the status bits and the clock describe the same
    // instant.
    const std::uint64_t now = m.now();
    const pc::Raster r = v.raster_at(now);
    const std::uint8_t status = v.input_status_1(now);
    const pc::Timing t = v.timing();
    // The order matters: status bit 0 is also set during vertical blanking and retrace, so it can
    // mean h-blank only after those two are ruled out.
    const char* where = (status & 0x08) ? "retrace" : r.line >= t.display_lines ? "v-blank"
                        : (status & 0x01)                    ? "h-blank"
                                                             : "display";
    // The clock counts nanoseconds. Splitting it with integer division keeps all nine decimals,
    // which a double would lose in a long run.
    timing.fields.push_back({"time.clock", "Clock", format("%llu.%09llu s", static_cast<unsigned long long>(now / 1'000'000'000),
                                                           static_cast<unsigned long long>(now % 1'000'000'000))});
    timing.fields.push_back({"time.frame", "Frame", format("%llu  at %.2f Hz", static_cast<unsigned long long>(v.frames_handed()),
                                                           t.refresh_hz())});
    timing.fields.push_back({"time.beam", "Beam", format("line %d, dot %d: %s", r.line, r.dot, where)});
    // The raster: the dot clock Miscellaneous Output picks (halved by Clocking bit 3),
    // the character clock's dots, and the totals (the frame's rate above follows from them).
    const int char_dots = bit(v.seq(1), 0) ? 8 : 9;
    timing.fields.push_back({"time.dot_clock", "Dot Clock",
                             format("%.3f MHz%s, %d dots a char", t.dot_clock_hz / 1e6, bit(v.seq(1), 3) ? " /2" : "",
                                    char_dots)});
    timing.fields.push_back({"time.totals", "Totals", format("%d x %d, shown %d x %d", t.dots_per_line, t.total_lines,
                                                             t.display_dots, t.display_lines)});
    const std::uint32_t ticks = m.tick_count();
    // A tick lasts 65536 / 1193182 s, and half the divisor is added to round. 1092 ticks come to
    // 59.98 s and print as 00:01:00 instead of 00:00:59. The product needs 64 bits, since it
    // passes 32 bits from 65536 ticks on.
    const std::uint64_t day_s = (std::uint64_t(ticks) * 65536 + 596'591) / 1'193'182;  // to the nearest second
    timing.fields.push_back({"time.ticks", "BIOS Ticks",
                             format("%u  (%02u:%02u:%02u)", ticks, unsigned(day_s / 3600), unsigned(day_s / 60 % 60),
                                    unsigned(day_s % 60))});
    const pc::SpeakerState& sp = m.speaker().state();
    timing.fields.push_back({"time.speaker", "Speaker",
                             format("%.1f Hz, gate %s, out %s", sp.frequency(), on_off(sp.gate), on_off(sp.data))});
    // The driver pointer may be null; the field is still added then, so a lookup of its id
    // succeeds either way.
    if (const pc::MouseDriver* mouse = m.mouse())
        timing.fields.push_back({"time.mouse", "Mouse Drv",
                                 format("x %d y %d, buttons %s", mouse->x(), mouse->y(), buttons_text(mouse->buttons()).c_str())});
    else
        timing.fields.push_back({"time.mouse", "Mouse Drv", "none"});
    return timing;
}

// ---------------------------------------------------------------- library

// `shown`: the page or offset the picture starts at.
Section library_section(const LibraryView& lib, const std::string& shown) {
    Section library{"LIBRARY", "", {}};
    if (lib.known) {
        library.fields.push_back({"lib.pages", "Pages", format("draw %d, shown %s", lib.draw_page, shown.c_str())});
        library.fields.push_back({"lib.transparency", "Transparent",
                                  format("%s, colour %d", on_off(lib.transparency), lib.transparent_colour)});
        library.fields.push_back({"lib.text", "Text", format("colour %d on %d, magnify %dx%d", lib.fg, lib.bg,
                                                             lib.xmagnify, lib.ymagnify)});
        // An empty label continues the line above. The field has an id of its own, so find can
        // still tell the two apart.
        library.fields.push_back({"lib.text2", "", format("justify %d, align %d, dir %d", lib.justify, lib.alignment,
                                                          lib.direction)});
        library.fields.push_back({"lib.font", "Font", format("%d: %dx%d, %d-%d, baseline %d", lib.font, lib.font_width,
                                                             lib.font_height, lib.font_first, lib.font_last,
                                                             lib.font_baseline)});
        const bool expanded = lib.image_space_next < kImageSpace;
        library.fields.push_back({"lib.image_space", "Image Space",
                                  format("%04Xh-%04Xh%s", expanded ? kExpandedImageSpace : kImageSpace, kImageSpaceEnd,
                                         expanded ? " (expanded)" : "")});
        library.fields.push_back({"lib.image_space2", "", format("next %04Xh, %u bytes left", lib.image_space_next,
                                                                 lib.image_space_left)});
        library.fields.push_back(
            {"lib.cursor", "Cursor",
             !lib.mouse_present ? std::string("no mouse")
                                : format("%s (%d, %d), buttons %s", lib.mouse_visible ? "shown" : "hidden", lib.mouse_x,
                                         lib.mouse_y, buttons_text(lib.mouse_buttons).c_str())});
        library.fields.push_back({"lib.error", "Video Error", format("%d", lib.video_error)});
    } else {
        // Without the library's state, the start of the picture is still known from the adapter,
        // so this one field stays, under the same id as above.
        library.fields.push_back({"lib.pages", "Pages", "shown " + shown});
    }
    return library;
}

// ---------------------------------------------------------------- pointer

// `text_blinks`: attribute bit 7 blinks, rather than brightening the background.
Section pointer_section(const Pointed& pointed, const LibraryView& lib, bool text_blinks) {
    Section at{"POINTER", "", {}};
    if (pointed.kind == Pointed::Kind::memory) {
        const unsigned o = pointed.offset;
        std::string place = area_name(pointed.offset, lib);
        // The name is tested as well as the offset, because page 2 can be named as image space,
        // where pixel coordinates would mean nothing.
        if (o < 3 * kPageBytes && place.rfind("page", 0) == 0) {
            const unsigned in_page = o % kPageBytes;
            // One offset covers four pixels, one a plane. Offset 4B51h in plane 2 is byte 81 of
            // page 1, which gives x 6 and y 1.
            place += format(", x %u y %u", (in_page % 80) * 4 + unsigned(pointed.plane), in_page / 80);
        }
        at.fields.push_back({"at.where", "Over", place});
        at.fields.push_back({"at.offset", "Offset", format("%04Xh  plane %d, value %d (%02Xh)", o, pointed.plane,
                                                           pointed.dac, pointed.dac)});
    } else if (pointed.kind == Pointed::Kind::text) {
        const int ch = pointed.character, a = pointed.attribute;
        at.fields.push_back({"at.where", "Over", format("text row %d, column %d", pointed.row, pointed.column)});
        // Printable ASCII is also shown as a character; other codes would upset the line. The
        // temporary string behind c_str() lives until the whole push_back expression ends, so the
        // outer format can still read it.
        at.fields.push_back({"at.offset", "Offset", format("%04Xh  char %02Xh (%d)%s", pointed.offset, ch, ch,
                                                           ch >= 0x20 && ch < 0x7F ? format(" '%c'", ch).c_str() : "")});
        // C1h reads as foreground 1, background 4, blink on when bit 7 blinks, and as foreground
        // 1, background 12 when it does not.
        at.fields.push_back(
            {"at.attribute", "Attribute",
             text_blinks ? format("%02Xh  fg %d, bg %d, blink %s", a, a & 0x0F, (a >> 4) & 7, on_off(a & 0x80))
                         : format("%02Xh  fg %d, bg %d, no blink", a, a & 0x0F, a >> 4)});
    } else if (pointed.kind == Pointed::Kind::dac) {
        at.fields.push_back({"at.where", "Over", format("DAC entry %d", pointed.dac)});
        at.fields.push_back({"at.offset", "Offset", "-"});
    } else {
        // The fields stay with a dash when nothing is pointed at, so their ids can be found
        // whatever the pointer is over.
        at.fields.push_back({"at.where", "Over", "-"});
        at.fields.push_back({"at.offset", "Offset", "-"});
    }
    return at;
}

}  // namespace

Model build_model(const pc::Machine& m, const LibraryView& lib, const Pointed& pointed) {
    const pc::Vga& v = m.vga();
    Model md;
    md.pointed = pointed;
    md.map_mask = v.seq(2) & 0x0F;
    md.bit_mask = v.gc(8);
    md.read_map = v.gc(4) & 3;
    md.latches = v.latches();
    md.latched_start = v.latched_start();
    const pc::Geometry g = v.geometry();
    md.shown_offset = std::uint16_t(unsigned(md.latched_start) << g.address_shift);
    // A page is named only in byte addressing and when the start is exactly a page's first offset.
    // 4B00h is page 1; 4B50h, or E100h, which divides to 3, gives -1 and is printed as an offset.
    md.shown_page = g.address_shift == 0 && md.shown_offset % kPageBytes == 0 && md.shown_offset / kPageBytes <= 2
                        ? md.shown_offset / kPageBytes
                        : -1;
    // The rows of 80 offsets the picture takes: its lines times the memory a line takes.
    const int lines = g.graphics ? g.height : g.height / std::max(1, g.scanlines_per_row);  // text: character rows
    // Multiplying before dividing keeps pitches that are not multiples of 80 from being rounded
    // line by line. 240 lines at a pitch of 80 in byte addressing take 240 rows; 25 text rows at a
    // pitch of 80 in word addressing take 25 x 160 / 80 = 50.
    md.rows_shown = std::max(1, lines * (g.pitch << g.address_shift) / 80);

    // For a memory byte this is its value, taken as a DAC entry, and for a text cell it is the
    // foreground's entry, so the DAC line follows the pointer over any of the views.
    md.dac_entry = pointed.kind == Pointed::Kind::none ? -1 : pointed.dac;
    md.text = text_screen(v);
    const std::string shown =
        md.shown_page >= 0 ? format("page %d", md.shown_page) : format("%04Xh", md.shown_offset);
    // The builders read latched_start, latches, dac_entry and text.blink from the model, so those
    // must be set before this statement; otherwise the defaults would be printed.
    md.sections = {sequencer(v),
                   graphics_controller(v),
                   crt_controller(v, g, md),
                   misc_and_latches(v, md),
                   dac_section(v, md.dac_entry),
                   timing_section(m),
                   library_section(lib, shown),
                   pointer_section(pointed, lib, md.text.blink)};
    return md;
}

}  // namespace gw::host
