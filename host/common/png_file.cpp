#include "png_file.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace gw::host {

namespace {

// libpng says nothing itself: a failure comes back as one reason, the system's for a
// write that failed ("No space left on device"), else libpng's own words.
struct Writer {
    FILE* file = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    int write_errno = 0;
    std::string message;
    ~Writer() {
        if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
        if (file) std::fclose(file);
    }
    std::string reason() const { return write_errno ? std::strerror(write_errno) : message; }
};

void on_error(png_structp png, png_const_charp message) {
    auto* w = static_cast<Writer*>(png_get_error_ptr(png));
    if (w->message.empty()) w->message = message ? message : "cannot write the PNG";
    png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp) {}

void on_write(png_structp png, png_bytep data, png_size_t n) {
    auto* w = static_cast<Writer*>(png_get_io_ptr(png));
    if (std::fwrite(data, 1, n, w->file) != n) {
        w->write_errno = errno ? errno : EIO;
        png_error(png, "write error");
    }
}

void on_flush(png_structp png) {
    auto* w = static_cast<Writer*>(png_get_io_ptr(png));
    if (std::fflush(w->file) != 0) {
        w->write_errno = errno ? errno : EIO;
        png_error(png, "write error");
    }
}

template <typename Fill>
bool write_png(const std::string& path, int width, int height, int color_type,
               const std::array<std::uint8_t, 768>* palette, Fill fill, std::string& error) {
    Writer w;
    w.file = std::fopen(path.c_str(), "wb");
    if (!w.file) {
        error = std::strerror(errno);
        return false;
    }
    w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &w, on_error, on_warning);
    if (!w.png) {
        error = "cannot start the PNG writer";
        return false;
    }
    w.info = png_create_info_struct(w.png);
    const int channels = color_type == PNG_COLOR_TYPE_RGB ? 3 : 1;
    std::vector<png_byte> row(std::size_t(width) * channels);
    if (!w.info || setjmp(png_jmpbuf(w.png))) {
        error = w.reason();
        return false;
    }
    png_set_write_fn(w.png, &w, on_write, on_flush);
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
    const bool flushed = std::fflush(w.file) == 0 && !std::ferror(w.file);
    const int flush_errno = errno;
    const bool closed = std::fclose(w.file) == 0;
    w.file = nullptr;
    if (!flushed || !closed) {
        error = std::strerror(!flushed ? flush_errno : errno);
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
