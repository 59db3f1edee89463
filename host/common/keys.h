// Keys as the BIOS keyboard buffer holds them: scan code << 8 | character, for a US
// keyboard, the way the BIOS's keyboard interrupt translates them (function and
// cursor keys have character 0; Shift, Ctrl, Alt and Caps Lock change the character
// or, for function keys, the scan code).
#pragma once

#include <SDL_keyboard.h>

#include <cstdint>
#include <optional>

namespace gw::host {

// The buffer word for a key pressed with modifiers `mod`; nullopt for keys that put
// nothing in the buffer (modifiers alone, F11 and F12, keys this PC has no code for).
std::optional<std::uint16_t> bios_key(SDL_Scancode key, std::uint16_t mod);

}  // namespace gw::host
