/*
 * Paints a debugging panel of a PC's VGA state onto a canvas and turns a pointer position back
 * into the byte, text cell or DAC entry drawn there. draw runs the sequence: under finds what is
 * pointed at, build_model collects what to show with that in hand, then draw_memory and
 * draw_fields paint from model_. The left side holds either the text screen or all of video memory
 * twice, as pixels and plane by plane; the right side holds the register fields and the DAC grid.
 * Painting and hit testing share the same small geometry functions, so a layout change must keep
 * both in step. The DAC grid is the exception: draw_fields decides its place as it goes and leaves
 * it in dac_left_ and dac_top_ for later lookups.
 */
#include "inspector.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace gw::host {

namespace {

// The panel's colours: dark, with one colour for each thing marked.
constexpr std::uint32_t kBackground = 0x14161B;
constexpr std::uint32_t kCard = 0x1C2028;
constexpr std::uint32_t kRule = 0x2C313C;
constexpr std::uint32_t kHeading = 0xF2C14E;
constexpr std::uint32_t kLabel = 0x8C95A6;
constexpr std::uint32_t kValue = 0xE8EAED;
constexpr std::uint32_t kDim = 0x5A6170;
constexpr std::uint32_t kBoxOff = 0x2A2F3A;
constexpr std::uint32_t kOn = 0x4CC38A;        // set bits, the draw page
constexpr std::uint32_t kShown = 0xF2C14E;     // the memory the display shows
constexpr std::uint32_t kStart = 0xE0559B;     // the latched start address
constexpr std::uint32_t kImages = 0x4FB3E8;    // image space
// The whole of image space is painted in this first, then its used part over it in kImages.
constexpr std::uint32_t kImagesDim = 0x28506A;
constexpr std::uint32_t kSelect = 0x5B8DEF;    // Read Map Select's plane
constexpr std::uint32_t kPointer = 0xFFFFFF;

// Codes 10h and 11h are the solid triangles of code page 437.
constexpr char kRightArrow = '\x10', kLeftArrow = '\x11';

// Rows 0-239, 240-479 and 480-719 are areas 0 to 2; the cap puts every row from 720 on in area 3.
int area_of_row(int row) { return std::min(row / 240, 3); }

// The area starting at each row: the three pages and image space.
constexpr int kAreaRows[4] = {0, 240, 480, 720};

// A row is 80 offsets, so offset 100 is in row 1 and FFFFh in row 819.
int row_of_offset(unsigned offset) { return int(offset / 80); }

std::string hex4(unsigned v) {
    char b[8];
    std::snprintf(b, sizeof b, "%04Xh", v & 0xFFFF);
    return b;
}

}  // namespace

// Each area is pushed down by one more gap than the one before: row 239 has none, row 240 has one.
// Canvas rows are therefore not contiguous across areas, and anything spanning two areas must be
// drawn row by row.
int Inspector::row_top(int row) { return kViewTop + row + kAreaGap * area_of_row(row); }

// One offset covers four pixels side by side, one for each plane. Offset 100, plane 2 is row 1,
// column 20 * 4 + 2 = 82.
CanvasPoint Inspector::in_pixel_view(std::uint16_t offset, int plane) {
    return {kPixelLeft + (offset % 80) * 4 + (plane & 3), row_top(row_of_offset(offset))};
}

// Here one offset is one pixel wide in its plane's own strip: offset 100, plane 2 is column 20 of
// the third strip, on the same canvas row as in the pixel view.
CanvasPoint Inspector::in_plane_view(std::uint16_t offset, int plane) {
    return {kPlaneLeft + (plane & 3) * kPlaneStep + offset % 80, row_top(row_of_offset(offset))};
}

// Tall cells are used only when all rows fit in the height of the memory view; otherwise cells are
// halved to 8.
int Inspector::text_cell_height(const TextScreen& t) { return t.rows * 16 <= kRows ? 16 : 8; }

// Columns that would come within 8 pixels of the register fields are cut off. Drawing and under
// both use this limit, so a cell that is not drawn cannot be pointed at.
int Inspector::text_columns(const TextScreen& t) {
    return std::min(t.columns, (kTextLeft - 8 - kPixelLeft) / Canvas::glyph_width);
}

