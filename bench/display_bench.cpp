// The display core against a plain linear 320 x 240 frame buffer doing the same work.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench_support.h"

// Times the library's pixel, row, page, palette and frame calls, then whole headless programs run
// as child processes. In the first group each benchmark calls machine() before the library and
// shares the buffer plain with its baseline. The process benchmarks go through spawn_and_wait,
// which hands this environment on to the child, and the demonstration's speed also needs the
// virtual time that demo_virtual_seconds reads from a separate run. Rows of the ratio table may
// name a benchmark registered further down, since names are looked up after the run.
extern char** environ;

namespace gwbench {
namespace {

[[gnu::noinline]] void plain_put_row(int x, int y, int count, const std::uint8_t* buf) {
    // A row off the page is dropped whole, while columns are clipped one by one: with x = -2 the
    // first two bytes are lost and buf[2] lands in column 0. Transparency follows the library's
    // own current settings, so both sides skip the same pixels.
    if (y < 0 || y > 239 || count <= 0) return;
    for (int i = 0; i < count; ++i) {
        const int px = x + i;
        if (px >= 0 && px <= 319 && !(_trans_on == 1 && buf[i] == _transparent_color)) plain[y * 320 + px] = buf[i];
    }
}

void BM_Point(benchmark::State& st) {
    machine();
    std::uint8_t c = 1;
    for (auto _ : st) {
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x) point(std::int16_t(x), std::int16_t(y), c);
        // A new colour on each pass; the byte wraps from 255 to 0.
        ++c;
    }
    // One iteration covers 320 x 240 pixels, and the reporter divides by this number to get the
    // time per pixel.
    st.counters["items"] = 76800;
}
BENCHMARK(BM_Point);

void BM_PlainPoint(benchmark::State& st) {
    std::uint8_t c = 1;
    for (auto _ : st) {
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x) plain_point(x, y, c);
        ++c;
        // Counts as a read of all memory, so the stores of this pass can't be dropped as dead.
        benchmark::ClobberMemory();
    }
    st.counters["items"] = 76800;
}
BENCHMARK(BM_PlainPoint);
GW_RATIO("point, per pixel", BM_Point, BM_PlainPoint, 2);

void BM_Getcolor(benchmark::State& st) {
    machine();
    for (auto _ : st) {
        int sum = 0;
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x) sum += getcolor(std::int16_t(x), std::int16_t(y));
        // Keeps the sum, and with it the loads, from being optimised away.
        benchmark::DoNotOptimize(sum);
    }
    st.counters["items"] = 76800;
}
BENCHMARK(BM_Getcolor);

void BM_PlainGetcolor(benchmark::State& st) {
    for (auto _ : st) {
        int sum = 0;
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x) sum += plain_getcolor(x, y);
        benchmark::DoNotOptimize(sum);
    }
    st.counters["items"] = 76800;
}
BENCHMARK(BM_PlainGetcolor);
GW_RATIO("getcolor, per pixel", BM_Getcolor, BM_PlainGetcolor, 2);

void BM_PutRow320(benchmark::State& st) {
    machine();
    std::uint8_t row[320];
    // The byte wraps, so columns 256 to 319 repeat the values 0 to 63.
    for (int i = 0; i < 320; ++i) row[i] = std::uint8_t(i);
    int y = 0;
    for (auto _ : st) {
        _put_row(0, std::int16_t(y), 320, row);
        y = (y + 1) % 240;
    }
    st.counters["items"] = 320;
}
BENCHMARK(BM_PutRow320);

void BM_PlainPutRow320(benchmark::State& st) {
    std::uint8_t row[320];
    for (int i = 0; i < 320; ++i) row[i] = std::uint8_t(i);
    int y = 0;
    for (auto _ : st) {
        plain_put_row(0, y, 320, row);
        y = (y + 1) % 240;
        benchmark::ClobberMemory();
    }
    st.counters["items"] = 320;
}
BENCHMARK(BM_PlainPutRow320);
GW_RATIO("_put_row of 320, per pixel", BM_PutRow320, BM_PlainPutRow320, 0);

