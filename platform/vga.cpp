#include "vga.h"
#include "wide.h"

#include <algorithm>
#include <cstring>

#include "rom_tables.h"
#include "vga_regs.h"

namespace pc {

using detail::hot;
using detail::clock_now;
using detail::expand_planes;
using namespace vga_reg;

namespace {

// Standard register sets, as a VGA BIOS programs them.
struct ModeTable {
    std::uint8_t misc;
    std::uint8_t seq[5];
    std::uint8_t crtc[25];
    std::uint8_t gc[9];
    std::uint8_t attr[21];
};

constexpr ModeTable kMode13 = {
    0x63,
    {0x03, 0x01, 0x0F, 0x00, 0x0E},
    {0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0xBF, 0x1F, 0x00, 0x41, 0x00, 0x00, 0x00,
     0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x40, 0x96, 0xB9, 0xA3, 0xFF},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x05, 0x0F, 0xFF},
    {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D,
     0x0E, 0x0F, 0x41, 0x00, 0x0F, 0x00, 0x00},
};

constexpr ModeTable kMode03 = {
    0x67,
    {0x03, 0x00, 0x03, 0x00, 0x02},
    {0x5F, 0x4F, 0x50, 0x82, 0x55, 0x81, 0xBF, 0x1F, 0x00, 0x4F, 0x0D, 0x0E, 0x00,
     0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x1F, 0x96, 0xB9, 0xA3, 0xFF},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x0E, 0x00, 0xFF},
    {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D,
     0x3E, 0x3F, 0x0C, 0x00, 0x0F, 0x08, 0x00},
};

constexpr ModeTable kMode12 = {
    0xE3,
    {0x03, 0x01, 0x0F, 0x00, 0x06},
    {0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0x0B, 0x3E, 0x00, 0x40, 0x00, 0x00, 0x00,
     0x00, 0x00, 0x00, 0xEA, 0x8C, 0xDF, 0x28, 0x00, 0xE7, 0x04, 0xE3, 0xFF},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x0F, 0xFF},
    {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D,
     0x3E, 0x3F, 0x01, 0x00, 0x0F, 0x00, 0x00},
};

constexpr std::uint64_t kNsPerSecond = 1'000'000'000;

std::uint32_t expand_dac(const std::uint8_t* rgb) {
    auto eight = [](std::uint8_t v) { return std::uint32_t((v << 2) | (v >> 4)); };
    return eight(rgb[0]) << 16 | eight(rgb[1]) << 8 | eight(rgb[2]);
}

}  // namespace

Vga::Vga() : vram_(65536, 0) {
    hot.vram = vram_.data();
    hot.latch = 0;
    std::memset(hot.seq, 0, sizeof hot.seq);
    std::memset(hot.gc, 0, sizeof hot.gc);
    hot.seq_index = hot.gc_index = 0;
    // Power-on: the BIOS has set the text mode, as a PC starts in.
    program_mode(0x03, 0);
}

// ------------------------------------------------------------------ ports

void Vga::write_port(std::uint16_t port, std::uint8_t value) {
    const std::uint16_t crtc_base = (misc_ & kMiscColorAddresses) ? 0x3D4 : 0x3B4;
    if (port == crtc_base) {
        crtc_index_ = value & 0x1F;
        return;
    }
    if (port == crtc_base + 1) return write_crtc(value);
    if (port == crtc_base + 6) {  // 3DAh / 3BAh: Feature Control
        feature_ = value;
        return;
    }
    switch (port) {
        case 0x3C0: return write_attr(value);
        case 0x3C2:
            misc_ = value;
            retimed_ = true;
            return;
        case 0x3C4: hot.seq_index = value & 7; return;
        case 0x3C5: return write_seq(value);
        case 0x3C6: pel_mask_ = value; return;
        case 0x3C7:
            dac_read_index_ = value;
            dac_component_ = 0;
            dac_reading_ = true;
            return;
        case 0x3C8:
            dac_write_index_ = value;
            dac_component_ = 0;
            dac_reading_ = false;
            return;
        case 0x3C9: {
            dac_latch_[dac_component_] = value & 0x3F;
            if (++dac_component_ == 3) {
                set_dac(dac_write_index_, dac_latch_[0], dac_latch_[1], dac_latch_[2]);
                ++dac_write_index_;
                dac_component_ = 0;
            }
            dac_reading_ = false;
            return;
        }
        case 0x3CE: hot.gc_index = value & 0x0F; return;
        case 0x3CF: return write_gc(value);
        default: return;  // nothing answers there
    }
}

