// The VGA adapter: registers, four planes of 64 KiB with their latches, the DAC, and
// the CRT controller's raster, from which the frame timing, the Input Status bits and
// the composed pictures all follow.
//
// Registers: Miscellaneous Output (3C2h/3CCh), Sequencer (3C4h/3C5h), Graphics
// Controller (3CEh/3CFh), Attribute Controller (3C0h/3C1h), CRT Controller
// (3D4h/3D5h, registers 0-7 write-protected by 11h bit 7 except bit 4 of 07h),
// Input Status 1 (3DAh), DAC (3C6h-3C9h).
//
// Memory: write modes 0-3 with rotation, set/reset, the logical functions and Bit
// Mask; read modes 0 and 1; chain-4 and odd/even addressing.
//
// Display: the raster runs on the dot clock Miscellaneous Output selects, with the
// horizontal and vertical totals, display ends, retrace and blanking the CRT
// controller holds. At the start of every vertical retrace the adapter latches the
// start address for the next frame and the frame just scanned is handed over. That
// frame is composed from video memory and the DAC as they stand at that moment, with
// the start address latched at the retrace before.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "digest.h"
#include "held_frame.h"
#include "pc_hot.h"
#include "vga_regs.h"

namespace pc {

struct Raster {
    std::uint64_t frame = 0;   // frames begun since the timing was last set
    int line = 0;              // scan line within the frame, 0 = first displayed
    int dot = 0;               // dot within the line
};

struct Timing {
    double dot_clock_hz = 25'175'000;
    int dots_per_line = 800;
    int total_lines = 449;
    int display_dots = 640;
    int display_lines = 400;
    int retrace_start = 412;   // first line of vertical retrace
    int retrace_lines = 2;
    double refresh_hz() const { return dot_clock_hz / (double(dots_per_line) * total_lines); }
};

// What the display shows, derived from the registers.
struct Geometry {
    bool graphics = true;        // graphics, not text (Attribute mode control or the 256-colour shift)
    bool colours256 = true;      // 256-colour shift mode: 4 pixels per character clock
    int width = 320;
    int height = 200;
    int scanlines_per_row = 2;   // Maximum Scan Line (+1), doubled by its bit 7
    int pitch = 80;              // CRTC address units per row (2 x Offset)
    int address_shift = 2;       // 2 doubleword, 1 word, 0 byte addressing
    int line_compare = 1023;
};

class Vga {
public:
    Vga();

    // ---- ports (through pc.h's slow paths)
    void write_port(std::uint16_t port, std::uint8_t value);
    std::uint8_t read_port(std::uint16_t port);

    // ---- the video window (slow paths: every mode but plain write/read mode 0)
    void write_window(std::uint16_t address, std::uint8_t value);
    std::uint8_t read_window(std::uint16_t address);

    // ---- time
    // Where the beam is at virtual time t.
    Raster raster_at(std::uint64_t t) const;
    // The first time after `t` at which the vertical retrace starts.
    std::uint64_t next_retrace_after(std::uint64_t t) const;
    // When dot `dot` of line `line` of frame `frame` (as raster_at counts them) is scanned.
    std::uint64_t time_of(std::uint64_t frame, int line, int dot) const {
        return time_in_frame(span_of_frame(frame), std::uint64_t(line) * timing_.dots_per_line + std::uint64_t(dot));
    }
    // The first time after `t` at which Input Status 1 changes its value.
    std::uint64_t next_status_change_after(std::uint64_t t) const;
    std::uint8_t input_status_1(std::uint64_t t) const;
    // The frame that ends at the retrace starting now, held to be composed later
    // (held_frame.h): called just before start_retrace. `info` gives its number, time
    // and rate.
    HeldFrame hold(Frame info);
    // The held frames that still read video memory take their copy of what they show
    // (the watch of pc_hot.h calls these).
    void keep_held_frames() { holds_.keep(); }
    void keep_held_block(unsigned block) { holds_.keep_block(block); }
    void keep_held_frames_at(std::uint32_t first, std::uint32_t count) { holds_.keep_if_watched(first, count); }
    // Latch the start address and compose (if wanted) the frame that ended; returns
    // whether a picture was composed into `composed()`.
    bool start_retrace(std::uint64_t t, bool compose_wanted);
    // True once after a register that shapes the raster was written; the raster is
    // then re-timed from `now`, keeping the beam's line and dot.
    bool take_retimed(std::uint64_t now);
    const std::vector<std::uint32_t>& composed() const { return frame_; }
    std::uint64_t frames_handed() const { return frames_; }

    // ---- BIOS helpers
    void program_mode(std::uint8_t mode, std::uint64_t now);
    void clear_memory();
    // Text memory as the display reads it in word mode: character and attribute of
    // cell `index` (planes 0 and 1 at offset 2 x index).
    std::uint16_t text_cell(std::uint32_t index) const {
        const std::uint32_t w = vram_[(2 * index) & 0xFFFF];
        return std::uint16_t((w & 0xFF) | (w & 0xFF00));
    }
    void set_text_cell(std::uint32_t index, std::uint8_t ch, std::uint8_t attribute) {
        detail::before_write(std::uint16_t(2 * index));
        std::uint32_t& w = vram_[(2 * index) & 0xFFFF];
        w = (w & 0xFFFF0000u) | std::uint32_t(attribute) << 8 | ch;
    }
    // Glyphs `first` .. `first + count - 1`, `height` rows each, into font block `block`
    // (0-7) of plane 2, 32 rows a character, the rows below the glyph cleared.
    void load_glyphs(const std::uint8_t* rows, int height, int block, int first, int count);
    void load_font(const std::uint8_t* rows, int height, int block) { load_glyphs(rows, height, block, 0, 256); }

