// Blocks, images and PCX pages against a plain linear 320 x 240 frame buffer doing the
// same work. Figures are per call (one image, one block, one page).
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "bench_support.h"

namespace gwbench {
namespace {

// Times the library's sprite, block and PCX calls, and beside them plain loops over linear memory
// that move the same number of pixels. The library side draws its source pages once, in sprite()
// or prepare_page(), and later benchmarks reuse them, so each must call its preparer before
// timing. This array is the plain side's second page: the background that plain_erase_sprite
// copies from and, later, the target of the plain PCX decoder. Every benchmark here sets "items"
// to 1, which makes the figures per call.
std::uint8_t plain_back[320 * 240];

// A 72 x 16 sprite on page 1 at (124, 70) with transparent holes; page 2 a background.
IMAGE* sprite() {
    // Captured on the first call and reused after that, so the drawing of both pages falls outside
    // the timed loops.
    static IMAGE* im = nullptr;
    if (!im) {
        machine();
        set_draw_page(1);
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x) point(std::int16_t(x), std::int16_t(y), std::uint8_t((x * y) % 7 ? x + y : 0));
        set_draw_page(2);
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x) point(std::int16_t(x), std::int16_t(y), std::uint8_t(200 + (x ^ y) % 40));
        set_draw_page(0);
        transparent_on();
        // Colour 0 marks the holes: pixels where x * y divides by 7, and also those where x + y
        // wraps to 0, such as (180, 76) with its sum of 256.
        set_transparent_color(0);
        free_image_space();
        // The far corner lies one past the sprite here: 196 - 124 = 72 columns and 86 - 70 = 16
        // rows. The get_block calls below name the last pixel instead, 195 and 85.
        im = get_image(1, 124, 70, 196, 86);
    }
    return im;
}

// The same sprite for the plain buffer: 72 x 16 pixels and a mask byte per pixel, FFh
// where it is written.
struct PlainSprite {
    std::uint8_t px[16][72], keep[16][72];
    PlainSprite() {
        for (int r = 0; r < 16; ++r)
            for (int i = 0; i < 72; ++i) {
                const int x = 124 + i, y = 70 + r;
                px[r][i] = std::uint8_t((x * y) % 7 ? x + y : 0);
                // Taken from the stored byte, not from the x * y test, so that a sum wrapped to 0
                // is a hole here too.
                keep[r][i] = px[r][i] != 0 ? 0xFF : 0x00;
            }
    }
};
const PlainSprite plain_sprite;

[[gnu::noinline]] void plain_put_sprite(int x, int y) {
    // Each pixel is merged without a branch: where keep is FFh the sprite's byte wins, where it is
    // 0 the old byte stays. There is no clipping, so the caller must keep the whole 72 x 16 area
    // inside the buffer.
    for (int r = 0; r < 16; ++r) {
        std::uint8_t* d = plain + (y + r) * 320 + x;
        for (int i = 0; i < 72; ++i)
            d[i] = std::uint8_t((d[i] & ~plain_sprite.keep[r][i]) | (plain_sprite.px[r][i] & plain_sprite.keep[r][i]));
    }
}

[[gnu::noinline]] void plain_erase_sprite(int x, int y) {
    // The groups the sprite can touch: 19 x 4 pixels from x's group on.
    const int x0 = x & ~3;
    for (int r = 0; r < 16; ++r) std::memcpy(plain + (y + r) * 320 + x0, plain_back + (y + r) * 320 + x0, 76);
}

void BM_PutImage72x16(benchmark::State& st) {
    IMAGE* im = sprite();
    int x = 100;
    for (auto _ : st) {
        put_image(im, 0, std::int16_t(x), 50);
        // Steps through 100 to 103, so that all four positions within a group of four pixels weigh
        // equally in the average.
        x = x == 103 ? 100 : x + 1;
    }
    st.counters["items"] = 1;
}
BENCHMARK(BM_PutImage72x16);