std::uint8_t Vga::read_port(std::uint16_t port) {
    const std::uint16_t crtc_base = (misc_ & kMiscColorAddresses) ? 0x3D4 : 0x3B4;
    if (port == crtc_base) return crtc_index_;
    if (port == crtc_base + 1) return crtc_[crtc_index_];
    if (port == crtc_base + 6) {  // Input Status 1; reading it resets the 3C0h flip-flop
        attr_data_next_ = false;
        return input_status_1(clock_now());
    }
    switch (port) {
        case 0x3C0: return attr_index_;
        case 0x3C1: return attr_[attr_index_ & 0x1F];
        case 0x3C2: return 0x10;  // Input Status 0: switch sense
        case 0x3C4: return std::uint8_t(hot.seq_index);
        case 0x3C5: return hot.seq_reg(int(hot.seq_index));
        case 0x3C6: return pel_mask_;
        case 0x3C7: return dac_reading_ ? 0x03 : 0x00;
        case 0x3C8: return dac_write_index_;
        case 0x3C9: {
            const std::uint8_t v = dac_[dac_read_index_ * 3 + dac_component_];
            if (++dac_component_ == 3) {
                ++dac_read_index_;
                dac_component_ = 0;
            }
            return v;
        }
        case 0x3CA: return feature_;
        case 0x3CC: return misc_;
        case 0x3CE: return std::uint8_t(hot.gc_index);
        case 0x3CF: return hot.gc_reg(int(hot.gc_index));
        default: return 0xFF;  // an empty bus reads high
    }
}

void Vga::write_seq(std::uint8_t value) {
    const int i = hot.seq_index & 7;
    switch (i) {
        case kSeqMapMask: detail::set_map_mask(value); return;
        case kSeqClocking:
            hot.seq[kSeqClocking] = value;
            retimed_ = true;
            return;
        case kSeqMemoryMode:
            hot.seq[kSeqMemoryMode] = value;
            detail::derive_fast_state();
            return;
        default: hot.seq[i] = value; return;
    }
}

void Vga::write_gc(std::uint8_t value) {
    const int i = hot.gc_index & 0x0F;
    if (i > kGcLast) return;
    switch (i) {
        case kGcBitMask: detail::set_bit_mask(value); return;
        case kGcReadMapSelect: hot.read_map = value & 3u; return;
        default:
            hot.gc[i] = value;
            detail::derive_fast_state();
            return;
    }
}

void Vga::write_crtc(std::uint8_t value) {
    const int i = crtc_index_;
    if (i > kCrtcLast) return;
    if (i <= kCrtcProtectedLast && (crtc_[kCrtcRetraceEnd] & kRetraceEndProtect)) {
        // Write-protected; only the line compare bit of Overflow gets through.
        if (i == kCrtcOverflow)
            crtc_[i] = std::uint8_t((crtc_[i] & ~kOverflowLineCompare8) | (value & kOverflowLineCompare8));
        return;
    }
    crtc_[i] = value;
    // The timing registers re-time the raster; the start and cursor addresses do not.
    if (i <= kCrtcDisplayEnd && (i < kCrtcStartHigh || i > kCrtcCursorLow)) retimed_ = true;
}

void Vga::write_attr(std::uint8_t value) {
    if (!attr_data_next_) {
        attr_index_ = value & 0x3F;
    } else if ((attr_index_ & 0x1F) <= kAttrLast) {
        attr_[attr_index_ & 0x1F] = value;
    }
    attr_data_next_ = !attr_data_next_;
}

void Vga::set_dac_block(int first, int count, const std::uint8_t* rgb) {
    first &= 0xFF;
    while (count > 0) {
        const int n = std::min(count, 256 - first);  // up to entry 255, then on from 0
        std::uint8_t* d = dac_.data() + first * 3;
        for (int i = 0; i < 3 * n; ++i) d[i] = rgb[i] & 0x3F;
        rgb += 3 * n;
        count -= n;
        first = 0;
    }
}

std::uint32_t Vga::dac_rgb32(int index) const { return expand_dac(&dac_[(index & 0xFF) * 3]); }

std::array<std::uint8_t, 3> Vga::dac(int index) const {
    index &= 0xFF;
    return {dac_[index * 3], dac_[index * 3 + 1], dac_[index * 3 + 2]};
}

