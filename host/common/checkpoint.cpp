/*
 * Turns a checkpoint into text, built in memory and returned without touching a file. The folder
 * name and the JSON both pass the name through checkpoint_safe_name, so they agree and the JSON
 * string needs no escaping. The machine is only read.
 */
#include "checkpoint.h"

#include <cstdio>
#include <sstream>

namespace gw::host {

std::string checkpoint_safe_name(const std::string& name) {
    std::string out;
    // The cut counts bytes, so a character of several bytes becomes several underscores.
    for (char c : name.substr(0, 64)) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        c == '-' || c == '_' || c == '.';
        out += ok ? c : '_';
    }
    if (out.empty()) out = "checkpoint";
    if (out[0] == '.') out[0] = '_';  // never "." or "..", never hidden
    return out;
}

std::string checkpoint_folder(int number, const std::string& name) {
    char n[16];
    std::snprintf(n, sizeof n, "%02d", number);
    return std::string(n) + "-" + checkpoint_safe_name(name);
}

std::string checkpoint_state_json(const pc::Machine& m, const std::string& name, int number,
                                  const std::string& library_state) {
    const pc::Vga& vga = m.vga();
    const std::uint16_t latched = vga.latched_start();
    // 4B00h is 240 rows of 80 offsets. A start of 9600h gives page 2; 4B50h is no multiple and
    // E100h gives 3, so both are written as null.
    const int page = latched % 0x4B00 == 0 && latched / 0x4B00 <= 2 ? latched / 0x4B00 : -1;
    char time_s[32];
    std::snprintf(time_s, sizeof time_s, "%.6f", m.now() / 1e9);
    std::ostringstream js;
    js << "{\n"
       << "  \"checkpoint\": \"" << checkpoint_safe_name(name) << "\",\n"
       << "  \"number\": " << number << ",\n"
       << "  \"time_s\": " << time_s << ",\n"
       << "  \"display\": {\"page\": " << (page < 0 ? std::string("null") : std::to_string(page))
       << ", \"latched_start\": " << latched << ", \"start_address\": " << vga.start_address()
       << ", \"width\": " << vga.geometry().width << ", \"height\": " << vga.geometry().height << "},\n"
       << "  \"library\": " << library_state << "\n"
       << "}\n";
    // library_state goes in unescaped and must already be valid JSON.
    return js.str();
}

std::string palette_text(const pc::Vga& vga) {
    std::ostringstream out;
    for (int i = 0; i < 256; ++i) {
        const auto c = vga.dac(i);
        out << i << ' ' << int(c[0]) << ' ' << int(c[1]) << ' ' << int(c[2]) << '\n';
    }
    return out.str();
}

}  // namespace gw::host
