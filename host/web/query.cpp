#include "query.h"

#include <algorithm>

#include "messages.h"
#include "options.h"

namespace gw::host {

namespace {

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// False for a '%' not followed by two hex digits, or for an encoded NUL.
bool decode(std::string_view in, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < in.size(); ++i) {
        const char c = in[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%') {
            if (i + 2 >= in.size()) return false;
            const int h = hex_digit(in[i + 1]), l = hex_digit(in[i + 2]);
            if (h < 0 || l < 0 || (h == 0 && l == 0)) return false;
            out += char(h * 16 + l);
            i += 2;
        } else {
            out += c;
        }
    }
    return true;
}

bool option_name(const std::string& name) {
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
    }) && name[0] != '-';
}

}  // namespace

QueryArgs query_args(std::string_view query) {
    QueryArgs r;
    if (!query.empty() && query[0] == '?') query.remove_prefix(1);
    while (!query.empty()) {
        const std::size_t amp = query.find('&');
        const std::string_view part = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
        if (part.empty()) continue;
        const std::size_t eq = part.find('=');
        std::string name, value;
        const bool has_value = eq != std::string_view::npos;
        if (!decode(part.substr(0, eq), name) || (has_value && !decode(part.substr(eq + 1), value))) {
            r.error = quoted(part) + " in the address is not a well-formed parameter";
            return r;
        }
        if (!option_name(name)) {
            r.error = quoted(name) + " in the address is not an option name (see ?help)";
            return r;
        }
        const bool is_switch = gw::host::is_switch("--" + name);
        // An option that takes a value and is given none is refused here: the options the
        // page adds after it would otherwise be taken as its value.
        if (!is_switch && name != "arg" && !has_value) {
            r.error = "'" + name + "' in the address needs a value: " + name + "=...";
            r.args.clear();
            r.program_args.clear();
            return r;
        }
        if (name == "arg") {
            r.program_args.push_back(value);
        } else if (name == "mouse" && has_value && (value == "0" || value == "1")) {
            if (value == "0") r.args.push_back("--no-mouse");
        } else if (is_switch && has_value && (value == "0" || value == "1" || value.empty())) {
            if (value != "0") r.args.push_back("--" + name);
        } else if (is_switch && has_value) {
            r.error = name + "=" + value + ": " + name + " is 1 or 0";
            return r;
        } else {
            r.args.push_back("--" + name + (has_value ? "=" + value : ""));
        }
    }
    return r;
}

}  // namespace gw::host