// ------------------------------------------------------------ the window

std::uint32_t Vga::latch_result(std::uint8_t value) const {
    const std::uint8_t rot = hot.gc[kGcDataRotate] & kRotateCount;
    const auto rotate = [rot](std::uint8_t v) {
        return std::uint8_t(rot ? (v >> rot | v << (8 - rot)) : v);
    };
    const auto alu = [](std::uint32_t data) {
        switch ((hot.gc[kGcDataRotate] >> kRotateFunctionShift) & 3) {
            case 1: return data & hot.latch;
            case 2: return data | hot.latch;
            case 3: return data ^ hot.latch;
            default: return data;
        }
    };
    const std::uint32_t bm = hot.bit_mask32;
    switch (hot.gc[kGcMode] & kModeWriteMode) {
        case 0: {
            std::uint32_t data = rotate(value) * 0x01010101u;
            const std::uint32_t sr_enable = expand_planes(hot.gc[kGcEnableSetReset] & 0x0F);
            data = (data & ~sr_enable) | (expand_planes(hot.gc[kGcSetReset] & 0x0F) & sr_enable);
            return (alu(data) & bm) | (hot.latch & ~bm);
        }
        case 1: return hot.latch;
        case 2: return (alu(expand_planes(value & 0x0F)) & bm) | (hot.latch & ~bm);
        default: {
            const std::uint32_t m = (rotate(value) & hot.bit_mask) * 0x01010101u;
            return (alu(expand_planes(hot.gc[kGcSetReset] & 0x0F)) & m) | (hot.latch & ~m);
        }
    }
}

void Vga::write_window(std::uint16_t address, std::uint8_t value) {
    std::uint16_t offset = address;
    std::uint32_t enable = hot.map_mask32;
    if (hot.seq[kSeqMemoryMode] & kMemoryChain4) {  // the low two address bits pick the plane
        enable &= expand_planes(std::uint8_t(1u << (address & 3)));
        offset = address & 0xFFFC;
    } else if (!(hot.seq[kSeqMemoryMode] & kMemorySequential)) {  // odd/even: even addresses planes 0, 2; odd 1, 3
        enable &= expand_planes((address & 1) ? 0x0A : 0x05);
        offset = address & 0xFFFE;
    }
    detail::before_write(offset);
    std::uint32_t& cell = vram_[offset];
    cell = (cell & ~enable) | (latch_result(value) & enable);
}

std::uint8_t Vga::read_window(std::uint16_t address) {
    std::uint16_t offset = address;
    int plane = int(hot.read_map);
    if (hot.seq[kSeqMemoryMode] & kMemoryChain4) {
        plane = address & 3;
        offset = address & 0xFFFC;
    } else if (!(hot.seq[kSeqMemoryMode] & kMemorySequential)) {
        plane = (address & 1) | int(hot.read_map & 2);
        offset = address & 0xFFFE;
    }
    hot.latch = vram_[offset];
    if (!(hot.gc[kGcMode] & kModeReadCompare)) return std::uint8_t(hot.latch >> (plane * 8));
    // Read mode 1: colour compare over the planes Colour Don't Care names.
    std::uint8_t result = 0xFF;
    for (int p = 0; p < 4; ++p) {
        if (!((hot.gc[kGcColorDontCare] >> p) & 1)) continue;
        const std::uint8_t byte = std::uint8_t(hot.latch >> (p * 8));
        const std::uint8_t want = ((hot.gc[kGcColorCompare] >> p) & 1) ? 0xFF : 0x00;
        result &= std::uint8_t(~(byte ^ want));
    }
    return result;
}

// ------------------------------------------------------------- the raster

