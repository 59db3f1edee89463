#include "numbers.h"

#include <cmath>
#include <cstdlib>

#include "messages.h"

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
    if (*end != '\0' || !std::isfinite(s) || s < 0 || s > double(kLatestSeconds)) return std::nullopt;
    return std::uint64_t(std::llround(s * 1e9));
}

std::string seconds_refusal(const std::string& text, std::size_t longest) {
    if (decimal(text))
        return quoted(text, longest) + " is later than " + std::to_string(kLatestSeconds) +
               " seconds, the latest time taken";
    return quoted(text, longest) + " is not a number of seconds";
}

}  // namespace gw::host
