#include "contact_sheet.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "messages.h"
#include "png.h"
#include "rom_tables.h"

namespace gw::host {

namespace {

void draw_text(std::vector<std::uint32_t>& px, int width, int x, int y, const std::string& text,
               std::uint32_t ink) {
    for (unsigned char c : text) {
        const std::uint8_t* glyph = pc::rom::font_8x8 + 8 * c;
        for (int r = 0; r < 8; ++r)
            for (int b = 0; b < 8; ++b)
                if (glyph[r] & (0x80 >> b)) px[std::size_t(y + r) * width + x + b] = ink;
        x += 8;
    }
}

}  // namespace

std::string ContactSheet::label(int number, const std::string& name) {
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "%02d ", number);
    std::string s = prefix;
    for (unsigned char c : name) s += (c >= 32 && c < 127) ? char(c) : '?';
    const std::size_t room = kCellWidth / 8;
    if (s.size() > room) s = s.substr(0, room - 1) + "~";
    return s;
}

bool ContactSheet::prepare() {
    std::string error;
    if (out_.open(error)) return true;
    say("--contact-sheet: " + error);
    return false;
}

void ContactSheet::checkpoint(const std::string& name) {
    Cell c;
    c.label = label(int(cells_.size()) + 1, name);
    c.pixels.assign(shown_.data(), shown_.data() + std::size_t(kCellWidth) * kCellHeight);
    cells_.push_back(std::move(c));
}

void ContactSheet::compose(int& width, int& height, std::vector<std::uint32_t>& px) const {
    const int n = std::max(1, int(cells_.size()));
    const int columns = std::min(n, kColumns);
    const int rows = (n + columns - 1) / columns;
    const int pitch_x = kCellWidth + kMargin, pitch_y = kCellHeight + kLabelHeight + kMargin;
    width = kMargin + columns * pitch_x;
    height = kMargin + rows * pitch_y;
    px.assign(std::size_t(width) * height, kBackground);
    for (std::size_t i = 0; i < cells_.size(); ++i) {
        const int x0 = kMargin + int(i % columns) * pitch_x;
        const int y0 = kMargin + int(i / columns) * pitch_y;
        for (int y = 0; y < kCellHeight; ++y)
            std::memcpy(&px[std::size_t(y0 + y) * width + x0], &cells_[i].pixels[std::size_t(y) * kCellWidth],
                        kCellWidth * 4);
        draw_text(px, width, x0, y0 + kCellHeight + (kLabelHeight - 8) / 2, cells_[i].label, kInk);
    }
}

bool ContactSheet::finish() {
    int w = 0, h = 0;
    std::vector<std::uint32_t> px;
    compose(w, h, px);
    std::string error;
    if (!write_png_rgb(out_.writing(), w, h, px.data(), error)) {
        error = path_ + ": " + error;
    } else if (out_.commit(error)) {
        return true;
    }
    out_.discard();
    say("--contact-sheet: " + error);
    return false;
}

}  // namespace gw::host
