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

// A key entering the keyboard buffer at a virtual time: its buffer word, scan code
// << 8 | character.
struct KeyPress {
    std::uint64_t time_ns = 0;
    std::uint16_t key = 0x3920;  // the space bar
};

struct Options {
    bool help = false;
    bool headless = false;
    pc::Speed speed;
    std::optional<std::uint32_t> clock_seconds;  // unset: fixed when headless, else local time
    std::vector<Screenshot> screenshots;
    std::vector<Screenshot> inspections;  // --inspect: the inspector's panel at a virtual time
    std::string audio_path;
    std::vector<KeyPress> keys_at;
    std::string dump_dir;
    bool no_mouse = false;                    // build the PC without a mouse driver
    std::string mouse_script;                 // --mouse FILE
    std::vector<pc::InputEvent> mouse_events;  // what that script says, in time order
    // The window, and a video of the run.
    int scale = 3;                   // the window opens at 320 x 240 times this
    bool fullscreen = false;
    std::string record_path;         // MP4 with sound, or GIF when it ends in .gif
    std::string contact_sheet_path;  // PNG: the picture at each checkpoint, in a grid
    // What follows the options, for a program that takes arguments of its own.
    std::vector<std::string> program_args;
};

struct ParseResult {
    Options options;
    std::string error;  // empty when the command line was good
};

// With `program_arguments`, the arguments that are not options ("-" alone included)
// are the program's, in their order, wherever they stand, and so is everything after
// "--". Without it such an argument is refused.
ParseResult parse_options(const std::vector<std::string>& args, bool program_arguments = false);
// `usage` names the program's own arguments, after the options, e.g. "[FILE]".
std::string help_text(const std::string& program, const std::string& usage = "");

// Whether `text` is a decimal number, digits with at most one point: "12", "0.5",
// ".5", "2."; not "0x10", "1e3", "-1", "+1", " 1" or "inf". Every number the host
// takes is one.
bool decimal(const std::string& text);

// "386" (a 386DX-40 with an ISA card, 0.4), "486" (1), "pentium" (a Pentium-100 with
// a PCI card, 2.5), or a decimal factor from 0.01 to 20 such as "3", "0.5" or ".25".
// nullopt for anything else ("0x10", "+16", " 16", "1e1").
std::optional<pc::Speed> parse_speed(const std::string& text);
// "12", "0.5": virtual seconds to nanoseconds. nullopt when malformed or negative.
std::optional<std::uint64_t> parse_seconds(const std::string& text);
// "HH:MM:SS" to seconds after midnight.
std::optional<std::uint32_t> parse_clock(const std::string& text);

}  // namespace gw::host