int Inspector::text_rows(const TextScreen& t) { return std::min(t.rows, kRows / text_cell_height(t)); }

CanvasPoint Inspector::text_cell(const TextScreen& t, int row, int column) {
    return {kPixelLeft + column * Canvas::glyph_width, kViewTop + row * text_cell_height(t)};
}

// The centre of an entry's square, valid only after draw_fields has placed the grid. Entry 2Bh is
// column 11, row 2.
CanvasPoint Inspector::dac_cell(int entry) const {
    return {dac_left_ + (entry & 15) * (kDacCell + 1) + kDacCell / 2, dac_top_ + ((entry >> 4) & 15) * (kDacCell + 1) + kDacCell / 2};
}

// Tries the text screen, then the memory views, then the DAC grid, and returns a default Pointed
// when none is hit. It must mirror the drawing code's layout.
Pointed Inspector::under(const pc::Vga& v, CanvasPoint p) const {
    Pointed out;
    const TextScreen t = text_screen(v);
    if (t.shown) {
        const int h = text_cell_height(t);
        const int column = (p.x - kPixelLeft) / Canvas::glyph_width, row = (p.y - kViewTop) / h;
        // The lower bounds are needed because integer division rounds toward zero: a point just
        // left of the cells would otherwise count as column 0.
        if (p.x >= kPixelLeft && p.y >= kViewTop && column < text_columns(t) && row < text_rows(t)) {
            out.kind = Pointed::Kind::text;
            out.row = row;
            out.column = column;
            out.offset = t.offset(row, column);
            out.character = v.plane_byte(0, out.offset);
            out.attribute = v.plane_byte(1, out.offset);
            // The low four bits of the attribute choose the character's colour, so attribute 1Eh
            // reports the DAC entry behind colour 14.
            out.dac = t.dac_index[out.attribute & 0x0F];
            return out;
        }
    }
    // The views: which row, if any, and which column.
    int row = -1;
    // Skipped in text mode, when the memory views are not drawn. A point in the gap between two
    // areas matches none of them and leaves row at -1.
    for (int a = 0; a < 4 && !t.shown; ++a) {
        const int first = kAreaRows[a], count = a == 3 ? kRows - 720 : 240;
        const int top = row_top(first);
        if (p.y >= top && p.y < top + count) row = first + (p.y - top);
    }
    if (row >= 0) {
        int group = -1, plane = 0;
        if (p.x >= kPixelLeft && p.x < kPixelLeft + 320) {
            // The reverse of in_pixel_view: 82 pixels in gives group 20, plane 2.
            group = (p.x - kPixelLeft) / 4;
            plane = (p.x - kPixelLeft) % 4;
        }
        for (int q = 0; q < 4; ++q) {
            const int left = kPlaneLeft + q * kPlaneStep;
            if (p.x >= left && p.x < left + 80) {
                group = p.x - left;
                plane = q;
            }
        }
        // The max only keeps -1 out of the unsigned sum; the test below still rejects a negative
        // group. That test also rejects the tail of the last row: row 819 starts at 65520, so only
        // its first 16 groups exist.
        const unsigned offset = unsigned(row) * 80 + unsigned(std::max(group, 0));
        if (group >= 0 && offset <= 0xFFFF) {
            out.kind = Pointed::Kind::memory;
            out.offset = std::uint16_t(offset);
            out.plane = plane;
            out.dac = v.plane_byte(plane, out.offset);
            return out;
        }
    }
    // Uses the place left by the last draw_fields call; a dac_top_ of zero counts as no grid. Each
    // square's one-pixel separator to the right and below belongs to that square.
    if (dac_top_ > 0 && p.x >= dac_left_ && p.x < dac_left_ + 16 * (kDacCell + 1) && p.y >= dac_top_ &&
        p.y < dac_top_ + 16 * (kDacCell + 1)) {
        out.kind = Pointed::Kind::dac;
        out.dac = (p.y - dac_top_) / (kDacCell + 1) * 16 + (p.x - dac_left_) / (kDacCell + 1);
    }
    return out;
}

