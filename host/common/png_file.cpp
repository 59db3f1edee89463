#include "png_file.h"

#include <png.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <zlib.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <bit>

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

// The libpng calls, between the jump point and the image's end: a failure jumps back
// here, so this frame owns nothing that a skipped destructor would leave behind (the
// rows are the caller's; `fill` returns before libpng is called again). False, with
// the reason in `w`, when it fails.
template <typename Fill>
[[gnu::noinline]] bool write_image(Writer& w, int width, int height, int color_type,
                                   const std::array<std::uint8_t, 768>* palette, const Fill& fill, png_byte* row,
                                   png_byte* above, std::size_t row_bytes) {
    if (setjmp(png_jmpbuf(w.png))) return false;
    png_set_write_fn(w.png, &w, on_write, on_flush);
    png_set_IHDR(w.png, w.info, png_uint_32(width), png_uint_32(height), 8, color_type,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (above) png_set_filter(w.png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
    png_color entries[256];
    if (palette) {
        for (int i = 0; i < 256; ++i)
            entries[i] = {(*palette)[3 * i], (*palette)[3 * i + 1], (*palette)[3 * i + 2]};
        png_set_PLTE(w.png, w.info, entries, 256);
    }
    png_write_info(w.png, w.info);
    for (int y = 0; y < height; ++y) {
        fill(y, row);
        if (above) {
            if (y > 0)
                png_set_filter(w.png, PNG_FILTER_TYPE_BASE, kFilterBits[best_filter<3>(row, above, row_bytes)]);
            std::memcpy(above, row, row_bytes);
        }
        png_write_row(w.png, row);
    }
    png_write_end(w.png, w.info);
    return true;
}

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
    // True colour: every filter, libpng's default, which it searches itself for the
    // first row (the one that starts the image, and its compression, with all of them
    // open); each later row is told the filter that search would pick.
    const bool choose = color_type == PNG_COLOR_TYPE_RGB && choose_filters && width > 1 && height > 1;
    std::vector<png_byte> above(choose ? row.size() : 0, 0);
    if (!w.info ||
        !write_image(w, width, height, color_type, palette, fill, row.data(), choose ? above.data() : nullptr, row.size())) {
        error = w.reason();
        return false;
    }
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

// ------------------------------------------------------------- pieces

namespace {

constexpr std::size_t kWindow = 32768;  // deflate's window: what a piece is primed with

// Bytes from .. to - 1 of row `row` (3 bytes a pixel) under filter F against `prev`,
// into o[from .. to - 1].
template <int F>
void filter_bytes(const png_byte* row, const png_byte* prev, std::size_t from, std::size_t to, png_byte* o) {
    constexpr std::size_t bpp = 3;
    for (std::size_t i = from; i < to; ++i) {
        const int x = row[i], b = prev[i];
        const int a = i >= bpp ? row[i - bpp] : 0, c = i >= bpp ? prev[i - bpp] : 0;
        int predicted = 0;
        if constexpr (F == 1) predicted = a;
        if constexpr (F == 2) predicted = b;
        if constexpr (F == 3) predicted = (a + b) >> 1;
        if constexpr (F == 4) {
            const int p = b - c, q = a - c;
            const int pa = p < 0 ? -p : p, pb = q < 0 ? -q : q, pc = p + q < 0 ? -(p + q) : p + q;
            predicted = (pa <= pb && pa <= pc) ? a : (pb <= pc) ? b : c;
        }
        o[i] = png_byte(x - predicted);
    }
}

// Row `row` of n bytes, 3 a pixel, under filter F against `prev`, into out[0..n]: the
// filter type's byte, then the bytes (sixteen at a time past the first pixel where the
// machine can, as best_filter works them out).
template <int F>
void filter_row(const png_byte* row, const png_byte* prev, std::size_t n, png_byte* out) {
    out[0] = png_byte(F);
    png_byte* o = out + 1;
    std::size_t i = std::min<std::size_t>(n, 16);
    filter_bytes<F>(row, prev, 0, i, o);
#if defined(__SSE2__)
    if constexpr (F != 0) {
        const __m128i zero = _mm_setzero_si128(), one = _mm_set1_epi8(1);
        auto load = [](const png_byte* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
        for (; i + 16 <= n; i += 16) {
            const __m128i x = load(row + i), a = load(row + i - 3), b = load(prev + i);
            __m128i predicted;
            if constexpr (F == 1) predicted = a;
            if constexpr (F == 2) predicted = b;
            if constexpr (F == 3) predicted = _mm_sub_epi8(_mm_avg_epu8(a, b), _mm_and_si128(_mm_xor_si128(a, b), one));
            if constexpr (F == 4) {
                const __m128i c = load(prev + i - 3);
                const __m128i lo = paeth8(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero), _mm_unpacklo_epi8(c, zero));
                const __m128i hi = paeth8(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero), _mm_unpackhi_epi8(c, zero));
                predicted = _mm_packus_epi16(lo, hi);
            }
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o + i), _mm_sub_epi8(x, predicted));
        }
    }
#endif
    filter_bytes<F>(row, prev, i, n, o);
}

