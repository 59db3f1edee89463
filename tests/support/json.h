// Numbers read out of the JSON the dumps write (state.json): enough for tests that know
// the file's shape, with no JSON library.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace gwtest {

// The number that is the value of the first "key" in `json`, or of the first one after
// the start of the object "within" when that is given; nullopt when there is none.
inline std::optional<double> json_number(const std::string& json, const std::string& key,
                                         const std::string& within = "") {
    std::size_t from = 0;
    if (!within.empty()) {
        from = json.find("\"" + within + "\": {");
        if (from == std::string::npos) return std::nullopt;
    }
    const std::string quoted = "\"" + key + "\":";
    const std::size_t at = json.find(quoted, from);
    if (at == std::string::npos) return std::nullopt;
    const char* start = json.c_str() + at + quoted.size();
    char* end = nullptr;
    const double v = std::strtod(start, &end);
    if (end == start) return std::nullopt;
    return v;
}

}  // namespace gwtest