// The order matters: build_model takes the pointed item, and both painters read model_. Since
// under runs before draw_fields, a hit on the DAC grid is judged by where the previous draw put
// it.
void Inspector::draw(const pc::Machine& m, const LibraryView& lib, std::optional<CanvasPoint> pointer) {
    const Pointed pointed = pointer ? under(m.vga(), *pointer) : Pointed{};
    model_ = build_model(m, lib, pointed);
    canvas_.clear(kBackground);
    draw_memory(m, lib);
    draw_fields(m);
}

void Inspector::draw_memory(const pc::Machine& m, const LibraryView& lib) {
    if (model_.text.shown) {
        draw_text_screen(m.vga());
        return;
    }
    memory_heading(lib);
    memory_bytes(m.vga());
    memory_areas(lib);
    memory_pointer();
    memory_key();
}

// The title, the draw page and what the display shows, and the two views' labels.
void Inspector::memory_heading(const LibraryView& lib) {
    Canvas& c = canvas_;
    c.text(8, 8, "VIDEO MEMORY", kHeading, Glyphs::tall);
    char line[96];
    // The draw page and what the display shows, named.
    const std::string shown = model_.shown_page >= 0 ? "page " + std::to_string(model_.shown_page)
                                                     : "from " + hex4(model_.shown_offset);
    // text returns the x just past what it drew, so each piece starts where the last one ended,
    // whatever its length.
    int x = c.text(120, 12, "draw ", kLabel);
    x = c.text(x, 12, lib.known ? "page " + std::to_string(lib.draw_page) : std::string("-"), kOn);
    x = c.text(x, 12, ", shown ", kLabel);
    c.text(x, 12, shown, kShown);
    c.text(kPixelLeft, kViewTop - 12, "as pixels, 80 offsets a row", kLabel);
    for (int p = 0; p < 4; ++p) {
        std::snprintf(line, sizeof line, "plane %d", p);
        c.text(kPlaneLeft + p * kPlaneStep + 8, kViewTop - 12, line, kLabel);
    }
}

// The bytes themselves, in their DAC colours: as pixels, and plane by plane.
void Inspector::memory_bytes(const pc::Vga& v) {
    Canvas& c = canvas_;
    std::uint32_t lut[256];
    // The DAC colours are converted once here, since the loop below looks one up for every byte of
    // video memory.
    for (int i = 0; i < 256; ++i) lut[i] = v.dac_rgb32(i);
    for (int r = 0; r < kRows; ++r) {
        std::uint32_t* out = c.row(row_top(r));
        std::uint32_t* pixels = out + kPixelLeft;
        const unsigned first = unsigned(r) * 80;
        // Stops at the end of the 64 KiB: row 819 starts at 65520 and has 16 groups, not 80.
        // Without the limit the 16-bit offset would wrap and show the start of memory again.
        const int groups = int(std::min(80u, 0x10000u - first));
        for (int g = 0; g < groups; ++g) {
            // One word holds the four planes' bytes at an offset, plane p in bits 8p to 8p+7. Each
            // byte is painted in both views, so they cannot disagree.
            const std::uint32_t w = v.plane_word(std::uint16_t(first + unsigned(g)));
            for (int p = 0; p < 4; ++p) {
                const std::uint32_t colour = lut[(w >> (8 * p)) & 0xFF];
                pixels[4 * g + p] = colour;
                out[kPlaneLeft + p * kPlaneStep + g] = colour;
            }
        }
    }
}

