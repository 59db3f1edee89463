// The page's address carries the host's options as its query: "?speed=pentium&mouse=0"
// is "--speed=pentium --no-mouse", and the program's own arguments: "?arg=my.fnt" is
// "my.fnt" after them. Plain C++, so that it can be tested anywhere.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace gw::host {

struct QueryArgs {
    std::vector<std::string> args;          // for parse_options
    std::vector<std::string> program_args;  // the values of arg=, in order
    std::string error;                      // empty when the query was well formed
};

// Each `name=value` (percent-encoded, '+' a space) becomes "--name=value", in order; a
// name alone becomes "--name". The options that take no value (headless, fullscreen,
// help) may also be given as 1 (on) or 0 (off). "mouse=0" is a PC without a mouse
// driver, "mouse=1" one with (the default); any other value of mouse names a script
// file, as --mouse does. Each "arg=VALUE" is one argument of the program's own, VALUE
// as it stands (spaces, a leading '-' and all); "arg" alone is an empty one. Whether the
// options themselves are good is parse_options' business; this refuses only what is
// not a query of options at all.
QueryArgs query_args(std::string_view query);

}  // namespace gw::host