void apply_filter(int f, const png_byte* row, const png_byte* prev, std::size_t n, png_byte* out) {
    switch (f) {
        case 0: return filter_row<0>(row, prev, n, out);
        case 1: return filter_row<1>(row, prev, n, out);
        case 2: return filter_row<2>(row, prev, n, out);
        case 3: return filter_row<3>(row, prev, n, out);
        default: return filter_row<4>(row, prev, n, out);
    }
}

void to_bytes(const std::uint32_t* src, int width, png_byte* row) {
    int x = 0;
    // Four pixels, twelve bytes, at a time: each 0x00RRGGBB as R, G, B.
    if constexpr (std::endian::native == std::endian::little)
        for (; x + 4 <= width; x += 4, row += 12) {
            const std::uint64_t p0 = __builtin_bswap32(src[x]) >> 8, p1 = __builtin_bswap32(src[x + 1]) >> 8,
                                p2 = __builtin_bswap32(src[x + 2]) >> 8, p3 = __builtin_bswap32(src[x + 3]) >> 8;
            const std::uint64_t lo = p0 | p1 << 24 | p2 << 48;
            const std::uint32_t hi = std::uint32_t(p2 >> 16 | p3 << 8);
            std::memcpy(row, &lo, 8);
            std::memcpy(row + 8, &hi, 4);
        }
    row -= 3 * x;
    for (; x < width; ++x) {
        row[3 * x] = png_byte(src[x] >> 16);
        row[3 * x + 1] = png_byte(src[x] >> 8);
        row[3 * x + 2] = png_byte(src[x]);
    }
}

void put32(std::vector<std::uint8_t>& v, std::uint32_t n) {
    for (int s = 24; s >= 0; s -= 8) v.push_back(std::uint8_t(n >> s));
}

// One chunk: length, type, data, and the CRC of type and data.
bool put_chunk(FILE* f, const char* type, const std::uint8_t* data, std::size_t n) {
    std::vector<std::uint8_t> head;
    put32(head, std::uint32_t(n));
    head.insert(head.end(), type, type + 4);
    std::uint32_t crc = std::uint32_t(crc32(0, head.data() + 4, 4));
    if (n) crc = std::uint32_t(crc32_z(crc, data, n));
    std::vector<std::uint8_t> tail;
    put32(tail, crc);
    return std::fwrite(head.data(), 1, head.size(), f) == head.size() && (n == 0 || std::fwrite(data, 1, n, f) == n) &&
           std::fwrite(tail.data(), 1, tail.size(), f) == tail.size();
}

}  // namespace

int PngPieces::default_threads() {
    cpu_set_t set;
    CPU_ZERO(&set);
    const int cores = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
    return std::clamp(cores, 1, 8);
}

PngPieces::PngPieces(int width, int threads, int level) : width_(width), level_(level) {
    const int n = threads > 0 ? threads : default_threads();
    if (n <= 1) return;
    // The workers take no signal sent to the process (a stop is the run's thread's to
    // see); a fault of their own still reaches the crash handler.
    sigset_t all, before;
    sigfillset(&all);
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) sigdelset(&all, sig);
    pthread_sigmask(SIG_BLOCK, &all, &before);
    for (int i = 0; i < n; ++i) workers_.emplace_back([this] { work(); });
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

PngPieces::~PngPieces() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        queue_.clear();  // a sheet given up: what is not made yet is not made
    }
    wake_.notify_all();
    for (std::thread& t : workers_) t.join();
}

void PngPieces::work() {
    Scratch scratch;
    for (;;) {
        Piece* p = nullptr;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
            if (queue_.empty()) return;
            p = queue_.front();
            queue_.pop_front();
        }
        make(*p, scratch);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            p->done = true;
        }
        finished_.notify_all();
    }
}

void PngPieces::add(int first, int end, Lines line) {
    Piece* p = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        pieces_.push_back(Piece{first, end, std::move(line), {}, 1, 0, false});
        p = &pieces_.back();
        height_ = end;
        if (!workers_.empty()) queue_.push_back(p);
    }
    if (workers_.empty()) {
        make(*p, scratch_);
        p->done = true;
    } else {
        wake_.notify_one();
    }
}

