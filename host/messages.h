// What the start-up and the front ends say on standard error: one line each, headed by
// the program's name, as a command-line tool speaks.
#pragma once

#include <string>

namespace gw::host {

// The name lines start with: the program's file name, set once by the start-up.
void set_program_name(const std::string& name);
const std::string& program_name();

// "NAME: what" and a newline on standard error.
void say(const std::string& what);

}  // namespace gw::host
