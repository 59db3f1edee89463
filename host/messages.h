// What the start-up and the front ends say on standard error: one line each, headed by
// the program's name, as a command-line tool speaks.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace gw::host {

// The name lines start with: the program's file name, set once by the start-up.
void set_program_name(const std::string& name);
const std::string& program_name();

// "NAME: what" and a newline on standard error (the progress line, if shown, goes first).
void say(const std::string& what);

// `value` as a message shows what the user gave: in single quotes, on one line, with
// nothing a terminal would act on. Tab, newline and carriage return read \t, \n, \r;
// every other control character, and every byte that is not part of well-formed UTF-8,
// reads \xHH; a backslash reads \\. Printable text, accented letters included, is
// shown as it is. Longer than `longest` characters, it is cut there and ends in "...".
std::string quoted(std::string_view value, std::size_t longest = std::string_view::npos);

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
