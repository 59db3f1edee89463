#include "keys.h"

namespace gw::host {

namespace {

struct Key {
    std::uint8_t scan;
    char plain, shifted;  // 0: no character
};

// The main block: keys are named by their place on the keyboard, as the PC's scan
// codes are.
std::optional<Key> main_block(int k) {
    if (k >= kKeyA && k <= kKeyZ) {
        // Scan codes follow the rows of the keyboard, not the alphabet.
        static const std::uint8_t row_code[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                                  0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                                  0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
        const int i = k - kKeyA;
        return Key{row_code[i], char('a' + i), char('A' + i)};
    }
    if (k >= kKey1 && k <= kKey0) {
        static const char shifted[] = "!@#$%^&*()";
        const int i = k - kKey1;  // 1..9 then 0
        return Key{std::uint8_t(0x02 + i), i == 9 ? '0' : char('1' + i), shifted[i]};
    }
    switch (k) {
        case kKeyEscape: return Key{0x01, 0x1B, 0x1B};
        case kKeyMinus: return Key{0x0C, '-', '_'};
        case kKeyEquals: return Key{0x0D, '=', '+'};
        case kKeyBackspace: return Key{0x0E, 0x08, 0x08};
        case kKeyTab: return Key{0x0F, 0x09, 0};
        case kKeyLeftBracket: return Key{0x1A, '[', '{'};
        case kKeyRightBracket: return Key{0x1B, ']', '}'};
        case kKeyReturn: return Key{0x1C, 0x0D, 0x0D};
        case kKeyKeypadEnter: return Key{0x1C, 0x0D, 0x0D};
        case kKeySemicolon: return Key{0x27, ';', ':'};
        case kKeyApostrophe: return Key{0x28, '\'', '"'};
        case kKeyGrave: return Key{0x29, '`', '~'};
        case kKeyBackslash: return Key{0x2B, '\\', '|'};
        case kKeyComma: return Key{0x33, ',', '<'};
        case kKeyPeriod: return Key{0x34, '.', '>'};
        case kKeySlash: return Key{0x35, '/', '?'};
        case kKeySpace: return Key{0x39, ' ', ' '};
        default: return std::nullopt;
    }
}

// Cursor keys: character 0, whatever the modifiers (the BIOS's plain service turns
// the grey keys' E0h into 0).
std::optional<std::uint8_t> cursor_key(int k) {
    switch (k) {
        case kKeyHome: return 0x47;
        case kKeyUp: return 0x48;
        case kKeyPageUp: return 0x49;
        case kKeyLeft: return 0x4B;
        case kKeyRight: return 0x4D;
        case kKeyEnd: return 0x4F;
        case kKeyDown: return 0x50;
        case kKeyPageDown: return 0x51;
        case kKeyInsert: return 0x52;
        case kKeyDelete: return 0x53;
        default: return std::nullopt;
    }
}

std::uint16_t word(std::uint8_t scan, std::uint8_t ch) { return std::uint16_t(scan << 8 | ch); }

}  // namespace

std::optional<std::uint16_t> bios_key(int k, std::uint16_t mod) {
    const bool shift = mod & kModShift, ctrl = mod & kModCtrl, alt = mod & kModAlt;
    if (k >= kKeyF1 && k <= kKeyF10) {
        const int i = k - kKeyF1;
        const int base = alt ? 0x68 : ctrl ? 0x5E : shift ? 0x54 : 0x3B;
        return word(std::uint8_t(base + i), 0);
    }
    if (auto c = cursor_key(k)) return word(*c, 0);
    const auto key = main_block(k);
    if (!key) return std::nullopt;
    const bool letter = key->plain >= 'a' && key->plain <= 'z';
    if (alt) {
        // Alt with a letter gives the scan code alone; Alt with a digit, -, = gives
        // the codes 78h-83h. Others put nothing in the buffer.
        if (letter) return word(key->scan, 0);
        if (key->scan >= 0x02 && key->scan <= 0x0D) return word(std::uint8_t(key->scan + 0x76), 0);
        return std::nullopt;
    }
    if (ctrl) {
        if (letter) return word(key->scan, std::uint8_t(key->plain - 'a' + 1));
        switch (key->scan) {
            case 0x1C: return word(0x1C, 0x0A);  // Ctrl+Enter: line feed
            case 0x0E: return word(0x0E, 0x7F);
            case 0x01: return word(0x01, 0x1B);
            case 0x39: return word(0x39, 0x20);
            default: return std::nullopt;
        }
    }
    if (key->scan == 0x0F && shift) return word(0x0F, 0);  // Shift+Tab
    const bool caps = (mod & kModCaps) && letter;
    return word(key->scan, std::uint8_t(shift != caps ? key->shifted : key->plain));
}

}  // namespace gw::host
