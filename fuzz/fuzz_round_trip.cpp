// Round trips: what a saver writes, its reader reads back as it was, and a font the
// editor writes loads in the library as the editor had it. The first byte picks the
// format (0 raw screen, 1 PCX, 2 block, 3 font); the rest makes the page (repeated to
// fill it) or the font's measurements and glyphs. The savers write real files, in a
// folder of the process's own.
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "font.h"
#include "fuzz_support.h"
#include "text/text.h"

namespace {

// The file the savers write, in a folder removed when the process ends (its name kept
// where the exit handler can still read it).
char g_dir[4096];

const std::string& scratch_file() {
    static const std::string file = [] {
        const std::string d = (std::filesystem::temp_directory_path() / "gw-round-trip-XXXXXX").string();
        if (d.size() >= sizeof g_dir) std::abort();
        std::memcpy(g_dir, d.c_str(), d.size() + 1);
        if (!mkdtemp(g_dir)) std::abort();
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(g_dir, ec);
        });
        return std::string(g_dir) + "/saved";
    }();
    return file;
}

// Page 0's pixels from the input, repeated; plane p of offset o is pixel 4 o + p.
void fill_page0(const std::uint8_t* data, std::size_t size) {
    for (int p = 0; p < 4; ++p) {
        pc::outpw(gw::kSeqIndex, std::uint16_t((1u << p) << 8 | gw::kMapMask));
        for (std::uint32_t o = 0; o < gw::kPageBytes; ++o) pc::video_write(std::uint16_t(o), data[(4 * o + p) % size]);
    }
    pc::outpw(gw::kSeqIndex, 0x0F02);
}

GWFUZZ_UNTRACED bool same_pixel(const pc::Vga& vga, int x, int y) {
    const std::uint16_t o = std::uint16_t(80 * y + x / 4);
    const int shift = 8 * (x % 4);
    return (vga.plane_word(o) >> shift & 0xFF) == (vga.plane_word(std::uint16_t(gw::kPageBase[1] + o)) >> shift & 0xFF);
}

GWFUZZ_UNTRACED void expect_same(const pc::Vga& vga, int x1, int y1, int x2, int y2) {
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x)
            if (!same_pixel(vga, x, y)) __builtin_trap();
}

void screen_trip(pc::Machine& m, const std::uint8_t* data, std::size_t size, bool pcx) {
    fill_page0(data, size);
    std::uint8_t palette[768], back[768];
    for (int i = 0; i < 768; ++i) palette[i] = std::uint8_t(data[(i + 7) % size] & 63);
    set_palette(palette, 1);
    const char* name = scratch_file().c_str();
    if ((pcx ? save_pcx_screen(0, name) : save_screen(0, name)) != 0) std::abort();
    static const std::uint8_t black[768] = {};
    set_palette(black, 1);
    if ((pcx ? load_pcx_screen(1, name, 1) : load_screen(1, name)) != 0) __builtin_trap();
    expect_same(m.vga(), 0, 0, 319, 239);
    get_palette(back);
    if (pcx && std::memcmp(palette, back, 768) != 0) __builtin_trap();
}

void block_trip(pc::Machine& m, const std::uint8_t* data, std::size_t size) {
    fill_page0(data, size);
    const int x1 = data[0] % 320, y1 = data[size / 2] % 240;
    const int x2 = std::min(319, x1 + data[size - 1] % 64), y2 = std::min(239, y1 + data[size / 3] % 64);
    const char* name = scratch_file().c_str();
    if (save_block(0, std::int16_t(x1), std::int16_t(y1), std::int16_t(x2), std::int16_t(y2), name) != 0) std::abort();
    transparent_off();  // else the transparent colour's pixels are not put
    if (load_block(1, std::int16_t(x1), std::int16_t(y1), name) != 0) __builtin_trap();
    expect_same(m.vga(), x1, y1, x2, y2);
}

void font_trip(const std::uint8_t* data, std::size_t size) {
    auto at = [&](std::size_t i) { return data[i % size]; };
    const int width = 1 + at(0) % FONT_MAX_CELL, height = 1 + at(1) % FONT_MAX_CELL;
    const int baseline = at(2) % (height + 1), first = at(3), last = first + at(4) % (256 - first);
    EditFont f{};
    if (font_create(&f, width, height, baseline, first, last, nullptr, 0) != 0) return;  // too big for the format
    const std::size_t glyph_bytes = font_data_size(&f);
    for (std::size_t i = 0; i < glyph_bytes; ++i) f.glyphs[i] = at(5 + i);
    std::string bytes(font_file_size(&f), '\0');
    font_to_bytes(&f, reinterpret_cast<std::uint8_t*>(bytes.data()));
    gw::ByteSource in(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    if (gw::load_font_from(in, 2) != 0) __builtin_trap();
    set_current_font(2);
    const gw::FontInfo& got = gw::text_state.font;
    if (got.width != width || got.height != height || got.baseline != baseline || got.first != first ||
        got.last != last || std::memcmp(got.glyphs, f.glyphs, glyph_bytes) != 0)
        __builtin_trap();
    set_current_font(0);
    free_font(2);
    font_free(&f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    pc::Machine& m = gwfuzz::machine(0);
    gwfuzz::fresh_state();
    const std::uint8_t* body = data + 1;
    const std::size_t n = size - 1;
    switch (data[0] % 4) {
        case 0: screen_trip(m, body, n, false); break;
        case 1: screen_trip(m, body, n, true); break;
        case 2: block_trip(m, body, n); break;
        default: font_trip(body, n); break;
    }
    return 0;
}
