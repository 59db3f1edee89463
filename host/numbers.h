// The numbers the host's command line and scripts take: decimal, never anything the
// C library would also read (hexadecimal, exponents, signs, spaces, "inf").
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace gw::host {

// Whether `text` is a decimal number, digits with at most one point: "12", "0.5",
// ".5", "2."; not "0x10", "1e3", "-1", "+1", " 1" or "inf". Every number the host
// takes is one.
bool decimal(const std::string& text);

// "12", "0.5": virtual seconds to nanoseconds. nullopt when malformed or negative.
std::optional<std::uint64_t> parse_seconds(const std::string& text);

}  // namespace gw::host