void BM_Cls(benchmark::State& st) {
    machine();
    std::uint8_t c = 0;
    for (auto _ : st) cls(c++);
    st.counters["items"] = 76800;
}
BENCHMARK(BM_Cls);

void BM_Memset76800(benchmark::State& st) {
    int c = 0;
    for (auto _ : st) {
        // Together with the call after the memset this makes the compiler treat the buffer as used
        // on both sides, so no fill can be merged with the next or removed.
        benchmark::DoNotOptimize(plain);
        std::memset(plain, c++, sizeof plain);
        benchmark::DoNotOptimize(plain);
    }
    st.counters["items"] = 76800;
}
BENCHMARK(BM_Memset76800);
GW_RATIO("cls / memset of a page", BM_Cls, BM_Memset76800, 5);

void BM_CopyPage(benchmark::State& st) {
    machine();
    for (auto _ : st) copy_page(0, 1);
    st.counters["items"] = 76800;
}
BENCHMARK(BM_CopyPage);

void BM_Memcpy76800(benchmark::State& st) {
    static std::uint8_t other[320 * 240];
    for (auto _ : st) {
        benchmark::DoNotOptimize(plain);
        std::memcpy(other, plain, sizeof plain);
        benchmark::DoNotOptimize(other);
    }
    st.counters["items"] = 76800;
}
BENCHMARK(BM_Memcpy76800);
GW_RATIO("copy_page / memcpy of a page", BM_CopyPage, BM_Memcpy76800, 4);

void BM_SetPalette(benchmark::State& st) {
    machine();
    std::uint8_t pal[768];
    // Stays within 0 to 63, the six-bit range of a palette level.
    for (int i = 0; i < 768; ++i) pal[i] = std::uint8_t(i % 64);
    for (auto _ : st) set_palette(pal, 1);
    st.counters["items"] = 768;
}
BENCHMARK(BM_SetPalette);

void BM_Memcpy768(benchmark::State& st) {
    static std::uint8_t a[768], b[768];
    for (auto _ : st) {
        benchmark::DoNotOptimize(a);
        std::memcpy(b, a, sizeof a);
        benchmark::DoNotOptimize(b);
    }
    st.counters["items"] = 768;
}
BENCHMARK(BM_Memcpy768);
GW_RATIO("set_palette / memcpy of 768 bytes", BM_SetPalette, BM_Memcpy768, 20);

void BM_ComposeFrame(benchmark::State& st) {
    machine();
    // Declared outside the loop, so that storage gained in one pass is there for the next.
    std::vector<std::uint32_t> frame;
    int w = 0, h = 0;
    for (auto _ : st) {
        machine().vga().compose(frame, w, h);
        benchmark::DoNotOptimize(frame.data());
    }
    st.counters["items"] = 76800;
}
BENCHMARK(BM_ComposeFrame);

void BM_TableLookup76800(benchmark::State& st) {
    static std::uint32_t lut[256], out[76800];
    // The index is repeated in three bytes, a grey: 12h becomes 121212h.
    for (int i = 0; i < 256; ++i) lut[i] = std::uint32_t(i * 0x010101);
    for (auto _ : st) {
        benchmark::DoNotOptimize(plain);
        for (int i = 0; i < 76800; ++i) out[i] = lut[plain[i]];
        benchmark::DoNotOptimize(out);
    }
    st.counters["items"] = 76800;
}
BENCHMARK(BM_TableLookup76800);
GW_RATIO("frame composition / table lookup", BM_ComposeFrame, BM_TableLookup76800, 2);

