// The machine-speed model: what each kind of access to the hardware costs in virtual
// time. The library's own arithmetic between accesses is free; its cost is folded into
// the access costs, which are set so that the usual pixel loops run about as fast as
// on the reference machine, a 486DX2-66 with a local-bus VGA card:
//
//   port access (IN, OUT, 8 or 16 bits)     400 ns
//   video memory read or write              200 ns
//   BIOS / DOS / driver services            per service, see Costs below
//
// So `point` (one port write, one memory write) takes 0.6 us, `cls` about 46 ms.
// A speed factor divides every cost (2.0 is a machine twice as fast); the display's
// timing and the BIOS tick do not depend on it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace pc {

struct Costs {
    std::uint32_t io = 400;
    std::uint32_t vmem = 200;
    std::uint32_t set_mode = 15'000'000;  // int 10h AH=00h: the BIOS reprograms and clears
    std::uint32_t dac_call = 4'000;       // int 10h AX=10xxh, fixed part
    std::uint32_t dac_entry = 1'500;      // ... and per DAC entry moved (three port accesses)
    std::uint32_t font_info = 3'000;      // int 10h AX=1130h
    std::uint32_t ticks = 2'500;          // int 1Ah AH=00h
    std::uint32_t keyboard = 2'500;       // int 16h
    std::uint32_t dos_call = 5'000;       // int 21h
    std::uint32_t mouse_call = 20'000;    // int 33h, most functions
    std::uint32_t mouse_reset = 2'000'000;  // int 33h AX=0000h resets the mouse hardware
    std::uint32_t cli_sti = 20;

    // Every cost divided by `factor` (at least 1 ns each, so that time always moves).
    static Costs for_speed(double factor);
};

struct Speed {
    double factor = 1.0;
    std::string name = "486";
};

// "386" (a 386DX-40 with an ISA card, 0.4), "486" (1), "pentium" (a Pentium-100 with
// a PCI card, 2.5), or a positive factor such as "3" or "0.5". nullopt when malformed.
std::optional<Speed> parse_speed(const std::string& text);

}  // namespace pc
