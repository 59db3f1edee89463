// The page's entry point. The page hands over its address's query as the one
// argument; it becomes the host's options and the program's own arguments, and the
// start-up runs the program.
#include <emscripten.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "glimwave.h"
#include "messages.h"
#include "web/query.h"
#include "run.h"
#include "web/page.h"

// Defined by a program that takes arguments of its own (glimwave.h).
extern "C" __attribute__((weak)) const char* gw_usage(void);

int main(int argc, char** argv) {
    const std::string program = argc > 0 && argv[0] ? argv[0] : "glimwave";
    const gw::host::QueryArgs q = gw::host::query_args(argc > 1 ? argv[1] : "");
    std::string error = q.error;
    if (error.empty() && !q.program_args.empty() && !gw_usage)
        error = "arg=" + gw::host::quoted(q.program_args.front()) + ": " + program + " takes no arguments of its own";
    if (!error.empty()) {
        std::fprintf(stderr, "%s: %s\n", program.c_str(), error.c_str());
        gw::host::page_ended(2);
        return 2;
    }
    // In the page, standard input and the terminal's devices would read through the
    // browser's prompt dialog: they are taken away, so that naming one (?mouse=/dev/tty,
    // arg=/dev/stdin) gives what a missing file gives.
    EM_ASM({
        for (const p of ['/dev/tty', '/dev/tty1', '/dev/stdin']) {
            try { FS.unlink(p); } catch (e) {}
        }
    });
    close(0);
    std::vector<std::string> args{program};
    args.insert(args.end(), q.args.begin(), q.args.end());
    // A page fits the picture to the browser's window; --scale only bounds it.
    bool scale = false, help = false;
    for (const std::string& a : q.args) {
        scale = scale || a.rfind("--scale", 0) == 0;
        help = help || a == "--help";
    }
    if (!scale) args.push_back("--scale=8");
    if (!q.program_args.empty()) {
        args.push_back("--");
        args.insert(args.end(), q.program_args.begin(), q.program_args.end());
    }
    std::vector<char*> argv2;
    for (std::string& a : args) argv2.push_back(a.data());
    argv2.push_back(nullptr);
    const int status = gw::host::run(int(args.size()), argv2.data(), &gw_main);
    if (help && gw_usage)
        std::printf("\nIn the page the options go in the address without their dashes (?speed=pentium),\n"
                    "and each of the program's own arguments as arg=: %s.html?arg=...\n",
                    program.c_str());
    gw::host::page_ended(status);
    return status;
}
