// Small programs for the tests of the front ends, run as processes: the first
// argument names the program, the rest go to the start-up as a program's own would.
//
//   picture   a fine pattern in many colours, then waits for a key
//   key       waits for a key and prints its buffer word (scan code, character)
//   late_key  pauses two seconds, then prints every key waiting in the buffer
//   pause     draws, then pauses two seconds
//   forever   draws, marks a checkpoint, then pauses for ever (until the window closes)
//   tones     261 Hz for 3 ticks, then 106, 203, 300, 397 Hz for a tick each
//   modes     the library's mode, mode 13h, then the text mode, a second each
//
// Each prints "ready" once its picture is drawn; virtual times on standard output are
// in nanoseconds.
#include <cinttypes>
#include <cstdio>
#include <cstring>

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
    delay_seconds(2);
    std::printf("keys");
    while (pc::bios_key_waiting()) std::printf(" %04X", pc::bios_read_key());
    std::printf("\n");
    return 0;
}

int pause() {
    video_mode();
    pattern();
    ready();
    delay_seconds(2);
    return 0;
}

int forever() {
    video_mode();
    pattern();
    gw_checkpoint("drawn");
    ready();
    for (;;) delay_seconds(1);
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

int modes() {
    video_mode();
    pattern();
    ready();
    delay_seconds(1);
    pc::bios_set_mode(0x13);
    for (int i = 0; i < 64000; i += 7) pc::video_write(std::uint16_t(i), std::uint8_t(i));
    delay_seconds(1);
    text_mode();
    delay_seconds(1);
    return 0;
}

struct Program {
    const char* name;
    int (*run)();
};
const Program kPrograms[] = {{"picture", picture}, {"key", key}, {"late_key", late_key},
                             {"pause", pause}, {"forever", forever},
                             {"tones", tones}, {"modes", modes}};

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2)
        for (const Program& p : kPrograms)
            if (std::strcmp(argv[1], p.name) == 0) return gw::host::run(argc - 1, argv + 1, p.run);
    std::fprintf(stderr, "usage: %s picture|key|late_key|pause|forever|tones|modes [host options]\n", argv[0]);
    return 2;
}
