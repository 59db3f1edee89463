// getcolor: no range check. Off the page the same formula, modulo 65,536, reads a
// pixel of another row or page; the mouse cursor relies on that at the edges.
#include "display/display.h"

extern "C" int16_t getcolor(int16_t x, int16_t y) { return gw::getcolor_inline(x, y); }
