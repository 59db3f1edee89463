#include "png_file.h"

#include <png.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace gw::host {

namespace {

bool g_choose_filters = true;
bool choosing_filters() { return g_choose_filters; }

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

// The filter libpng picks for a row of bytes when every filter may be used, its
// choice for 8-bit true colour: of None, Sub, Up, Average and Paeth, the one whose
// filtered bytes, each counted as its distance from zero taken as a signed byte, sum
// least; the earlier on a tie. `prev` is the row above (zeros above the first), `bpp`
// the bytes a pixel. Worked out here in one pass, and libpng told to use it alone, the
// file is byte for byte the one libpng's own search gives, which tries each filter
// over the row in turn.
// The five sums of best_filter over bytes from..n - 1 of the row, one byte at a time.
template <int Bpp>
void filter_sums(const png_byte* row, const png_byte* prev, std::size_t from, std::size_t n, std::size_t sums[5]) {
    auto cost = [](unsigned v) { v &= 0xFF; return v < 128 ? v : 256 - v; };
    for (std::size_t i = from; i < n; ++i) {
        const int x = row[i], b = prev[i];
        const int a = i >= Bpp ? row[i - Bpp] : 0, c = i >= Bpp ? prev[i - Bpp] : 0;
        const int p = b - c, q = a - c;
        const int pa = p < 0 ? -p : p, pb = q < 0 ? -q : q, pc = p + q < 0 ? -(p + q) : p + q;
        const int paeth = (pa <= pb && pa <= pc) ? a : (pb <= pc) ? b : c;
        sums[0] += cost(unsigned(x));
        sums[1] += cost(unsigned(x - a));
        sums[2] += cost(unsigned(x - b));
        sums[3] += cost(unsigned(x - ((a + b) >> 1)));
        sums[4] += cost(unsigned(x - paeth));
    }
}

#if defined(__SSE2__)
// The Paeth predictor of eight pixels' bytes, widened to 16 bits.
__m128i paeth8(__m128i a, __m128i b, __m128i c) {
    const __m128i zero = _mm_setzero_si128();
    auto abs16 = [&](__m128i v) { return _mm_max_epi16(v, _mm_sub_epi16(zero, v)); };
    const __m128i p = _mm_sub_epi16(b, c), q = _mm_sub_epi16(a, c);
    const __m128i pa = abs16(p), pb = abs16(q), pc = abs16(_mm_add_epi16(p, q));
    // a where pa <= pb and pa <= pc; else b where pb <= pc; else c.
    const __m128i take_a = _mm_andnot_si128(_mm_or_si128(_mm_cmpgt_epi16(pa, pb), _mm_cmpgt_epi16(pa, pc)),
                                            _mm_set1_epi16(-1));
    const __m128i take_b = _mm_andnot_si128(_mm_cmpgt_epi16(pb, pc), _mm_set1_epi16(-1));
    const __m128i b_or_c = _mm_or_si128(_mm_and_si128(take_b, b), _mm_andnot_si128(take_b, c));
    return _mm_or_si128(_mm_and_si128(take_a, a), _mm_andnot_si128(take_a, b_or_c));
}
#endif

// The filter libpng picks for a row of bytes when every filter may be used, its
// choice for 8-bit true colour: of None, Sub, Up, Average and Paeth, the one whose
// filtered bytes, each counted as its distance from zero taken as a signed byte, sum
// least; the earlier on a tie. `prev` is the row above (zeros above the first), `bpp`
// the bytes a pixel. Worked out here in one pass, and libpng told to use it alone, the
// file is byte for byte the one libpng's own search gives, which tries each filter
// over the row in turn.
template <int Bpp>
int best_filter(const png_byte* row, const png_byte* prev, std::size_t n) {
    std::size_t sums[5] = {};
    std::size_t i = std::min<std::size_t>(n, 16);
    filter_sums<Bpp>(row, prev, 0, i, sums);
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128(), one = _mm_set1_epi8(1);
    __m128i acc[5] = {zero, zero, zero, zero, zero};
    auto add = [&](int f, __m128i v) {  // the costs min(v, -v) of sixteen bytes, summed
        acc[f] = _mm_add_epi64(acc[f], _mm_sad_epu8(_mm_min_epu8(v, _mm_sub_epi8(zero, v)), zero));
    };
    auto load = [](const png_byte* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
    for (; i + 16 <= n; i += 16) {
        const __m128i x = load(row + i), a = load(row + i - Bpp), b = load(prev + i), c = load(prev + i - Bpp);
        add(0, x);
        add(1, _mm_sub_epi8(x, a));
        add(2, _mm_sub_epi8(x, b));
        const __m128i avg = _mm_sub_epi8(_mm_avg_epu8(a, b), _mm_and_si128(_mm_xor_si128(a, b), one));
        add(3, _mm_sub_epi8(x, avg));
        const __m128i lo = paeth8(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero), _mm_unpacklo_epi8(c, zero));
        const __m128i hi = paeth8(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero), _mm_unpackhi_epi8(c, zero));
        add(4, _mm_sub_epi8(x, _mm_packus_epi16(lo, hi)));
    }
    for (int f = 0; f < 5; ++f) {
        std::uint64_t halves[2];
        _mm_storeu_si128(reinterpret_cast<__m128i*>(halves), acc[f]);
        sums[f] += std::size_t(halves[0] + halves[1]);
    }
#endif
    filter_sums<Bpp>(row, prev, i, n, sums);
    int best = 0;
    for (int f = 1; f < 5; ++f)
        if (sums[f] < sums[best]) best = f;
    return best;
}

constexpr int kFilterBits[5] = {PNG_FILTER_NONE, PNG_FILTER_SUB, PNG_FILTER_UP, PNG_FILTER_AVG, PNG_FILTER_PAETH};

template <typename Fill>
bool write_png(const std::string& path, int width, int height, int color_type,
               const std::array<std::uint8_t, 768>* palette, Fill fill, std::string& error) {
    const bool choose_filters = choosing_filters();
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
    // True colour: every filter, libpng's default, which it searches itself for the
    // first row (the one that starts the image, and its compression, with all of them
    // open); each later row is told the filter that search would pick.
    const bool choose = color_type == PNG_COLOR_TYPE_RGB && choose_filters && width > 1 && height > 1;
    std::vector<png_byte> above(choose ? row.size() : 0, 0);
    if (choose) png_set_filter(w.png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
    png_color entries[256];
    if (palette) {
        for (int i = 0; i < 256; ++i)
            entries[i] = {(*palette)[3 * i], (*palette)[3 * i + 1], (*palette)[3 * i + 2]};
        png_set_PLTE(w.png, w.info, entries, 256);
    }
    png_write_info(w.png, w.info);
    for (int y = 0; y < height; ++y) {
        fill(y, row.data());
        if (choose) {
            if (y > 0)
                png_set_filter(w.png, PNG_FILTER_TYPE_BASE,
                               kFilterBits[best_filter<3>(row.data(), above.data(), row.size())]);
            std::memcpy(above.data(), row.data(), row.size());
        }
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

void png_choose_filters(bool on) { g_choose_filters = on; }

}  // namespace gw::host
