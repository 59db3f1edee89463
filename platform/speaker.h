// Channel 2 of the programmable interval timer (ports 43h, 42h) and the speaker gate
// bits of port 61h. The timer counts its 1,193,182 Hz input clock; in mode 3 its output
// is a square wave of 1,193,182 / divisor Hz, heard when port 61h bit 0 (the gate) and
// bit 1 (output to the speaker) are both set.
//
// Every change of what the speaker does is kept, in order, with its virtual time; a
// front end renders that record to sound (render.h), the tests read it.
#pragma once

#include <cstdint>
#include <vector>

#include "digest.h"
#include "pit_count.h"

namespace pc {

inline constexpr double kPitHz = 1'193'182.0;

struct SpeakerState {
    std::uint64_t time_ns = 0;    // when this state began
    std::uint32_t divisor = 65536;  // counts per period (a written 0 counts 65,536)
    std::uint8_t mode = 3;        // timer mode of channel 2 (0-5)
    bool gate = false;            // port 61h bit 0
    bool data = false;            // port 61h bit 1: timer output to the speaker
    bool counting = false;        // a count has been loaded since the mode was written
    std::uint64_t origin_ns = 0;  // when the counter last started from the divisor

    // A periodic tone is coming out of the speaker.
    bool tone() const { return data && gate && counting && (mode == 3 || mode == 2); }
    double frequency() const { return kPitHz / divisor; }
    // The timer's output (OUT2) at time t, and the speaker line (OUT2 and bit 1).
    bool out2(std::uint64_t t) const;
    bool level(std::uint64_t t) const { return data && out2(t); }
};

class Speaker {
public:
    Speaker() { record_.push_back(state_); }

    void write_control(std::uint8_t value, std::uint64_t now);  // port 43h
    void write_data(std::uint8_t value, std::uint64_t now);     // port 42h
    std::uint8_t read_data(std::uint64_t now);                  // port 42h
    void write_port61(std::uint8_t value, std::uint64_t now);
    std::uint8_t read_port61(std::uint64_t now) const;

    const SpeakerState& state() const { return state_; }
    // Every state since power-on; the first entry is the power-on state at time 0.
    const std::vector<SpeakerState>& record() const { return record_; }
    // The timer's and the gate's state and the whole record, into `d`.
    void add_to(Digest& d) const;

private:
    void changed(std::uint64_t now);
    std::uint16_t count_now(std::uint64_t now) const;

    SpeakerState state_;
    std::vector<SpeakerState> record_;
    std::uint8_t port61_ = 0;     // bits 0-3 as last written
    PitPort port_;
};

}  // namespace pc
