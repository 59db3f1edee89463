// 128-bit intermediates for the clock arithmetic: nanoseconds times a clock rate
// overflows 64 bits after a few minutes.
#pragma once

namespace pc {
__extension__ typedef unsigned __int128 u128;
}
