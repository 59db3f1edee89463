// The VGA BIOS's data: the ROM character tables and the mode 13h start-up palette,
// generated at build time from platform/data.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pc::rom {

extern const std::uint8_t font_8x16[4096];       // 256 glyphs x 16 rows, bit 7 leftmost
extern const std::uint8_t font_8x8[2048];        // 256 glyphs x 8 rows
extern const std::uint8_t startup_palette[768];  // 256 x (red, green, blue), 6-bit
// The 9-dot text modes' replacements for some 8 x 16 glyphs: for each, its code and
// its 16 rows. The 8 x 16 table above stays as it is.
extern const std::uint8_t font_9x16_alternates[];
extern const std::size_t font_9x16_alternate_count;

}  // namespace pc::rom
