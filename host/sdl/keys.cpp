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

// Cursor keys: character 0 (the BIOS's plain service turns the grey keys' E0h into
// 0), the same with Shift. The keypad's keys are these too while Num Lock is off.
std::optional<std::uint8_t> cursor_key(SDL_Scancode k) {
    switch (k) {
        case SDL_SCANCODE_HOME: case SDL_SCANCODE_KP_7: return 0x47;
        case SDL_SCANCODE_UP: case SDL_SCANCODE_KP_8: return 0x48;
        case SDL_SCANCODE_PAGEUP: case SDL_SCANCODE_KP_9: return 0x49;
        case SDL_SCANCODE_LEFT: case SDL_SCANCODE_KP_4: return 0x4B;
        case SDL_SCANCODE_KP_5: return 0x4C;
        case SDL_SCANCODE_RIGHT: case SDL_SCANCODE_KP_6: return 0x4D;
        case SDL_SCANCODE_END: case SDL_SCANCODE_KP_1: return 0x4F;
        case SDL_SCANCODE_DOWN: case SDL_SCANCODE_KP_2: return 0x50;
        case SDL_SCANCODE_PAGEDOWN: case SDL_SCANCODE_KP_3: return 0x51;
        case SDL_SCANCODE_INSERT: case SDL_SCANCODE_KP_0: return 0x52;
        case SDL_SCANCODE_DELETE: case SDL_SCANCODE_KP_PERIOD: return 0x53;
        default: return std::nullopt;
    }
}

// With Ctrl the plain service has codes for six of them; the others put nothing in
// the buffer, and neither does any of them with Alt.
std::optional<std::uint8_t> ctrl_cursor(std::uint8_t scan) {
    switch (scan) {
        case 0x4B: return 0x73;
        case 0x4D: return 0x74;
        case 0x4F: return 0x75;
        case 0x51: return 0x76;
        case 0x47: return 0x77;
        case 0x49: return 0x84;
        default: return std::nullopt;
    }
}

// The keypad's keys that type the same whatever Num Lock says.
std::optional<Key> keypad_sign(SDL_Scancode k) {
    switch (k) {
        case SDL_SCANCODE_KP_DIVIDE: return Key{0x35, '/', '/'};
        case SDL_SCANCODE_KP_MULTIPLY: return Key{0x37, '*', '*'};
        case SDL_SCANCODE_KP_MINUS: return Key{0x4A, '-', '-'};
        case SDL_SCANCODE_KP_PLUS: return Key{0x4E, '+', '+'};
        default: return std::nullopt;
    }
}

bool is_keypad_digit(SDL_Scancode k) {
    return (k >= SDL_SCANCODE_KP_1 && k <= SDL_SCANCODE_KP_0) || k == SDL_SCANCODE_KP_PERIOD;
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
    if (auto sign = keypad_sign(k)) {
        if (alt || ctrl) return std::nullopt;
        return word(sign->scan, std::uint8_t(sign->plain));
    }
    if (is_keypad_digit(k) && !alt && !ctrl && (((mod & KMOD_NUM) != 0) != shift)) {
        // Num Lock on (or off with Shift held): the keypad types digits and the point.
        static const char typed[] = "1234567890.";
        return word(*cursor_key(k), std::uint8_t(typed[k - SDL_SCANCODE_KP_1]));
    }
    if (k == SDL_SCANCODE_KP_5) return std::nullopt;  // a cursor key without a direction
    if (auto c = cursor_key(k)) {
        if (alt) return std::nullopt;
        if (ctrl) {
            const auto code = ctrl_cursor(*c);
            return code ? std::optional<std::uint16_t>(word(*code, 0)) : std::nullopt;
        }
        return word(*c, 0);
    }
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
            case 0x03: return word(0x03, 0x00);  // Ctrl+2: NUL
            case 0x07: return word(0x07, 0x1E);  // Ctrl+6
            case 0x0C: return word(0x0C, 0x1F);  // Ctrl+-
            case 0x1A: return word(0x1A, 0x1B);  // Ctrl+[
            case 0x1B: return word(0x1B, 0x1D);  // Ctrl+]
            case 0x2B: return word(0x2B, 0x1C);  // Ctrl+backslash
            default: return std::nullopt;
        }
    }
    if (key->scan == 0x0F && shift) return word(0x0F, 0);  // Shift+Tab
    const bool caps = (mod & KMOD_CAPS) && letter;
    return word(key->scan, std::uint8_t(shift != caps ? key->shifted : key->plain));
}

}  // namespace gw::host
