// PNG files read back: as stored (a dump's pages are indexed pictures), or as RGB for
// comparing what was shown; and pictures compared.
#pragma once

#include <png.h>

#include <array>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <utility>
#include <vector>

#include "files.h"

namespace gwtest {

// A PNG file as stored, each sample a byte (pictures of fewer bits a pixel unpacked):
// for an indexed picture one index a pixel and the palette, for an RGB one three bytes.
struct Png {
    int width = 0, height = 0, color_type = -1, bit_depth = 0;
    std::vector<std::uint8_t> samples;
    std::vector<std::array<std::uint8_t, 3>> palette;
};

inline Png read_png(const fs::path& path) {
    Png out;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return out;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(f);
        return Png{};
    }
    png_init_io(png, f);
    png_read_png(png, info, PNG_TRANSFORM_PACKING, nullptr);
    out.width = int(png_get_image_width(png, info));
    out.height = int(png_get_image_height(png, info));
    out.color_type = png_get_color_type(png, info);
    out.bit_depth = png_get_bit_depth(png, info);
    const std::size_t stride = png_get_rowbytes(png, info);
    png_bytepp rows = png_get_rows(png, info);
    for (int y = 0; y < out.height; ++y) out.samples.insert(out.samples.end(), rows[y], rows[y] + stride);
    png_colorp pal = nullptr;
    int n = 0;
    if (png_get_PLTE(png, info, &pal, &n))
        for (int i = 0; i < n; ++i) out.palette.push_back({pal[i].red, pal[i].green, pal[i].blue});
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return out;
}

// A page of a dump: 320 x 240 palette indices; empty when the file is not that.
using Page = std::vector<std::uint8_t>;
inline Page read_page(const fs::path& path) {
    Png p = read_png(path);
    if (p.width != 320 || p.height != 240 || p.color_type != PNG_COLOR_TYPE_PALETTE) return {};
    return std::move(p.samples);
}

// An RGB picture, 8 bits a channel.
struct Rgb {
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;  // width * height * 3
    std::uint32_t at(int x, int y) const {
        const std::uint8_t* p = &pixels[(std::size_t(y) * width + x) * 3];
        return std::uint32_t(p[0] << 16 | p[1] << 8 | p[2]);
    }
};

inline Rgb read_rgb_png(const fs::path& path) {
    Rgb img;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return img;
    image.format = PNG_FORMAT_RGB;
    img.pixels.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, img.pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return Rgb{};
    }
    img.width = int(image.width);
    img.height = int(image.height);
    return img;
}

// `small` shown n times as large, nearest neighbour.
inline Rgb magnified(const Rgb& small, int n) {
    Rgb big;
    big.width = small.width * n;
    big.height = small.height * n;
    big.pixels.resize(std::size_t(big.width) * big.height * 3);
    for (int y = 0; y < big.height; ++y)
        for (int x = 0; x < big.width; ++x)
            for (int c = 0; c < 3; ++c)
                big.pixels[(std::size_t(y) * big.width + x) * 3 + c] =
                    small.pixels[(std::size_t(y / n) * small.width + x / n) * 3 + c];
    return big;
}

// Pixels that differ between two pictures of one size; -1 when the sizes differ.
inline long differing_pixels(const Rgb& a, const Rgb& b) {
    if (a.width != b.width || a.height != b.height || a.pixels.empty()) return -1;
    long n = 0;
    for (std::size_t i = 0; i < a.pixels.size(); i += 3)
        n += a.pixels[i] != b.pixels[i] || a.pixels[i + 1] != b.pixels[i + 1] || a.pixels[i + 2] != b.pixels[i + 2];
    return n;
}

}  // namespace gwtest
