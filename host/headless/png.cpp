#include "png.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace gw::host {

namespace {

struct Writer {
    FILE* file = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~Writer() {
        if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
        if (file) std::fclose(file);
    }
};

template <typename Fill>
bool write_png(const std::string& path, int width, int height, int color_type,
               const std::array<std::uint8_t, 768>* palette, Fill fill, std::string& error) {
    Writer w;
    w.file = std::fopen(path.c_str(), "wb");
    if (!w.file) {
        error = std::strerror(errno);
        return false;
    }
    w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!w.png) {
        error = "cannot start the PNG writer";
        return false;
    }
    w.info = png_create_info_struct(w.png);
    const int channels = color_type == PNG_COLOR_TYPE_RGB ? 3 : 1;
    std::vector<png_byte> row(std::size_t(width) * channels);
    if (!w.info || setjmp(png_jmpbuf(w.png))) {
        error = "cannot write the PNG";
        return false;
    }
    png_init_io(w.png, w.file);
    png_set_IHDR(w.png, w.info, png_uint_32(width), png_uint_32(height), 8, color_type,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color entries[256];
    if (palette) {
        for (int i = 0; i < 256; ++i)
            entries[i] = {(*palette)[3 * i], (*palette)[3 * i + 1], (*palette)[3 * i + 2]};
        png_set_PLTE(w.png, w.info, entries, 256);
    }
    png_write_info(w.png, w.info);
    for (int y = 0; y < height; ++y) {
        fill(y, row.data());
        png_write_row(w.png, row.data());
    }
    png_write_end(w.png, w.info);
    if (std::fflush(w.file) != 0 || std::ferror(w.file)) {
        error = std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace

bool write_png_rgb(const std::string& path, int width, int height, const std::uint32_t* pixels,
                   std::string& error) {
    return write_png_rgb_rows(
        path, width, height, [&](int y) { return pixels + std::size_t(y) * width; }, error);
}

bool write_png_rgb_rows(const std::string& path, int width, int height,
                        const std::function<const std::uint32_t*(int y)>& source, std::string& error) {
    return write_png(
        path, width, height, PNG_COLOR_TYPE_RGB, nullptr,
        [&](int y, png_byte* row) {
            const std::uint32_t* src = source(y);
            for (int x = 0; x < width; ++x) {
                row[3 * x] = png_byte(src[x] >> 16);
                row[3 * x + 1] = png_byte(src[x] >> 8);
                row[3 * x + 2] = png_byte(src[x]);
            }
        },
        error);
}

bool write_png_indexed(const std::string& path, int width, int height, const std::uint8_t* pixels,
                       const std::array<std::uint8_t, 768>& palette, std::string& error) {
    return write_png(
        path, width, height, PNG_COLOR_TYPE_PALETTE, &palette,
        [&](int y, png_byte* row) { std::memcpy(row, pixels + std::size_t(y) * width, std::size_t(width)); },
        error);
}

}  // namespace gw::host
