// The inspector: a panel that shows the PC as it stands. On the left, the 64 KiB of
// plane offsets as they are, once as pixels (each offset's four plane bytes side by
// side, 80 offsets a row, so that a page of the library's looks like its picture) and
// once as the four planes side by side, every byte shown in its DAC colour, with the
// three pages and image space apart and marked: the draw page, the memory the display
// shows from the latched start address, image space and its next free offset. On the
// right, the model's fields (inspector_model.h): registers, latches, the DAC as a
// 16 x 16 grid, timing, the library's state and what the pointer is over.
//
// In a text mode the memory view shows the text screen instead: each character cell
// as its character in its attribute's colours (in the panel's own 8 x 16 or 8 x 8
// characters), with the cursor, and the pointer over a cell names its bytes.
//
// It draws into a canvas of its own, so that every front end shows the same panel.
// Drawing only reads the PC: no register, memory, clock or sound changes.
#pragma once

#include <optional>

#include "inspector_canvas.h"
#include "inspector_model.h"

namespace gw::host {

struct CanvasPoint {
    int x = 0, y = 0;
};

class Inspector {
public:
    static constexpr int kWidth = 1088, kHeight = 896;

    Inspector() : canvas_(kWidth, kHeight) {}

    // Draws the panel for the PC (and the library) as they stand; `pointer` is where
    // the pointer is over the panel, in canvas pixels.
    void draw(const pc::Machine& m, const LibraryView& lib, std::optional<CanvasPoint> pointer = std::nullopt);
    const Canvas& canvas() const { return canvas_; }
    const Model& model() const { return model_; }

    // What lies under a point of the panel as last drawn: a byte of video memory (with
    // its value), a DAC entry, or nothing.
    Pointed under(const pc::Vga& v, CanvasPoint p) const;
    // Where a byte of video memory is drawn: in the pixel view (its plane's column of
    // the offset's group of four) and in its plane's view. Nullopt for none.
    static CanvasPoint in_pixel_view(std::uint16_t offset, int plane);
    static CanvasPoint in_plane_view(std::uint16_t offset, int plane);
    // The middle of a DAC entry's cell in the grid, as last drawn.
    CanvasPoint dac_cell(int entry) const;

    // The layout.
    static constexpr int kViewTop = 44;      // the first row of the views
    static constexpr int kAreaGap = 3;       // lines between a page and the next
    static constexpr int kPixelLeft = 56;    // the pixel view, 320 wide
    static constexpr int kPlaneLeft = 392;   // plane p's view at kPlaneLeft + p * kPlaneStep, 80 wide
    static constexpr int kPlaneStep = 84;
    static constexpr int kRows = 820;        // rows of 80 offsets, the last one 16 long
    static constexpr int kTextLeft = 744;    // the fields' column
    static constexpr int kValueLeft = kTextLeft + 96;
    static constexpr int kDacCell = 10;      // the DAC grid's cells, a pixel apart
    static int row_top(int row);             // canvas y of a row of 80 offsets
    // The text view: where cell (row, column) of `t` is drawn, and its size.
    static CanvasPoint text_cell(const TextScreen& t, int row, int column);
    static int text_cell_height(const TextScreen& t);
    static int text_columns(const TextScreen& t);  // those that fit beside the fields
    static int text_rows(const TextScreen& t);

private:
    void draw_memory(const pc::Machine& m, const LibraryView& lib);
    void memory_heading(const LibraryView& lib);
    void memory_bytes(const pc::Vga& v);
    void memory_areas(const LibraryView& lib);
    void memory_pointer();
    void memory_key();
    void draw_text_screen(const pc::Vga& v);
    void draw_fields(const pc::Machine& m);
    Canvas canvas_;
    Model model_;
    int dac_left_ = 0, dac_top_ = 0;
};

}  // namespace gw::host