void Vga::rebuild_timing() {
    const auto bit = [](std::uint8_t v, int b) { return (v >> b) & 1; };
    const std::uint8_t ovf = crtc_[kCrtcOverflow];
    Timing t;
    const int clock_select = (misc_ >> kMiscClockShift) & kMiscClockMask;
    t.dot_clock_hz = clock_select == 1 ? 28'322'000.0 : 25'175'000.0;
    if (hot.seq[kSeqClocking] & kClockingHalfDots) t.dot_clock_hz /= 2;
    const int char_width = (hot.seq[kSeqClocking] & kClockingEightDots) ? 8 : 9;
    t.dots_per_line = (crtc_[kCrtcHorizontalTotal] + 5) * char_width;
    t.display_dots = std::min((crtc_[kCrtcHorizontalDisplayEnd] + 1) * char_width, t.dots_per_line);
    t.total_lines = (crtc_[kCrtcVerticalTotal] | bit(ovf, 0) << 8 | bit(ovf, 5) << 9) + 2;
    t.display_lines =
        std::min((crtc_[kCrtcDisplayEnd] | bit(ovf, 1) << 8 | bit(ovf, 6) << 9) + 1, t.total_lines);
    const int vrs = crtc_[kCrtcRetraceStart] | bit(ovf, 2) << 8 | bit(ovf, 7) << 9;
    t.retrace_start = vrs % t.total_lines;
    const int len = ((crtc_[kCrtcRetraceEnd] & kRetraceEndLength) - (vrs & kRetraceEndLength)) & kRetraceEndLength;
    t.retrace_lines = len ? len : 16;
    timing_ = t;
}

namespace {

std::uint64_t dots_to_ns_ceil(u128 dots, std::uint64_t clock_hz) {
    return std::uint64_t((dots * kNsPerSecond + clock_hz - 1) / clock_hz);
}

}  // namespace

void Vga::retime(std::uint64_t now) {
    const Raster r = raster_at(now);
    rebuild_timing();
    const int line = std::min(r.line, timing_.total_lines - 1);
    const int dot = std::min(r.dot, timing_.dots_per_line - 1);
    const auto clk = std::uint64_t(timing_.dot_clock_hz);
    const std::uint64_t into = dots_to_ns_ceil(std::uint64_t(line) * timing_.dots_per_line + dot, clk);
    anchor_ns_ = std::int64_t(now) - std::int64_t(into);
    for (Span& s : spans_) s.frame = kNoFrame;
}

bool Vga::take_retimed(std::uint64_t now) {
    if (!retimed_) return false;
    retimed_ = false;
    retime(now);
    return true;
}

const Vga::Span& Vga::span_of_frame(std::uint64_t f) const {
    Span& span_ = spans_[f & 1];
    if (span_.frame == f) return span_;
    const auto clk = std::uint64_t(timing_.dot_clock_hz);
    const std::uint64_t per_frame = std::uint64_t(timing_.dots_per_line) * timing_.total_lines;
    const u128 first = u128(f) * per_frame * kNsPerSecond;  // dots x 1e9 at the frame's start
    const std::uint64_t t0 = std::uint64_t((first + clk - 1) / clk);
    const u128 next = u128(f + 1) * per_frame * kNsPerSecond;
    const std::uint64_t t1 = std::uint64_t((next + clk - 1) / clk);
    span_.frame = f;
    span_.start = anchor_ns_ + std::int64_t(t0);
    span_.end = anchor_ns_ + std::int64_t(t1);
    span_.rem = std::uint64_t(u128(t0) * clk - first);
    return span_;
}

const Vga::Span& Vga::span_at(std::uint64_t t) const {
    const auto ti = std::int64_t(t);
    for (const Span& known : spans_) {
        if (known.frame == kNoFrame) continue;
        if (ti >= known.start && ti < known.end) return known;
        if (ti >= known.end && ti < known.end + (known.end - known.start)) {
            const Span& s = span_of_frame(known.frame + 1);
            if (ti >= s.start && ti < s.end) return s;
        }
    }
    const auto clk = std::uint64_t(timing_.dot_clock_hz);
    const std::int64_t since = std::max<std::int64_t>(0, ti - anchor_ns_);
    const auto dots = std::uint64_t(u128(since) * clk / kNsPerSecond);
    const std::uint64_t per_frame = std::uint64_t(timing_.dots_per_line) * timing_.total_lines;
    return span_of_frame(dots / per_frame);
}

std::uint64_t Vga::time_in_frame(const Span& s, std::uint64_t dot_in_frame) const {
    if (dot_in_frame == 0) return std::uint64_t(s.start);
    const auto clk = std::uint64_t(timing_.dot_clock_hz);
    const std::uint64_t num = dot_in_frame * kNsPerSecond - s.rem;
    return std::uint64_t(s.start) + (num + clk - 1) / clk;
}

Raster Vga::raster_at(std::uint64_t t) const {
    const Span& s = span_at(t);
    const auto clk = std::uint64_t(timing_.dot_clock_hz);
    const std::uint64_t into = t > std::uint64_t(s.start) ? t - std::uint64_t(s.start) : 0;
    const std::uint64_t dots = (s.rem + into * clk) / kNsPerSecond;
    Raster r;
    r.frame = s.frame;
    r.line = int(dots / timing_.dots_per_line);
    r.dot = int(dots % timing_.dots_per_line);
    return r;
}

