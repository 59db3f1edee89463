// Keys as the BIOS keyboard buffer holds them: scan code << 8 | character, for a US
// 101-key keyboard, the way the BIOS's keyboard interrupt translates them (function and
// cursor keys have character 0; Shift, Ctrl, Alt and Caps Lock change the character
// or, for function keys, the scan code). The one translation for every way a key
// reaches the PC: the window's keys, the page's and --key-at's names.
//
// A key is named by its place on the keyboard, as a USB keyboard reports it (HID
// usage page 7), which is what SDL's scan codes are and what a browser's
// KeyboardEvent.code names. The modifier bits are SDL's too, so either front end
// hands its own values over unchanged.
//
// F11 and F12 are the 101-key keyboard's own: the keyboard interrupt buffers them as
// 8500h and 8600h (with Shift 8700h, 8800h; Ctrl 8900h, 8A00h; Alt 8B00h, 8C00h), as
// it does every key. Only the enhanced keyboard service (INT 16h functions 10h and
// 11h) returns such a word; the original one (functions 00h and 01h), which the
// library's gw_read_key and gw_key_waiting call, takes it out of the buffer unseen
// when it reads or tests it. So a program of the library never sees F11 or F12, and
// the window and the page keep them for themselves (full screen, a screenshot).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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
    kKeyScrollLock = 71,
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
    kKeyNumLock = 83,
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
    kKeyLeftCtrl = 224,
    kKeyLeftShift = 225,
    kKeyLeftAlt = 226,
    kKeyRightCtrl = 228,
    kKeyRightShift = 229,
    kKeyRightAlt = 230,
};

// Modifier bits: left and right of each, Num Lock and Caps Lock.
inline constexpr std::uint16_t kModShift = 0x0003;
inline constexpr std::uint16_t kModCtrl = 0x00C0;
inline constexpr std::uint16_t kModAlt = 0x0300;
inline constexpr std::uint16_t kModNum = 0x1000;
inline constexpr std::uint16_t kModCaps = 0x2000;

// The buffer word for key `usage` pressed with modifiers `mod`; nullopt for keys that
// put nothing in the buffer (modifiers alone, keys this PC has no code for).
std::optional<std::uint16_t> bios_key(int usage, std::uint16_t mod);

// A key as --key-at names it, to the word bios_key gives for that key: a character
// ("a", "A", "?": the key that types it, with Shift for the shifted one), a name
// ("Esc", "Enter", "Space", "Tab", "Backspace", "Left", "Right", "Up", "Down", "Home",
// "End", "PgUp", "PgDn", "Ins", "Del", "F1" to "F12"), either after "Shift+", "Ctrl+"
// or "Alt+" ("Ctrl+S", "Shift+F2", "Alt+X"), or a buffer word in hexadecimal
// ("0x3B00"). Names are not case sensitive. nullopt for what is none of these, or a
// combination that puts nothing in the buffer (Ctrl+1, Alt+Tab).
std::optional<std::uint16_t> parse_key(const std::string& text);

// The make code the keyboard sends for key `usage` (1-127, what port 60h reads while it
// goes down); 0 for a key this PC's keyboard has none for. The grey cursor keys and
// the right Ctrl and Alt send the code of their twin after an E0h prefix, which the
// held state does not tell apart: they give the twin's code.
std::uint8_t make_code(int usage);

// The keys a front end has told the PC are down, by place, so that each key coming up
// is told once and only for a press the PC saw.
class HeldKeys {
public:
    // Key `usage` went down, or repeats while held: its make code, 0 for none.
    std::uint8_t press(int usage);
    // Key `usage` came up: the make code whose break code the PC gets; 0 when the PC
    // was not told of the press, or while the key's twin (the other Ctrl, Alt) is down.
    std::uint8_t release(int usage);
    // The front end lost the keyboard: every key still down comes up, these codes.
    std::vector<std::uint8_t> release_all();

private:
    std::vector<int> down_;
};

}  // namespace gw::host
