// The BIOS keyboard buffer in the BIOS data area.
#include "machine.h"

namespace pc {

namespace {
constexpr int kHead = 0x1A, kTail = 0x1C, kStart = 0x1E, kEnd = 0x3E;
}

void Keyboard::clear() {
    set_word(kHead, kStart);
    set_word(kTail, kStart);
}

bool Keyboard::empty() const { return word(kHead) == word(kTail); }

int Keyboard::count() const {
    const int n = (word(kTail) - word(kHead)) / 2;
    return n < 0 ? n + 16 : n;
}

bool Keyboard::push(std::uint16_t key) {
    int tail = word(kTail);
    int next = tail + 2 == kEnd ? kStart : tail + 2;
    if (next == word(kHead)) return false;
    set_word(tail, key);
    set_word(kTail, std::uint16_t(next));
    return true;
}

std::uint16_t Keyboard::peek() const { return empty() ? 0 : word(word(kHead)); }

std::uint16_t Keyboard::pop() {
    if (empty()) return 0;
    const int head = word(kHead);
    const std::uint16_t key = word(head);
    set_word(kHead, std::uint16_t(head + 2 == kEnd ? kStart : head + 2));
    return key;
}

}  // namespace pc
