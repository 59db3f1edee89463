// The numbers the host's command line and scripts take: decimal, never anything the
// C library would also read (hexadecimal, exponents, signs, spaces, "inf").
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace gw::host {

// Whether `text` is a decimal number, digits with at most one point: "12", "0.5",
// ".5", "2."; not "0x10", "1e3", "-1", "+1", " 1" or "inf". Every number the host
// takes is one.
bool decimal(const std::string& text);

// The latest virtual second an option or a script may name: over 115 days, far past
// any run, and small enough that its nanoseconds leave room in 64 bits.
constexpr std::uint64_t kLatestSeconds = 10'000'000;

// "12", "0.5": virtual seconds to nanoseconds. nullopt when malformed, negative or
// later than kLatestSeconds.
std::optional<std::uint64_t> parse_seconds(const std::string& text);

// Why parse_seconds refused `text`, its value quoted (cut at `longest`) first: "'x' is
// not a number of seconds", or for a well-formed number past the limit, "'20000000' is
// later than 10000000 seconds, the latest time taken".
std::string seconds_refusal(const std::string& text, std::size_t longest = std::string::npos);

}  // namespace gw::host
