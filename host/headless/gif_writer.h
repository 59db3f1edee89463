// GIF89a pieces, each appended to a byte buffer: the file's start (the screen, no
// global colour table, and the looping extension), one image of palette indices
// with its own colour table and delay, and the file's end. The image data is LZW of
// variable code width (up to 12 bits, a clear code when the table is full), as
// every GIF reader takes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace gw::host {

// The screen: width x height, repeating for ever.
void gif_begin(std::vector<std::uint8_t>& out, int width, int height);
void gif_end(std::vector<std::uint8_t>& out);

// Indices in rows of `stride` bytes, each shown as a square of `scale` x `scale`
// pixels: an image of (width * scale) x (height * scale).
struct GifIndices {
    const std::uint8_t* pixels = nullptr;
    std::ptrdiff_t stride = 0;
    int width = 0, height = 0, scale = 1;
};

// Bits an index needs for a table of `colours` entries (1 to 8; 1 for one colour).
int gif_table_bits(int colours);

// The LZW coder, with its table (2 MB) kept between images.
class GifLzw {
public:
    // The image data: the minimum code size, the codes in sub-blocks of at most 255
    // bytes, the empty block. `code_size` is 2 to 8; every index is below 1 << code_size.
    void encode(std::vector<std::uint8_t>& out, int code_size, const GifIndices& image);

private:
    std::vector<std::uint16_t> next_;  // (code << code_size | index) -> the longer string's code, 0 for none
    std::vector<std::uint8_t> codes_;  // the packed codes before they are cut into blocks
};

// One image: graphic control (the delay in hundredths of a second; the image is left in
// place for the next one to be drawn over), the descriptor at (x, y) on the screen, the
// local colour table (0x00RRGGBB, `colours` entries, padded with black to a power of
// two), the data.
struct GifImage {
    int x = 0, y = 0;
    GifIndices indices;
    const std::uint32_t* palette = nullptr;
    int colours = 1;
    int delay_cs = 0;
};
void gif_image(std::vector<std::uint8_t>& out, const GifImage& image, GifLzw& lzw);

}  // namespace gw::host