// The areas, named in the gutter beside them, with bars for image space, the draw
// page and what is shown, and arrows at the start address and the next free offset.
void Inspector::memory_areas(const LibraryView& lib) {
    Canvas& c = canvas_;
    char line[96];
    // A next free offset below the normal start means image space has been extended down into page
    // 2's area, which is then labelled P2+ in the image colour.
    const bool expanded = lib.known && lib.image_space_next < kImageSpace;
    static const char* const names[4] = {"P0", "P1", "P2", "IMG"};
    for (int a = 0; a < 4; ++a) {
        const int top = row_top(kAreaRows[a]);
        const int rows = a == 3 ? kRows - 720 : 240;
        const int mid = top + rows / 2 - 10;
        c.text(8, mid, a == 2 && expanded ? "P2+" : names[a], a == 3 || (a == 2 && expanded) ? kImages : kValue);
        // The offset where the area starts: 0000, 4B00, 9600 and E100.
        std::snprintf(line, sizeof line, "%04X", kAreaRows[a] * 80);
        c.text(8, mid + 11, line, kDim);
        if (a > 0) {
            c.fill(kPixelLeft, top - 2, 320, 1, kRule);
            for (int p = 0; p < 4; ++p) c.fill(kPlaneLeft + p * kPlaneStep, top - 2, 80, 1, kRule);
        }
    }
    // A bar beside the rows of [from, from + rows), wrapping at the end of memory.
    auto bar = [&](int left, int from_row, int rows, std::uint32_t colour) {
        for (int r = from_row; r < from_row + rows; ++r) {
            // A display that starts late in memory runs past the last row and continues at row 0.
            // Filling one row at a time also steps over the gaps that row_top adds.
            const int rr = r % kRows;
            c.fill(left, row_top(rr), 3, 1, colour);
        }
    };
    // Image space, its used part brighter.
    const unsigned space = expanded ? kExpandedImageSpace : kImageSpace;
    // Clamped so the bars and the arrow stay inside image space whatever the library reports; with
    // no library known, the used part is empty.
    const unsigned next = lib.known ? std::clamp(lib.image_space_next, space, kImageSpaceEnd) : space;
    bar(40, row_of_offset(space), row_of_offset(kImageSpaceEnd) - row_of_offset(space) + 1, kImagesDim);
    // Measured to the last used byte, not the next free one: with 240 as the next free offset, the
    // last row lit is 2 (offset 239), not 3.
    if (next > space) bar(40, row_of_offset(space), row_of_offset(next - 1) - row_of_offset(space) + 1, kImages);
    // Page n starts at row 240 n; a draw page outside 0 to 2 has no bar.
    if (lib.known && lib.draw_page >= 0 && lib.draw_page <= 2) bar(44, lib.draw_page * 240, 240, kOn);
    // Capped at kRows so that the bar goes round memory at most once.
    bar(48, row_of_offset(model_.shown_offset), std::min(model_.rows_shown, kRows), kShown);
    // The latched start address, and image space's next free offset.
    c.text(30, row_top(row_of_offset(model_.shown_offset)) - 3, std::string(1, kRightArrow), kStart);
    // Raising the arrow by 3 pixels centres the glyph on its one-pixel row.
    if (lib.known) c.text(kPixelLeft + 322, row_top(row_of_offset(next)) - 3, std::string(1, kLeftArrow), kImages);
}

// Where the pointer is: ticks beside its row and above its column.
void Inspector::memory_pointer() {
    Canvas& c = canvas_;
    if (model_.pointed.kind == Pointed::Kind::memory) {
        // Whichever view the pointer is in, under reduced it to an offset and a plane, so the same
        // byte can be marked in both views. They share a canvas row, so one row tick serves both.
        const CanvasPoint px = in_pixel_view(model_.pointed.offset, model_.pointed.plane);
        const CanvasPoint pl = in_plane_view(model_.pointed.offset, model_.pointed.plane);
        c.fill(52, px.y, 3, 1, kPointer);
        c.fill(px.x, kViewTop - 3, 1, 2, kPointer);
        c.fill(pl.x, kViewTop - 3, 1, 2, kPointer);
    }
}

