// Pictures of any frame size brought to one size: the adapter hands over 320 x 240 in
// the library's mode, 320 x 200 in mode 13h and 720 x 400 in text mode, and each fills
// the same 4:3 area of the screen, as on a monitor.
#pragma once

#include <cstdint>
#include <vector>

namespace gw::host {

// Nearest neighbour from `src` (sw x sh) to `dst` (dw x dh), both 0x00RRGGBB.
void scale_nearest(const std::uint32_t* src, int sw, int sh, std::uint32_t* dst, int dw, int dh);

// The last frame shown, kept at a fixed size (black until a frame comes).
class HeldPicture {
public:
    HeldPicture(int width, int height)
        : width_(width), height_(height), pixels_(std::size_t(width) * height, 0) {}
    void take(const std::uint32_t* src, int sw, int sh) {
        scale_nearest(src, sw, sh, pixels_.data(), width_, height_);
    }
    int width() const { return width_; }
    int height() const { return height_; }
    const std::uint32_t* data() const { return pixels_.data(); }

private:
    int width_, height_;
    std::vector<std::uint32_t> pixels_;
};

}  // namespace gw::host
