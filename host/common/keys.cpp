#include "keys.h"

#include <algorithm>
#include <string_view>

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

// Cursor keys: character 0 (the BIOS's plain service turns the grey keys' E0h into
// 0), the same with Shift. The keypad's keys are these too while Num Lock is off.
std::optional<std::uint8_t> cursor_key(int k) {
    switch (k) {
        case kKeyHome: case kKeyKeypad7: return 0x47;
        case kKeyUp: case kKeyKeypad8: return 0x48;
        case kKeyPageUp: case kKeyKeypad9: return 0x49;
        case kKeyLeft: case kKeyKeypad4: return 0x4B;
        case kKeyKeypad5: return 0x4C;
        case kKeyRight: case kKeyKeypad6: return 0x4D;
        case kKeyEnd: case kKeyKeypad1: return 0x4F;
        case kKeyDown: case kKeyKeypad2: return 0x50;
        case kKeyPageDown: case kKeyKeypad3: return 0x51;
        case kKeyInsert: case kKeyKeypad0: return 0x52;
        case kKeyDelete: case kKeyKeypadPeriod: return 0x53;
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
std::optional<Key> keypad_sign(int k) {
    switch (k) {
        case kKeyKeypadDivide: return Key{0x35, '/', '/'};
        case kKeyKeypadMultiply: return Key{0x37, '*', '*'};
        case kKeyKeypadMinus: return Key{0x4A, '-', '-'};
        case kKeyKeypadPlus: return Key{0x4E, '+', '+'};
        default: return std::nullopt;
    }
}

bool is_keypad_digit(int k) {
    return (k >= kKeyKeypad1 && k <= kKeyKeypad0) || k == kKeyKeypadPeriod;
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
    if (k == kKeyF11 || k == kKeyF12) {
        // The 101-key keyboard's: their codes come after all the others.
        const int i = k - kKeyF11;
        const int base = alt ? 0x8B : ctrl ? 0x89 : shift ? 0x87 : 0x85;
        return word(std::uint8_t(base + i), 0);
    }
    if (auto sign = keypad_sign(k)) {
        if (alt || ctrl) return std::nullopt;
        return word(sign->scan, std::uint8_t(sign->plain));
    }
    if (is_keypad_digit(k) && !alt && !ctrl && (((mod & kModNum) != 0) != shift)) {
        // Num Lock on (or off with Shift held): the keypad types digits and the point.
        static const char typed[] = "1234567890.";
        return word(*cursor_key(k), std::uint8_t(typed[k - kKeyKeypad1]));
    }
    if (k == kKeyKeypad5) return std::nullopt;  // a cursor key without a direction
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
    const bool caps = (mod & kModCaps) && letter;
    return word(key->scan, std::uint8_t(shift != caps ? key->shifted : key->plain));
}

namespace {

std::string lower(std::string_view s) {
    std::string l(s);
    for (char& c : l)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return l;
}

struct KeyPressed {
    int usage;
    std::uint16_t mod;
};

// The main-block key that types the printable character `c`, with Shift if it is
// the key's shifted character.
std::optional<KeyPressed> typing_key(char c) {
    if (c < 0x20 || c > 0x7E) return std::nullopt;
    for (int k = kKeyA; k <= kKeySlash; ++k) {
        const auto key = main_block(k);
        if (key && key->plain == c) return KeyPressed{k, 0};
        if (key && key->shifted == c) return KeyPressed{k, kModShift};
    }
    return std::nullopt;
}

// "f1" to "f12": the function key's usage.
std::optional<int> function_key(const std::string& name) {
    if (name.size() < 2 || name.size() > 3 || name[0] != 'f' || name[1] == '0' ||
        name.find_first_not_of("0123456789", 1) != std::string::npos)
        return std::nullopt;
    const int n = std::stoi(name.substr(1));
    if (n > 12) return std::nullopt;
    return kKeyF1 + n - 1;
}

// A key's name, in small letters: its usage.
std::optional<int> named_key(const std::string& name) {
    static const struct {
        std::string_view name;
        int usage;
    } kNames[] = {
        {"esc", kKeyEscape},    {"escape", kKeyEscape},   {"enter", kKeyReturn},   {"return", kKeyReturn},
        {"backspace", kKeyBackspace}, {"tab", kKeyTab},   {"space", kKeySpace},    {"left", kKeyLeft},
        {"right", kKeyRight},   {"up", kKeyUp},           {"down", kKeyDown},      {"home", kKeyHome},
        {"end", kKeyEnd},       {"pgup", kKeyPageUp},     {"pageup", kKeyPageUp},  {"pgdn", kKeyPageDown},
        {"pagedown", kKeyPageDown}, {"ins", kKeyInsert},  {"insert", kKeyInsert},  {"del", kKeyDelete},
        {"delete", kKeyDelete},
    };
    for (const auto& n : kNames)
        if (name == n.name) return n.usage;
    return function_key(name);
}

// "0x3B00": a buffer word given as it is, four hexadecimal digits at most.
std::optional<std::uint16_t> buffer_word(const std::string& name) {
    if (name.size() <= 2 || name.size() > 6 || name.compare(0, 2, "0x") != 0 ||
        name.find_first_not_of("0123456789abcdef", 2) != std::string::npos)
        return std::nullopt;
    return std::uint16_t(std::stoul(name.substr(2), nullptr, 16));
}

// Takes the modifiers' prefixes off the front of `text`, each into `mod`.
std::string strip_modifiers(std::string text, std::uint16_t& mod) {
    static const struct {
        std::string_view prefix;
        std::uint16_t bit;
    } kPrefixes[] = {{"shift+", kModShift}, {"ctrl+", kModCtrl}, {"alt+", kModAlt}};
    for (bool found = true; found;) {
        found = false;
        for (const auto& p : kPrefixes)
            if (text.size() > p.prefix.size() && lower(text.substr(0, p.prefix.size())) == p.prefix) {
                mod |= p.bit;
                text.erase(0, p.prefix.size());
                found = true;
            }
    }
    return text;
}

}  // namespace

std::optional<std::uint16_t> parse_key(const std::string& text) {
    std::uint16_t mod = 0;
    const std::string rest = strip_modifiers(text, mod);
    if (rest.empty()) return std::nullopt;
    if (rest.size() == 1) {
        const auto k = typing_key(rest[0]);
        if (!k) return std::nullopt;
        return bios_key(k->usage, std::uint16_t(mod | k->mod));
    }
    const std::string name = lower(rest);
    if (const auto w = buffer_word(name)) return mod ? std::nullopt : w;
    if (const auto k = named_key(name)) return bios_key(*k, mod);
    return std::nullopt;
}

}  // namespace gw::host

namespace gw::host {

namespace {

// Keys that type nothing themselves: the modifiers and the locks.
struct Modifier {
    int usage;
    std::uint8_t make;
};
constexpr Modifier kModifiers[] = {
    {kKeyLeftShift, 0x2A}, {kKeyRightShift, 0x36}, {kKeyLeftCtrl, 0x1D}, {kKeyRightCtrl, 0x1D},
    {kKeyLeftAlt, 0x38},   {kKeyRightAlt, 0x38},   {kKeyCapsLock, 0x3A}, {kKeyNumLock, 0x45},
    {kKeyScrollLock, 0x46},
};

}  // namespace

std::uint8_t make_code(int k) {
    for (const Modifier& m : kModifiers)
        if (m.usage == k) return m.make;
    if (k >= kKeyF1 && k <= kKeyF10) return std::uint8_t(0x3B + (k - kKeyF1));
    if (k == kKeyF11) return 0x57;
    if (k == kKeyF12) return 0x58;
    if (k == kKeyKeypad5) return 0x4C;
    if (auto c = cursor_key(k)) return *c;
    if (auto sign = keypad_sign(k)) return sign->scan;
    if (auto key = main_block(k)) return key->scan;
    return 0;
}

std::uint8_t HeldKeys::press(int usage) {
    const std::uint8_t scan = make_code(usage);
    if (scan && std::find(down_.begin(), down_.end(), usage) == down_.end()) down_.push_back(usage);
    return scan;
}

std::uint8_t HeldKeys::release(int usage) {
    const auto at = std::find(down_.begin(), down_.end(), usage);
    if (at == down_.end()) return 0;
    down_.erase(at);
    const std::uint8_t scan = make_code(usage);
    for (int other : down_)
        if (make_code(other) == scan) return 0;
    return scan;
}

std::vector<std::uint8_t> HeldKeys::release_all() {
    std::vector<std::uint8_t> codes;
    while (!down_.empty())
        if (const std::uint8_t scan = release(down_.back())) codes.push_back(scan);
    return codes;
}

}  // namespace gw::host
