#include "options.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "keys.h"
#include "messages.h"
#include "mouse_script.h"

namespace gw::host {

std::optional<pc::Speed> parse_speed(const std::string& text) {
    if (text == "386") return pc::Speed{0.4, "386"};
    if (text == "486") return pc::Speed{1.0, "486"};
    if (text == "pentium") return pc::Speed{2.5, "pentium"};
    if (!decimal(text)) return std::nullopt;
    const double f = std::strtod(text.c_str(), nullptr);
    if (!(f >= pc::kSlowestSpeed && f <= pc::kFastestSpeed)) return std::nullopt;
    return pc::Speed{f, text};
}

std::optional<std::uint32_t> parse_clock(const std::string& text) {
    if (text.size() != 8 || text[2] != ':' || text[5] != ':') return std::nullopt;
    auto two = [&](int at) -> int {
        const char a = text[at], b = text[at + 1];
        if (a < '0' || a > '9' || b < '0' || b > '9') return -1;
        return (a - '0') * 10 + (b - '0');
    };
    const int h = two(0), m = two(3), s = two(6);
    if (h < 0 || h > 23 || m < 0 || m > 59 || s < 0 || s > 59) return std::nullopt;
    return std::uint32_t(h * 3600 + m * 60 + s);
}

namespace {

// What an option does with its value (empty for a switch): nullopt when it took it,
// else the reason it refuses it.
using Apply = std::optional<std::string> (*)(Options& o, const std::string& value);

struct OptionEntry {
    std::string_view name;      // "--scale"
    std::string_view value;     // what --help calls its value ("N"); empty for a switch
    std::string_view missing;   // the reason when the value is not given
    bool empty_is_missing;      // an empty value counts as none (a file name)
    std::string_view help;      // for --help, which wraps it
    Apply apply;
};

using Refusal = std::optional<std::string>;

Refusal times(const char* name, const std::string& value, std::vector<Screenshot>& into) {
    const auto eq = value.find('=');
    if (eq == std::string::npos || eq + 1 >= value.size())
        return std::string(name) + ": " + quoted(value) + " is not T=FILE.png";
    auto t = parse_seconds(value.substr(0, eq));
    if (!t) return std::string(name) + ": " + seconds_refusal(value.substr(0, eq));
    into.push_back({*t, value.substr(eq + 1)});
    return std::nullopt;
}

Refusal key_at(Options& o, const std::string& value) {
    const auto eq = value.find('=');
    const std::string when = value.substr(0, eq);
    auto t = parse_seconds(when);
    if (!t) return "--key-at: " + seconds_refusal(when);
    KeyPress press{*t};
    if (eq != std::string::npos) {
        const std::string key = value.substr(eq + 1);
        auto word = parse_key(key);
        if (!word)
            return "--key-at: " + quoted(key) + " is not a key (a character, or a name such as Esc, "
                   "Enter, Space, Left, F2, Ctrl+S)";
        press.key = *word;
    }
    o.keys_at.push_back(press);
    return std::nullopt;
}

Refusal mouse(Options& o, const std::string& value) {
    MouseScript script = load_mouse_script(value);
    if (!script.error.empty()) return "--mouse " + quoted(value) + ": " + script.error;
    o.mouse_script = value;
    o.mouse_events = std::move(script.events);
    return std::nullopt;
}

// Every option of the host, in the order --help and the README list them.
const OptionEntry kOptions[] = {
    {"--help", "", "", false, "show this text and exit",
     [](Options& o, const std::string&) -> Refusal { o.help = true; return std::nullopt; }},
    {"--headless", "", "", false,
     "no window: the clock runs as fast as the host computes (without a display every run is headless)",
     [](Options& o, const std::string&) -> Refusal { o.headless = true; return std::nullopt; }},
    {"--scale", "N", "--scale needs a number", false,
     "the window is N times 320 x 240 (1 to 8, default 3)",
     [](Options& o, const std::string& v) -> Refusal {
         if (v.size() != 1 || v[0] < '1' || v[0] > '8') return "--scale: " + quoted(v) + " is not a whole number from 1 to 8";
         o.scale = v[0] - '0'; return std::nullopt;
     }},
    {"--fullscreen", "", "", false,
     "start in full screen (Alt+Enter or F11 toggles it; F12 saves a screenshot of the picture)",
     [](Options& o, const std::string&) -> Refusal { o.fullscreen = true; return std::nullopt; }},
    {"--record", "FILE", "--record needs a file name", true,
     "a video of the run: MP4 with its sound (needs ffmpeg), or a GIF when FILE ends in .gif",
     [](Options& o, const std::string& v) -> Refusal { o.record_path = v; return std::nullopt; }},
    {"--contact-sheet", "FILE.png", "--contact-sheet needs a file name", true,
     "a PNG of the picture at each checkpoint and at exit",
     [](Options& o, const std::string& v) -> Refusal { o.contact_sheet_path = v; return std::nullopt; }},
    {"--mouse", "FILE", "--mouse needs a script file", true,
     "move the mouse as FILE says, one line per moment: 'TIME X Y BUTTONS', e.g. '1.25 100 50 1': at "
     "virtual second 1.25 the pointer is at (100, 50) with the left button down (buttons: 1 left + 2 "
     "right + 4 middle, 0 none). Times never go back; '#' starts a comment",
     mouse},
    {"--no-mouse", "", "", false, "no mouse driver (the PC has one by default)",
     [](Options& o, const std::string&) -> Refusal { o.no_mouse = true; return std::nullopt; }},
    {"--speed", "S", "--speed needs a value", false,
     "machine speed: 386, 486 (the default), pentium, or a decimal factor of the 486's speed from 0.01 "
     "to 20, such as 2 or 0.5",
     [](Options& o, const std::string& v) -> Refusal {
         auto s = parse_speed(v);
         if (!s) return "--speed: " + quoted(v) + " is not 386, 486, pentium or a decimal factor from 0.01 to 20";
         o.speed = *s; return std::nullopt;
     }},
    {"--clock", "HH:MM:SS", "--clock needs a value", false,
     "time of day at power-on (headless runs start at 09:00:00, so that they repeat exactly)",
     [](Options& o, const std::string& v) -> Refusal {
         auto c = parse_clock(v);
         if (!c) return "--clock: " + quoted(v) + " is not a time of day HH:MM:SS";
         o.clock_seconds = *c; return std::nullopt;
     }},
    {"--screenshot", "T=FILE.png", "--screenshot needs T=FILE.png", false,
     "save the frame shown at virtual second T as a PNG (repeatable)",
     [](Options& o, const std::string& v) { return times("--screenshot", v, o.screenshots); }},
    {"--inspect", "T=FILE.png", "--inspect needs T=FILE.png", false,
     "save the inspector's panel (video memory, registers, timing, the library's state) as it stood at "
     "virtual second T as a PNG (repeatable; F1 shows it in the window)",
     [](Options& o, const std::string& v) { return times("--inspect", v, o.inspections); }},
    {"--audio", "FILE.wav", "--audio needs a file name", true, "save the speaker's sound of the whole run as a WAV",
     [](Options& o, const std::string& v) -> Refusal { o.audio_path = v; return std::nullopt; }},
    {"--key-at", "T[=KEY]", "--key-at needs T or T=KEY", false,
     "KEY (a space when not given) enters the keyboard buffer at virtual second T (repeatable). KEY is a "
     "character or a name: Esc, Enter, Space, Tab, Backspace, Left, Right, Up, Down, Home, End, PgUp, "
     "PgDn, Ins, Del, F1-F12, after Shift+, Ctrl+ or Alt+ if held (Ctrl+S), or a buffer word such as "
     "0x3B00. Without --key-at, a headless run presses a space once the program has polled an empty "
     "keyboard for 3 virtual seconds",
     key_at},
    {"--dump", "DIR", "--dump needs a folder", true,
     "at each checkpoint the program marks, and at exit, write DIR/NN-NAME/ with page0-2.png, "
     "palette.txt and state.json. DIR is new, empty or an earlier dump, which this one replaces",
     [](Options& o, const std::string& v) -> Refusal { o.dump_dir = v; return std::nullopt; }},
};

const OptionEntry* find_option(const std::string& name) {
    if (name == "-h") return &kOptions[0];
    for (const OptionEntry& entry : kOptions)
        if (name == entry.name) return &entry;
    return nullptr;
}

constexpr std::size_t kHelpColumns = 80, kHelpIndent = 25;

// `text` wrapped into lines of kHelpColumns at most, each after kHelpIndent spaces,
// the first after `lead` when it leaves room.
std::string wrapped(std::string lead, std::string_view text) {
    std::string out;
    if (lead.size() + 1 >= kHelpIndent) {
        out += lead + "\n";
        lead.clear();
    }
    std::string line = lead + std::string(kHelpIndent - lead.size(), ' ');
    bool empty = true;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find(' ', at), text.size());
        const std::string_view word = text.substr(at, end - at);
        if (!empty && line.size() + 1 + word.size() > kHelpColumns) {
            out += line + "\n";
            line.assign(kHelpIndent, ' ');
            empty = true;
        }
        line += (empty ? "" : " ") + std::string(word);
        empty = false;
        at = end + 1;
    }
    return out + line + "\n";
}

}  // namespace

