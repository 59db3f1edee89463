#include "key_codes.h"

#include <string>

#include "keys.h"

namespace gw::host {

std::optional<int> key_usage(std::string_view code) {
    auto numbered = [&](std::string_view prefix, char first, char last, int base) -> std::optional<int> {
        if (code.size() != prefix.size() + 1 || code.substr(0, prefix.size()) != prefix) return std::nullopt;
        const char c = code.back();
        if (c < first || c > last) return std::nullopt;
        return base + (c - first);
    };
    if (auto k = numbered("Key", 'A', 'Z', kKeyA)) return k;
    if (auto k = numbered("Digit", '1', '9', kKey1)) return k;
    if (code == "Digit0") return kKey0;
    if (auto k = numbered("F", '1', '9', kKeyF1)) return k;
    if (code == "F10") return kKeyF10;
    if (code == "F11") return kKeyF11;
    if (code == "F12") return kKeyF12;
    if (auto k = numbered("Numpad", '1', '9', kKeyKeypad1)) return k;
    if (code == "Numpad0") return kKeyKeypad0;
    static const struct {
        std::string_view code;
        int usage;
    } kNamed[] = {
        {"Enter", kKeyReturn},          {"Escape", kKeyEscape},       {"Backspace", kKeyBackspace},
        {"Tab", kKeyTab},               {"Space", kKeySpace},         {"Minus", kKeyMinus},
        {"Equal", kKeyEquals},          {"BracketLeft", kKeyLeftBracket}, {"BracketRight", kKeyRightBracket},
        {"Backslash", kKeyBackslash},   {"Semicolon", kKeySemicolon}, {"Quote", kKeyApostrophe},
        {"Backquote", kKeyGrave},       {"Comma", kKeyComma},         {"Period", kKeyPeriod},
        {"Slash", kKeySlash},           {"CapsLock", kKeyCapsLock},   {"Insert", kKeyInsert},
        {"Home", kKeyHome},             {"PageUp", kKeyPageUp},       {"Delete", kKeyDelete},
        {"End", kKeyEnd},               {"PageDown", kKeyPageDown},   {"ArrowRight", kKeyRight},
        {"ArrowLeft", kKeyLeft},        {"ArrowDown", kKeyDown},      {"ArrowUp", kKeyUp},
        {"NumpadEnter", kKeyKeypadEnter},  {"NumpadDecimal", kKeyKeypadPeriod},
        {"NumpadDivide", kKeyKeypadDivide}, {"NumpadMultiply", kKeyKeypadMultiply},
        {"NumpadSubtract", kKeyKeypadMinus}, {"NumpadAdd", kKeyKeypadPlus},
        {"ShiftLeft", kKeyLeftShift},   {"ShiftRight", kKeyRightShift}, {"ControlLeft", kKeyLeftCtrl},
        {"ControlRight", kKeyRightCtrl}, {"AltLeft", kKeyLeftAlt},    {"AltRight", kKeyRightAlt},
        {"NumLock", kKeyNumLock},       {"ScrollLock", kKeyScrollLock},
    };
    for (const auto& k : kNamed)
        if (k.code == code) return k.usage;
    return std::nullopt;
}

std::uint16_t key_modifiers(bool shift, bool ctrl, bool alt, bool caps_lock, bool num_lock) {
    // One side of each is enough: the BIOS does not tell left from right here.
    return std::uint16_t((shift ? 0x0001 : 0) | (ctrl ? 0x0040 : 0) | (alt ? 0x0100 : 0) |
                         (caps_lock ? kModCaps : 0) | (num_lock ? kModNum : 0));
}

}  // namespace gw::host
