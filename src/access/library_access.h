// What the host reads of the library beyond its public interface, for the dumps and
// the views of its state: plain reads, never a call that reaches the PC. The host
// includes this header and the public one, never the library's internal headers.
#pragma once

#include <cstdint>

namespace gw::access {

// The current font's number (0 and 1 built in, 2 to 6 the slots): set_current_font
// sets it and no public call reports it.
std::int8_t current_font_number();

}  // namespace gw::access