std::uint64_t Vga::next_retrace_after(std::uint64_t t) const {
    const std::uint64_t at = std::uint64_t(timing_.retrace_start) * timing_.dots_per_line;
    std::uint64_t f = span_at(t).frame;
    std::uint64_t when = time_in_frame(span_of_frame(f), at);
    if (when <= t) when = time_in_frame(span_of_frame(f + 1), at);
    return when;
}

std::uint8_t Vga::input_status_1(std::uint64_t t) const {
    const Raster r = raster_at(t);
    const int from_retrace = (r.line - timing_.retrace_start + timing_.total_lines) % timing_.total_lines;
    const bool vretrace = from_retrace < timing_.retrace_lines;
    const bool display = r.line < timing_.display_lines && r.dot < timing_.display_dots;
    return std::uint8_t((vretrace ? kStatusRetrace : 0) | (display ? 0 : kStatusBlank));
}

std::uint64_t Vga::next_status_change_after(std::uint64_t t) const {
    const Timing& tm = timing_;
    const Raster r = raster_at(t);
    const int retrace_end = tm.retrace_start + tm.retrace_lines;
    if (tm.retrace_start >= tm.display_lines && retrace_end <= tm.total_lines && tm.display_dots < tm.dots_per_line &&
        tm.display_lines > 0 && r.line < tm.total_lines) {
        // The usual raster: display lines, each its display then its blanking; then the
        // vertical blank with the retrace inside it. The next change is one of these.
        if (r.line < tm.display_lines) {
            if (r.dot < tm.display_dots) return time_of(r.frame, r.line, tm.display_dots);  // blanking
            if (r.line + 1 < tm.display_lines) return time_of(r.frame, r.line + 1, 0);        // display
            return time_of(r.frame, tm.retrace_start, 0);  // blank already: the retrace begins
        }
        if (r.line < tm.retrace_start) return time_of(r.frame, tm.retrace_start, 0);
        if (r.line < retrace_end && retrace_end < tm.total_lines) return time_of(r.frame, retrace_end, 0);
        return time_of(r.frame + 1, 0, 0);  // the next frame's display
    }
    return next_status_change_by_lines(t);
}

std::uint64_t Vga::next_status_change_by_lines(std::uint64_t t) const {
    // The bits can only change where a line begins or its display ends; walk those
    // points until the value differs (at most a frame and a bit).
    const std::uint8_t now = input_status_1(t);
    const Raster r = raster_at(t);
    std::uint64_t frame = r.frame;
    int line = r.line;
    for (int i = 0; i < timing_.total_lines + 2; ++i) {
        const Span& s = span_of_frame(frame);
        const std::uint64_t base = std::uint64_t(line) * timing_.dots_per_line;
        for (std::uint64_t d : {base + std::uint64_t(timing_.display_dots), base + std::uint64_t(timing_.dots_per_line)}) {
            const std::uint64_t when = time_in_frame(s, d);
            if (when > t && input_status_1(when) != now) return when;
        }
        if (++line == timing_.total_lines) {
            line = 0;
            ++frame;
        }
    }
    return next_retrace_after(t);
}

Geometry Vga::geometry() const {
    Look l;
    l.crtc = crtc_;
    l.attr = attr_;
    l.clocking = hot.seq[kSeqClocking];
    l.gc_mode = hot.gc[kGcMode];
    l.display_lines = timing_.display_lines;
    return geometry_of(l);
}

