// The host's own command line: how the PC is built and shown, what is recorded. The
// program itself takes no arguments; these belong to the start-up.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "machine.h"

namespace gw::host {

struct Screenshot {
    std::uint64_t time_ns = 0;
    std::string path;
};

struct Options {
    bool help = false;
    bool headless = false;
    pc::Speed speed;
    std::optional<std::uint32_t> clock_seconds;  // unset: fixed when headless, else local time
    std::vector<Screenshot> screenshots;
    std::string audio_path;
    std::vector<std::uint64_t> keys_at_ns;
    std::string dump_dir;
    bool no_mouse = false;                    // build the PC without a mouse driver
    std::string mouse_script;                 // --mouse FILE
    std::vector<pc::InputEvent> mouse_events;  // what that script says, in time order
    // The window, and a video of the run.
    int scale = 3;                   // the window opens at 320 x 240 times this
    bool fullscreen = false;
    std::string record_path;         // MP4 with sound, or GIF when it ends in .gif
    std::string contact_sheet_path;  // PNG: the picture at each checkpoint, in a grid
};

struct ParseResult {
    Options options;
    std::string error;  // empty when the command line was good
};

ParseResult parse_options(const std::vector<std::string>& args);
std::string help_text(const std::string& program);

// Whether `text` is a decimal number, digits with at most one point: "12", "0.5",
// ".5", "2."; not "0x10", "1e3", "-1", "+1", " 1" or "inf". Every number the host
// takes is one.
bool decimal(const std::string& text);

// "12", "0.5": virtual seconds to nanoseconds. nullopt when malformed or negative.
std::optional<std::uint64_t> parse_seconds(const std::string& text);
// "HH:MM:SS" to seconds after midnight.
std::optional<std::uint32_t> parse_clock(const std::string& text);

}  // namespace gw::host
