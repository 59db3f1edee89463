// The demonstration run natively, as the page's tests compare with it: the same
// start-up and options, and at the end the speaker's changes (as the page reports
// those it hands to Web Audio) written to the file GW_TONES_OUT names, as JSON:
// [{"time_ns": T, "hz": F}, ...].
#include <cstdio>
#include <cstdlib>

#include "glimwave.h"
#include "machine.h"
#include "run.h"
#include "tones.h"

namespace {

int demonstration_and_tones() {
    const int status = gw_main();
    const char* path = std::getenv("GW_TONES_OUT");
    if (!path) return status;
    gw::host::ToneFollower follower;
    FILE* out = std::fopen(path, "w");
    if (!out) return 1;
    std::fputs("[", out);
    bool first = true;
    for (const gw::host::ToneChange& c : follower.take(pc::Machine::current().speaker().record())) {
        std::fprintf(out, "%s{\"time_ns\": %llu, \"hz\": %.17g}", first ? "" : ", ",
                     static_cast<unsigned long long>(c.time_ns), c.hz);
        first = false;
    }
    std::fputs("]\n", out);
    return std::fclose(out) == 0 ? status : 1;
}

}  // namespace

int main(int argc, char** argv) { return gw::host::run(argc, argv, &demonstration_and_tones); }
