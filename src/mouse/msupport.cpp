// The software mouse cursor: a 12 x 12 shape painted on the mouse page through
// getcolor and point, with the pixels underneath saved as it is painted and put back
// when it is erased. Its hot spot is the top-left pixel.
//
// The event handler moves it at interrupt time. Two things keep that from disturbing
// the program it interrupts:
//  - it saves the adapter registers a pixel access selects (the sequencer and graphics
//    index registers, Map Mask, Read Map Select) and puts them back afterwards, and
//    the draw page likewise;
//  - between _enable_copy4 and _disable_copy4, when every write would store latches,
//    it paints nothing: the redraw waits for _disable_copy4.
// Ordinary drawing calls hold no safe point, so the handler never runs inside one.
#include <cstring>

#include "display/display.h"
#include "mouse/mouse.h"

namespace {

constexpr int kSide = 12;
constexpr int kCells = kSide * kSide;

// The default arrow: B outline (colour 0), W body (colour 15), . not part of it.
constexpr const char* kArrow[kSide] = {
    "BB..........", "BWB.........", "BWWB........", "BWWWB.......", "BWWWWB......", "BWWWWWB.....",
    "BWWWWWWB....", "BWWWWBB.....", "BWWWWB......", "BWBBWWB.....", "BWB.BWB.....", ".B...B......",
};

struct Shape {
    uint8_t colors[kCells];
    uint8_t mask[kCells];
};

constexpr Shape make_arrow() {
    Shape s{};
    for (int i = 0; i < kSide; ++i)
        for (int j = 0; j < kSide; ++j) {
            const char c = kArrow[i][j];
            s.colors[kSide * i + j] = c == 'W' ? 15 : 0;
            s.mask[kSide * i + j] = c == '.' ? 0 : 1;
        }
    return s;
}

constexpr Shape kDefaultShape = make_arrow();

Shape g_shape = kDefaultShape;
uint8_t g_saved[kCells];
int16_t g_drawn_x = -1, g_drawn_y = -1;
uint8_t g_mouse_page = 0;

// Paints the shape at (x, y), saving what lies beneath, or (`erase`) puts the saved
// pixels back there. Off-page pixels are dropped by point, which notes error 2.
void draw(int16_t x, int16_t y, bool erase) {
    if (x == -1 || y == -1) return;
    const auto page = int8_t(get_draw_page());
    set_draw_page(int8_t(g_mouse_page));
    for (int j = 0; j < kSide; ++j)
        for (int i = 0; i < kSide; ++i) {
            const int k = kSide * i + j;
            const auto px = int16_t(x + j), py = int16_t(y + i);
            if (erase) {
                point(px, py, g_saved[k]);
                continue;
            }
            g_saved[k] = uint8_t(getcolor(px, py));
            if (g_shape.mask[k]) point(px, py, g_shape.colors[k]);
        }
    set_draw_page(page);
}

// _mcursor with the selections of the interrupted code kept.
void redraw_keeping_adapter() {
    using namespace gw;
    const uint8_t seq_index = pc::inp(kSeqIndex), gc_index = pc::inp(kGcIndex);
    pc::outp(kSeqIndex, kMapMask);
    const uint8_t map_mask = pc::inp(kSeqData);
    pc::outp(kGcIndex, kReadMapSelect);
    const uint8_t read_map = pc::inp(kGcData);
    _mcursor();
    pc::outpw(kSeqIndex, uint16_t(map_mask << 8 | kMapMask));
    pc::outpw(kGcIndex, uint16_t(read_map << 8 | kReadMapSelect));
    pc::outp(kSeqIndex, seq_index);
    pc::outp(kGcIndex, gc_index);
}

}  // namespace

extern "C" {

void set_mouse_cursor(const uint8_t* cursor_colors, const uint8_t* cursor_mask) {
    if (!cursor_colors || !cursor_mask) return;  // nothing to copy from
    std::memcpy(g_shape.colors, cursor_colors, kCells);
    std::memcpy(g_shape.mask, cursor_mask, kCells);
}

void default_mouse_cursor(void) { g_shape = kDefaultShape; }

void show_mouse(void) {
    if (!_mouse_present || _mouse_visible) return;
    g_drawn_x = _mousex;
    g_drawn_y = _mousey;
    draw(g_drawn_x, g_drawn_y, false);
    _mouse_visible = 1;  // only now may the handler move it
}

void hide_mouse(void) {
    if (!_mouse_present || !_mouse_visible) return;
    _mouse_visible = 0;  // first, so that the handler leaves it alone
    draw(g_drawn_x, g_drawn_y, true);
    g_drawn_x = g_drawn_y = -1;
}

int16_t is_mouse_visible(void) { return _mouse_visible != 0; }

MOUSE_COORD get_mouse_coord(void) { return {_mousex, _mousey}; }

int16_t set_mouse_page(int8_t page) {
    if (!gw::valid_page(page)) return gw::fail(GW_ERR_PAGE);
    g_mouse_page = uint8_t(page);
    return 0;
}

void _mcursor(void) {
    draw(g_drawn_x, g_drawn_y, true);
    draw(_mousex, _mousey, false);
    g_drawn_x = _mousex;
    g_drawn_y = _mousey;
}

}  // extern "C"

namespace {

// The redraw that fell due while latch copies were on, once they are off.
void redraw_after_latch_copies() {
    if (_mouse_visible != 1) return;
    // Ordinary code now: hold the handler off while the cursor moves.
    const bool on = pc::interrupts_enabled();
    if (on) pc::disable_interrupts();
    redraw_keeping_adapter();
    if (on) pc::enable_interrupts();
}

}  // namespace

void gw::cursor_moved() {
    if (gw::latch_copies_on()) {
        gw::after_latch_copies(&redraw_after_latch_copies);
        return;
    }
    redraw_keeping_adapter();
}

void gw::reset_cursor_state() {
    g_shape = kDefaultShape;
    std::memset(g_saved, 0, sizeof g_saved);
    g_drawn_x = g_drawn_y = -1;
    g_mouse_page = 0;
}
