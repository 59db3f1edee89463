// The library's internal routines and state, every family's at once, for the tests,
// fuzz targets and benchmarks that reach below the public interface. The library's own
// modules include the family headers they use.
#pragma once

#include "bitmap/bitmap.h"
#include "display/display.h"
#include "draw/draw.h"
#include "files.h"
#include "mouse/mouse.h"
#include "sound/sound.h"
#include "text/text.h"

// Puts every state variable of the library back to its value at program start, as a
// freshly loaded program has it. For tests, which start many programs in one process.
extern "C" void _gw_reset_state(void);
