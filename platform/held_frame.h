// Frames kept for later: what a frame's picture is made of, held at its retrace and
// composed only if a front end asks for it. A contact sheet or a screenshot keeps a
// few of the frames a run shows; composing only those spares composing every frame.
//
// A frame's picture is made of the registers the display reads, the DAC and the part
// of video memory it scans. The first two are small and copied at the retrace. Video
// memory is not: a held frame reads the adapter's own memory for as long as nothing
// it shows has changed. Every path that writes video memory first asks the watch in
// pc_hot.h, which has the held frames copy a block of what they show (1 KiB of the
// planes) before the first write into that block, and only that block. So a frame
// composed later is, pixel for pixel, the frame composed at its retrace, and a frame
// whose page is drawn again costs a copy of that page, not of video memory.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "host_link.h"

namespace pc {

// The registers and the DAC a picture is composed from, and the start address and
// frame count of its frame (the start address latched at the retrace before; the
// frame count gives the text blink's phase).
struct Look {
    std::array<std::uint8_t, 32> crtc{};
    std::array<std::uint8_t, 32> attr{};
    std::array<std::uint8_t, 768> dac{};
    std::uint8_t clocking = 0;       // Sequencer 01h
    std::uint8_t character_map = 0;  // Sequencer 03h
    std::uint8_t gc_mode = 0;        // Graphics Controller 05h
    std::uint8_t attr_index = 0;     // 3C0h's index, with the palette source bit
    std::uint8_t pel_mask = 0xFF;
    int display_lines = 400;
    std::uint16_t start = 0;
    std::uint64_t frames = 0;
};

// The picture of `look` over video memory `vram` (65,536 words, plane p in byte p).
void compose_picture(const Look& look, const std::uint32_t* vram, std::vector<std::uint32_t>& out, int& width,
                     int& height);
// The blocks of video memory (256 offsets each, pc_hot.h) compose_picture may read
// for `look`: bit b of blocks[b / 64].
void scanned_blocks(const Look& look, std::array<std::uint64_t, 4>& blocks);

class FrameHolds;

// One frame held: a handle, copied freely; the picture is composed at the first call of
// frame() and kept.
class HeldFrame {
public:
    HeldFrame() = default;
    // A frame composed already, its pixels copied.
    static HeldFrame of(const Frame& f);
    explicit operator bool() const { return bool(state_); }
    std::uint64_t time_ns() const { return time_ns_; }
    // The frame, its picture composed now if it was not yet; valid while this handle
    // or a copy of it lives. On the adapter's thread, unless the frame is detached.
    Frame frame() const;
    // The same frame, not reading the adapter's memory any more: its own copy of what
    // it shows, taken now (on the adapter's thread). Its frame() may then be called on
    // any one thread at a time, while the adapter runs on.
    HeldFrame detached() const;
    bool operator==(const HeldFrame& o) const { return state_ == o.state_ && time_ns_ == o.time_ns_; }
    // Whether the two are one picture (shown at the same or at different times).
    bool same_picture(const HeldFrame& o) const { return state_ == o.state_; }

private:
    friend class FrameHolds;
    struct Memory;
    struct State;
    // The picture's state, shared by the frames of a stretch in which nothing it shows
    // changed; each frame's own time and number.
    std::shared_ptr<State> state_;
    std::uint64_t time_ns_ = 0, number_ = 0;
};

// The adapter's side: the frames held that still read its memory, and the watch's
// blocks for them.
class FrameHolds {
public:
    explicit FrameHolds(const std::uint32_t* vram) : vram_(vram) {}
    ~FrameHolds() { keep(); }
    FrameHolds(const FrameHolds&) = delete;
    FrameHolds& operator=(const FrameHolds&) = delete;

    // The frame of `look` over the memory as it is now.
    HeldFrame hold(const Look& look, const Frame& info);
    // The frame held last again, shown once more as `info` says, when nothing it shows
    // has changed since (no block of what its frames read was copied) and `alike(look,
    // graphics)` says the adapter would now make the same picture of the same memory
    // (`look` and `graphics` being that frame's); else an empty handle.
    using Alike = bool (*)(const void* adapter, const Look& look, bool graphics);
    HeldFrame again(const Frame& info, Alike alike, const void* adapter) const;
    // The held frames reading the memory take their copy of what they show; nothing
    // is watched afterwards.
    void keep();
    // Block `block` (offsets 256 block .. 256 block + 255) is about to be written: the
    // held frames that show it and still read it in the adapter's memory copy it.
    void keep_block(unsigned block);
    // keep_block for each watched block among offsets first .. first + count - 1.
    void keep_if_watched(std::uint32_t first, std::uint32_t count);

private:
    void watch();  // the blocks of the frames still reading the memory, into pc_hot.h's table
    const std::uint32_t* vram_;
    // What frames held from now on share, while none of its blocks has been copied.
    std::shared_ptr<HeldFrame::Memory> live_;
    // The memories of the frames still reading some block in the adapter's memory, as
    // the last watch found them (till the next, those of frames let go meanwhile too).
    std::vector<std::shared_ptr<HeldFrame::Memory>> memories_;
    std::uint64_t watches_ = 0;
    std::vector<std::weak_ptr<HeldFrame::State>> reading_;  // the frames still reading the memory
    std::array<std::uint64_t, 4> watched_{};  // the blocks pc_hot.h's table holds
    std::weak_ptr<HeldFrame::State> last_;     // the frame held last
};

}  // namespace pc