void BM_PlainPutSprite72x16(benchmark::State& st) {
    int x = 100;
    for (auto _ : st) {
        plain_put_sprite(x, 50);
        x = x == 103 ? 100 : x + 1;
        benchmark::ClobberMemory();
    }
    st.counters["items"] = 1;
}
BENCHMARK(BM_PlainPutSprite72x16);
GW_RATIO("put_image 72 x 16, per image (goal < 2 us)", BM_PutImage72x16, BM_PlainPutSprite72x16, 0);

void BM_EraseImage72x16(benchmark::State& st) {
    IMAGE* im = sprite();
    int x = 100;
    for (auto _ : st) {
        erase_image(im, 2, 0, std::int16_t(x), 50);
        x = x == 103 ? 100 : x + 1;
    }
    st.counters["items"] = 1;
}
BENCHMARK(BM_EraseImage72x16);

void BM_PlainEraseSprite72x16(benchmark::State& st) {
    int x = 100;
    for (auto _ : st) {
        plain_erase_sprite(x, 50);
        x = x == 103 ? 100 : x + 1;
        benchmark::ClobberMemory();
    }
    st.counters["items"] = 1;
}
BENCHMARK(BM_PlainEraseSprite72x16);
GW_RATIO("erase_image 72 x 16, per image", BM_EraseImage72x16, BM_PlainEraseSprite72x16, 3);

void BM_PutBlock72x16(benchmark::State& st) {
    sprite();
    static std::uint8_t blk[72 * 16 + 5];
    // Page 1 holds the picture only after sprite() has run, which is why that call comes first.
    // The block is fetched once, outside the timing.
    get_block(1, 124, 70, 195, 85, blk);
    int x = 100;
    for (auto _ : st) {
        put_block(0, std::int16_t(x), 50, blk);
        x = x == 103 ? 100 : x + 1;
    }
    st.counters["items"] = 1;
}
BENCHMARK(BM_PutBlock72x16);
// The plain sprite is the same work: 72 x 16 pixels, transparent colour left out.
GW_RATIO("put_block 72 x 16, per block", BM_PutBlock72x16, BM_PlainPutSprite72x16, 3);

void BM_GetBlock72x16(benchmark::State& st) {
    sprite();
    static std::uint8_t blk[72 * 16 + 5];
    // The source starts at columns 124 to 127 in turn, again covering the four alignments.
    int x = 124;
    for (auto _ : st) {
        get_block(1, std::int16_t(x), 70, std::int16_t(x + 71), 85, blk);
        x = x == 127 ? 124 : x + 1;
        benchmark::DoNotOptimize(blk);
    }
    st.counters["items"] = 1;
}
BENCHMARK(BM_GetBlock72x16);

// The same rows copied out of the plain buffer into a block: its header, then the rows.
[[gnu::noinline]] void plain_get_block(int x, int y, std::uint8_t* blk) {
    // The header is the row count, 16, then the column count, 72, each with its low byte first.
    // With 1,152 pixels after it the block takes 1,156 bytes, which the caller's buffer must hold.
    blk[0] = 16, blk[1] = 0, blk[2] = 72, blk[3] = 0;
    for (int r = 0; r < 16; ++r) std::memcpy(blk + 4 + r * 72, plain + (y + r) * 320 + x, 72);
}

void BM_PlainGetBlock72x16(benchmark::State& st) {
    static std::uint8_t blk[72 * 16 + 5];
    int x = 124;
    for (auto _ : st) {
        plain_get_block(x, 70, blk);
        x = x == 127 ? 124 : x + 1;
        benchmark::DoNotOptimize(blk);
    }
    st.counters["items"] = 1;
}
BENCHMARK(BM_PlainGetBlock72x16);
GW_RATIO("get_block 72 x 16, per block", BM_GetBlock72x16, BM_PlainGetBlock72x16, 3);

void BM_GetImage72x16(benchmark::State& st) {
    sprite();
    for (auto _ : st) {
        // The 1216 equals 4 x 19 x 16: four shifted copies of 19 groups by 16 rows, the shape
        // plain_capture builds. Setting the position anew on each pass makes every capture start
        // at the same place instead of moving on through the space.
        _image_space_next = 0xE100 + 1216;  // after the sprite, which stays valid
        IMAGE* im = get_image(1, 124, 70, 196, 86);
        free_image(im);
    }
    st.counters["items"] = 1;
}
BENCHMARK(BM_GetImage72x16);

