// Keys as the BIOS keyboard buffer holds them: scan code << 8 | character, for a US
// keyboard, the way the BIOS's keyboard interrupt translates them (function and
// cursor keys have character 0; Shift, Ctrl, Alt and Caps Lock change the character
// or, for function keys, the scan code).
//
// A key is named by its place on the keyboard, as a USB keyboard reports it (HID
// usage page 7), which is what SDL's scan codes are and what a browser's
// KeyboardEvent.code names. The modifier bits are SDL's too, so either front end
// hands its own values over unchanged.
#pragma once

#include <cstdint>
#include <optional>

namespace gw::host {

enum KeyUsage : int {
    kKeyA = 4,  // ... kKeyZ = 29, in alphabetical order
    kKeyZ = 29,
    kKey1 = 30,  // ... kKey9 = 38, then kKey0
    kKey0 = 39,
    kKeyReturn = 40,
    kKeyEscape = 41,
    kKeyBackspace = 42,
    kKeyTab = 43,
    kKeySpace = 44,
    kKeyMinus = 45,
    kKeyEquals = 46,
    kKeyLeftBracket = 47,
    kKeyRightBracket = 48,
    kKeyBackslash = 49,
    kKeySemicolon = 51,
    kKeyApostrophe = 52,
    kKeyGrave = 53,
    kKeyComma = 54,
    kKeyPeriod = 55,
    kKeySlash = 56,
    kKeyCapsLock = 57,
    kKeyF1 = 58,  // ... kKeyF12 = 69
    kKeyF10 = 67,
    kKeyF11 = 68,
    kKeyF12 = 69,
    kKeyInsert = 73,
    kKeyHome = 74,
    kKeyPageUp = 75,
    kKeyDelete = 76,
    kKeyEnd = 77,
    kKeyPageDown = 78,
    kKeyRight = 79,
    kKeyLeft = 80,
    kKeyDown = 81,
    kKeyUp = 82,
    kKeyKeypadDivide = 84,
    kKeyKeypadMultiply = 85,
    kKeyKeypadMinus = 86,
    kKeyKeypadPlus = 87,
    kKeyKeypadEnter = 88,
    kKeyKeypad1 = 89,  // ... kKeyKeypad9 = 97, then kKeyKeypad0
    kKeyKeypad2 = 90,
    kKeyKeypad3 = 91,
    kKeyKeypad4 = 92,
    kKeyKeypad5 = 93,
    kKeyKeypad6 = 94,
    kKeyKeypad7 = 95,
    kKeyKeypad8 = 96,
    kKeyKeypad9 = 97,
    kKeyKeypad0 = 98,
    kKeyKeypadPeriod = 99,
};

// Modifier bits: left and right of each, Num Lock and Caps Lock.
inline constexpr std::uint16_t kModShift = 0x0003;
inline constexpr std::uint16_t kModCtrl = 0x00C0;
inline constexpr std::uint16_t kModAlt = 0x0300;
inline constexpr std::uint16_t kModNum = 0x1000;
inline constexpr std::uint16_t kModCaps = 0x2000;

// The buffer word for key `usage` pressed with modifiers `mod`; nullopt for keys that
// put nothing in the buffer (modifiers alone, F11 and F12, keys this PC has no code for).
std::optional<std::uint16_t> bios_key(int usage, std::uint16_t mod);

}  // namespace gw::host
