#include "keys.h"

namespace gw::host {

namespace {

struct Key {
    std::uint8_t scan;
    char plain, shifted;  // 0: no character
};

// The main block: SDL's scan codes are the physical keys, as the PC's are.
std::optional<Key> main_block(SDL_Scancode k) {
    if (k >= SDL_SCANCODE_A && k <= SDL_SCANCODE_Z) {
        // Scan codes follow the rows of the keyboard, not the alphabet.
        static const std::uint8_t row_code[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                                  0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                                  0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
        const int i = k - SDL_SCANCODE_A;
        return Key{row_code[i], char('a' + i), char('A' + i)};
    }
    if (k >= SDL_SCANCODE_1 && k <= SDL_SCANCODE_0) {
        static const char shifted[] = "!@#$%^&*()";
        const int i = k - SDL_SCANCODE_1;  // 1..9 then 0
        return Key{std::uint8_t(0x02 + i), i == 9 ? '0' : char('1' + i), shifted[i]};
    }
    switch (k) {
        case SDL_SCANCODE_ESCAPE: return Key{0x01, 0x1B, 0x1B};
        case SDL_SCANCODE_MINUS: return Key{0x0C, '-', '_'};
        case SDL_SCANCODE_EQUALS: return Key{0x0D, '=', '+'};
        case SDL_SCANCODE_BACKSPACE: return Key{0x0E, 0x08, 0x08};
        case SDL_SCANCODE_TAB: return Key{0x0F, 0x09, 0};
        case SDL_SCANCODE_LEFTBRACKET: return Key{0x1A, '[', '{'};
        case SDL_SCANCODE_RIGHTBRACKET: return Key{0x1B, ']', '}'};
        case SDL_SCANCODE_RETURN: return Key{0x1C, 0x0D, 0x0D};
        case SDL_SCANCODE_KP_ENTER: return Key{0x1C, 0x0D, 0x0D};
        case SDL_SCANCODE_SEMICOLON: return Key{0x27, ';', ':'};
        case SDL_SCANCODE_APOSTROPHE: return Key{0x28, '\'', '"'};
        case SDL_SCANCODE_GRAVE: return Key{0x29, '`', '~'};
        case SDL_SCANCODE_BACKSLASH: return Key{0x2B, '\\', '|'};
        case SDL_SCANCODE_COMMA: return Key{0x33, ',', '<'};
        case SDL_SCANCODE_PERIOD: return Key{0x34, '.', '>'};
        case SDL_SCANCODE_SLASH: return Key{0x35, '/', '?'};
        case SDL_SCANCODE_SPACE: return Key{0x39, ' ', ' '};
        default: return std::nullopt;
    }
}

// Cursor keys: character 0, whatever the modifiers (the BIOS's plain service turns
// the grey keys' E0h into 0).
std::optional<std::uint8_t> cursor_key(SDL_Scancode k) {
    switch (k) {
        case SDL_SCANCODE_HOME: return 0x47;
        case SDL_SCANCODE_UP: return 0x48;
        case SDL_SCANCODE_PAGEUP: return 0x49;
        case SDL_SCANCODE_LEFT: return 0x4B;
        case SDL_SCANCODE_RIGHT: return 0x4D;
        case SDL_SCANCODE_END: return 0x4F;
        case SDL_SCANCODE_DOWN: return 0x50;
        case SDL_SCANCODE_PAGEDOWN: return 0x51;
        case SDL_SCANCODE_INSERT: return 0x52;
        case SDL_SCANCODE_DELETE: return 0x53;
        default: return std::nullopt;
    }
}

std::uint16_t word(std::uint8_t scan, std::uint8_t ch) { return std::uint16_t(scan << 8 | ch); }

}  // namespace

std::optional<std::uint16_t> bios_key(SDL_Scancode k, std::uint16_t mod) {
    const bool shift = mod & KMOD_SHIFT, ctrl = mod & KMOD_CTRL, alt = mod & KMOD_ALT;
    if (k >= SDL_SCANCODE_F1 && k <= SDL_SCANCODE_F10) {
        const int i = k - SDL_SCANCODE_F1;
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
    const bool caps = (mod & KMOD_CAPS) && letter;
    return word(key->scan, std::uint8_t(shift != caps ? key->shifted : key->plain));
}

}  // namespace gw::host
