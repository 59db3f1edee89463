// The video of a run (--record), whichever way it is made: handed every frame the
// adapter shows, it keeps one picture for each slot of a fixed rate.
#pragma once

#include <cstdint>

#include "host_link.h"
#include "machine.h"

namespace gw::host {

class VideoOutput {
public:
    virtual ~VideoOutput() = default;
    // Starts the file. False, with one line on standard error, when it cannot be made.
    virtual bool prepare() = 0;
    virtual void start(const pc::Machine& m) = 0;
    virtual void frame(const pc::Frame& f) = 0;
    // The rest of the run up to the machine's time; false (said) when the video failed.
    virtual bool finish(const pc::Machine& m) = 0;
    virtual std::uint64_t slots_written() const = 0;
};

}  // namespace gw::host
