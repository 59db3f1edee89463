// What the start-up and the front ends say on standard error: one line each, headed by
// the program's name, as a command-line tool speaks.
#pragma once

#include <cstdio>
#include <string>

namespace gw::host {

// The name lines start with: the program's file name, set once by the start-up.
void set_program_name(const std::string& name);
const std::string& program_name();

// "NAME: what" and a newline on standard error (the progress line, if shown, goes first).
void say(const std::string& what);

// One line on a terminal that says how a run is going, drawn over itself each time;
// nothing when standard error is not a terminal.
bool progress_wanted();
void show_progress(const std::string& text);  // "NAME: text"
void clear_progress();

// While it lives, what the program prints on a standard output that shares the terminal
// clears the progress line first, so the two never share a line.
class ProgressAside {
public:
    ProgressAside();
    ~ProgressAside();
    ProgressAside(const ProgressAside&) = delete;
    ProgressAside& operator=(const ProgressAside&) = delete;

private:
    std::FILE* saved_ = nullptr;
    std::FILE* mine_ = nullptr;
};

}  // namespace gw::host