// The piece's rows filtered, each with the filter best_filter picks, after the rows
// before it that fill the window; deflated, primed with those, and ended on a byte
// boundary (a sync flush) so that the next piece follows on.
void PngPieces::make(Piece& p, Scratch& s) const {
    const std::size_t n = std::size_t(width_) * 3, stride = n + 1;
    const int before = p.first == 0 ? 0 : std::min<int>(p.first, int((kWindow + stride - 1) / stride));
    const int start = p.first - before;
    std::vector<std::uint32_t>& pixels = s.pixels;
    std::vector<png_byte>&prev = s.prev, &row = s.row, &filtered = s.filtered;
    pixels.resize(std::size_t(width_));
    row.resize(n);
    prev.assign(n, 0);
    if (start > 0) {
        p.line(start - 1, pixels.data());
        to_bytes(pixels.data(), width_, prev.data());
    }
    filtered.resize(std::size_t(p.end - start) * stride);
    for (int y = start; y < p.end; ++y) {
        p.line(y, pixels.data());
        to_bytes(pixels.data(), width_, row.data());
        apply_filter(best_filter<3>(row.data(), prev.data(), n), row.data(), prev.data(), n,
                     filtered.data() + std::size_t(y - start) * stride);
        std::swap(row, prev);
    }
    const std::size_t primed = std::size_t(before) * stride;
    const std::size_t dictionary = std::min(primed, kWindow);
    p.length = filtered.size() - primed;
    p.adler = std::uint32_t(adler32_z(1, filtered.data() + primed, p.length));
    z_stream& z = s.z;
    if (!s.started) {
        z = z_stream{};
        deflateInit2(&z, level_, Z_DEFLATED, -15, 8, Z_FILTERED);
        s.started = true;
    } else {
        deflateReset(&z);
    }
    if (dictionary) deflateSetDictionary(&z, filtered.data() + primed - dictionary, uInt(dictionary));
    s.out.resize(deflateBound(&z, uLong(p.length)) + 16);
    z.next_in = filtered.data() + primed;
    z.avail_in = uInt(p.length);
    z.next_out = s.out.data();
    z.avail_out = uInt(s.out.size());
    deflate(&z, Z_SYNC_FLUSH);
    p.deflated.assign(s.out.data(), s.out.data() + (s.out.size() - z.avail_out));
    p.line = nullptr;  // and what it composed the rows from
}

PngPieces::Scratch::~Scratch() {
    if (started) deflateEnd(&z);
}

bool PngPieces::write(const std::string& path, std::string& error) {
    {
        std::unique_lock<std::mutex> lock(mutex_);
        finished_.wait(lock, [&] {
            return std::all_of(pieces_.begin(), pieces_.end(), [](const Piece& p) { return p.done; });
        });
    }
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        error = std::strerror(errno);
        return false;
    }
    static const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> header;
    put32(header, std::uint32_t(width_));
    put32(header, std::uint32_t(height_));
    header.insert(header.end(), {8, PNG_COLOR_TYPE_RGB, 0, 0, 0});
    // The zlib header: deflate with a 32 KiB window, the level's class, no dictionary.
    const int level = level_ < 0 ? 6 : level_;
    const int flevel = level < 2 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
    std::vector<std::uint8_t> start = {0x78, std::uint8_t(flevel << 6)};
    start[1] = std::uint8_t(start[1] + (31 - (0x78 * 256 + start[1]) % 31) % 31);
    // The stream's end: an empty last block (as deflate finishing with nothing more
    // writes it) and the Adler-32 of every filtered byte.
    std::uint32_t adler = 1;
    for (const Piece& p : pieces_) adler = std::uint32_t(adler32_combine(adler, p.adler, z_off_t(p.length)));
    std::vector<std::uint8_t> end = {0x03, 0x00};
    put32(end, adler);
    bool ok = std::fwrite(signature, 1, 8, f) == 8 && put_chunk(f, "IHDR", header.data(), header.size()) &&
              put_chunk(f, "IDAT", start.data(), start.size());
    for (const Piece& p : pieces_) ok = ok && put_chunk(f, "IDAT", p.deflated.data(), p.deflated.size());
    ok = ok && put_chunk(f, "IDAT", end.data(), end.size()) && put_chunk(f, "IEND", nullptr, 0);
    const int write_errno = errno;
    const bool flushed = ok && std::fflush(f) == 0 && !std::ferror(f);
    const int flush_errno = errno;
    const bool closed = std::fclose(f) == 0;
    if (!ok || !flushed || !closed) {
        error = std::strerror(!ok ? (write_errno ? write_errno : EIO) : !flushed ? flush_errno : errno);
        return false;
    }
    return true;
}

}  // namespace gw::host