// The text screen: every cell's character in its attribute's colours, the background
// without blink's bright half when bit 7 blinks (the character itself always drawn),
// the cursor over its scan lines, and the cell pointed at outlined.
void Inspector::draw_text_screen(const pc::Vga& v) {
    Canvas& c = canvas_;
    const TextScreen& t = model_.text;
    c.text(8, 8, "TEXT SCREEN", kHeading, Glyphs::tall);
    char line[96];
    std::snprintf(line, sizeof line, "%d x %d from %04Xh, %d x %d cells", t.columns, t.rows, model_.latched_start,
                  t.cell_width, t.cell_height);
    c.text(120, 12, line, kLabel);
    const int h = text_cell_height(t), rows = text_rows(t), columns = text_columns(t);
    const Glyphs g = h == 16 ? Glyphs::tall : Glyphs::small;
    for (int r = 0; r < rows; ++r)
        for (int col = 0; col < columns; ++col) {
            const std::uint16_t o = t.offset(r, col);
            const std::uint8_t ch = v.plane_byte(0, o), a = v.plane_byte(1, o);
            const CanvasPoint at = text_cell(t, r, col);
            // With attribute 9Eh the background is colour 1 when bit 7 blinks and colour 9 when it
            // does not; the character is colour 14 either way.
            c.fill(at.x, at.y, Canvas::glyph_width, h, t.colour[t.blink ? (a >> 4) & 7 : a >> 4]);
            // The view is given its length of one, so character code 0 is passed on like any other
            // instead of ending the string.
            c.text(at.x, at.y, std::string_view(reinterpret_cast<const char*>(&ch), 1), t.colour[a & 0x0F], g);
        }
    // A negative row means the cursor is off the screen; the upper bounds drop a cursor in cells
    // cut off from the panel.
    if (t.cursor_on && t.cursor_row >= 0 && t.cursor_row < rows && t.cursor_column < columns) {
        const CanvasPoint at = text_cell(t, t.cursor_row, t.cursor_column);
        const int first = t.cursor_first * h / t.cell_height;
        const int last = std::min(t.cell_height, t.cursor_last + 1) * h / t.cell_height;
        const std::uint8_t a = v.plane_byte(1, t.offset(t.cursor_row, t.cursor_column));
        c.fill(at.x, at.y + first, Canvas::glyph_width, std::max(1, last - first), t.colour[a & 0x0F]);
    }
    c.outline(kPixelLeft - 1, kViewTop - 1, columns * Canvas::glyph_width + 2, rows * h + 2, kRule);
    // Below it, the cursor and what attribute bit 7 does.
    const std::string where = t.cursor_row >= 0 ? "row " + std::to_string(t.cursor_row) + ", column " +
                                                      std::to_string(t.cursor_column)
                                                : std::string("off the screen");
    std::snprintf(line, sizeof line, "cursor %04Xh: %s, lines %d-%d%s", t.cursor_address, where.c_str(), t.cursor_first,
                  t.cursor_last, t.cursor_on ? "" : ", hidden");
    const int below = kViewTop + rows * h + 10;
    c.text(kPixelLeft, below, line, kLabel);
    c.text(kPixelLeft, below + 12, t.blink ? "attribute bit 7: blink" : "attribute bit 7: bright background", kLabel);
    if (model_.pointed.kind == Pointed::Kind::text) {
        const CanvasPoint at = text_cell(t, model_.pointed.row, model_.pointed.column);
        c.outline(at.x - 1, at.y - 1, Canvas::glyph_width + 2, h + 2, kPointer);
    }
}

// The key to the marks.
void Inspector::memory_key() {
    Canvas& c = canvas_;
    const int y = row_top(kRows - 1) + 10;
    int x = 8;
    for (auto [colour, text] : {std::pair{kOn, "draw page"}, std::pair{kShown, "shown"},
                                std::pair{kImages, "image space"}}) {
        c.fill(x, y, 3, 8, colour);
        x = c.text(x + 6, y, text, kLabel) + 14;
    }
    x = c.text(x, y, std::string(1, kRightArrow), kStart);
    x = c.text(x + 4, y, "start address", kLabel) + 14;
    x = c.text(x, y, std::string(1, kLeftArrow), kImages);
    c.text(x + 4, y, "next free", kLabel);
}

