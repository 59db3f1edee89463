// The process start-up: reads the host's options, builds the PC and its front end,
// and runs the program's main on it.
#pragma once

namespace gw::host {

// The whole run; returns the process exit status.
int run(int argc, char** argv, int (*program)());

}  // namespace gw::host
