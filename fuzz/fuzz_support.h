// Shared by the fuzz targets: one PC in the library's mode for the whole process, the
// library's state put back cheaply before every input, and a watch on the video memory
// outside the page a target draws on.
//
// Setting the mode for every input (a BIOS mode set, 64 KiB cleared through the
// window, a wait of five ticks) cost more than most inputs do. The mode is set once;
// before each input the library's state is put back to what video_mode leaves and the
// adapter's plane-select registers to fixed values, so that no input depends on the
// ones before it. The readers read the input from memory (gw::ByteSource); the public
// calls read files through the same code.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "internal.h"
#include "machine.h"

// The targets' own checking, which the fuzzer need not trace and the sanitizers need
// not watch: it reads only what the model holds.
#if defined(__clang__)
#define GWFUZZ_UNTRACED [[gnu::flatten]] __attribute__((no_sanitize("coverage", "address", "undefined")))
#else
#define GWFUZZ_UNTRACED
#endif

namespace gwfuzz {

// A byte of the video memory outside the watched page: set once, never to change.
inline std::uint32_t marker(std::uint32_t offset) { return (offset * 2654435761u) ^ 0x5A5A5A5Au; }

inline bool outside(std::uint32_t offset, int page) {
    return offset < gw::kPageBase[page] || offset >= std::uint32_t(gw::kPageBase[page]) + gw::kPageBytes;
}

// The PC, switched on and in the library's mode on the first call. The video memory
// outside `page` is filled with markers that check_outside then expects.
inline pc::Machine& machine(int page, pc::MouseSetup mouse = pc::MouseSetup::none) {
    static std::unique_ptr<pc::Machine> m;
    if (!m) {
        pc::MachineConfig c;
        c.mouse = mouse;
        m = std::make_unique<pc::Machine>(c);
        _gw_reset_state();
        video_mode();
        for (int p = 0; p < 4; ++p) {
            pc::outpw(gw::kSeqIndex, std::uint16_t((1u << p) << 8 | gw::kMapMask));
            for (std::uint32_t o = 0; o < 0x10000; ++o)
                if (outside(o, page)) pc::video_write(std::uint16_t(o), std::uint8_t(marker(o) >> (8 * p)));
        }
    }
    return *m;
}

// The library's state as video_mode leaves it, without setting the mode again; the
// registers the pixel routines select, to the same values every time.
inline void fresh_state() {
    _gw_reset_state();
    _draw_page = 0;
    _video_error = 0;
    _transparent_color = 0;
    _trans_on = 1;
    set_current_font(0);
    set_text_color(15, 0);
    set_text_justify(0);
    set_text_alignment(0);
    free_image_space();
    pc::outpw(gw::kGcIndex, 0x0004);  // Read Map Select: plane 0
    pc::outpw(gw::kGcIndex, 0xFF08);  // Bit Mask: plain writes; index 8 selected
    pc::outpw(gw::kSeqIndex, 0x0F02);  // Map Mask: all planes; index 2 selected
}

// Traps unless the video memory outside `page` holds its markers: nothing a target does
// may write past the page it draws on. Untraced: the fuzzer would learn nothing from
// its compares, which would cost more than most inputs' own work.
GWFUZZ_UNTRACED inline void check_outside(pc::Machine& m, int page) {
    const pc::Vga& vga = m.vga();
    for (std::uint32_t o = 0; o < 0x10000; ++o)
        if (outside(o, page) && vga.plane_word(std::uint16_t(o)) != marker(o)) __builtin_trap();
}

}  // namespace gwfuzz