// Runs a program with its standard output discarded and returns the raw wait status: 0 for a
// normal exit with code 0, 256 for exit code 1, and -1 if the process could not be started.
int spawn_and_wait(const char* path, std::vector<const char*> args) {
    // By convention the first argument is the program itself, and the array must end with a null
    // pointer.
    args.insert(args.begin(), path);
    args.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    int rc = posix_spawn(&pid, path, &fa, nullptr, const_cast<char* const*>(args.data()), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

// The virtual length of the demonstration's run, from the time its exit dump records.
double demo_virtual_seconds() {
    // Negative means not measured yet. The repetitions call this function again, and the cached
    // value spares them another run of the demonstration.
    static double seconds = -1;
    if (seconds >= 0) return seconds;
    const std::string dir = "/tmp/glimwave-bench-dump-" + std::to_string(getpid());
    const std::string cmd = "cd " GW_SOURCE_DIR "/demo && " GW_DEMO_PATH " --headless --dump " + dir +
                            " >/dev/null && grep -h time_s " + dir + "/*-exit/state.json; rm -rf " + dir;
    // Set before the attempt, so a failed run is remembered as 0 and not tried again.
    seconds = 0;
    if (FILE* f = popen(cmd.c_str(), "r")) {
        char line[128] = {};
        if (std::fgets(line, sizeof line, f)) {
            const char* colon = std::strchr(line, ':');
            // Only the number after the colon is read; atof stops at the first character that
            // can't belong to it, such as a trailing comma.
            if (colon) seconds = std::atof(colon + 1);
        }
        pclose(f);
    }
    return seconds;
}

// The demonstration's whole run, headless, as a process (started where its pictures
// are); beside it, starting a process that does nothing. "x_real_time" is how many
// times faster than real time the run went: ten runs, their median is the figure
// (goal: 500 or more).
void BM_DemoRunHeadless(benchmark::State& st) {
    const double virtual_s = demo_virtual_seconds();
    // Changes the folder of the whole benchmark process, and it stays changed. After an error here
    // the loop below makes no passes.
    if (chdir(GW_SOURCE_DIR "/demo") != 0) st.SkipWithError("no demo folder");
    double wall = 0;
    for (auto _ : st) {
        const auto t0 = std::chrono::steady_clock::now();
        // The clock is read around the child's start, run and end; the run that supplied the
        // virtual time is outside it.
        if (spawn_and_wait(GW_DEMO_PATH, {"--headless"}) != 0) st.SkipWithError("gw_demo failed");
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    st.counters["items"] = 1;
    st.counters["virtual_s"] = virtual_s;
    // Without a pass wall is still 0 and the counter is left out. A virtual 60 s run in 0.1 s
    // gives 600.
    if (wall > 0) st.counters["x_real_time"] = virtual_s * double(st.iterations()) / wall;
}
// One process per repetition and ten repetitions, which makes the library produce the median that
// the report looks for. Real time is needed because the work is done in the child, not in this
// process's own CPU time.
BENCHMARK(BM_DemoRunHeadless)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(10);

// The program's spine alone (mode set, palette kept, page cleared, text mode,
// farewell), headless, as a process.
void BM_SpineRunHeadless(benchmark::State& st) {
    for (auto _ : st)
        if (spawn_and_wait(GW_TEST_PROGRAMS, {"spine", "--headless"}) != 0) st.SkipWithError("spine failed");
    st.counters["items"] = 1;
}
BENCHMARK(BM_SpineRunHeadless)->Unit(benchmark::kMillisecond)->UseRealTime();
GW_RATIO("headless spine run (goal < 50 ms) / empty process", BM_SpineRunHeadless, BM_EmptyProcess, 0);

void BM_EmptyProcess(benchmark::State& st) {
    for (auto _ : st) spawn_and_wait("/bin/true", {});
    st.counters["items"] = 1;
}
BENCHMARK(BM_EmptyProcess)->Unit(benchmark::kMillisecond)->UseRealTime();
// A goal of 0 prints as "-": the ratio is shown but not judged.
GW_RATIO("headless gw_demo run / empty process", BM_DemoRunHeadless, BM_EmptyProcess, 0);

}  // namespace
}  // namespace gwbench
