// The machine-speed model: what each kind of access to the hardware costs in virtual
// time. The library's own arithmetic between accesses is free; its cost is folded into
// the access costs, which are set so that the usual pixel loops run about as fast as
// on the reference machine, a 486DX2-66 with a local-bus VGA card:
//
//   port access (IN, OUT, 8 or 16 bits)     400 ns
//   video memory read or write              200 ns
//   conventional memory, a byte              60 ns (a program's own peeks and pokes)
//   BIOS / DOS / driver services            per service, see Costs below
//
// So `point` (one port write, one memory write) takes 0.6 us, `cls` about 46 ms.
// A speed factor divides every cost (2.0 is a machine twice as fast); the display's
// timing and the BIOS tick do not depend on it.
//
// The factors the model represents run from 0.01 to 20. At 0.01, about the original
// PC (a hundredth of the 486), a mode set costs 1.5 s and a port access 40 us: still
// shorter than a vertical retrace (64 us), so a loop reading Input Status 1 sees every
// retrace and every wait for one ends; much slower, reads could step over the retrace
// time after time and such a wait would never end. At 20 the cheapest cost, CLI or
// STI, is 1 ns, the clock's resolution: a faster machine could not be told from this
// one, as its costs would have to be clamped. Costs are 64 bits wide and never wrap.
#pragma once

#include <cstdint>
#include <string>

namespace pc {

inline constexpr double kSlowestSpeed = 0.01;
inline constexpr double kFastestSpeed = 20;

struct Costs {
    std::uint64_t io = 400;
    std::uint64_t vmem = 200;
    std::uint64_t set_mode = 15'000'000;  // int 10h AH=00h: the BIOS reprograms and clears
    std::uint64_t dac_call = 4'000;       // int 10h AX=10xxh, fixed part
    std::uint64_t dac_entry = 1'500;      // ... and per DAC entry moved (three port accesses)
    std::uint64_t font_info = 3'000;      // int 10h AX=1130h
    std::uint64_t ticks = 2'500;          // int 1Ah AH=00h
    std::uint64_t keyboard = 2'500;       // int 16h
    std::uint64_t dos_call = 5'000;       // int 21h
    std::uint64_t mouse_call = 20'000;    // int 33h, most functions
    std::uint64_t mouse_reset = 2'000'000;  // int 33h AX=0000h resets the mouse hardware
    std::uint64_t cli_sti = 20;
    std::uint64_t memory = 60;            // a byte of conventional memory read or written

    // Every field, for what treats them all alike.
    static constexpr std::uint64_t Costs::*kFields[] = {
        &Costs::io,       &Costs::vmem,       &Costs::set_mode,   &Costs::dac_call,
        &Costs::dac_entry, &Costs::font_info, &Costs::ticks,      &Costs::keyboard,
        &Costs::dos_call, &Costs::mouse_call, &Costs::mouse_reset, &Costs::cli_sti,
        &Costs::memory};

    // Every cost divided by `factor`, rounded to the nanosecond. A factor outside
    // kSlowestSpeed to kFastestSpeed is held to that range.
    static Costs for_speed(double factor);
};

// A machine's speed: its factor, and the name it was given by (a machine's, such as
// "386", or the factor as written).
struct Speed {
    double factor = 1.0;
    std::string name = "486";
};

}  // namespace pc
