#include "held_frame.h"

#include <algorithm>
#include <cstring>

#include "pc_hot.h"
#include "vga.h"

namespace pc {

using detail::hot;

namespace {
constexpr std::uint32_t kBlockWords = 1u << detail::kHeldBlockShift;
constexpr int kBlocks = int(0x10000 / kBlockWords);
}  // namespace

// The memory some held frames read: the adapter's own while `copy` is empty, else the
// copy of every block they show, taken before the first write into any of them.
struct HeldFrame::Memory {
    std::unique_ptr<std::uint32_t[]> copy;
};

struct HeldFrame::State {
    Look look;
    Frame info;
    std::array<std::uint64_t, 4> blocks{};
    std::shared_ptr<Memory> memory;      // null once composed
    const std::uint32_t* vram = nullptr;  // the adapter's memory, while memory->copy is empty
    std::vector<std::uint32_t> picture;
    bool composed = false;
};

HeldFrame HeldFrame::of(const Frame& f) {
    HeldFrame h;
    h.state_ = std::make_shared<State>();
    h.time_ns_ = f.time_ns;
    h.number_ = f.number;
    State& s = *h.state_;
    s.info = f;
    s.picture.assign(f.pixels, f.pixels + std::size_t(f.width) * f.height);
    s.info.pixels = s.picture.data();
    s.composed = true;
    return h;
}

Frame HeldFrame::frame() const {
    if (!state_) return {};
    State& s = *state_;
    if (!s.composed) {
        const std::uint32_t* words = s.memory->copy ? s.memory->copy.get() : s.vram;
        compose_picture(s.look, words, s.picture, s.info.width, s.info.height);
        s.info.pixels = s.picture.data();
        s.composed = true;
        s.memory.reset();
    }
    Frame f = s.info;
    f.time_ns = time_ns_;
    f.number = number_;
    return f;
}

namespace {

// Whether two looks make the same picture of the same memory: the same registers and
// DAC, and the same frame count where it matters (the text blink's).
bool same_picture(const Look& a, const Look& b) {
    return a.crtc == b.crtc && a.attr == b.attr && a.clocking == b.clocking && a.character_map == b.character_map &&
           a.gc_mode == b.gc_mode && a.attr_index == b.attr_index && a.pel_mask == b.pel_mask &&
           a.display_lines == b.display_lines && a.start == b.start && a.dac == b.dac &&
           (a.frames == b.frames || Vga::geometry_of(a).graphics);
}

}  // namespace

HeldFrame FrameHolds::hold(const Look& look, const Frame& info) {
    HeldFrame h;
    h.time_ns_ = info.time_ns;
    h.number_ = info.number;
    // Nothing the last frame held shows has changed since (it still reads the memory,
    // no write came into it), and it was made alike: this frame is that picture.
    if (const std::shared_ptr<HeldFrame::State> last = last_.lock();
        last && live_ && !live_->copy && last->memory == live_ && same_picture(last->look, look)) {
        h.state_ = last;
        return h;
    }
    h.state_ = std::make_shared<HeldFrame::State>();
    last_ = h.state_;
    HeldFrame::State& s = *h.state_;
    s.look = look;
    s.info = info;
    s.info.pixels = nullptr;
    s.vram = vram_;
    scanned_blocks(look, s.blocks);
    if (!live_) live_ = std::make_shared<HeldFrame::Memory>();
    s.memory = live_;
    reading_.push_back({h.state_, h.state_.get()});
    watch();
    return h;
}

void FrameHolds::watch() {
    std::array<std::uint64_t, 4> all{};
    std::size_t kept = 0;
    for (std::size_t i = 0; i < reading_.size(); ++i) {
        if (reading_[i].alive.expired() || reading_[i].state->composed) continue;  // it reads nothing more
        const HeldFrame::State& s = *reading_[i].state;
        for (int k = 0; k < 4; ++k) all[std::size_t(k)] |= s.blocks[std::size_t(k)];
        if (kept != i) reading_[kept] = std::move(reading_[i]);
        ++kept;
    }
    reading_.resize(kept);
    if (all != watched_) {  // mostly the same blocks as at the retrace before
        for (int b = 0; b < kBlocks; ++b) hot.held[b] = (all[std::size_t(b >> 6)] >> (b & 63)) & 1;
        watched_ = all;
    }
    hot.holding = (all[0] | all[1] | all[2] | all[3]) != 0;
    if (!hot.holding) live_.reset();
}

void FrameHolds::keep() {
    if (live_ && hot.holding) {
        live_->copy.reset(new std::uint32_t[0x10000]);
        for (int b = 0; b < kBlocks; ++b)
            if (hot.held[b])
                std::memcpy(live_->copy.get() + b * kBlockWords, vram_ + b * kBlockWords, kBlockWords * 4);
    }
    live_.reset();
    reading_.clear();
    std::memset(hot.held, 0, sizeof hot.held);
    watched_ = {};
    hot.holding = false;
}

void FrameHolds::keep_if_watched(std::uint32_t first, std::uint32_t count) {
    if (!hot.holding || count == 0) return;
    first &= 0xFFFF;
    const std::uint32_t from = first >> detail::kHeldBlockShift;
    const std::uint64_t blocks = ((std::uint64_t(first) + count - 1) >> detail::kHeldBlockShift) - from + 1;
    if (blocks >= std::uint64_t(kBlocks)) return keep();
    for (std::uint32_t i = 0; i < blocks; ++i)  // round the end of the window when the run wraps
        if (hot.held[(from + i) % kBlocks]) return keep();
}

}  // namespace pc
