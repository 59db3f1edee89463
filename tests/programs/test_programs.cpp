// Small programs for the tests of the front ends, run as processes: the first
// argument names the program, the rest go to the start-up as a program's own would.
//
//   picture   a fine pattern in many colours, then waits for a key
//   key       waits for a key and prints its buffer word (scan code, character)
//   held      says when Left Shift and A are held together, and when both are up
//   late_key  reads no key until a file "go" appears in its folder, then a tick later
//             prints every key waiting in the buffer
//   pause     draws, then pauses two seconds and prints how long that took in wall
//             time and in virtual time, and the processor time it took
//   forever   draws, marks a checkpoint, then pauses for ever (until the window closes),
//             printing "second N" after each second
//   stages    the library's mode's four bands, mode 13h, the text mode, each until a
//             key, each announced ("bands", "13h", "text")
//   tones     261 Hz for 3 ticks, then 106, 203, 300, 397 Hz for a tick each
//   modes     a second each: four bands (red, green, blue, white) in the library's
//             mode, mode 13h with red above and blue below, then the text mode
//   sheet     red, marked by a checkpoint; blue at once (a checkpoint before it is
//             shown), then another once it is
//   spine     what the demonstration does around its screens: the mode, the start-up
//             palette kept, page 0 cleared, text mode and a farewell
//   stretches two stretches of 72 ticks, each marked at its end by a checkpoint: black,
//             then after 9 ticks four colours for 18 ticks each (the last cut to 9);
//             red, green, blue, white in the first, yellow, cyan, magenta, white in
//             the second
//   motion    a second of stillness, then 90 frames each in a colour of its own (one
//             change a frame, at each retrace), then another second still; the moments
//             printed: "moving" as the first change is made, "still" after the last
//   checkpoints N   N checkpoints named 1 to N, a tick apart, then the text mode and
//             "done"
//   clicks    attaches to the mouse, then until a key counts the presses and the
//             releases of each button it sees, and prints them ("left 2/2 right 1/1
//             middle 0/0", presses/releases)
//   returns3, exits3, quick_exits3, crashes
//             red with a tone for a second, a checkpoint, then main returns 3, the
//             program calls exit(3) or quick_exit(3), or it crashes
//
// Each prints "ready" once its picture is drawn; virtual times on standard output are
// in nanoseconds. With GW_PEAK_MEMORY set in the environment, the most memory the run
// held is printed at its end ("peak memory N kB").
#include <sys/resource.h>

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "glimwave.h"
#include "machine.h"
#include "pc.h"
#include "run.h"

namespace {

std::uint64_t now() { return pc::Machine::current().now(); }

void ready() {
    std::printf("ready %" PRIu64 "\n", now());
    std::fflush(stdout);
}

void wait_for_key() {
    while (!pc::bios_key_waiting()) {
    }
}

void pattern() {
    for (int i = 0; i < 256; ++i)  // 256 different colours
        set_palette_element(std::uint8_t(i), std::uint8_t(i >> 2), std::uint8_t((i * 5) & 63),
                            std::uint8_t((i & 3) * 21));
    set_draw_page(0);
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) point(std::int16_t(x), std::int16_t(y), std::uint8_t((x + 3 * y) & 255));
}

int picture() {
    video_mode();
    pattern();
    ready();
    wait_for_key();
    return 0;
}

int key() {
    video_mode();
    ready();
    const std::uint16_t k = pc::bios_read_key();
    std::printf("key %04X\n", k);
    return 0;
}

int late_key() {
    video_mode();
    ready();
    while (!std::filesystem::exists("go")) delay_ticks(1);
    delay_ticks(1);
    std::printf("keys");
    while (pc::bios_key_waiting()) std::printf(" %04X", pc::bios_read_key());
    std::printf("\n");
    return 0;
}

// Watches Left Shift and A as the keyboard holds them: "both held" once they are down
// together, "both up" once both have come up after that.
int held() {
    video_mode();
    ready();
    bool both = false;
    for (int tick = 0; tick < 20 * 18; ++tick) {
        const bool shift = pc::key_held(0x2A), a = pc::key_held(0x1E);
        if (!both && shift && a) {
            both = true;
            std::printf("both held\n");
            std::fflush(stdout);
        } else if (both && !shift && !a) {
            std::printf("both up\n");
            return 0;
        }
        delay_ticks(1);
    }
    return 1;
}

