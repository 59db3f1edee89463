// PNG files through libpng: true-colour frames and indexed pages with their palette.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace gw::host {

// `pixels` is width * height of 0x00RRGGBB. False, with the reason in `error`, when the
// file cannot be written.
bool write_png_rgb(const std::string& path, int width, int height, const std::uint32_t* pixels,
                   std::string& error);

// The same, a row at a time: `row(y)` gives row y's width pixels, valid until the next call.
bool write_png_rgb_rows(const std::string& path, int width, int height,
                        const std::function<const std::uint32_t*(int y)>& row, std::string& error);

// `pixels` is width * height palette indices; `palette` 256 x RGB, 8 bits each.
bool write_png_indexed(const std::string& path, int width, int height, const std::uint8_t* pixels,
                       const std::array<std::uint8_t, 768>& palette, std::string& error);

// True-colour rows are filtered as libpng's own search would filter them, the filter
// of each worked out here (the file is the same, made in a fraction of the time); off,
// libpng searches itself. For the test that compares the two.
void png_choose_filters(bool on);

}  // namespace gw::host
