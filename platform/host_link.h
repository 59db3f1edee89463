// What the PC model hands a front end (frames and the moments it idles) and what a
// front end may hand back (input, through Machine's post_* calls). One front end is
// linked to a machine at a time; without one, frames are simply not composed.
#pragma once

#include <cstdint>

namespace pc {

// The picture the adapter scanned out during one frame, composed through the DAC at
// the start of the vertical retrace that ended it.
struct Frame {
    int width = 0;                        // 320 in the library's mode and in mode 13h
    int height = 0;                       // 240 or 200
    const std::uint32_t* pixels = nullptr;  // width * height, 0x00RRGGBB, row by row
    std::uint64_t number = 0;             // frames since power-on, from 0
    std::uint64_t time_ns = 0;            // virtual time of the retrace
    double refresh_hz = 0;                // frame rate the registers give, e.g. 59.71
    bool graphics = true;                 // false in text modes: the picture is blank
};

class HeldFrame;  // held_frame.h

class HostLink {
public:
    virtual ~HostLink() = default;

    // Asked at every vertical retrace. Composing costs the host time, so a front end
    // that does not need this frame says no.
    virtual bool wants_frame(std::uint64_t /*time_ns*/) { return false; }

    // A composed frame; `pixels` is valid during the call only.
    virtual void frame(const Frame& /*f*/) {}

    // Asked at every vertical retrace for which wants_frame said no: a front end that
    // may want this frame's picture later, but not every frame's, says yes, and is
    // handed the frame held (held_frame.h), to be composed if and when it asks.
    virtual bool holds_frame(std::uint64_t /*time_ns*/) { return false; }
    virtual void held_frame(const HeldFrame& /*h*/) {}

    // Called at every vertical retrace whether or not a frame was composed: a front end
    // that holds the virtual clock to wall time sleeps here, and picks up input.
    virtual void retrace(std::uint64_t /*time_ns*/) {}

    // Called when the program begins to wait: at its first poll of Input Status 1, the
    // tick count or the keyboard after other work, before the clock moves on. Tests
    // look at the machine here, where the time is what the work before has cost.
    virtual void wait_starts(std::uint64_t /*time_ns*/) {}
};

}  // namespace pc
