// The mouse cursor's redraw (erase 144 pixels, save and paint 144) against the same
// work on a plain linear 320 x 240 frame buffer.
#include "bench_support.h"

namespace gwbench {
namespace {

std::uint8_t plain_saved[144];
std::uint8_t shape_colors[144], shape_mask[144];

void plain_cursor_move(int ox, int oy, int x, int y) {
    for (int j = 0; j < 12; ++j)
        for (int i = 0; i < 12; ++i) plain_point(ox + j, oy + i, plain_saved[12 * i + j]);
    for (int j = 0; j < 12; ++j)
        for (int i = 0; i < 12; ++i) {
            plain_saved[12 * i + j] = plain_getcolor(x + j, y + i);
            if (shape_mask[12 * i + j]) plain_point(x + j, y + i, shape_colors[12 * i + j]);
        }
}

// The pointer walks a diagonal back and forth, one pixel per move.
struct Walk {
    int x = 100, y = 100, step = 1;
    void next() {
        x += step;
        y += step;
        if (x >= 200 || x <= 100) step = -step;
    }
};

void BM_CursorMove(benchmark::State& st) {
    machine();
    _init_mouse();  // the cursor only; the handler is driven directly
    _mousex = 100;
    _mousey = 100;
    show_mouse();
    Walk w;
    for (auto _ : st) {
        w.next();
        _mousex = std::int16_t(w.x);
        _mousey = std::int16_t(w.y);
        _mcursor();
    }
    hide_mouse();
    _mouse_present = 0;
}
BENCHMARK(BM_CursorMove);

void BM_HandlerMove(benchmark::State& st) {
    machine();
    _init_mouse();
    _mousex = 100;
    _mousey = 100;
    show_mouse();
    Walk w;
    for (auto _ : st) {
        w.next();
        _mouse_handler(0x01, 0, std::uint16_t(w.x), std::uint16_t(w.y));  // with the tracker step
    }
    hide_mouse();
    _mouse_present = 0;
}
BENCHMARK(BM_HandlerMove);

void BM_PlainCursorMove(benchmark::State& st) {
    for (int k = 0; k < 144; ++k) {
        shape_mask[k] = k % 3 != 0;
        shape_colors[k] = std::uint8_t(k);
    }
    Walk w;
    for (auto _ : st) {
        const int ox = w.x, oy = w.y;
        w.next();
        plain_cursor_move(ox, oy, w.x, w.y);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PlainCursorMove);
GW_RATIO("cursor redraw (_mcursor), per move", BM_CursorMove, BM_PlainCursorMove, 3);
GW_RATIO("event handler moving the cursor, per event", BM_HandlerMove, BM_PlainCursorMove, 0);

}  // namespace
}  // namespace gwbench
