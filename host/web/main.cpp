// The page's entry point. The page hands over its address's query as the one
// argument; it becomes the host's options, and the start-up runs the program.
#include <cstdio>
#include <string>
#include <vector>

#include "glimwave.h"
#include "query.h"
#include "run.h"
#include "web/page.h"

int main(int argc, char** argv) {
    const std::string program = argc > 0 && argv[0] ? argv[0] : "glimwave";
    const gw::host::QueryArgs q = gw::host::query_args(argc > 1 ? argv[1] : "");
    if (!q.error.empty()) {
        std::fprintf(stderr, "%s: %s\n", program.c_str(), q.error.c_str());
        gw::host::page_ended(2);
        return 2;
    }
    std::vector<std::string> args{program};
    args.insert(args.end(), q.args.begin(), q.args.end());
    // A page fits the picture to the browser's window; --scale only bounds it.
    bool scale = false;
    for (const std::string& a : q.args) scale = scale || a.rfind("--scale", 0) == 0;
    if (!scale) args.push_back("--scale=8");
    std::vector<char*> argv2;
    for (std::string& a : args) argv2.push_back(a.data());
    argv2.push_back(nullptr);
    const int status = gw::host::run(int(args.size()), argv2.data(), &gw_main);
    gw::host::page_ended(status);
    return status;
}