// The plain counterpart: four shifted copies of 19 x 16 groups with a mask byte each.
[[gnu::noinline]] void plain_capture(std::uint8_t (*copies)[16][19][4], std::uint8_t (*masks)[16][19]) {
    // Copy k holds the sprite moved right by k pixels. With k = 3 the 72 columns end at 74, so 19
    // groups, 76 columns, hold every shift.
    for (int k = 0; k < 4; ++k)
        for (int r = 0; r < 16; ++r)
            for (int j = 0; j < 19; ++j) {
                std::uint8_t m = 0;
                for (int p = 0; p < 4; ++p) {
                    // The sprite column that lands on pixel p of group j. For k = 1 the first
                    // pixel gives -1, outside the sprite, so it is stored as 0 and its mask bit
                    // stays clear; the first group's mask can then be at most 0Eh.
                    const int i = 4 * j + p - k;
                    const std::uint8_t c = i >= 0 && i < 72 ? plain[(70 + r) * 320 + 124 + i] : 0;
                    copies[k][r][j][p] = c;
                    if (i >= 0 && i < 72 && c != 0) m |= std::uint8_t(1 << p);
                }
                masks[k][r][j] = m;
            }
}

void BM_PlainCapture72x16(benchmark::State& st) {
    static std::uint8_t copies[4][16][19][4], masks[4][16][19];
    for (auto _ : st) {
        plain_capture(copies, masks);
        benchmark::ClobberMemory();
    }
    st.counters["items"] = 1;
}
BENCHMARK(BM_PlainCapture72x16);
GW_RATIO("get_image 72 x 16, per image", BM_GetImage72x16, BM_PlainCapture72x16, 0);
// Capture writes four shifted copies and their masks where get_block copies the
// rectangle once: at most eight times get_block's time.
GW_RATIO("get_image 72 x 16, against get_block", BM_GetImage72x16, BM_GetBlock72x16, 8);

// ------------------------------------------------------------------------ PCX pages

// A picture with long runs, short runs and noise, as drawings and scans have.
std::uint8_t picture(int x, int y) {
    // Bands of eight equal rows: 2,560 pixels of one value, far longer than a single run can hold.
    if (y < 80) return std::uint8_t(y / 8);
    // Runs of five pixels. Every second stretch of 40 columns is lifted to C0h and above, where
    // even a lone pixel needs a run byte: (45, 80) gives 25 + 192 = 217.
    if (y < 160) return std::uint8_t((x / 5 + y) % 32 + 0xC0 * ((x / 40) % 2));
    // The product is unsigned and wraps, which scatters the values so that neighbours seldom form
    // runs.
    return std::uint8_t((x * 2654435761u + y * 40503u) >> 11);
}

// The page's file, removed again when the run ends.
const std::string& pcx_path() {
    // The process number in the name keeps two benchmark processes from sharing a file. The
    // destructor removes it at normal exit, after all benchmarks have used it.
    static const struct File {
        std::string path = "/tmp/glimwave-bench-" + std::to_string(getpid()) + ".pcx";
        ~File() { std::remove(path.c_str()); }
    } file;
    return file.path;
}

// Puts the same picture on page 0 and in the plain buffer and writes the file the loaders read.
// Each PCX benchmark calls it, so any of them can be run alone through a filter.
void prepare_page() {
    static bool done = false;
    if (done) return;
    machine();
    set_draw_page(0);
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) {
            point(std::int16_t(x), std::int16_t(y), picture(x, y));
            plain[y * 320 + x] = picture(x, y);
        }
    save_pcx_screen(0, pcx_path().c_str());
    done = true;
}

void BM_SavePcxScreen(benchmark::State& st) {
    prepare_page();
    for (auto _ : st) save_pcx_screen(0, pcx_path().c_str());
    st.counters["items"] = 1;
}
BENCHMARK(BM_SavePcxScreen)->Unit(benchmark::kMicrosecond);