// The processor time of the whole process so far, every thread's.
double cpu_seconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

int pause() {
    video_mode();
    pattern();
    ready();
    const auto t0 = std::chrono::steady_clock::now();
    const std::uint64_t v0 = now();
    const double cpu0 = cpu_seconds();
    delay_seconds(2);
    std::printf("paused %.3f s for %.3f s using %.4f s of processor\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), (now() - v0) / 1e9,
                cpu_seconds() - cpu0);
    return 0;
}

int forever() {
    video_mode();
    pattern();
    gw_checkpoint("drawn");
    ready();
    for (int n = 1;; ++n) {
        delay_seconds(1);
        std::printf("second %d\n", n);
        std::fflush(stdout);
    }
}

int tones() {
    video_mode();
    ready();
    delay_ticks(2);
    std::printf("tone %" PRIu64 "\n", now());
    play_sound(261, 3);
    for (int f = 106; f <= 397; f += 97) play_sound(std::uint16_t(f), 1);
    std::printf("quiet %" PRIu64 "\n", now());
    delay_ticks(6);
    return 0;
}

void fill(int x0, int x1, int y0, int y1, std::uint8_t colour) {
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) point(std::int16_t(x), std::int16_t(y), colour);
}

// Four bands across the page in the library's mode: red, green, blue, white.
void bands() {
    set_palette_element(1, 63, 0, 0);
    set_palette_element(2, 0, 63, 0);
    set_palette_element(3, 0, 0, 63);
    set_palette_element(4, 63, 63, 63);
    for (int b = 0; b < 4; ++b) fill(80 * b, 80 * b + 80, 0, 240, std::uint8_t(b + 1));
}

// Mode 13h, red above and blue below (the start-up palette: 4 is red, 1 blue).
void mode_13h_halves() {
    pc::bios_set_mode(0x13);
    for (int i = 0; i < 64000; ++i) pc::video_write(std::uint16_t(i), i < 32000 ? 4 : 1);
}

int modes() {
    video_mode();
    bands();
    ready();
    delay_seconds(1);
    mode_13h_halves();
    delay_seconds(1);
    text_mode();
    delay_seconds(1);
    std::printf("end %" PRIu64 "\n", now());
    return 0;
}

void announce(const char* what) {
    std::printf("%s\n", what);
    std::fflush(stdout);
}

int stages() {
    video_mode();
    bands();
    announce("bands");
    pc::bios_read_key();
    mode_13h_halves();
    announce("13h");
    pc::bios_read_key();
    text_mode();
    announce("text");
    pc::bios_read_key();
    return 0;
}

int sheet() {
    video_mode();
    set_palette_element(1, 63, 0, 0);
    fill(0, 320, 0, 240, 1);
    delay_ticks(2);  // shown
    gw_checkpoint("first");
    set_palette_element(1, 0, 0, 63);  // at once, but not shown until the next frame
    gw_checkpoint("not shown yet");
    delay_ticks(2);
    gw_checkpoint("a name much too long for its cell, and \x01 odd");
    return 0;
}

int motion() {
    video_mode();
    set_palette_element(1, 20, 20, 20);
    fill(0, 320, 0, 240, 1);
    delay_seconds(1);
    std::printf("moving %" PRIu64 "\n", now());
    for (int i = 0; i < 90; ++i) {
        set_palette_element(1, std::uint8_t(i % 64), std::uint8_t(63 - i % 64), std::uint8_t(i / 64 * 40));
        show_page(0);  // at most one change a frame: returns once the retrace has begun
    }
    std::printf("still %" PRIu64 "\n", now());
    delay_seconds(1);
    std::printf("end %" PRIu64 "\n", now());
    return 0;
}

std::uint8_t kept_palette[768];

int spine() {
    video_mode();
    get_palette(kept_palette);
    set_draw_page(0);
    cls(0);
    text_mode();
    std::printf("Thank you for watching.\n\nGLIMWAVE Version %s\nGoodbye.\n", GLIMWAVE_VERSION);
    return 0;
}

