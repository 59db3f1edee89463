/*
 * Paints rectangles and text straight into the canvas's row-major pixels, cutting each shape to
 * the edges before it writes. Outlines are four thin fills, so fill does their clipping, while
 * text tests each set pixel.
 */
#include "inspector_canvas.h"

#include <algorithm>

#include "rom_tables.h"

namespace gw::host {

void Canvas::clear(std::uint32_t colour) { std::fill(pixels_.begin(), pixels_.end(), colour); }

void Canvas::fill(int x, int y, int w, int h, std::uint32_t colour) {
    const int x0 = std::max(x, 0), y0 = std::max(y, 0);
    const int x1 = std::min(x + w, width_), y1 = std::min(y + h, height_);
    // A rectangle wholly off the left, such as x = -5 with w = 3, gives x0 = 0 and x1 = -2. The
    // inner max turns that into an empty range, where a reversed one would make std::fill run out
    // of bounds.
    for (int yy = y0; yy < y1; ++yy) std::fill(row(yy) + x0, row(yy) + std::max(x0, x1), colour);
}

void Canvas::outline(int x, int y, int w, int h, std::uint32_t colour) {
    fill(x, y, w, 1, colour);
    fill(x, y + h - 1, w, 1, colour);
    fill(x, y, 1, h, colour);
    fill(x + w - 1, y, 1, h, colour);
}

int Canvas::text(int x, int y, std::string_view s, std::uint32_t colour, Glyphs g) {
    const int h = glyph_height(g);
    const std::uint8_t* table = g == Glyphs::small ? pc::rom::font_8x8 : pc::rom::font_8x16;
    for (const char c : s) {
        // Going through an unsigned byte keeps characters 80h to FFh from indexing before the
        // table where char is signed.
        const std::uint8_t* glyph = table + std::size_t(static_cast<std::uint8_t>(c)) * h;
        for (int r = 0; r < h; ++r) {
            const int yy = y + r;
            if (yy < 0 || yy >= height_ || !glyph[r]) continue;
            std::uint32_t* line = row(yy);
            for (int b = 0; b < 8; ++b) {
                const int xx = x + b;
                if ((glyph[r] & (0x80 >> b)) && xx >= 0 && xx < width_) line[xx] = colour;
            }
        }
        x += glyph_width;
    }
    return x;
}

}  // namespace gw::host
