// The BIOS tick clock (about 18.2 ticks a second) and the delays counted in it.
#include "display/display.h"

extern "C" {

uint32_t get_clock(void) { return pc::bios_get_ticks(); }

// Busy-waits until the count has advanced by `ticks`. A count that drops is the
// midnight restart: the ticks up to the restart and from 0 on both count, so a wait
// across midnight lasts its length too.
void delay_ticks(uint16_t ticks) {
    uint32_t last = get_clock();
    uint32_t elapsed = 0;
    do {
        const uint32_t now = get_clock();
        elapsed += now >= last ? now - last : now + pc::kTicksPerDay - last;
        last = now;
    } while (elapsed < ticks);
}

// 18 ticks make this library's second (about 0.989 s). `seconds` of 0 waits not at all.
void delay_seconds(uint16_t seconds) {
    for (uint16_t i = 0; i < seconds; ++i) delay_ticks(18);
}

}  // extern "C"