int stretches() {
    video_mode();
    fill(0, 320, 0, 240, 1);
    const std::uint8_t colours[2][4][3] = {{{63, 0, 0}, {0, 63, 0}, {0, 0, 63}, {63, 63, 63}},
                                           {{63, 63, 0}, {0, 63, 63}, {63, 0, 63}, {63, 63, 63}}};
    for (int s = 0; s < 2; ++s) {
        set_palette_element(1, 0, 0, 0);
        delay_ticks(9);
        for (int k = 0; k < 4; ++k) {
            set_palette_element(1, colours[s][k][0], colours[s][k][1], colours[s][k][2]);
            delay_ticks(k < 3 ? 18 : 9);
        }
        gw_checkpoint(s == 0 ? "first" : "second");
    }
    return 0;
}

int g_checkpoints = 0;

int checkpoints() {
    video_mode();
    for (int i = 1; i <= g_checkpoints; ++i) {
        delay_ticks(1);
        gw_checkpoint(std::to_string(i).c_str());
    }
    text_mode();
    std::printf("done\n");
    return 0;
}

void red_with_a_tone() {
    video_mode();
    set_palette_element(1, 63, 0, 0);
    fill(0, 320, 0, 240, 1);
    sound_on(440);
    delay_seconds(1);
    sound_off();
    gw_checkpoint("drawn");
    ready();
}

int clicks() {
    video_mode();
    if (init_mouse() != 0) {
        std::printf("no mouse\n");
        return 1;
    }
    ready();
    int presses[3] = {0, 0, 0}, releases[3] = {0, 0, 0};
    std::uint16_t seen = _button_check;
    bool more = true;
    while (more) {
        more = !gw_key_waiting();  // each question lets the driver's reports in
        const std::uint16_t now = _button_check;
        for (int b = 0; b < 3; ++b) {
            const std::uint16_t bit = std::uint16_t(1u << b);
            if ((now & bit) && !(seen & bit)) ++presses[b];
            if (!(now & bit) && (seen & bit)) ++releases[b];
        }
        seen = now;
    }
    reset_mouse();
    std::printf("left %d/%d right %d/%d middle %d/%d\n", presses[0], releases[0], presses[1], releases[1], presses[2],
                releases[2]);
    return 0;
}

int returns3() {
    red_with_a_tone();
    return 3;
}

int exits3() {
    red_with_a_tone();
    std::exit(3);
}

int quick_exits3() {
    red_with_a_tone();
    std::quick_exit(3);
}

// A jump to nowhere: a crash the sanitizers do not catch before it happens, so that
// their builds see the same signal.
void (*volatile nowhere)() = nullptr;

int crashes() {
    red_with_a_tone();
    nowhere();
    return 0;
}

// The most memory the program has held (since it started: a count that includes the
// process it was forked from, as the resource usage does, would say more of the test
// than of the program).
long peak_memory_kb() {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    long kb = -1;
    char line[256];
    while (f && std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "VmHWM: %ld kB", &kb) == 1) break;
    if (f) std::fclose(f);
    return kb;
}

struct Program {
    const char* name;
    int (*run)();
};
const Program kPrograms[] = {{"picture", picture}, {"key", key}, {"late_key", late_key}, {"held", held},
                             {"pause", pause}, {"forever", forever},
                             {"tones", tones}, {"modes", modes}, {"sheet", sheet},
                             {"spine", spine}, {"returns3", returns3}, {"exits3", exits3}, {"quick_exits3", quick_exits3},
                             {"crashes", crashes}, {"stages", stages}, {"stretches", stretches}, {"checkpoints", checkpoints},
                             {"clicks", clicks}, {"motion", motion}};

}  // namespace

int main(int argc, char** argv) {
    // A program that takes a number of its own: it comes before the host's options.
    if (argc >= 3 && std::strcmp(argv[1], "checkpoints") == 0) {
        g_checkpoints = std::atoi(argv[2]);
        argv[2] = argv[1];
        --argc;
        ++argv;
    }
    if (argc >= 2)
        for (const Program& p : kPrograms)
            if (std::strcmp(argv[1], p.name) == 0) {
                const int status = gw::host::run(argc - 1, argv + 1, p.run);
                if (std::getenv("GW_PEAK_MEMORY")) std::printf("peak memory %ld kB\n", peak_memory_kb());
                return status;
            }
    std::fprintf(stderr, "usage: %s PROGRAM [host options] (see the source for the programs)\n", argv[0]);
    return 2;
}