Geometry Vga::geometry_of(const Look& l) {
    Geometry g;
    const std::uint8_t ovf = l.crtc[kCrtcOverflow];
    const std::uint8_t msl = l.crtc[kCrtcMaxScanLine];
    g.colours256 = (l.gc_mode & kModeShift256) != 0;
    g.graphics = g.colours256 || (l.attr[kAttrModeControl] & kAttrGraphics);
    const int chars = l.crtc[kCrtcHorizontalDisplayEnd] + 1;
    g.scanlines_per_row = ((msl & kMaxScanLineCount) + 1) * ((msl & kMaxScanLineDouble) ? 2 : 1);
    if (g.graphics) {
        g.width = chars * (g.colours256 ? 4 : 8);
        g.height = std::max(1, l.display_lines / g.scanlines_per_row);
    } else {
        g.width = chars * ((l.clocking & kClockingEightDots) ? 8 : 9);
        g.height = l.display_lines;
    }
    g.pitch = l.crtc[kCrtcOffset] * 2;
    g.address_shift = (l.crtc[kCrtcUnderline] & kUnderlineDoubleword) ? 2
                      : (l.crtc[kCrtcModeControl] & kModeControlByte) ? 0
                                                                       : 1;
    g.line_compare = l.crtc[kCrtcLineCompare] | ((ovf & kOverflowLineCompare8) ? 1 : 0) << 8 |
                     ((msl >> kMaxScanLineCompare9Shift) & 1) << 9;
    return g;
}

Look Vga::look(std::uint16_t start) const {
    Look l;
    l.crtc = crtc_;
    l.attr = attr_;
    l.dac = dac_;
    l.clocking = hot.seq[kSeqClocking];
    l.character_map = hot.seq[kSeqCharacterMap];
    l.gc_mode = hot.gc[kGcMode];
    l.attr_index = attr_index_;
    l.pel_mask = pel_mask_;
    l.display_lines = timing_.display_lines;
    l.start = start;
    l.frames = frames_;
    return l;
}

// Field for field what look(latched_start_) would hold, the frame count where it
// makes a difference (the text blink's).
bool Vga::looks_like(const Look& l, bool graphics) const {
    return l.start == latched_start_ && l.crtc == crtc_ && l.attr == attr_ && l.clocking == hot.seq[kSeqClocking] &&
           l.character_map == hot.seq[kSeqCharacterMap] && l.gc_mode == hot.gc[kGcMode] &&
           l.attr_index == attr_index_ && l.pel_mask == pel_mask_ && l.display_lines == timing_.display_lines &&
           (l.frames == frames_ || graphics) && l.dac == dac_;
}

HeldFrame Vga::hold(Frame info) {
    // Nothing the frame held last shows has changed, and the adapter makes the same
    // picture of it: that frame again, found without making a look.
    const auto alike = [](const void* adapter, const Look& l, bool graphics) {
        return static_cast<const Vga*>(adapter)->looks_like(l, graphics);
    };
    if (HeldFrame h = holds_.again(info, alike, this)) return h;
    info.graphics = geometry().graphics;
    return holds_.hold(look(latched_start_), info);
}

void Vga::compose_from(std::uint16_t start, std::vector<std::uint32_t>& out, int& width, int& height) const {
    compose_picture(look(start), vram_.data(), out, width, height);
}

void Vga::compose(std::vector<std::uint32_t>& out, int& width, int& height) const {
    compose_from(latched_start_, out, width, height);
}

bool Vga::start_retrace(std::uint64_t /*t*/, bool compose_wanted) {
    if (compose_wanted) compose_from(latched_start_, frame_, frame_w_, frame_h_);
    latched_start_ = start_address();
    ++frames_;
    return compose_wanted;
}

// ------------------------------------------------------------- BIOS helpers

