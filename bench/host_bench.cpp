// Around the model: what a user waits for before and beside a run. Starting a program
// that sets the mode and ends, headless, against a plain C program that does nothing;
// the demonstration's run with a contact sheet, recording a GIF, and recorded as
// scripts/demo.sh records it (an MP4 and a contact sheet, on every core and on two),
// against the same run without them; ten idle minutes with a contact sheet and without.
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "bench_support.h"

extern char** environ;

namespace gwbench {
namespace {

// Runs a program to its end, its standard output and error to /dev/null; its status.
int run_quietly(const char* path, std::vector<const char*> args) {
    args.insert(args.begin(), path);
    args.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    const int rc = posix_spawn(&pid, path, &fa, nullptr, const_cast<char* const*>(args.data()), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

void BM_StartPlainC(benchmark::State& st) {
    for (auto _ : st)
        if (run_quietly(GW_BENCH_PLAIN, {}) != 0) st.SkipWithError("the plain program failed");
    st.counters["items"] = 1;
}
BENCHMARK(BM_StartPlainC)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The start-up, a fresh PC, the mode set and the run's end: no window, so no SDL.
void BM_StartSetModeHeadless(benchmark::State& st) {
    for (auto _ : st)
        if (run_quietly(GW_BENCH_SET_MODE, {"--headless"}) != 0) st.SkipWithError("set_mode failed");
    st.counters["items"] = 1;
}
BENCHMARK(BM_StartSetModeHeadless)->Unit(benchmark::kMicrosecond)->UseRealTime();
GW_RATIO("start-up: mode set headless / plain C program", BM_StartSetModeHeadless, BM_StartPlainC, 2);

// A program run headless with `more`, once an iteration.
void headless_runs(benchmark::State& st, const char* program, std::vector<const char*> more, const char* failed) {
    more.insert(more.begin(), "--headless");
    for (auto _ : st)
        if (run_quietly(program, more) != 0) st.SkipWithError(failed);
    st.counters["items"] = 1;
}

// A file of the run's own in /tmp: /tmp/glimwave-bench-NAME-PID.EXT.
std::string scratch_file(const char* name, const char* ext) {
    return "/tmp/glimwave-bench-" + std::string(name) + "-" + std::to_string(getpid()) + ext;
}

// The demonstration's whole run, headless, started where its pictures are; with and
// without a contact sheet (written to /tmp).
void demo_run(benchmark::State& st, std::vector<const char*> more) {
    if (chdir(GW_SOURCE_DIR "/demo") != 0) st.SkipWithError("no demo folder");
    headless_runs(st, GW_DEMO_PATH, std::move(more), "gw_demo failed");
}

void BM_DemoRunPlain(benchmark::State& st) { demo_run(st, {}); }
BENCHMARK(BM_DemoRunPlain)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DemoRunContactSheet(benchmark::State& st) {
    const std::string sheet = scratch_file("sheet", ".png");
    demo_run(st, {"--contact-sheet", sheet.c_str()});
    unlink(sheet.c_str());
}
BENCHMARK(BM_DemoRunContactSheet)->Unit(benchmark::kMillisecond)->UseRealTime();
GW_RATIO("demo run: with a contact sheet / without", BM_DemoRunContactSheet, BM_DemoRunPlain, 1.5);

// Its GIF (--record x.gif): the goal is the time itself, 10 s at most; the ratio puts it
// beside the run that records nothing.
void BM_DemoRunGif(benchmark::State& st) {
    const std::string gif = scratch_file("gif", ".gif");
    demo_run(st, {"--record", gif.c_str()});
    unlink(gif.c_str());
}
BENCHMARK(BM_DemoRunGif)->Unit(benchmark::kMillisecond)->UseRealTime();
GW_RATIO("demo run: recording a GIF / without", BM_DemoRunGif, BM_DemoRunPlain, 0);

// `cores`: 0 for all this process may use, else the run (and the ffmpeg it starts) held
// to that many, as taskset holds it.
void demo_recording(benchmark::State& st, int cores) {
    if (run_quietly("/bin/sh", {"-c", "command -v ffmpeg"}) != 0) {
        st.SkipWithError("no ffmpeg");
        return;
    }
    cpu_set_t all;
    CPU_ZERO(&all);
    sched_getaffinity(0, sizeof all, &all);
    if (cores > 0) {
        cpu_set_t few;
        CPU_ZERO(&few);
        for (int c = 0, n = 0; c < CPU_SETSIZE && n < cores; ++c)
            if (CPU_ISSET(c, &all)) CPU_SET(c, &few), ++n;
        sched_setaffinity(0, sizeof few, &few);  // the children inherit it
    }
    const std::string base = scratch_file("record", "");
    const std::string video = base + ".mp4", sheet = base + ".png";
    demo_run(st, {"--record", video.c_str(), "--contact-sheet", sheet.c_str()});
    sched_setaffinity(0, sizeof all, &all);
    unlink(video.c_str());
    unlink(sheet.c_str());
}

void BM_DemoRecordMp4(benchmark::State& st) { demo_recording(st, 0); }
BENCHMARK(BM_DemoRecordMp4)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3);
GW_RATIO("demo run: recorded as demo.sh does / without", BM_DemoRecordMp4, BM_DemoRunPlain, 0);

void BM_DemoRecordMp4TwoCores(benchmark::State& st) { demo_recording(st, 2); }
BENCHMARK(BM_DemoRecordMp4TwoCores)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3);
GW_RATIO("demo run: recorded on two cores / without", BM_DemoRecordMp4TwoCores, BM_DemoRunPlain, 0);

// Ten virtual minutes of delay_seconds, headless, with and without a contact sheet:
// the sheet holds each frame and composes none of the idle ones.
void idle_run(benchmark::State& st, std::vector<const char*> more) {
    headless_runs(st, GW_BENCH_IDLE, std::move(more), "the idle program failed");
}

void BM_IdlePlain(benchmark::State& st) { idle_run(st, {}); }
BENCHMARK(BM_IdlePlain)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_IdleContactSheet(benchmark::State& st) {
    const std::string sheet = scratch_file("idle", ".png");
    idle_run(st, {"--contact-sheet", sheet.c_str()});
    unlink(sheet.c_str());
}
BENCHMARK(BM_IdleContactSheet)->Unit(benchmark::kMillisecond)->UseRealTime();
GW_RATIO("idle ten minutes: with a contact sheet / without", BM_IdleContactSheet, BM_IdlePlain, 1.5);

}  // namespace
}  // namespace gwbench
