// A browser names a key by its place on the keyboard (KeyboardEvent.code: "KeyA",
// "Digit1", "ArrowUp"); the BIOS translation (keys.h) takes the USB usage of that place.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace gw::host {

// The usage for a KeyboardEvent.code; nullopt for a key this PC has none for.
std::optional<int> key_usage(std::string_view code);

// The modifier bits of keys.h from a KeyboardEvent's flags.
std::uint16_t key_modifiers(bool shift, bool ctrl, bool alt, bool caps_lock, bool num_lock);

}  // namespace gw::host