void Vga::program_mode(std::uint8_t mode, std::uint64_t now) {
    const ModeTable& m = mode == 0x13 ? kMode13 : mode == 0x12 ? kMode12 : kMode03;
    misc_ = m.misc;
    for (int i = 0; i < 5; ++i) hot.seq[i] = m.seq[i];
    detail::set_map_mask(m.seq[kSeqMapMask]);
    crtc_.fill(0);
    for (int i = 0; i < 25; ++i) crtc_[i] = m.crtc[i];
    std::memset(hot.gc, 0, sizeof hot.gc);
    for (int i = 0; i < 9; ++i) hot.gc[i] = m.gc[i];
    detail::set_bit_mask(m.gc[kGcBitMask]);
    hot.read_map = m.gc[kGcReadMapSelect] & 3u;
    attr_.fill(0);
    for (int i = 0; i < 21; ++i) attr_[i] = m.attr[i];
    attr_index_ = kAttrPaletteSource;  // the display is on
    attr_data_next_ = false;
    pel_mask_ = 0xFF;
    hot.seq_index = hot.gc_index = 0;
    crtc_index_ = 0;
    detail::derive_fast_state();

    if (mode == 0x13) {
        for (int i = 0; i < 256; ++i)
            set_dac(i, rom::startup_palette[3 * i], rom::startup_palette[3 * i + 1],
                    rom::startup_palette[3 * i + 2]);
        clear_memory();
    } else {
        // The 64 colours of the 16-colour palette (rgbRGB), as the BIOS loads them.
        for (int i = 0; i < 64; ++i) {
            auto c = [i](int lo, int hi) { return std::uint8_t(((i >> lo) & 1) * 42 + ((i >> hi) & 1) * 21); };
            set_dac(i, c(2, 5), c(1, 4), c(0, 3));
        }
    }
    if (mode == 0x12) {
        clear_memory();
    } else if (mode != 0x13) {
        detail::before_write_anywhere();
        // Text memory: blanks in light grey on black in planes 0 and 1, and the
        // 8 x 16 character generator in plane 2, 32 bytes a character.
        for (std::uint32_t o = 0; o < 0x8000; o += 2) {
            vram_[o] = 0x0720;
            vram_[o + 1] = 0;
        }
        std::fill(vram_.begin() + 0x8000, vram_.end(), 0);
        load_font(rom::font_8x16, 16, 0);
        // 9-dot cells: the glyphs drawn for eight dots that look better with nine.
        for (std::size_t i = 0; i < rom::font_9x16_alternate_count; ++i) {
            const std::uint8_t* alt = rom::font_9x16_alternates + 17 * i;
            load_glyphs(alt + 1, 16, 0, alt[0], 1);
        }
    }
    hot.latch = 0;
    retimed_ = false;
    retime(now);
}

void Vga::load_glyphs(const std::uint8_t* rows, int height, int block, int first, int count) {
    const std::uint32_t base = std::uint32_t(((block & 3) * 2 + (block >> 2 & 1)) * 0x2000);
    detail::before_write_anywhere();
    for (int ch = first; ch < first + count && ch < 256; ++ch)
        for (int r = 0; r < 32; ++r) {
            const std::uint8_t v = r < height ? rows[(ch - first) * height + r] : 0;
            std::uint32_t& cell = vram_[(base + std::uint32_t(ch) * 32 + std::uint32_t(r)) & 0xFFFF];
            cell = (cell & 0xFF00FFFFu) | std::uint32_t(v) << 16;
        }
}

void Vga::clear_memory() {
    detail::before_write_anywhere();
    std::fill(vram_.begin(), vram_.end(), 0);
}

// ------------------------------------------------------------- inspection

void Vga::add_to(Digest& d, bool with_memory) const {
    if (with_memory) d.add_bytes(vram_.data(), vram_.size() * sizeof vram_[0]);
    d.add(hot.latch);
    d.add(hot.seq_index | hot.gc_index << 8 | hot.map_mask << 16 | hot.read_map << 24);
    d.add(hot.bit_mask);
    d.add_bytes(hot.seq, sizeof hot.seq);
    d.add_bytes(hot.gc, sizeof hot.gc);
    d.add(std::uint64_t(misc_) | std::uint64_t(crtc_index_) << 8 | std::uint64_t(attr_index_) << 16 |
          std::uint64_t(attr_data_next_) << 24 | std::uint64_t(feature_) << 32 | std::uint64_t(pel_mask_) << 40);
    d.add_bytes(crtc_.data(), crtc_.size());
    d.add_bytes(attr_.data(), attr_.size());
    d.add_bytes(dac_.data(), dac_.size());
    d.add(std::uint64_t(dac_write_index_) | std::uint64_t(dac_read_index_) << 8 |
          std::uint64_t(dac_component_) << 16 | std::uint64_t(dac_reading_) << 24 |
          std::uint64_t(dac_latch_[0]) << 32 | std::uint64_t(dac_latch_[1]) << 40 | std::uint64_t(dac_latch_[2]) << 48);
    d.add(std::uint64_t(anchor_ns_));
    d.add(std::uint64_t(retimed_) | std::uint64_t(latched_start_) << 8);
    d.add(frames_);
}

std::uint8_t Vga::plane_byte(int plane, std::uint16_t offset) const {
    return std::uint8_t(vram_[offset] >> ((plane & 3) * 8));
}

void Vga::page_pixels(std::uint16_t base, std::uint8_t* out, int rows) const {
    for (int y = 0; y < rows; ++y)
        for (int g = 0; g < 80; ++g) {
            const std::uint32_t w = vram_[std::uint16_t(base + 80 * y + g)];
            std::memcpy(out + y * 320 + g * 4, &w, 4);
        }
}

}  // namespace pc
