// The adapter's picture: what the CRT controller fetches from video memory, line after
// line, and what the Attribute Controller and the DAC make of it, in each kind of
// display: 256 colours (four pixels a character clock), 16-colour planes (eight) and
// text (a character and its attribute, drawn from the font in plane 2).
//
// All three count rows from the start address, wrap to address 0 below the line
// compare, and shift the picture left by the Attribute Controller's pel panning (in
// 256-colour modes by half its value, a pixel being two dots); with the mode control's
// panning bit set the lines below the line compare are not panned.
#include <algorithm>
#include <cstring>

#include "held_frame.h"
#include "vga.h"

namespace pc {

using namespace vga_reg;

namespace {

// The pel panning of Attribute 13h, in pixels: in 9-dot text 8 is none and 0-7 are one
// to eight dots; elsewhere 0-7 are that many dots, and 8 and above none.
int pel_shift(std::uint8_t value, bool nine_dots, bool colours256) {
    value &= 0x0F;
    if (nine_dots) return value >= 8 ? 0 : value + 1;
    if (value >= 8) return 0;
    return colours256 ? value / 2 : value;
}

std::uint32_t expand_dac(const std::uint8_t* rgb) {
    auto eight = [](std::uint8_t v) { return std::uint32_t((v << 2) | (v >> 4)); };
    return eight(rgb[0]) << 16 | eight(rgb[1]) << 8 | eight(rgb[2]);
}

// The screen is off: the palette's source bit clear, or the Sequencer's screen-off bit.
bool blanked(const Look& l) { return !(l.attr_index & kAttrPaletteSource) || (l.clocking & kClockingScreenOff); }

// The picture of one Look over one memory, as the CRT controller and the Attribute
// Controller make it.
class Composer {
public:
    Composer(const Look& look, const std::uint32_t* vram) : l_(look), vram_(vram) {}
    void compose(std::vector<std::uint32_t>& out, int& width, int& height) const;

private:
    void compose_256(const Geometry& g, std::uint16_t start, std::uint32_t* out) const;
    void compose_16(const Geometry& g, std::uint16_t start, std::uint32_t* out) const;
    void compose_text(const Geometry& g, std::uint16_t start, std::uint32_t* out) const;
    // The DAC index the Attribute Controller makes of a 4-bit colour.
    std::uint8_t palette_index(int colour) const;
    // Memory address of CRTC address counter value `counter`, by the addressing mode.
    std::uint32_t display_address(const Geometry& g, std::uint32_t counter) const;
    std::uint32_t dac_rgb32(int index) const { return expand_dac(&l_.dac[std::size_t(index & 0xFF) * 3]); }
    const Look& l_;
    const std::uint32_t* vram_;
};

std::uint8_t Composer::palette_index(int colour) const {
    colour &= l_.attr[kAttrPlaneEnable] & 0x0F;
    std::uint8_t v = l_.attr[std::size_t(colour)] & 0x3F;
    const std::uint8_t select = l_.attr[kAttrColourSelect];
    if (l_.attr[kAttrModeControl] & kAttrColourSelect54) v = std::uint8_t((v & 0x0F) | (select & 0x03) << 4);
    return std::uint8_t(v | (select & 0x0C) << 4);
}

std::uint32_t Composer::display_address(const Geometry& g, std::uint32_t counter) const {
    counter &= 0xFFFF;
    if (g.address_shift == 0) return counter;
    if (g.address_shift == 2) return (counter << 2) & 0xFFFF;
    const bool wrap15 = (l_.crtc[kCrtcModeControl] & kModeControlWrap15) != 0;
    return ((counter << 1) | ((counter >> (wrap15 ? 15 : 13)) & 1)) & 0xFFFF;
}

void Composer::compose(std::vector<std::uint32_t>& out, int& width, int& height) const {
    const Geometry g = Vga::geometry_of(l_);
    width = g.width;
    height = g.height;
    out.resize(std::size_t(width) * height);
    if (blanked(l_)) std::fill(out.begin(), out.end(), 0u);
    else if (!g.graphics) compose_text(g, l_.start, out.data());
    else if (g.colours256) compose_256(g, l_.start, out.data());
    else compose_16(g, l_.start, out.data());
}

void Composer::compose_256(const Geometry& g, std::uint16_t start, std::uint32_t* out) const {
    std::uint32_t lut[256];
    for (int i = 0; i < 256; ++i) lut[i] = dac_rgb32(i & l_.pel_mask);
    const int width = g.width, groups = width / 4;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(vram_);
    int shift = pel_shift(l_.attr[kAttrPanning], false, true);
    std::vector<std::uint32_t> panned(shift ? std::size_t(groups + 1) * 4 : 0);
    std::uint32_t row_counter = start;
    bool split = false;
    for (int y = 0; y < g.height; ++y) {
        if (!split && y * g.scanlines_per_row > g.line_compare) {  // split screen: from 0 on
            split = true;
            row_counter = 0;
            if (l_.attr[kAttrModeControl] & kAttrPanAboveSplit) shift = 0;
        }
        std::uint32_t* dst = out + std::size_t(y) * width;
        const std::uint32_t first = row_counter & 0xFFFF;
        const int fetched = groups + (shift ? 1 : 0);
        if (g.address_shift == 0 && first + fetched <= 0x10000) {
            // Byte addressing without wrap: the row is one run of memory, four planes
            // interleaved, which is four pixels to the group in display order.
            const std::uint8_t* src = bytes + std::size_t(first) * 4 + shift;
            for (int i = 0; i < width; ++i) dst[i] = lut[src[i]];
        } else {
            std::uint32_t* to = shift ? panned.data() : dst;
            for (int c = 0; c < fetched; ++c) {
                const std::uint32_t w = vram_[display_address(g, row_counter + std::uint32_t(c))];
                to[0] = lut[w & 0xFF];
                to[1] = lut[(w >> 8) & 0xFF];
                to[2] = lut[(w >> 16) & 0xFF];
                to[3] = lut[w >> 24];
                to += 4;
            }
            if (shift) std::memcpy(dst, panned.data() + shift, std::size_t(width) * sizeof *dst);
        }
        row_counter += std::uint32_t(g.pitch);
    }
}

void Composer::compose_16(const Geometry& g, std::uint16_t start, std::uint32_t* out) const {
    std::uint32_t colour[16];
    for (int i = 0; i < 16; ++i) colour[i] = dac_rgb32(palette_index(i) & l_.pel_mask);
    const int width = g.width, chars = width / 8;
    int shift = pel_shift(l_.attr[kAttrPanning], false, false);
    std::vector<std::uint32_t> line(std::size_t(chars + 1) * 8);
    std::uint32_t row_counter = start;
    bool split = false;
    for (int y = 0; y < g.height; ++y) {
        if (!split && y * g.scanlines_per_row > g.line_compare) {
            split = true;
            row_counter = 0;
            if (l_.attr[kAttrModeControl] & kAttrPanAboveSplit) shift = 0;
        }
        std::uint32_t* to = line.data();
        for (int c = 0; c <= chars; ++c) {
            const std::uint32_t w = vram_[display_address(g, row_counter + std::uint32_t(c))];
            for (int bit = 7; bit >= 0; --bit) {
                const int index = int((w >> bit) & 1) | int((w >> (bit + 8)) & 1) << 1 |
                                  int((w >> (bit + 16)) & 1) << 2 | int((w >> (bit + 24)) & 1) << 3;
                *to++ = colour[index];
            }
        }
        std::memcpy(out + std::size_t(y) * width, line.data() + shift, std::size_t(width) * sizeof *out);
        row_counter += std::uint32_t(g.pitch);
    }
}

namespace {

// What a text line needs to know about the screen, worked out once a frame.
struct TextLook {
    int cell_w = 9, cell_h = 16, chars = 80;
    std::uint32_t colour[16] = {};
    std::uint32_t map_a = 0, map_b = 0;  // plane 2 offsets of the two fonts
    bool blink = false, blink_hidden = false, line_graphics = false;
    bool cursor_shown = false;
    std::uint32_t cursor = 0;
    int cursor_first = 0, cursor_last = 0, underline = 31;
};

// The font of character map select value `n`: eight 8 KiB blocks, 0-3 at 16 KiB
// steps and 4-7 between them.
std::uint32_t font_base(int n) { return std::uint32_t(((n & 3) * 2 + (n >> 2)) * 0x2000); }

}  // namespace

void Composer::compose_text(const Geometry& g, std::uint16_t start, std::uint32_t* out) const {
    TextLook t;
    t.cell_w = (l_.clocking & kClockingEightDots) ? 8 : 9;
    t.cell_h = (l_.crtc[kCrtcMaxScanLine] & kMaxScanLineCount) + 1;
    t.chars = g.width / t.cell_w;
    for (int i = 0; i < 16; ++i) t.colour[i] = dac_rgb32(palette_index(i) & l_.pel_mask);
    const std::uint8_t maps = l_.character_map;
    t.map_b = font_base((maps & 3) | (maps >> 2 & 4));
    t.map_a = font_base((maps >> 2 & 3) | (maps >> 3 & 4));
    const std::uint8_t mode = l_.attr[kAttrModeControl];
    t.blink = (mode & kAttrBlink) != 0;
    t.blink_hidden = (l_.frames >> 4) & 1;  // characters blink over 32 frames, the cursor over 16
    t.line_graphics = (mode & kAttrLineGraphics) != 0;
    t.cursor_first = l_.crtc[kCrtcCursorStart] & kCursorLine;
    t.cursor_last = l_.crtc[kCrtcCursorEnd] & kCursorLine;
    t.cursor_shown = !(l_.crtc[kCrtcCursorStart] & kCursorOff) && !((l_.frames >> 3) & 1) && t.cursor_first <= t.cursor_last;
    t.cursor = std::uint32_t(l_.crtc[kCrtcCursorHigh] << 8 | l_.crtc[kCrtcCursorLow]);
    t.underline = l_.crtc[kCrtcUnderline] & kUnderlineLine;
    const bool twice = (l_.crtc[kCrtcMaxScanLine] & kMaxScanLineDouble) != 0;

    int shift = pel_shift(l_.attr[kAttrPanning], t.cell_w == 9, false);
    const auto* planes = reinterpret_cast<const std::uint8_t*>(vram_);
    std::vector<std::uint32_t> line(std::size_t(t.chars + 1) * t.cell_w);
    std::uint32_t row_counter = start;
    int scan = l_.crtc[kCrtcPresetRowScan] & kPresetRowScan;
    bool split = false;
    for (int y = 0; y < g.height; ++y) {
        if (!split && y > g.line_compare) {
            split = true;
            row_counter = 0;
            scan = 0;
            if (mode & kAttrPanAboveSplit) shift = 0;
        }
        std::uint32_t* to = line.data();
        for (int c = 0; c <= t.chars; ++c) {
            const std::uint32_t counter = (row_counter + std::uint32_t(c)) & 0xFFFF;
            const std::uint8_t* cell = planes + std::size_t(display_address(g, counter)) * 4;
            const std::uint8_t ch = cell[0], at = cell[1];
            int fg = at & 0x0F, bg = at >> 4;
            if (t.blink) {
                bg &= 7;
                if ((at & 0x80) && t.blink_hidden) fg = bg;
            }
            const std::uint32_t font = (at & 0x08) ? t.map_a : t.map_b;
            std::uint8_t dots = planes[std::size_t((font + ch * 32u + std::uint32_t(scan)) & 0xFFFF) * 4 + 2];
            // The underline and the cursor cover the whole cell, ninth dot and all.
            const bool solid = (scan == t.underline && (at & 0x77) == 0x01) ||
                               (t.cursor_shown && counter == t.cursor && scan >= t.cursor_first && scan <= t.cursor_last);
            if (solid) dots = 0xFF;
            for (int bit = 7; bit >= 0; --bit) *to++ = t.colour[(dots >> bit) & 1 ? fg : bg];
            if (t.cell_w == 9) {
                const bool carried = solid || (t.line_graphics && ch >= 0xC0 && ch <= 0xDF && (dots & 1));
                *to++ = t.colour[carried ? fg : bg];
            }
        }
        std::memcpy(out + std::size_t(y) * g.width, line.data() + shift, std::size_t(g.width) * sizeof *out);
        if (twice && !(y & 1)) continue;
        if (scan == t.cell_h - 1) {
            scan = 0;
            row_counter += std::uint32_t(g.pitch);
        } else {
            scan = (scan + 1) & 0x1F;
        }
    }
}

}  // namespace

void compose_picture(const Look& look, const std::uint32_t* vram, std::vector<std::uint32_t>& out, int& width,
                     int& height) {
    Composer(look, vram).compose(out, width, height);
}

namespace {

// Marks the blocks of the addresses `counter` .. `counter + count - 1` give.
void mark_counters(const Look& l, const Geometry& g, std::uint32_t counter, std::uint64_t count,
                   std::array<std::uint64_t, 4>& blocks) {
    auto mark = [&](std::uint32_t first, std::uint64_t words) {  // addresses, wrapping at 64 Ki
        if (words == 0) return;
        std::uint32_t b = first >> detail::kHeldBlockShift;
        std::uint64_t n = std::min<std::uint64_t>(
            256, ((std::uint64_t(first) + words - 1) >> detail::kHeldBlockShift) - b + 1);
        while (n > 0) {  // a word of the bits at a time, round the end
            const std::uint32_t in = b & 63, k = std::uint32_t(std::min<std::uint64_t>(n, 64 - in));
            blocks[(b >> 6) & 3] |= (k == 64 ? ~std::uint64_t{0} : ((std::uint64_t(1) << k) - 1)) << in;
            n -= k;
            b = (b + k) & 255;
        }
    };
    counter &= 0xFFFF;
    if (g.address_shift == 0) return mark(counter, count);
    if (g.address_shift == 2) {
        // Address 4 c, c taken below 16 Ki: a stretch of counters is one of addresses.
        if (count >= 0x4000) return mark(0, 0x10000);
        const std::uint32_t c = counter & 0x3FFF, last = (c + std::uint32_t(count) - 1) & 0x3FFF;
        if (last >= c) return mark(4 * c, 4 * std::uint64_t(last - c) + 1);
        mark(4 * c, 0x10000 - 4 * c);
        return mark(0, 4 * std::uint64_t(last) + 1);
    }
    (void)l;
    mark(0, 0x10000);  // word addressing: every address may be read
}

}  // namespace

void scanned_blocks(const Look& l, std::array<std::uint64_t, 4>& blocks) {
    blocks.fill(0);
    if (blanked(l)) return;
    const Geometry g = Vga::geometry_of(l);
    if (!g.graphics) {  // the font in plane 2 anywhere, and word addressing: all of it
        blocks.fill(~std::uint64_t{0});
        return;
    }
    // The counters a line fetches: its groups or characters and one more for panning.
    const std::uint64_t fetched = g.colours256 ? std::uint64_t(g.width / 4 + 1) : std::uint64_t(g.width / 8 + 1);
    // The lines above the line compare from the start address, those below from 0.
    // The first line y with y * scanlines_per_row > line_compare.
    const int above = std::min(g.height, g.line_compare / g.scanlines_per_row + 1);
    const std::uint64_t pitch = std::uint32_t(g.pitch);
    if (above > 0) mark_counters(l, g, l.start, (std::uint64_t(above) - 1) * pitch + fetched, blocks);
    if (above < g.height) mark_counters(l, g, 0, (std::uint64_t(g.height - above) - 1) * pitch + fetched, blocks);
}

}  // namespace pc
