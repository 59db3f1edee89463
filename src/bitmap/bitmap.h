// The images' and blocks' state.
#pragma once

namespace gw {

// The image space's allocation back to program start, called by _gw_reset_state.
void reset_image_state();

}  // namespace gw
