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

void Keyboard::drop_enhanced_words() {
    while (!empty() && peek() >> 8 > 0x84) pop();
}

}  // namespace pc

// ------------------------------------------------- the keyboard's own port

namespace pc {

void KeyboardPort::press(std::uint8_t scan) {
    scan &= 0x7F;
    data_ = scan;
    full_ = true;
    held_[scan >> 6] |= std::uint64_t{1} << (scan & 63);
}

void KeyboardPort::release(std::uint8_t scan) {
    scan &= 0x7F;
    data_ = std::uint8_t(scan | 0x80);
    full_ = true;
    held_[scan >> 6] &= ~(std::uint64_t{1} << (scan & 63));
}

std::uint8_t KeyboardPort::read_data() {
    full_ = false;
    return data_;
}

// Bit 0: a code waits in port 60h; bit 2: the controller has passed its self-test;
// bit 4: the keyboard is not inhibited.
std::uint8_t KeyboardPort::read_status() const { return std::uint8_t(0x14 | (full_ ? 1 : 0)); }

void KeyboardPort::release_at(std::uint64_t time_ns, std::uint8_t scan) {
    auto at = releases_.end();
    while (at != releases_.begin() && (at - 1)->first > time_ns) --at;
    releases_.insert(at, {time_ns, scan});
}

std::uint64_t KeyboardPort::next_release() const {
    return releases_.empty() ? ~std::uint64_t{0} : releases_.front().first;
}

bool KeyboardPort::take_release(std::uint64_t now, std::uint8_t& scan) {
    if (releases_.empty() || releases_.front().first > now) return false;
    scan = releases_.front().second;
    releases_.erase(releases_.begin());
    return true;
}

void KeyboardPort::add_to(Digest& d) const {
    d.add(std::uint64_t(data_) | std::uint64_t(full_) << 8);
    d.add(held_[0]);
    d.add(held_[1]);
    d.add(releases_.size());
    for (const auto& [t, scan] : releases_) d.add(t ^ std::uint64_t(scan) << 56);
}

}  // namespace pc
