// The speaker's routines and state.
#pragma once

#include "display/display.h"

extern "C" {

void _sound_on(uint16_t divisor);

}  // extern "C"

namespace gw {

// The sound's state back to program start, called by _gw_reset_state.
void reset_sound_state();

}  // namespace gw
