// A plain true-colour canvas for the inspector, with the few things it draws: filled
// and outlined rectangles and text in the VGA ROM's own 8 x 8 and 8 x 16 characters.
// Everything is clipped to the canvas, so a caller never has to.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace gw::host {

enum class Glyphs { small, tall };  // 8 x 8 and 8 x 16 cells

class Canvas {
public:
    Canvas(int width, int height) : width_(width), height_(height), pixels_(std::size_t(width) * height, 0) {}

    int width() const { return width_; }
    int height() const { return height_; }
    const std::uint32_t* data() const { return pixels_.data(); }
    std::uint32_t* row(int y) { return pixels_.data() + std::size_t(y) * width_; }
    const std::uint32_t* row(int y) const { return pixels_.data() + std::size_t(y) * width_; }
    std::uint32_t at(int x, int y) const { return pixels_[std::size_t(y) * width_ + x]; }

    void clear(std::uint32_t colour);
    void fill(int x, int y, int w, int h, std::uint32_t colour);
    void outline(int x, int y, int w, int h, std::uint32_t colour);
    // Text from (x, y), its cell's top left; characters are the code page's bytes.
    // Only the set pixels are drawn. Returns the x after the last character.
    int text(int x, int y, std::string_view s, std::uint32_t colour, Glyphs g = Glyphs::small);
    static constexpr int glyph_width = 8;
    static int glyph_height(Glyphs g) { return g == Glyphs::small ? 8 : 16; }

private:
    int width_, height_;
    std::vector<std::uint32_t> pixels_;
};

}  // namespace gw::host
