// Single 4-pixel groups by latch copy, for the image routines. Between
// _enable_copy4 and _disable_copy4 every write stores latches, so no plain drawing
// may come in between, the mouse cursor's included (it asks, through
// after_latch_copies, to be redrawn at _disable_copy4); the index registers are left
// on Bit Mask and Map Mask, which _copy4masked and _disable_copy4 write through their
// data ports alone.
#include "display/display.h"

namespace {

bool g_latch_copies_on = false;
void (*g_after_latch_copies)() = nullptr;

}  // namespace

extern "C" {

void _enable_copy4(void) {
    g_latch_copies_on = true;
    pc::outpw(gw::kGcIndex, 0x0008);
    pc::outpw(gw::kSeqIndex, 0x0F02);
}

void _copy4(uint16_t dest, uint16_t src) {
    pc::video_read(src);
    pc::video_write(dest, 0);
}

void _copy4masked(uint16_t dest, uint16_t src, uint8_t mask) {
    pc::outp(gw::kSeqData, mask);
    pc::video_read(src);
    pc::video_write(dest, 0);
}

void _disable_copy4(void) {
    pc::outp(gw::kGcData, 0xFF);
    g_latch_copies_on = false;
    if (auto done = g_after_latch_copies) {
        g_after_latch_copies = nullptr;
        done();
    }
}

}  // extern "C"

bool gw::latch_copies_on() { return g_latch_copies_on; }

void gw::after_latch_copies(void (*done)()) { g_after_latch_copies = done; }

void gw::reset_latch_copy_state() {
    g_latch_copies_on = false;
    g_after_latch_copies = nullptr;
}