void plain_put_run(std::FILE* f, std::uint8_t v, int n) {
    // A byte with its top two bits set is a run count, so a lone value from C0h up must be written
    // as a run of one: C5h becomes C1h C5h, while a single 05h stays as it is and three of them
    // become C3h 05h.
    if (n >= 2 || v >= 0xC0) putc_unlocked(0xC0 + n, f);
    putc_unlocked(v, f);
}

// The same file from the plain buffer: header, runs, palette.
void BM_PlainSavePcx(benchmark::State& st) {
    prepare_page();
    // A name of its own, so that the file prepared for the loading benchmarks is not overwritten.
    const std::string path = pcx_path() + ".plain";
    static std::uint8_t header[128], pal[768];
    for (auto _ : st) {
        std::FILE* f = std::fopen(path.c_str(), "w+b");
        for (std::uint8_t b : header) putc_unlocked(b, f);
        // With n at 0 and v taken from the first pixel, the loop's first step always counts
        // instead of writing an empty run.
        std::uint8_t v = plain[0];
        int n = 0;
        for (std::uint8_t p : plain) {
            // The count has six bits, so a run is cut at 63 even if the value goes on. Runs cross
            // row ends: the first 2,560 equal pixels become 40 runs of 63 and one of 40.
            if (p == v && n != 63) {
                ++n;
            } else {
                plain_put_run(f, v, n);
                v = p;
                n = 1;
            }
        }
        // The loop writes a run only when the next one begins, so the last is still pending here.
        plain_put_run(f, v, n);
        putc_unlocked(0x0C, f);
        // Six-bit palette levels are scaled to the file's eight bits: 63 becomes 252.
        for (std::uint8_t b : pal) putc_unlocked(b * 4, f);
        std::fclose(f);
    }
    std::remove(path.c_str());
    st.counters["items"] = 1;
}
BENCHMARK(BM_PlainSavePcx)->Unit(benchmark::kMicrosecond);
GW_RATIO("save_pcx_screen, per page", BM_SavePcxScreen, BM_PlainSavePcx, 0);

void BM_LoadPcxScreen(benchmark::State& st) {
    prepare_page();
    for (auto _ : st) load_pcx_screen(1, pcx_path().c_str(), 1);
    st.counters["items"] = 1;
}
BENCHMARK(BM_LoadPcxScreen)->Unit(benchmark::kMicrosecond);

// The same file decoded into the plain buffer, palette included.
void BM_PlainLoadPcx(benchmark::State& st) {
    prepare_page();
    static std::uint8_t pal[768];
    for (auto _ : st) {
        std::FILE* f = std::fopen(pcx_path().c_str(), "rb");
        for (int i = 0; i < 128; ++i) getc_unlocked(f);
        int n = 0;
        std::uint8_t c = 0;
        // Counts pixels, not file bytes; n is what remains of the current run, and a new code is
        // read only when it reaches 0.
        for (int i = 0; i < 320 * 240; ++i) {
            if (n == 0) {
                int b = getc_unlocked(f);
                if ((b & 0xC0) == 0xC0) {
                    n = b & 0x3F;
                    b = getc_unlocked(f);
                } else {
                    n = 1;
                }
                c = std::uint8_t(b);
            }
            // Goes to the second buffer, so that plain keeps the picture.
            plain_back[i] = c;
            // A run byte of C0h gives a count of 0; its value is stored once and n stays at 0
            // instead of going negative.
            if (n > 0) --n;
        }
        // The palette is found from the end: 768 bytes and the 0Ch marker before them.
        std::fseek(f, -769, SEEK_END);
        if (getc_unlocked(f) == 0x0C)
            for (auto& b : pal) b = std::uint8_t(getc_unlocked(f) / 4);
        std::fclose(f);
        benchmark::ClobberMemory();
    }
    st.counters["items"] = 1;
}
BENCHMARK(BM_PlainLoadPcx)->Unit(benchmark::kMicrosecond);
GW_RATIO("load_pcx_screen, per page", BM_LoadPcxScreen, BM_PlainLoadPcx, 2);

}  // namespace
}  // namespace gwbench