// Walks down the sections with a running y, so the height of every field moves all that follows.
void Inspector::draw_fields(const pc::Machine& m) {
    const pc::Vga& v = m.vga();
    Canvas& c = canvas_;
    int y = 8;
    for (Section& s : model_.sections) {
        c.text(kTextLeft, y, s.title, kHeading, Glyphs::tall);
        if (!s.port.empty()) c.text(kTextLeft + int(s.title.size() + 2) * 8, y + 4, s.port, kDim);
        y += 20;
        for (Field& f : s.fields) {
            c.text(kTextLeft, y, f.label, kLabel);
            // The position is written back into model_, so the loops must take sections and fields
            // by reference.
            f.x = kValueLeft;
            f.y = y;
            const int end = c.text(kValueLeft, y, f.text, kValue);
            // Boxes after the value: the planes Map Mask enables, the plane Read Map
            // Select picks, Bit Mask's bits, the latches' colours.
            auto box = [&](int bx, int w, bool on, std::uint32_t fill, char label) {
                c.fill(bx, y - 2, w, 12, on ? fill : kBoxOff);
                if (label) c.text(bx + (w - 8) / 2, y, std::string(1, label), on ? kBackground : kDim);
            };
            if (f.id == "seq.map_mask")
                for (int p = 0; p < 4; ++p) box(end + 8 + p * 16, 14, (model_.map_mask >> p) & 1, kOn, char('0' + p));
            if (f.id == "gc.read_map")
                for (int p = 0; p < 4; ++p) box(end + 8 + p * 16, 14, model_.read_map == p, kSelect, char('0' + p));
            // Bit 7 comes first, so the boxes read like a written binary number; the plane boxes
            // above run from 0 upwards instead.
            if (f.id == "gc.bit_mask")
                for (int b = 7; b >= 0; --b) box(end + 8 + (7 - b) * 13, 11, (model_.bit_mask >> b) & 1, kOn, char('0' + b));
            // Code 0Eh is the music note of code page 437, shown only while the speaker gives a
            // tone.
            if (f.id == "time.speaker" && m.speaker().state().tone()) c.text(end + 8, y, "\x0E", kOn);
            if (f.id == "latches")
                for (int p = 0; p < 4; ++p) {
                    // Each latch byte is shown in the DAC colour it would index, plane 0 on the
                    // left.
                    c.fill(end + 8 + p * 14, y - 1, 11, 10, v.dac_rgb32(int(model_.latches >> (8 * p)) & 0xFF));
                    c.outline(end + 8 + p * 14, y - 1, 11, 10, kRule);
                }
            // Boxes are 12 pixels high, from y - 2, so fields that have them need the taller step:
            // at 11 the boxes of neighbouring fields would overlap by a pixel.
            y += (f.id == "seq.map_mask" || f.id == "gc.read_map" || f.id == "gc.bit_mask") ? 14 : 11;
            if (f.id == "dac.pel_mask") {
                // The 16 x 16 grid, the entry pointed at outlined.
                y += 4;
                // Stored for dac_cell and for the next call of under, which have no other way to
                // know where the grid landed.
                dac_left_ = kTextLeft + 16;
                dac_top_ = y + 10;
                for (int i = 0; i < 16; ++i) {
                    // Column labels are the low hex digit of an entry and row labels the high one:
                    // 2Bh is in row 2, column B.
                    char h[2] = {"0123456789ABCDEF"[i], 0};
                    c.text(dac_left_ + i * (kDacCell + 1) + 2, y, h, kDim);
                    c.text(kTextLeft + 4, dac_top_ + i * (kDacCell + 1) + 2, h, kDim);
                }
                for (int i = 0; i < 256; ++i)
                    c.fill(dac_left_ + (i % 16) * (kDacCell + 1), dac_top_ + (i / 16) * (kDacCell + 1), kDacCell,
                           kDacCell, v.dac_rgb32(i));
                // Negative means no entry to mark. The outline sits one pixel outside the square,
                // in the separators, so it hides none of the colour.
                if (model_.dac_entry >= 0) {
                    const int e = model_.dac_entry;
                    c.outline(dac_left_ + (e % 16) * (kDacCell + 1) - 1, dac_top_ + (e / 16) * (kDacCell + 1) - 1,
                              kDacCell + 2, kDacCell + 2, kPointer);
                    // And the entry large beside the grid.
                    c.fill(dac_left_ + 16 * (kDacCell + 1) + 12, dac_top_, 48, 48, v.dac_rgb32(e));
                }
                // Moves past the grid, so the next field starts below it.
                y = dac_top_ + 16 * (kDacCell + 1) + 4;
            }
        }
        y += 6;
        c.fill(kTextLeft, y - 4, kWidth - kTextLeft - 8, 1, kCard);
    }
}

}  // namespace gw::host
