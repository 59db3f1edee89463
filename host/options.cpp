#include "options.h"

#include <cmath>
#include <cstdlib>

#include "keys.h"
#include "mouse_script.h"

namespace gw::host {

bool decimal(const std::string& text) {
    bool digit = false, point = false;
    for (char c : text) {
        if (c >= '0' && c <= '9') digit = true;
        else if (c == '.' && !point) point = true;
        else return false;
    }
    return digit;
}

std::optional<std::uint64_t> parse_seconds(const std::string& text) {
    if (!decimal(text)) return std::nullopt;
    char* end = nullptr;
    const double s = std::strtod(text.c_str(), &end);
    if (*end != '\0' || !std::isfinite(s) || s < 0 || s > 1e7) return std::nullopt;
    return std::uint64_t(std::llround(s * 1e9));
}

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

std::string help_text(const std::string& program, const std::string& usage) {
    return "usage: " + program + " [options]" + (usage.empty() ? "" : " " + usage) + "\n"
           "\n"
           "Runs the program on the GLIMWAVE PC: a VGA adapter, BIOS, timer and speaker,\n"
           "keyboard and mouse, shown in a window or run without one.\n"
           "\n"
           "  --help                 show this text and exit\n"
           "  --headless             no window: the clock runs as fast as the host computes\n"
           "                         (without a display every run is headless)\n"
           "  --scale N              the window opens at N times 320 x 240 (1 to 8, default 3)\n"
           "  --fullscreen           start in full screen (Alt+Enter or F11 toggles it; F12\n"
           "                         saves a screenshot of the picture)\n"
           "  --record FILE          a video of the run: MP4 with its sound, or a GIF when\n"
           "                         FILE ends in .gif (needs ffmpeg)\n"
           "  --contact-sheet FILE   a PNG of the picture at each checkpoint and at exit\n"
           "  --speed S              machine speed: 386, 486 (the default), pentium, or a\n"
           "                         decimal factor of the 486's speed from 0.01 to 20,\n"
           "                         such as 2 or 0.5\n"
           "  --clock HH:MM:SS       time of day at power-on (headless runs start at\n"
           "                         09:00:00, so that they repeat exactly)\n"
           "  --screenshot T=FILE    save the frame shown at virtual second T as a PNG\n"
           "                         (repeatable)\n"
           "  --inspect T=FILE       save the inspector's panel (video memory, registers,\n"
           "                         timing, the library's state) as it stood at virtual\n"
           "                         second T as a PNG (repeatable; F1 shows it in the\n"
           "                         window)\n"
           "  --audio FILE           save the speaker's sound of the whole run as a WAV\n"
           "  --key-at T[=KEY]       KEY (a space when not given) enters the keyboard buffer\n"
           "                         at virtual second T (repeatable). KEY is a character\n"
           "                         or a name: Esc, Enter, Space, Tab, Backspace, Left,\n"
           "                         Right, Up, Down, Home, End, PgUp, PgDn, Ins, Del,\n"
           "                         F1-F12, after Shift+, Ctrl+ or Alt+ if held (Ctrl+S),\n"
           "                         or a buffer word such as 0x3B00. Without --key-at, a\n"
           "                         headless run presses a space once the program has\n"
           "                         polled an empty keyboard for 3 virtual seconds\n"
           "  --mouse FILE           move the mouse as FILE says, one line per moment:\n"
           "                         'TIME X Y BUTTONS', e.g. '1.25 100 50 1': at virtual\n"
           "                         second 1.25 the pointer is at (100, 50) with the left\n"
           "                         button down (buttons: 1 left + 2 right + 4 middle,\n"
           "                         0 none). Times never go back; '#' starts a comment\n"
           "  --no-mouse             no mouse driver (the PC has one by default)\n"
           "  --dump DIR             at each checkpoint the program marks, and at exit,\n"
           "                         write DIR/NN-NAME/ with page0-2.png, palette.txt and\n"
           "                         state.json. DIR is new, empty or an earlier dump,\n"
           "                         which this one replaces\n"
           "\n"
           "Numbers are decimal. Exit status: the program's own, 1 when an output could\n"
           "not be written, 2 for a malformed command line or a --dump folder that holds\n"
           "something else.\n";
}

ParseResult parse_options(const std::vector<std::string>& args, bool program_arguments) {
    ParseResult r;
    Options& o = r.options;
    auto fail = [&r](const std::string& why) {
        r.error = why;
        return r;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (program_arguments && args[i] == "--") {
            o.program_args.insert(o.program_args.end(), args.begin() + long(i + 1), args.end());
            break;
        }
        if (program_arguments && (args[i].size() < 2 || args[i][0] != '-')) {
            o.program_args.push_back(args[i]);
            continue;
        }
        std::string name = args[i], value;
        bool has_value = false;
        if (name.rfind("--", 0) == 0) {
            const auto eq = name.find('=');
            if (eq != std::string::npos) {
                value = name.substr(eq + 1);
                name = name.substr(0, eq);
                has_value = true;
            }
        }
        auto need_value = [&]() -> bool {
            if (has_value) return true;
            if (i + 1 >= args.size()) return false;
            value = args[++i];
            return true;
        };
        auto no_value = [&]() { return !has_value; };

        if (name == "--help" || name == "-h") {
            if (!no_value()) return fail("--help takes no value");
            o.help = true;
        } else if (name == "--headless") {
            if (!no_value()) return fail("--headless takes no value");
            o.headless = true;
        } else if (name == "--scale") {
            if (!need_value()) return fail("--scale needs a number");
            if (value.size() != 1 || value[0] < '1' || value[0] > '8')
                return fail("--scale: '" + value + "' is not a whole number from 1 to 8");
            o.scale = value[0] - '0';
        } else if (name == "--fullscreen") {
            if (!no_value()) return fail("--fullscreen takes no value");
            o.fullscreen = true;
        } else if (name == "--record") {
            if (!need_value() || value.empty()) return fail("--record needs a file name");
            o.record_path = value;
        } else if (name == "--contact-sheet") {
            if (!need_value() || value.empty()) return fail("--contact-sheet needs a file name");
            o.contact_sheet_path = value;
        } else if (name == "--speed") {
            if (!need_value()) return fail("--speed needs a value");
            auto s = parse_speed(value);
            if (!s) return fail("--speed: '" + value + "' is not 386, 486, pentium or a decimal factor from 0.01 to 20");
            o.speed = *s;
        } else if (name == "--clock") {
            if (!need_value()) return fail("--clock needs a value");
            auto c = parse_clock(value);
            if (!c) return fail("--clock: '" + value + "' is not a time of day HH:MM:SS");
            o.clock_seconds = *c;
        } else if (name == "--screenshot" || name == "--inspect") {
            if (!need_value()) return fail(name + " needs T=FILE.png");
            const auto eq = value.find('=');
            if (eq == std::string::npos || eq + 1 >= value.size())
                return fail(name + ": '" + value + "' is not T=FILE.png");
            auto t = parse_seconds(value.substr(0, eq));
            if (!t) return fail(name + ": '" + value.substr(0, eq) + "' is not a number of seconds");
            (name == "--screenshot" ? o.screenshots : o.inspections).push_back({*t, value.substr(eq + 1)});
        } else if (name == "--audio") {
            if (!need_value() || value.empty()) return fail("--audio needs a file name");
            o.audio_path = value;
        } else if (name == "--key-at") {
            if (!need_value()) return fail("--key-at needs T or T=KEY");
            const auto eq = value.find('=');
            const std::string when = value.substr(0, eq);
            auto t = parse_seconds(when);
            if (!t) return fail("--key-at: '" + when + "' is not a number of seconds");
            KeyPress press{*t};
            if (eq != std::string::npos) {
                const std::string key = value.substr(eq + 1);
                auto word = parse_key(key);
                if (!word)
                    return fail("--key-at: '" + key + "' is not a key (a character, or a name such as Esc, "
                                "Enter, Space, Left, F2, Ctrl+S)");
                press.key = *word;
            }
            o.keys_at.push_back(press);
        } else if (name == "--mouse") {
            if (!need_value() || value.empty()) return fail("--mouse needs a script file");
            MouseScript script = load_mouse_script(value);
            if (!script.error.empty()) return fail("--mouse " + value + ": " + script.error);
            o.mouse_script = value;
            o.mouse_events = std::move(script.events);
        } else if (name == "--no-mouse") {
            if (!no_value()) return fail("--no-mouse takes no value");
            o.no_mouse = true;
        } else if (name == "--dump") {
            if (!need_value() || value.empty()) return fail("--dump needs a folder");
            o.dump_dir = value;
        } else {
            return fail("unknown option '" + args[i] + "' (see --help)");
        }
    }
    if (o.no_mouse && !o.mouse_script.empty()) return fail("--mouse and --no-mouse exclude each other");
    return r;
}

}  // namespace gw::host
