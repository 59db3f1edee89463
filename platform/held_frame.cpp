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

// Sets of blocks, bit b of [b / 64].
using Blocks = std::array<std::uint64_t, 4>;
bool has(const Blocks& s, unsigned b) { return (s[b >> 6] >> (b & 63)) & 1; }
bool none(const Blocks& s) { return (s[0] | s[1] | s[2] | s[3]) == 0; }

}  // namespace

// The memory some held frames read: the adapter's own, but for the blocks copied, each
// just before the first write into it since the frames were held.
struct HeldFrame::Memory {
    // The blocks copied, kChunk to an allocation (small enough to come from the heap
    // and go back to it, never fresh pages mapped for each).
    static constexpr unsigned kChunk = 16;
    std::vector<std::unique_ptr<std::uint32_t[]>> chunks;
    unsigned count = 0;                         // blocks copied
    std::array<std::uint16_t, kBlocks> slot{};  // block b is the (slot[b] - 1)th copied; 0: not copied
    Blocks copies{};   // the blocks copied
    Blocks reading{};  // those its frames show that are not copied (as the last watch found them)
    std::uint64_t watch = 0;  // that watch's number
    // A frame's own memory, taken away from the adapter (HeldFrame::detached): each
    // block it shows at its offset, the rest not written.
    std::unique_ptr<std::uint32_t[]> whole;

    const std::uint32_t* copy(unsigned n) const { return chunks[n / kChunk].get() + (n % kChunk) * kBlockWords; }
    void take(unsigned block, const std::uint32_t* words) {
        if (count % kChunk == 0) chunks.emplace_back(new std::uint32_t[kChunk * kBlockWords]);
        std::memcpy(chunks.back().get() + (count % kChunk) * kBlockWords, words, kBlockWords * sizeof *words);
        slot[block] = std::uint16_t(++count);
        const std::uint64_t bit = std::uint64_t{1} << (block & 63);
        copies[block >> 6] |= bit;
        reading[block >> 6] &= ~bit;
    }
};

struct HeldFrame::State {
    Look look;
    Frame info;
    Blocks blocks{};
    std::shared_ptr<Memory> memory;      // null once composed
    const std::uint32_t* vram = nullptr;  // the adapter's memory
    std::vector<std::uint32_t> picture;
    bool composed = false;

