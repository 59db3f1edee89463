#include "options.h"

#include <cmath>
#include <cstdlib>

#include "mouse_script.h"

namespace gw::host {

std::optional<std::uint64_t> parse_seconds(const std::string& text) {
    if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos) return std::nullopt;
    char* end = nullptr;
    const double s = std::strtod(text.c_str(), &end);
    if (*end != '\0' || !std::isfinite(s) || s < 0 || s > 1e7) return std::nullopt;
    return std::uint64_t(std::llround(s * 1e9));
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

std::string help_text(const std::string& program) {
    return "usage: " + program + " [options]\n"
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
           "  --audio FILE           save the speaker's sound of the whole run as a WAV\n"
           "  --key-at T             a key (space) enters the keyboard buffer at virtual\n"
           "                         second T (repeatable). Without it, a headless run\n"
           "                         presses one once the program has polled an empty\n"
           "                         keyboard for 3 virtual seconds\n"
           "  --mouse FILE           move the mouse as FILE says, one line per moment:\n"
           "                         'TIME X Y BUTTONS', e.g. '1.25 100 50 1': at virtual\n"
           "                         second 1.25 the pointer is at (100, 50) with the left\n"
           "                         button down (buttons: 1 left + 2 right + 4 middle,\n"
           "                         0 none). Times never go back; '#' starts a comment\n"
           "  --no-mouse             no mouse driver (the PC has one by default)\n"
           "  --dump DIR             at each checkpoint the program marks, and at exit,\n"
           "                         write DIR/NN-NAME/ with page0-2.png, palette.txt and\n"
           "                         state.json\n"
           "\n"
           "Exit status: 0 when the run ended, 1 when an output could not be written,\n"
           "2 for a malformed command line.\n";
}

ParseResult parse_options(const std::vector<std::string>& args) {
    ParseResult r;
    Options& o = r.options;
    auto fail = [&r](const std::string& why) {
        r.error = why;
        return r;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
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
            auto s = pc::parse_speed(value);
            if (!s) return fail("--speed: '" + value + "' is not 386, 486, pentium or a decimal factor from 0.01 to 20");
            o.speed = *s;
        } else if (name == "--clock") {
            if (!need_value()) return fail("--clock needs a value");
            auto c = parse_clock(value);
            if (!c) return fail("--clock: '" + value + "' is not a time of day HH:MM:SS");
            o.clock_seconds = *c;
        } else if (name == "--screenshot") {
            if (!need_value()) return fail("--screenshot needs T=FILE.png");
            const auto eq = value.find('=');
            if (eq == std::string::npos || eq + 1 >= value.size())
                return fail("--screenshot: '" + value + "' is not T=FILE.png");
            auto t = parse_seconds(value.substr(0, eq));
            if (!t) return fail("--screenshot: '" + value.substr(0, eq) + "' is not a number of seconds");
            o.screenshots.push_back({*t, value.substr(eq + 1)});
        } else if (name == "--audio") {
            if (!need_value() || value.empty()) return fail("--audio needs a file name");
            o.audio_path = value;
        } else if (name == "--key-at") {
            if (!need_value()) return fail("--key-at needs a time in seconds");
            auto t = parse_seconds(value);
            if (!t) return fail("--key-at: '" + value + "' is not a number of seconds");
            o.keys_at_ns.push_back(*t);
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
