// _put_row: a row of pixels from a buffer onto the draw page. Map Mask carries the
// plane bit in both halves (11h, 22h, 44h, 88h): rotating it left selects the next
// plane, and its return to 11h says the next 4-pixel group has begun.
#include <algorithm>

#include "display/display.h"

extern "C" void _put_row(int16_t x, int16_t y, int16_t count, const uint8_t* buf) {
    using namespace gw;
    if (y < 0 || y > 239 || count <= 0) return;
    const bool transparent = _trans_on == 1;
    const uint8_t skip = _transparent_color;
    const uint16_t offset = pixel_offset(x, y);
    const unsigned plane = pixel_plane(x);
    // Position i lies in plane (plane + i) mod 4, the offset advancing as the mask
    // comes back round to 11h.
    const auto offset_of = [&](int i) { return uint16_t(offset + ((plane + unsigned(i)) >> 2)); };
    const auto mask_of = [&](int i) { return uint8_t(0x11u << ((plane + unsigned(i)) & 3)); };
    const auto written = [&](int i) { return x + i >= 0 && x + i <= 319 && !(transparent && buf[i] == skip); };
    // Position 0: Map Mask with its index, then the byte, as one row run when the row
    // lies wholly on the page, as rows mostly do.
    if (x >= 0 && x + count - 1 <= 319)
        return pc::video_put_row(offset, mask_of(0), uint32_t(count), buf, transparent, skip, true);
    pc::outpw(kSeqIndex, uint16_t(mask_of(0) << 8 | kMapMask));
    if (written(0)) pc::video_write(offset, buf[0]);
    // Each later position: Map Mask through the data port, then the byte if the
    // position is on the page and the byte is not the transparent colour. Those on
    // the page, positions first to last, are one run along the row.
    const int first = std::max(1, -int(x)), last = std::min(int(count) - 1, 319 - int(x));
    for (int i = 1; i < std::min(first, int(count)); ++i) pc::outp(kSeqData, mask_of(i));
    if (first <= last)
        pc::video_put_row(offset_of(first), mask_of(first), uint32_t(last - first + 1), buf + first, transparent, skip);
    for (int i = std::max(first, last + 1); i < count; ++i) pc::outp(kSeqData, mask_of(i));
}

void gw::put_rows(int16_t x, int y, int16_t count, int rows, const uint8_t* buf, long stride) {
    if (count <= 0) return;
    // The rows on the page; those above or below it do nothing.
    const int top = std::max(0, -y), bottom = std::min(rows - 1, 239 - y);
    if (top > bottom) return;
    // Each row's positions on the page, first to last; every position's mask goes out.
    const int first = std::clamp(-int(x), 0, int(count)), last = std::min(int(count) - 1, 319 - int(x));
    const int visible = last >= first ? last - first + 1 : 0;
    pc::video_put_rows(pixel_offset(x, int16_t(y + top)), plane_mask(x), uint32_t(count), uint32_t(first),
                       uint32_t(visible), uint32_t(bottom - top + 1), 80, buf + top * stride, std::size_t(stride),
                       _trans_on == 1, _transparent_color);
}