    // Each block it shows into words (65,536 of them) at its offset: from its copy, or
    // from the adapter's memory where none was taken (not written since).
    void gather(std::uint32_t* words) const {
        const Memory& m = *memory;
        for (unsigned b = 0; b < unsigned(kBlocks); ++b)
            if (has(blocks, b))
                std::memcpy(words + b * kBlockWords, m.slot[b] ? m.copy(m.slot[b] - 1u) : vram + b * kBlockWords,
                            kBlockWords * sizeof *words);
    }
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
        const Memory& m = *s.memory;
        std::unique_ptr<std::uint32_t[]> assembled;
        const std::uint32_t* words = m.whole ? m.whole.get() : s.vram;
        if (!m.whole && m.count) {
            assembled.reset(new std::uint32_t[0x10000]);
            s.gather(assembled.get());
            words = assembled.get();
        }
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

HeldFrame HeldFrame::detached() const {
    if (!state_ || state_->composed) return *this;  // a composed picture never changes
    const State& s = *state_;
    HeldFrame h;
    h.time_ns_ = time_ns_;
    h.number_ = number_;
    h.state_ = std::make_shared<State>();
    State& d = *h.state_;
    d.look = s.look;
    d.info = s.info;
    d.blocks = s.blocks;
    d.memory = std::make_shared<Memory>();
    d.memory->whole.reset(new std::uint32_t[0x10000]);  // only the blocks shown are written
    s.gather(d.memory->whole.get());
    return h;
}

HeldFrame FrameHolds::again(const Frame& info, Alike alike, const void* adapter) const {
    HeldFrame h;
    const std::shared_ptr<HeldFrame::State> last = last_.lock();
    if (!last || !live_ || !none(live_->copies) || last->memory != live_ ||
        !alike(adapter, last->look, last->info.graphics))
        return h;
    h.state_ = last;
    h.time_ns_ = info.time_ns;
    h.number_ = info.number;
    return h;
}

HeldFrame FrameHolds::hold(const Look& look, const Frame& info) {
    HeldFrame h;
    h.time_ns_ = info.time_ns;
    h.number_ = info.number;
    h.state_ = std::make_shared<HeldFrame::State>();
    last_ = h.state_;
    HeldFrame::State& s = *h.state_;
    s.look = look;
    s.info = info;
    s.info.pixels = nullptr;
    s.vram = vram_;
    scanned_blocks(look, s.blocks);
    // A memory some block of which was copied holds what frames held before it showed.
    if (!live_ || !none(live_->copies)) live_ = std::make_shared<HeldFrame::Memory>();
    s.memory = live_;
    reading_.push_back(h.state_);
    watch();
    return h;
}

void FrameHolds::watch() {
    const std::uint64_t number = ++watches_;
    Blocks all{};
    std::size_t kept = 0;
    memories_.clear();
    for (std::size_t i = 0; i < reading_.size(); ++i) {
        // A frame let go may be let go on another thread: held while it is looked at.
        const std::shared_ptr<const HeldFrame::State> alive = reading_[i].lock();
        if (!alive || alive->composed) continue;  // it reads nothing more
        const HeldFrame::State& s = *alive;
        HeldFrame::Memory& m = *s.memory;
        if (m.watch != number) {
            m.watch = number;
            m.reading = {};
            memories_.push_back(s.memory);  // none(reading) ones are let go below
        }
        for (int k = 0; k < 4; ++k) {
            m.reading[std::size_t(k)] |= s.blocks[std::size_t(k)] & ~m.copies[std::size_t(k)];
            all[std::size_t(k)] |= m.reading[std::size_t(k)];
        }
        if (kept != i) reading_[kept] = std::move(reading_[i]);
        ++kept;
    }
    reading_.resize(kept);
    std::erase_if(memories_, [](const std::shared_ptr<HeldFrame::Memory>& m) { return none(m->reading); });
    if (all != watched_) {  // mostly the same blocks as at the retrace before
        for (int b = 0; b < kBlocks; ++b) hot.held[b] = (all[std::size_t(b >> 6)] >> (b & 63)) & 1;
        watched_ = all;
    }
    detail::set_holding(!none(all));
}

void FrameHolds::keep_block(unsigned block) {
    block %= unsigned(kBlocks);
    const std::uint64_t bit = std::uint64_t{1} << (block & 63);
    for (std::size_t i = 0; i < memories_.size();) {
        HeldFrame::Memory& m = *memories_[i];
        if (m.reading[block >> 6] & bit) {
            m.take(block, vram_ + block * kBlockWords);
            if (none(m.reading)) {  // it reads nothing more in the adapter's memory
                memories_[i] = std::move(memories_.back());
                memories_.pop_back();
                continue;
            }
        }
        ++i;
    }
    hot.held[block] = 0;
    watched_[block >> 6] &= ~bit;
    detail::set_holding(!none(watched_));
}

void FrameHolds::keep() {
    // Each watched block copied and unwatched: nothing is held afterwards.
    for (unsigned b = 0; b < unsigned(kBlocks); ++b)
        if (has(watched_, b)) keep_block(b);
    reading_.clear();
    memories_.clear();
}

void FrameHolds::keep_if_watched(std::uint32_t first, std::uint32_t count) {
    if (!hot.holding || count == 0) return;
    first &= 0xFFFF;
    const std::uint32_t from = first >> detail::kHeldBlockShift;
    const std::uint64_t blocks = ((std::uint64_t(first) + count - 1) >> detail::kHeldBlockShift) - from + 1;
    if (blocks >= std::uint64_t(kBlocks)) return keep();
    // The blocks from .. from + blocks - 1, round the end of the window when they wrap,
    // as a set, to be met with the watched ones a word of the set at a time.
    Blocks range{};
    const auto mark = [&range](std::int64_t a, std::int64_t e) {  // blocks a .. e - 1, within the window
        for (std::int64_t lo = 0; lo < kBlocks; lo += 64) {
            const std::int64_t x = std::max(a, lo), y = std::min(e, lo + 64);
            if (x >= y) continue;
            const std::int64_t n = y - x;
            range[std::size_t(lo / 64)] |= (n == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1) << (x - lo);
        }
    };
    const std::int64_t start = from, end = start + std::int64_t(blocks);
    mark(start, std::min<std::int64_t>(end, kBlocks));
    if (end > kBlocks) mark(0, end - kBlocks);
    for (int k = 0; k < 4; ++k)
        for (std::uint64_t w = range[std::size_t(k)] & watched_[std::size_t(k)]; w; w &= w - 1)
            keep_block(unsigned(k) * 64 + unsigned(__builtin_ctzll(w)));
}

}  // namespace pc
