/*
 * Resizes a picture by nearest neighbour in integer arithmetic: an empty source gives black, equal
 * sizes a plain copy, and otherwise a column table worked out once serves each row.
 */
#include "picture.h"

#include <algorithm>
#include <cstring>

namespace gw::host {

void scale_nearest(const std::uint32_t* src, int sw, int sh, std::uint32_t* dst, int dw, int dh) {
    if (sw <= 0 || sh <= 0 || !src) {
        std::fill(dst, dst + std::size_t(dw) * dh, 0u);
        return;
    }
    if (sw == dw && sh == dh) {
        std::memcpy(dst, src, std::size_t(dw) * dh * 4);
        return;
    }
    // Destination pixel d takes source pixel floor((d + 1/2) * s / d_total): the one
    // under its centre.
    std::vector<int> xs(static_cast<std::size_t>(dw));
    // From 720 to 320 columns, x = 0 takes 720 / 640 = 1 and x = 319 takes 718.
    for (int x = 0; x < dw; ++x) xs[x] = int((2 * std::int64_t(x) + 1) * sw / (2 * std::int64_t(dw)));
    int previous = -1;
    for (int y = 0; y < dh; ++y) {
        const int sy = int((2 * std::int64_t(y) + 1) * sh / (2 * std::int64_t(dh)));
        std::uint32_t* row = dst + std::size_t(y) * dw;
        // From 200 to 240 rows, y = 2 and y = 3 both give 2. Starting at -1 keeps row 0 from
        // copying above dst.
        if (sy == previous) {
            std::memcpy(row, row - dw, std::size_t(dw) * 4);
            continue;
        }
        const std::uint32_t* in = src + std::size_t(sy) * sw;
        for (int x = 0; x < dw; ++x) row[x] = in[xs[x]];
        previous = sy;
    }
}

}  // namespace gw::host