std::vector<std::string> option_synopses() {
    std::vector<std::string> all;
    for (const OptionEntry& entry : kOptions)
        all.push_back(std::string(entry.name) + (entry.value.empty() ? "" : " " + std::string(entry.value)));
    return all;
}

bool is_switch(const std::string& name) {
    const OptionEntry* entry = find_option(name);
    return entry && entry->value.empty();
}

std::string help_text(const std::string& program, const std::string& usage) {
    std::string text = "usage: " + program + " [options]" + (usage.empty() ? "" : " " + usage) +
                       "\n\n"
                       "Runs the program on the GLIMWAVE PC: a VGA adapter, BIOS, timer and speaker,\n"
                       "keyboard and mouse, shown in a window or run without one.\n\n";
    for (const std::string& synopsis : option_synopses())
        text += wrapped("  " + synopsis, find_option(synopsis.substr(0, synopsis.find(' ')))->help);
    return text +
           "\n"
           "Numbers are decimal. Exit status: the program's own, 1 when an output could\n"
           "not be written, 2 for a malformed command line or a --dump folder that holds\n"
           "something else.\n";
}

namespace {

// One option at args[i] (and its value, after it or after '='), into `o`; i moves
// past what it took. The reason when it is refused.
Refusal take_option(const std::vector<std::string>& args, std::size_t& i, Options& o) {
    std::string name = args[i], value;
    bool has_value = false;
    if (name.rfind("--", 0) == 0) {
        if (const auto eq = name.find('='); eq != std::string::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
            has_value = true;
        }
    }
    const OptionEntry* entry = find_option(name);
    if (!entry) return "unknown option " + quoted(args[i]) + " (see --help)";
    if (entry->value.empty()) {
        if (has_value) return std::string(entry->name) + " takes no value";
    } else if (!has_value) {
        if (i + 1 >= args.size()) return std::string(entry->missing);
        value = args[++i];
    }
    if (entry->empty_is_missing && value.empty()) return std::string(entry->missing);
    return entry->apply(o, value);
}

}  // namespace

ParseResult parse_options(const std::vector<std::string>& args, bool program_arguments) {
    ParseResult r;
    Options& o = r.options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (program_arguments && args[i] == "--") {
            o.program_args.insert(o.program_args.end(), args.begin() + long(i + 1), args.end());
            break;
        }
        if (program_arguments && (args[i].size() < 2 || args[i][0] != '-')) {
            o.program_args.push_back(args[i]);
            continue;
        }
        if (auto refused = take_option(args, i, o)) {
            r.error = *refused;
            return r;
        }
    }
    if (o.no_mouse && !o.mouse_script.empty()) r.error = "--mouse and --no-mouse exclude each other";
    return r;
}

}  // namespace gw::host
