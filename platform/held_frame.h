// Frames kept for later: what a frame's picture is made of, held at its retrace and
// composed only if a front end asks for it. A contact sheet or a screenshot keeps a
// few of the frames a run shows; composing only those spares composing every frame.
//
// A frame's picture is made of the registers the display reads, the DAC and the part
// of video memory it scans. The first two are small and copied at the retrace. Video
// memory is not: a held frame reads the adapter's own memory for as long as nothing
// it shows has changed. Every path that writes video memory first asks the watch in
// pc_hot.h, which has the held frames copy what they show before the first write into
// it. So a frame composed later is, pixel for pixel, the frame composed at its retrace.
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
    // or a copy of it lives.
    Frame frame() const;
    bool operator==(const HeldFrame& o) const { return state_ == o.state_ && time_ns_ == o.time_ns_; }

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
    // The held frames reading the memory take their copy of what they show; nothing
    // is watched afterwards.
    void keep();
    // keep(), when a block of offsets first .. first + count - 1 is watched.
    void keep_if_watched(std::uint32_t first, std::uint32_t count);

private:
    void watch();  // the blocks of the frames still reading the memory, into pc_hot.h's table
    const std::uint32_t* vram_;
    std::shared_ptr<HeldFrame::Memory> live_;  // what the frames still reading the memory share
    // The frames still reading the memory: whether each lives, and where it is then
    // (one thread: a frame that lives stays where it is).
    struct Reader {
        std::weak_ptr<HeldFrame::State> alive;
        const HeldFrame::State* state;
    };
    std::vector<Reader> reading_;
    std::array<std::uint64_t, 4> watched_{};  // the blocks pc_hot.h's table holds
    std::weak_ptr<HeldFrame::State> last_;     // the frame held last
};

}  // namespace pc
