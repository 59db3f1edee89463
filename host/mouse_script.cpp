#include "mouse_script.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "messages.h"
#include "numbers.h"

namespace gw::host {

namespace {

constexpr std::size_t kMaxScriptBytes = 16u << 20;  // far more than any run needs

// A field as an error message may show it: quoted, and not too long.
std::string shown(const std::string& field) { return quoted(field, 24); }

bool whole_number(const std::string& text, std::int16_t& out) {
    std::size_t i = text[0] == '-' ? 1 : 0;
    if (i == text.size() || text.size() > 7) return false;
    long v = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        v = v * 10 + (text[i] - '0');
    }
    if (text[0] == '-') v = -v;
    if (v < -32768 || v > 32767) return false;
    out = std::int16_t(v);
    return true;
}

}  // namespace

MouseScript parse_mouse_script(const std::string& text) {
    MouseScript script;
    std::istringstream lines(text);
    std::string line;
    std::uint64_t last_time = 0;
    for (int number = 1; std::getline(lines, line); ++number) {
        auto fail = [&](const std::string& why) {
            script.events.clear();
            script.error = "line " + std::to_string(number) + ": " + why;
            return script;
        };
        if (const auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::vector<std::string> fields;
        std::string field;
        for (std::istringstream words(line); words >> field;) fields.push_back(field);
        if (fields.empty()) continue;
        if (fields.size() != 4)
            return fail("expected TIME X Y BUTTONS, found " + std::to_string(fields.size()) +
                        (fields.size() == 1 ? " field" : " fields"));
        pc::InputEvent e;
        e.kind = pc::InputEvent::Kind::mouse;
        const auto t = parse_seconds(fields[0]);
        if (!t) return fail("time " + seconds_refusal(fields[0], 24));
        if (*t < last_time)
            return fail("time " + fields[0] + " is earlier than the line before");
        if (!whole_number(fields[1], e.x))
            return fail("x " + shown(fields[1]) + " is not a whole number from -32768 to 32767");
        if (!whole_number(fields[2], e.y))
            return fail("y " + shown(fields[2]) + " is not a whole number from -32768 to 32767");
        const std::string& b = fields[3];
        if (b.size() != 1 || b[0] < '0' || b[0] > '7')
            return fail("buttons " + shown(b) + " is not 0 to 7 (1 left, 2 right, 4 middle, or a sum)");
        e.buttons = std::uint16_t(b[0] - '0');
        e.time_ns = last_time = *t;
        script.events.push_back(e);
    }
    return script;
}

MouseScript load_mouse_script(const std::string& path) {
    MouseScript bad;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        bad.error = std::string("cannot open it: ") + std::strerror(errno);
        return bad;
    }
    std::string text;
    char buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0 && text.size() <= kMaxScriptBytes)
        text.append(buf, n);
    const bool failed = std::ferror(f);
    const int err = errno;
    std::fclose(f);
    if (failed) {
        bad.error = std::string("cannot read it: ") + std::strerror(err);
        return bad;
    }
    if (text.size() > kMaxScriptBytes) {
        bad.error = "larger than " + std::to_string(kMaxScriptBytes >> 20) + " MiB";
        return bad;
    }
    return parse_mouse_script(text);
}

}  // namespace gw::host