    // ---- inspection
    std::uint8_t plane_byte(int plane, std::uint16_t offset) const;
    std::uint32_t plane_word(std::uint16_t offset) const { return vram_[offset]; }
    std::uint8_t seq(int i) const { return detail::hot.seq_reg(i); }
    std::uint8_t gc(int i) const { return detail::hot.gc_reg(i); }
    std::uint8_t crtc(int i) const { return crtc_[i & 31]; }
    std::uint8_t attr(int i) const { return attr_[i & 31]; }
    std::uint8_t misc() const { return misc_; }
    std::uint32_t latches() const { return detail::hot.latch; }
    std::uint8_t pel_mask() const { return pel_mask_; }
    std::array<std::uint8_t, 3> dac(int index) const;
    void set_dac(int index, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        std::uint8_t* d = dac_.data() + (index & 0xFF) * 3;
        d[0] = r & 0x3F;
        d[1] = g & 0x3F;
        d[2] = b & 0x3F;
    }
    std::uint16_t start_address() const {
        return std::uint16_t(crtc_[vga_reg::kCrtcStartHigh] << 8 | crtc_[vga_reg::kCrtcStartLow]);
    }
    std::uint16_t latched_start() const { return latched_start_; }
    Timing timing() const { return timing_; }
    Geometry geometry() const;
    static Geometry geometry_of(const Look& l);
    // What a picture from start address `start` is made of now, besides video memory.
    Look look(std::uint16_t start) const;
    // Whether look(latched_start()) would make the picture `l` makes (`graphics`: its
    // geometry's), without making it.
    bool looks_like(const Look& l, bool graphics) const;
    // The 320 x 240 pixels of video memory from plane offset `base`, 80 offsets a row,
    // as the library lays out its pages (not necessarily what is displayed).
    void page_pixels(std::uint16_t base, std::uint8_t* out, int rows = 240) const;
    // Compose what the display shows now, through the DAC.
    void compose(std::vector<std::uint32_t>& out, int& width, int& height) const;
    std::uint32_t dac_rgb32(int index) const;
    // DAC entries first, first + 1, ... (wrapping at 256) from 3 bytes each.
    void set_dac_block(int first, int count, const std::uint8_t* rgb);
    // Everything the adapter holds (memory, latches, every register, the DAC and its
    // indices, the raster's anchor and the frames handed over), into `d`.
    void add_to(Digest& d, bool with_memory = true) const;

private:
    void write_seq(std::uint8_t value);
    void write_gc(std::uint8_t value);
    void write_crtc(std::uint8_t value);
    void write_attr(std::uint8_t value);
    void retime(std::uint64_t now);   // registers that shape the raster changed
    // One frame of the raster, located on the clock: its first and last nanosecond
    // and the remainder that keeps dot counting exact within it.
    struct Span {
        std::uint64_t frame;
        std::int64_t start, end;
        std::uint64_t rem;
    };
    static constexpr std::uint64_t kNoFrame = ~std::uint64_t{0};
    const Span& span_of_frame(std::uint64_t f) const;
    const Span& span_at(std::uint64_t t) const;
    std::uint64_t time_in_frame(const Span& s, std::uint64_t dot_in_frame) const;
    // The frames last located, one of each parity: a frame and the next stay known.
    mutable Span spans_[2] = {{kNoFrame, 0, 0, 0}, {kNoFrame, 0, 0, 0}};
    // next_status_change_after for any raster, by walking its lines.
    std::uint64_t next_status_change_by_lines(std::uint64_t t) const;
    void compose_from(std::uint16_t start, std::vector<std::uint32_t>& out, int& width,
                      int& height) const;
    void rebuild_timing();
    std::uint32_t latch_result(std::uint8_t value) const;

    std::vector<std::uint32_t> vram_;
    std::uint8_t misc_ = 0x63;
    std::uint8_t crtc_index_ = 0;
    std::array<std::uint8_t, 32> crtc_{};
    std::uint8_t attr_index_ = 0;
    bool attr_data_next_ = false;   // the 3C0h flip-flop
    std::array<std::uint8_t, 32> attr_{};
    std::uint8_t feature_ = 0;

    // DAC
    std::array<std::uint8_t, 768> dac_{};
    std::uint8_t pel_mask_ = 0xFF;
    std::uint8_t dac_write_index_ = 0, dac_read_index_ = 0, dac_component_ = 0;
    bool dac_reading_ = false;
    std::uint8_t dac_latch_[3] = {};

    // Raster
    Timing timing_;
    std::int64_t anchor_ns_ = 0;     // time at which line 0 of frame 0 began
    bool retimed_ = false;
    std::uint16_t latched_start_ = 0;
    std::uint64_t frames_ = 0;
    std::vector<std::uint32_t> frame_;
    int frame_w_ = 0, frame_h_ = 0;
    FrameHolds holds_{vram_.data()};  // after vram_: the frames still reading it copy it first

public:
    int frame_width() const { return frame_w_; }
    int frame_height() const { return frame_h_; }
};

}  // namespace pc
