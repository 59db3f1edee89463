// The public header's word, call by call, at the edges each call's description names:
// points off the page, pages that do not exist, sizes out of range, null pointers, and
// files missing, unwritable or malformed. Each case makes one call on a PC whose video
// memory is noise of every colour, and holds it to what the header says: its result,
// the code it leaves in _video_error, and for a refusal that nothing else changed (no
// byte of video memory, not the draw page, the settings, image space, the palette or
// the pointer).
#include <sys/stat.h>

#include <array>
#include <cstring>
#include <functional>
#include <string>

#include "files.h"
#include "pc_fixture.h"

namespace gwtest {
namespace {

using Bytes = std::vector<std::uint8_t>;

// ---------------------------------------------------------------- small files

void put_word(Bytes& b, std::size_t at, int v) {
    b[at] = std::uint8_t(v);
    b[at + 1] = std::uint8_t(v >> 8);
}

Bytes block_file(int height, int width, std::uint8_t colour) {
    Bytes f = {'V', 'G', 'A', ' ', 'B', 'L', 'O', 'C', 'K', 0x1A, 0, 0, 0, 0};
    put_word(f, 10, height);
    put_word(f, 12, width);
    if (height > 0 && width > 0) f.resize(f.size() + std::size_t(height) * std::size_t(width), colour);
    return f;
}

// A PCX header of 8 bits a pixel in one plane, then `lines` x `bytes_per_line` pixels
// of one colour in runs of one.
Bytes pcx_file(int xmin, int ymin, int xmax, int ymax, int bytes_per_line, int lines, std::uint8_t colour) {
    Bytes f(128, 0);
    f[0] = 0x0A, f[1] = 5, f[2] = 1, f[3] = 8, f[65] = 1;
    put_word(f, 4, xmin), put_word(f, 6, ymin), put_word(f, 8, xmax), put_word(f, 10, ymax);
    put_word(f, 66, bytes_per_line);
    for (int i = 0; i < lines * bytes_per_line; ++i) f.push_back(colour);
    return f;
}

// A font file of `count` glyphs from character 65, each row the little-endian number
// `row` (its bytes as many as the width needs; those past the fourth are zero).
Bytes font_file(int height, int width, int baseline, int count, std::uint32_t row) {
    Bytes f(32, 0);
    f[0] = 'K', f[1] = 'F', f[2] = 12;
    put_word(f, 4, height), put_word(f, 6, width), put_word(f, 8, baseline);
    f[10] = 65;
    f[11] = std::uint8_t(65 + count - 1);
    const int bytes = (width + 7) / 8;
    for (int g = 0; g < count * std::max(height, 0); ++g)
        for (int b = 0; b < bytes; ++b) f.push_back(b < 4 ? std::uint8_t(row >> (8 * b)) : 0);
    return f;
}

// ------------------------------------------------------------------ the fixture

// What a refused call must leave as it was.
struct Seen {
    std::vector<std::uint32_t> memory;  // every plane offset, its four planes
    int draw_page = 0, space_left = 0, trans_on = 0, trans_colour = 0, mousex = 0, mousey = 0;
    std::array<std::uint8_t, sizeof(TEXT_SETTINGS)> text{};
    std::array<int, 5> font{};
    std::array<std::uint8_t, 768> dac{}, palette{};
    bool operator==(const Seen&) const = default;
};

class Contract : public ModeTest {
protected:
    void SetUp() override {
        ModeTest::SetUp();
        noise();
        set_draw_page(1);
    }

    // Every page and image space, a pattern of every colour that differs from page to
    // page, so that a pixel put anywhere shows whatever its colour.
    void noise() {
        for (std::uint32_t o = 0; o < 0x10000; ++o)
            for (int p = 0; p < 4; ++p) {
                pc::outpw(0x3C4, std::uint16_t(0x100 << p | 2));
                pc::video_write(std::uint16_t(o), std::uint8_t(o * 7 + p * 61 + (o >> 8) * 13));
            }
        pc::outpw(0x3C4, 0x0F02);
    }

    Seen seen() {
        Seen s;
        s.memory.resize(0x10000);
        for (std::uint32_t o = 0; o < 0x10000; ++o) s.memory[o] = vga().plane_word(std::uint16_t(o));
        s.draw_page = get_draw_page();
        s.space_left = image_space_left();
        s.trans_on = _trans_on;
        s.trans_colour = get_transparent_color();
        s.mousex = _mousex;
        s.mousey = _mousey;
        const TEXT_SETTINGS t = get_text_settings();
        std::memcpy(s.text.data(), &t, sizeof t);
        s.font = {text_width(), text_height(), text_baseline(), text_start_char(), text_end_char()};
        for (int i = 0; i < 256; ++i) {
            const auto c = vga().dac(i);
            std::copy(c.begin(), c.end(), s.dac.begin() + 3 * i);
        }
        std::memcpy(s.palette.data(), _palette, sizeof _palette);
        return s;
    }

    // What differs, for the message.
    static std::string difference(const Seen& a, const Seen& b) {
        std::string d;
        if (a.memory != b.memory) {
            std::size_t o = 0;
            while (a.memory[o] == b.memory[o]) ++o;
            d += " video memory from offset " + std::to_string(o) + ";";
        }
        if (a.draw_page != b.draw_page) d += " the draw page;";
        if (a.space_left != b.space_left) d += " image space;";
        if (a.trans_on != b.trans_on || a.trans_colour != b.trans_colour) d += " transparency;";
        if (a.text != b.text || a.font != b.font) d += " the text settings or font;";
        if (a.dac != b.dac || a.palette != b.palette) d += " the palette;";
        if (a.mousex != b.mousex || a.mousey != b.mousey) d += " the pointer;";
        return d;
    }

    std::uint8_t shown(int p, int x, int y) { return pixel(p, x, y); }

    ScratchDir dir{"contract"};
};

// One call and what the header says it gives.
struct Call {
    const char* what;
    std::function<int()> call;  // its result, as an int (a pointer: 0 for one, -1 for null)
    int result;
    int error;
};

int image_result(IMAGE* im) {
    const int r = im ? 0 : -1;
    free_image(im);
    return r;
}

// ------------------------------------------------------------------- refusals

// Every refusal the header names, one call each: its result and code, and nothing
// else changed. The noise is drawn on page 1, the draw page is 1, and every call names
// page 0 or 2 where it names one, so that a page left selected shows too.
TEST_F(Contract, EachRefusalGivesItsCodeAndChangesNothingElse) {
    const std::string missing = dir.path("missing"), folder = dir.string(), nowhere = dir.path("no/such/file");
    auto file = [&](const std::string& name, const Bytes& bytes) {
        write_file(dir / name, bytes);
        return dir.path(name);
    };
    const std::string short_block = file("short.blk", Bytes{'V', 'G', 'A', ' ', 'B', 'L', 'O', 'C', 'K', 0x1A, 1, 0});
    const std::string not_block = file("not.blk", Bytes(40, 'x'));
    const std::string tall_negative = file("h.blk", block_file(-2, 3, 9));
    const std::string wide_negative = file("w.blk", block_file(3, -2, 9));
    Bytes screen(19 + 76800, 9);
    std::memcpy(screen.data(), "GLIMWAVE PAGE DUMQ\x1A", 19);
    const std::string not_screen = file("not.scr", screen);
    // The good picture with byte `at` changed to `value`.
    auto pcx = [&](const std::string& name, Bytes f, std::size_t at, std::uint8_t value) {
        f[at] = value;
        return file(name, f);
    };
    const Bytes good_pcx = pcx_file(10, 10, 19, 14, 10, 5, 9);
    const std::string pcx_not = pcx("a.pcx", good_pcx, 0, 0x0B);
    const std::string pcx_4bits = pcx("b.pcx", good_pcx, 3, 4);
    const std::string pcx_planes = pcx("c.pcx", good_pcx, 65, 3);
    const std::string pcx_no_bytes = file("d.pcx", pcx_file(10, 10, 19, 14, 0, 5, 9));
    const std::string pcx_rows = file("e.pcx", pcx_file(10, 14, 19, 10, 10, 5, 9));
    const std::string pcx_columns = file("f.pcx", pcx_file(19, 10, 10, 14, 10, 5, 9));
    const std::string pcx_short = file("g.pcx", Bytes(good_pcx.begin(), good_pcx.begin() + 100));
    Bytes header_only = font_file(8, 8, 1, 2, 0xFF);
    header_only.resize(20);
    const std::string font_short = file("a.fnt", header_only);
    Bytes wrong_format = font_file(8, 8, 1, 2, 0xFF);
    wrong_format[2] = 11;
    const std::string font_format = file("b.fnt", wrong_format);
    const std::string font_no_height = file("c.fnt", font_file(0, 8, 1, 2, 0xFF));
    const std::string font_no_width = file("d.fnt", font_file(8, 0, 1, 2, 0xFF));
    Bytes backwards = font_file(8, 8, 1, 2, 0xFF);
    backwards[10] = 90, backwards[11] = 80;
    const std::string font_backwards = file("e.fnt", backwards);
    const std::string font_huge = file("f.fnt", font_file(256, 256, 1, 9, 0));  // 9 glyphs of 8,192 bytes
    Bytes cut = font_file(8, 8, 1, 2, 0xFF);
    cut.pop_back();
    const std::string font_cut = file("g.fnt", cut);
    Bytes negative_height = font_file(8, 8, 1, 2, 0xFF);
    put_word(negative_height, 4, -8);
    const std::string font_negative = file("h.fnt", negative_height);

    set_draw_page(2);
    IMAGE* image = get_image(2, 0, 0, 15, 10);
    ASSERT_NE(image, nullptr);
    set_draw_page(1);
    std::uint8_t buffer[64] = {4, 0, 4, 0};
    std::uint8_t negative[8] = {0xFE, 0xFF, 2, 0, 1, 2, 3, 4};
    std::uint8_t narrow[8] = {2, 0, 0xFE, 0xFF, 1, 2, 3, 4};

    const Call calls[] = {
        // display
        {"set_draw_page(3)", [] { return int(set_draw_page(3)); }, -1, GW_ERR_PAGE},
        {"set_draw_page(-1)", [] { return int(set_draw_page(-1)); }, -1, GW_ERR_PAGE},
        {"copy_page(3, 0)", [] { return int(copy_page(3, 0)); }, -1, GW_ERR_PAGE},
        {"copy_page(0, 3)", [] { return int(copy_page(0, 3)); }, -1, GW_ERR_PAGE},
        {"copy_page(-1, 2)", [] { return int(copy_page(-1, 2)); }, -1, GW_ERR_PAGE},
        // pixels
        {"point(-1, 0)", [] { return int(point(-1, 0, 1)); }, -1, GW_ERR_COORD},
        {"point(320, 0)", [] { return int(point(320, 0, 1)); }, -1, GW_ERR_COORD},
        {"point(0, -1)", [] { return int(point(0, -1, 1)); }, -1, GW_ERR_COORD},
        {"point(0, 240)", [] { return int(point(0, 240, 1)); }, -1, GW_ERR_COORD},
        {"point(-32768, 32767)", [] { return int(point(-32768, 32767, 1)); }, -1, GW_ERR_COORD},
        // drawing
        {"circle radius -1", [] { return circle(160, 120, -1, 5, 1), 0; }, 0, GW_ERR_RADIUS},
        {"circle radius 320", [] { return circle(160, 120, 320, 5, 0), 0; }, 0, GW_ERR_RADIUS},
        {"circle radius 0 off the page", [] { return circle(320, 10, 0, 5, 0), 0; }, 0, GW_ERR_COORD},
        {"paint(-1, 0)", [] { return int(paint(-1, 0, 5, 6)); }, -1, GW_ERR_COORD},
        {"paint(0, 240)", [] { return int(paint(0, 240, 5, 6)); }, -1, GW_ERR_COORD},
        // text settings
        {"set_current_font(7)", [] { return int(set_current_font(7)); }, -1, GW_ERR_FONT},
        {"set_current_font(-1)", [] { return int(set_current_font(-1)); }, -1, GW_ERR_FONT},
        {"set_current_font(2), empty", [] { return int(set_current_font(2)); }, -1, GW_ERR_NOT_LOADED},
        {"set_text_alignment(3)", [] { return int(set_text_alignment(3)); }, -1, GW_ERR_ALIGNMENT},
        {"set_text_justify(3)", [] { return int(set_text_justify(3)); }, -1, GW_ERR_JUSTIFY},
        {"set_text_direction(2)", [] { return int(set_text_direction(2)); }, -1, GW_ERR_DIRECTION},
        {"set_text_magnify(0, 2)", [] { return int(set_text_magnify(0, 2)); }, -1, GW_ERR_MAGNIFY},
        {"set_text_magnify(2, 0)", [] { return int(set_text_magnify(2, 0)); }, -1, GW_ERR_MAGNIFY},
        {"set_text_magnify(5, 2)", [] { return int(set_text_magnify(5, 2)); }, -1, GW_ERR_MAGNIFY},
        {"set_text_magnify(2, 5)", [] { return int(set_text_magnify(2, 5)); }, -1, GW_ERR_MAGNIFY},
        // text
        {"print_text(-1, 10)", [] { return int(print_text(-1, 10, "A")); }, -1, GW_ERR_COORD},
        {"print_text(320, 10)", [] { return int(print_text(320, 10, "A")); }, -1, GW_ERR_COORD},
        {"print_text(10, -1)", [] { return int(print_text(10, -1, "A")); }, -1, GW_ERR_COORD},
        {"print_text(10, 240)", [] { return int(print_text(10, 240, "A")); }, -1, GW_ERR_COORD},
        {"print_text of null off the page", [] { return int(print_text(10, 240, nullptr)); }, -1, GW_ERR_COORD},
        {"print_text of \"\" off the page", [] { return int(print_text(-5, 0, "")); }, -1, GW_ERR_COORD},
        {"text_char(320, 0)", [] { return int(text_char(320, 0, 'A')); }, -1, GW_ERR_COORD},
        {"shadow_text, the shadow off", [] { return int(shadow_text(2, 2, "AB", -3, 0, 4)); }, -1, GW_ERR_COORD},
        // fonts
        {"load_font(1)", [&] { return int(load_font(1, missing.c_str())); }, -1, GW_ERR_FONT},
        {"load_font(7)", [&] { return int(load_font(7, missing.c_str())); }, -1, GW_ERR_FONT},
        {"load_font of a missing file", [&] { return int(load_font(2, missing.c_str())); }, -1, GW_ERR_OPEN},
        {"load_font of a folder", [&] { return int(load_font(2, folder.c_str())); }, -1, GW_ERR_OPEN},
        {"load_font of null", [] { return int(load_font(2, nullptr)); }, -1, GW_ERR_OPEN},
        {"load_font, a short header", [&] { return int(load_font(2, font_short.c_str())); }, -1, GW_ERR_FONT},
        {"load_font, a wrong format", [&] { return int(load_font(2, font_format.c_str())); }, -1, GW_ERR_FONT},
        {"load_font, height 0", [&] { return int(load_font(3, font_no_height.c_str())); }, -1, GW_ERR_FONT},
        {"load_font, height -8", [&] { return int(load_font(3, font_negative.c_str())); }, -1, GW_ERR_FONT},
        {"load_font, width 0", [&] { return int(load_font(4, font_no_width.c_str())); }, -1, GW_ERR_FONT},
        {"load_font, last below first", [&] { return int(load_font(5, font_backwards.c_str())); }, -1, GW_ERR_FONT},
        {"load_font, too many glyph bytes", [&] { return int(load_font(6, font_huge.c_str())); }, -1, GW_ERR_FONT},
        {"load_font, glyphs cut short", [&] { return int(load_font(6, font_cut.c_str())); }, -1, GW_ERR_FONT},
        {"free_font(1)", [] { return int(free_font(1)); }, -1, GW_ERR_FONT},
        {"free_font(2), empty", [] { return int(free_font(2)); }, -1, GW_ERR_NOT_LOADED},
        {"is_font_loaded(1)", [] { return int(is_font_loaded(1)); }, 0, GW_ERR_FONT},
        {"is_font_loaded(7)", [] { return int(is_font_loaded(7)); }, 0, GW_ERR_FONT},
        // blocks
        {"get_block, a corner off", [&] { return int(get_block(0, 0, 0, 320, 5, buffer)); }, -1, GW_ERR_COORD},
        {"get_block, reversed by 2", [&] { return int(get_block(0, 5, 5, 3, 5, buffer)); }, -1, GW_ERR_COORD},
        {"get_block(3)", [&] { return int(get_block(3, 0, 0, 3, 3, buffer)); }, -1, GW_ERR_PAGE},
        {"put_block(3)", [&] { return int(put_block(3, 0, 0, buffer)); }, -1, GW_ERR_PAGE},
        {"put_block, height -2", [&] { return int(put_block(0, 0, 0, negative)); }, -1, GW_ERR_BLOCK_SIZE},
        {"put_block, width -2", [&] { return int(put_block(2, 0, 0, narrow)); }, -1, GW_ERR_BLOCK_SIZE},
        {"copy_block, a corner off", [] { return int(copy_block(0, 0, -1, 5, 5, 2, 0, 0)); }, -1, GW_ERR_COORD},
        {"copy_block(3, ...)", [] { return int(copy_block(3, 0, 0, 5, 5, 2, 0, 0)); }, -1, GW_ERR_PAGE},
        {"copy_block(..., 3)", [] { return int(copy_block(0, 0, 0, 5, 5, 3, 0, 0)); }, -1, GW_ERR_PAGE},
        {"move_block, a corner off", [] { return int(move_block(0, 0, 0, 5, 240, 9, 9)); }, -1, GW_ERR_COORD},
        {"move_block, reversed", [] { return int(move_block(0, 5, 5, 4, 9, 9, 9)); }, -1, GW_ERR_COORD},
        {"move_block(3)", [] { return int(move_block(3, 0, 0, 5, 5, 9, 9)); }, -1, GW_ERR_PAGE},
        {"save_block, a corner off", [&] { return int(save_block(0, -1, 0, 5, 5, dir.path("x").c_str())); }, -1, GW_ERR_COORD},
        {"save_block(3)", [&] { return int(save_block(3, 0, 0, 5, 5, dir.path("x").c_str())); }, -1, GW_ERR_PAGE},
        {"save_block, nowhere", [&] { return int(save_block(0, 0, 0, 5, 5, nowhere.c_str())); }, -1, GW_ERR_CREATE},
        {"save_block to null", [] { return int(save_block(0, 0, 0, 5, 5, nullptr)); }, -1, GW_ERR_CREATE},
        {"load_block(3)", [&] { return int(load_block(3, 0, 0, short_block.c_str())); }, -1, GW_ERR_PAGE},
        {"load_block of a missing file", [&] { return int(load_block(0, 0, 0, missing.c_str())); }, -1, GW_ERR_OPEN},
        {"load_block of a folder", [&] { return int(load_block(0, 0, 0, folder.c_str())); }, -1, GW_ERR_OPEN},
        {"load_block of null", [] { return int(load_block(0, 0, 0, nullptr)); }, -1, GW_ERR_OPEN},
        {"load_block, not a block file", [&] { return int(load_block(0, 0, 0, not_block.c_str())); }, -1, GW_ERR_SIGNATURE},
        {"load_block, a short header", [&] { return int(load_block(0, 0, 0, short_block.c_str())); }, -1, GW_ERR_SIGNATURE},
        {"load_block, height -2", [&] { return int(load_block(0, 0, 0, tall_negative.c_str())); }, -1, GW_ERR_BLOCK_SIZE},
        {"load_block, width -2", [&] { return int(load_block(2, 0, 0, wide_negative.c_str())); }, -1, GW_ERR_BLOCK_SIZE},
        // images
        {"get_image, a corner off", [] { return image_result(get_image(0, 0, 0, 16, 240)); }, -1, GW_ERR_COORD},
        {"get_image(3)", [] { return image_result(get_image(3, 0, 0, 16, 16)); }, -1, GW_ERR_PAGE},
        {"get_image, no rows", [] { return image_result(get_image(0, 0, 7, 16, 7)); }, -1, GW_ERR_COORD},
        {"get_image, rows reversed", [] { return image_result(get_image(0, 0, 7, 16, 6)); }, -1, GW_ERR_COORD},
        {"get_image(0, 0, 0, 1, 16): no group", [] { return image_result(get_image(0, 0, 0, 1, 16)); }, -1, GW_ERR_COORD},
        {"get_image(0, 5, 0, 5, 16): no group", [] { return image_result(get_image(0, 5, 0, 5, 16)); }, -1, GW_ERR_COORD},
        {"get_image beyond image space", [] { return image_result(get_image(0, 0, 0, 319, 100)); }, -1, GW_ERR_COORD},
        {"put_image(null)", [] { return int(put_image(nullptr, 0, 0, 0)); }, -1, GW_ERR_NULL_IMAGE},
        {"put_image(3)", [&] { return int(put_image(image, 3, 0, 0)); }, -1, GW_ERR_PAGE},
        {"erase_image(null)", [] { return int(erase_image(nullptr, 2, 0, 0, 0)); }, -1, GW_ERR_NULL_IMAGE},
        {"erase_image(3, 0)", [&] { return int(erase_image(image, 3, 0, 0, 0)); }, -1, GW_ERR_PAGE},
        {"erase_image(2, 3)", [&] { return int(erase_image(image, 2, 3, 0, 0)); }, -1, GW_ERR_PAGE},
        // screen files
        {"save_screen(3)", [&] { return int(save_screen(3, dir.path("x").c_str())); }, -1, GW_ERR_PAGE},
        {"save_screen, nowhere", [&] { return int(save_screen(0, nowhere.c_str())); }, -1, GW_ERR_CREATE},
        {"save_screen to null", [] { return int(save_screen(0, nullptr)); }, -1, GW_ERR_CREATE},
        {"load_screen(3)", [&] { return int(load_screen(3, not_screen.c_str())); }, -1, GW_ERR_PAGE},
        {"load_screen of a missing file", [&] { return int(load_screen(0, missing.c_str())); }, -1, GW_ERR_OPEN},
        {"load_screen of null", [] { return int(load_screen(0, nullptr)); }, -1, GW_ERR_OPEN},
        {"load_screen, not a screen file", [&] { return int(load_screen(0, not_screen.c_str())); }, -1, GW_ERR_SIGNATURE},
        {"save_pcx_screen(3)", [&] { return int(save_pcx_screen(3, dir.path("x").c_str())); }, -1, GW_ERR_PAGE},
        {"save_pcx_screen, nowhere", [&] { return int(save_pcx_screen(0, nowhere.c_str())); }, -1, GW_ERR_CREATE},
        {"save_pcx_screen to null", [] { return int(save_pcx_screen(0, nullptr)); }, -1, GW_ERR_CREATE},
        {"load_pcx_screen(3)", [&] { return int(load_pcx_screen(3, pcx_not.c_str(), 1)); }, -1, GW_ERR_PAGE},
        {"load_pcx_screen of a missing file", [&] { return int(load_pcx_screen(0, missing.c_str(), 1)); }, -1, GW_ERR_OPEN},
        {"load_pcx_screen of a folder", [&] { return int(load_pcx_screen(0, folder.c_str(), 1)); }, -1, GW_ERR_OPEN},
        {"load_pcx_screen of null", [] { return int(load_pcx_screen(0, nullptr, 1)); }, -1, GW_ERR_OPEN},
        {"load_pcx_screen, not a PCX", [&] { return int(load_pcx_screen(0, pcx_not.c_str(), 1)); }, -1, GW_ERR_SIGNATURE},
        {"load_pcx_screen, 4 bits", [&] { return int(load_pcx_screen(0, pcx_4bits.c_str(), 1)); }, -1, GW_ERR_SIGNATURE},
        {"load_pcx_screen, 3 planes", [&] { return int(load_pcx_screen(0, pcx_planes.c_str(), 1)); }, -1, GW_ERR_SIGNATURE},
        {"load_pcx_screen, 0 bytes a line", [&] { return int(load_pcx_screen(0, pcx_no_bytes.c_str(), 1)); }, -1, GW_ERR_SIGNATURE},
        {"load_pcx_screen, ymin > ymax", [&] { return int(load_pcx_screen(0, pcx_rows.c_str(), 1)); }, -1, GW_ERR_SIGNATURE},
        {"load_pcx_screen, xmin > xmax", [&] { return int(load_pcx_screen(2, pcx_columns.c_str(), 1)); }, -1, GW_ERR_SIGNATURE},
        {"load_pcx_screen, a short header", [&] { return int(load_pcx_screen(0, pcx_short.c_str(), 1)); }, -1, GW_ERR_SIGNATURE},
        // mouse, without a driver
        {"set_mouse_pos(320, 0)", [] { return int(set_mouse_pos(320, 0)); }, -1, GW_ERR_COORD},
        {"set_mouse_pos(0, -1)", [] { return int(set_mouse_pos(0, -1)); }, -1, GW_ERR_COORD},
        {"set_mouse_page(3)", [] { return int(set_mouse_page(3)); }, -1, GW_ERR_PAGE},
    };
    for (const Call& c : calls) {
        SCOPED_TRACE(c.what);
        const Seen before = seen();
        _video_error = 0;
        EXPECT_EQ(c.call(), c.result);
        EXPECT_EQ(_video_error, c.error);
        const Seen after = seen();
        EXPECT_TRUE(after == before) << "changed:" << difference(before, after);
    }
    // A refused save makes no file.
    EXPECT_FALSE(fs::exists(dir / "x"));
    free_image(image);
}

// ------------------------------------------------------------ at the edges

// One call at an edge the header names, its result and code, and what it must have
// done there (checked by `done`).
struct Edge {
    const char* what;
    std::function<int()> call;
    int result;
    int error;
    std::function<void()> done;
};

TEST_F(Contract, AtTheEdgesEachCallDoesWhatTheHeaderSays) {
    const Seen start = seen();
    auto untouched = [&](int p, int x, int y) { return pixel(p, x, y) == std::uint8_t(start.memory[std::uint16_t(p * 0x4B00 + 80 * y + x / 4)] >> (8 * (x & 3))); };
    auto nothing_changed = [&] { EXPECT_TRUE(seen() == start) << "changed:" << difference(start, seen()); };
    std::uint8_t whole[76805];
    std::uint8_t empty_rows[8] = {};
    const std::string reversed = dir.path("reversed.blk");
    const std::string above = dir.path("above.pcx");
    write_file(above, pcx_file(-3, -2, 6, 1, 10, 4, 77));  // 10 x 4 from (-3, -2)

    const Edge edges[] = {
        {"point(0, 0)", [] { return int(point(0, 0, 77)); }, 0, 0, [&] { EXPECT_EQ(pixel(1, 0, 0), 77); }},
        {"point(319, 239)", [] { return int(point(319, 239, 78)); }, 0, 0, [&] { EXPECT_EQ(pixel(1, 319, 239), 78); }},
        {"is_valid_coord(0, 0)", [] { return int(is_valid_coord(0, 0)); }, 1, 0, nothing_changed},
        {"is_valid_coord(319, 239)", [] { return int(is_valid_coord(319, 239)); }, 1, 0, nothing_changed},
        {"is_valid_coord(-1, 0)", [] { return int(is_valid_coord(-1, 0)); }, 0, 0, nothing_changed},
        {"is_valid_coord(320, 0)", [] { return int(is_valid_coord(320, 0)); }, 0, 0, nothing_changed},
        {"is_valid_coord(0, -1)", [] { return int(is_valid_coord(0, -1)); }, 0, 0, nothing_changed},
        {"is_valid_coord(0, 240)", [] { return int(is_valid_coord(0, 240)); }, 0, 0, nothing_changed},
        {"getmaxx()", [] { return int(getmaxx()); }, 319, 0, nothing_changed},
        {"getmaxy()", [] { return int(getmaxy()); }, 239, 0, nothing_changed},
        // Off the page getcolor reads what the address gives: another row, another page.
        {"getcolor(320, 0)", [] { return int(getcolor(320, 0)); }, pixel(1, 0, 1), 0, nothing_changed},
        {"getcolor(-1, 0)", [] { return int(getcolor(-1, 0)); }, pixel(0, 319, 239), 0, nothing_changed},
        {"getcolor(0, 240)", [] { return int(getcolor(0, 240)); }, pixel(2, 0, 0), 0, nothing_changed},
        {"getcolor(5, -1)", [] { return int(getcolor(5, -1)); }, pixel(0, 5, 239), 0, nothing_changed},
        // Corners off the page are moved onto it, and the filled form stops short.
        {"rectangle, filled, the whole page", [] { return int(rectangle(0, 0, 319, 239, 90, 1)); }, 0, 0,
         [&] {
             EXPECT_EQ(pixel(1, 0, 0), 90);
             EXPECT_EQ(pixel(1, 318, 238), 90);
             for (int y = 0; y < 240; ++y) EXPECT_TRUE(untouched(1, 319, y)) << y;
             for (int x = 0; x < 320; ++x) EXPECT_TRUE(untouched(1, x, 239)) << x;
         }},
        {"rectangle, filled, corners off", [] { return int(rectangle(-9, -9, 400, 300, 91, 1)); }, -1, GW_ERR_COORD,
         [&] {
             EXPECT_EQ(pixel(1, 0, 0), 91);
             EXPECT_EQ(pixel(1, 318, 238), 91);
             EXPECT_TRUE(untouched(1, 319, 100));
             EXPECT_TRUE(untouched(1, 100, 239));
         }},
        {"rectangle, outline, corners off", [] { return int(rectangle(400, 300, -9, -9, 92, 0)); }, -1, GW_ERR_COORD,
         [&] {
             EXPECT_EQ(pixel(1, 319, 239), 92);
             EXPECT_EQ(pixel(1, 0, 120), 92);
             EXPECT_TRUE(untouched(1, 1, 1));
         }},
        {"rectangle, filled, reversed", [] { return int(rectangle(50, 50, 40, 40, 93, 1)); }, 0, 0, nothing_changed},
        {"line, an endpoint off", [] { return line(-10, 5, 10, 5, 94), 0; }, 0, GW_ERR_COORD,
         [&] {
             for (int x = 0; x <= 10; ++x) EXPECT_EQ(pixel(1, x, 5), 94) << x;
             EXPECT_TRUE(untouched(1, 11, 5));
         }},
        {"circle, cut by the corner", [] { return circle(0, 0, 30, 95, 1), 0; }, 0, 0,
         [&] { EXPECT_EQ(pixel(1, 0, 0), 95); }},
        {"circle, radius 319", [] { return circle(160, 120, 319, 96, 0), 0; }, 0, 0, nothing_changed},
        {"circle, radius 0", [] { return circle(319, 239, 0, 97, 0), 0; }, 0, 0, [&] { EXPECT_EQ(pixel(1, 319, 239), 97); }},
        {"paint on the border colour", [&] { return int(paint(7, 7, 98, std::uint8_t(getcolor(7, 7)))); }, 0, 0, nothing_changed},
        // Text is clipped once its reference point is on the page.
        {"print_text running off the right", [] { return transparent_off(), int(print_text(300, 10, "ABCDEF")); }, 0, GW_ERR_COORD,
         [&] {
             transparent_on();
             EXPECT_EQ(pixel(1, 319, 10), 0);  // a background pixel of the third cell
         }},
        {"text_char outside the font", [] { return int(text_char(10, 10, 200)); }, 0, 0, nothing_changed},
        {"print_text of null", [] { return transparent_off(), int(print_text(10, 10, nullptr)); }, 0, 0,
         [&] {
             transparent_on();
             nothing_changed();
         }},
        {"shadow_text of null", [] { return int(shadow_text(10, 10, nullptr, 1, 1, 4)); }, 0, 0, nothing_changed},
        {"is_font_loaded(2), empty", [] { return int(is_font_loaded(2)); }, 0, 0, nothing_changed},
        // Blocks: empty ones, the whole page, one that lies far off it.
        {"block_size of the page", [] { return int(block_size(0, 0, 319, 239)); }, 76805, 0, nothing_changed},
        {"block_size, one row of nothing", [] { return int(block_size(5, 10, 4, 10)); }, 5, 0, nothing_changed},
        {"get_block of the page", [&] { return int(get_block(0, 0, 0, 319, 239, whole)); }, 0, 0,
         [&] {
             EXPECT_EQ(whole[0] | whole[1] << 8, 240);
             EXPECT_EQ(whole[2] | whole[3] << 8, 320);
             EXPECT_EQ(whole[4 + 320 * 239 + 319], pixel(0, 319, 239));
         }},
        {"get_block, no rows", [&] { return int(get_block(0, 5, 10, 5, 9, empty_rows)); }, 0, 0,
         [&] { EXPECT_EQ(empty_rows[0] | empty_rows[1] << 8, 0); }},
        {"put_block far off the page", [&] { return int(put_block(0, -32768, 0, whole)); }, 0, 0, nothing_changed},
        {"copy_block, corners reversed", [] { return int(copy_block(0, 9, 9, 5, 5, 2, 0, 0)); }, 0, 0, nothing_changed},
        {"save_block, corners reversed", [&] { return int(save_block(0, 9, 9, 5, 5, reversed.c_str())); }, 0, 0,
         [&] { EXPECT_EQ(read_bytes(reversed).size(), 14u); }},
        // PCX pixels above and left of the page are refused one by one; the rest is drawn.
        {"load_pcx_screen, partly above and left", [&] { return int(load_pcx_screen(0, above.c_str(), 0)); }, 0, GW_ERR_COORD,
         [&] {
             EXPECT_EQ(pixel(0, 0, 0), 77);
             EXPECT_EQ(pixel(0, 6, 1), 77);
             EXPECT_TRUE(untouched(0, 7, 0));
             EXPECT_TRUE(untouched(0, 0, 2));
         }},
        // Pages given as other values.
        {"show_page(7)", [] { return show_page(1), show_page(7), 0; }, 0, 0, [&] { EXPECT_EQ(vga().latched_start(), 0); }},
        // Time and tones.
        {"sound_on(19)", [] { return sound_on(19), 0; }, 0, 0, [&] { EXPECT_EQ(m().speaker().state().divisor, 1193280u / 19); }},
        {"sound_on(18)", [] { return sound_on(18), 0; }, 0, 0, [&] { EXPECT_EQ(m().speaker().state().divisor, 65535u); }},
        {"sound_on(1)", [] { return sound_on(1), 0; }, 0, 0,
         [&] {
             EXPECT_EQ(m().speaker().state().divisor, 65535u);
             EXPECT_TRUE(m().speaker().state().tone());
         }},
        {"sound_on(0)", [] { return sound_on(0), 0; }, 0, 0, [&] { EXPECT_FALSE(m().speaker().state().tone()); }},
    };
    for (const Edge& e : edges) {
        SCOPED_TRACE(e.what);
        _video_error = 0;
        EXPECT_EQ(e.call(), e.result);
        EXPECT_EQ(_video_error, e.error);
        EXPECT_EQ(get_draw_page(), 1);
        e.done();
        // Each case from the same start.
        noise();
        set_draw_page(1);
        sound_off();
    }
}

// A wait of nothing does not wait; a wait of n ticks ends within its n-th tick.
TEST_F(Contract, WaitsOfNoTimeReturnAtOnce) {
    for (auto wait : {std::function<void()>([] { delay_ticks(0); }), std::function<void()>([] { delay_seconds(0); }),
                      std::function<void()>([] { play_sound(440, 0); })}) {
        const std::uint32_t tick = get_clock();
        const std::uint64_t t0 = m().now();
        wait();
        EXPECT_EQ(get_clock(), tick);
        EXPECT_LT(m().now() - t0, 100 * pc::kUs);
    }
}

// ------------------------------------------------------------------ images

// A capture's columns run from x1 rounded down to a multiple of 4 up to x2 rounded to
// the nearest multiple of 4, halves up; one 4-pixel group is enough. image_size and
// get_image agree on it, and the image drawn shows exactly those columns.
TEST_F(Contract, ImagesTakeTheColumnsUpToX2RoundedToTheNearestMultipleOfFour) {
    transparent_off();
    const int rows = 6;
    for (int x1 = 0; x1 <= 9; ++x1)
        for (int x2 = 0; x2 <= 14; ++x2) {
            SCOPED_TRACE(std::to_string(x1) + " to " + std::to_string(x2));
            const int from = x1 / 4 * 4, to = (x2 + 2) / 4 * 4;  // as the header says
            const int groups = to > from ? (to - from) / 4 : 0;
            const int size = groups ? 4 * (groups + 1) * rows : 0;  // four copies, each a spare group wider
            EXPECT_EQ(image_size(std::int16_t(x1), 20, std::int16_t(x2), 20 + rows), size);
            free_image_space();
            _video_error = 0;
            IMAGE* im = get_image(0, std::int16_t(x1), 20, std::int16_t(x2), 20 + rows);
            EXPECT_EQ(im != nullptr, groups > 0);
            EXPECT_EQ(_video_error, groups ? 0 : GW_ERR_COORD);
            EXPECT_EQ(image_space_left(), 7932 - size);
            if (!im) continue;
            EXPECT_EQ(im->width, groups + 1);
            set_draw_page(2);
            cls(0);
            set_draw_page(1);
            ASSERT_EQ(put_image(im, 2, 100, 100), 0);
            for (int r = 0; r < rows + 1; ++r)
                for (int c = -1; c < 4 * groups + 5; ++c) {
                    const bool in = r < rows && c >= 0 && c < 4 * groups;
                    ASSERT_EQ(pixel(2, 100 + c, 100 + r), in ? pixel(0, from + c, 20 + r) : 0) << c << ", " << r;
                }
            free_image(im);
        }
}

// The header's own example, and image space filled to the last byte: what fits is
// taken, one group more is refused and takes nothing.
TEST_F(Contract, ImageSpaceTakesAnImageThatFitsExactly) {
    EXPECT_EQ(image_size(0, 0, 4, 16), 128);
    IMAGE* one = get_image(0, 0, 0, 4, 16);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(_video_error, 0);
    EXPECT_EQ(one->width, 2);
    free_image(one);

    free_image_space();
    IMAGE* small = get_image(0, 0, 0, 8, 1);  // 12 bytes, leaving 7,920
    ASSERT_NE(small, nullptr);
    ASSERT_EQ(image_space_left(), 7920);
    ASSERT_EQ(image_size(0, 0, 32, 220), 7920);
    IMAGE* rest = get_image(0, 0, 0, 32, 220);
    ASSERT_NE(rest, nullptr);
    EXPECT_EQ(image_space_left(), 0);
    EXPECT_EQ(_video_error, 0);
    EXPECT_EQ(get_image(0, 0, 0, 4, 1), nullptr);
    EXPECT_EQ(_video_error, GW_ERR_COORD);
    EXPECT_EQ(image_space_left(), 0);
    free_image(small);
    free_image(rest);
    free_image(nullptr);  // does nothing
}

// -------------------------------------------------------------------- text

// Where the header says a text goes: its columns from the justification and the cells,
// its rows from the alignment and the vertical magnification, in every combination,
// for the ROM fonts and for a font of odd width and height. Transparency is off, so
// that every pixel of every cell is drawn and the cells' box shows.
TEST_F(Contract, TextLiesWhereTheAlignmentJustifyAndMagnificationPutIt) {
    write_file(dir / "odd.fnt", font_file(7, 9, 2, 26, 0x1FF));
    ASSERT_EQ(load_font(2, dir.path("odd.fnt").c_str()), 0);
    transparent_off();
    set_text_color(15, 1);
    const std::string text = "AB";
    const int n = int(text.size());
    for (const int font : {0, 1, 2}) {
        set_current_font(std::int8_t(font));
        const int w = text_width(), h = text_height(), baseline = text_baseline();
        for (int direction = 0; direction < 2; ++direction)
            for (int alignment = 0; alignment < 3; ++alignment)
                for (int justify = 0; justify < 3; ++justify)
                    for (int mx = 1; mx <= 3; mx += 2)
                        for (int my = 1; my <= 4; ++my) {
                            SCOPED_TRACE("font " + std::to_string(font) + " direction " + std::to_string(direction) +
                                         " alignment " + std::to_string(alignment) + " justify " +
                                         std::to_string(justify) + " magnified " + std::to_string(mx) + " x " +
                                         std::to_string(my));
                            set_text_direction(std::uint8_t(direction));
                            set_text_alignment(std::uint8_t(alignment));
                            set_text_justify(std::uint8_t(justify));
                            set_text_magnify(std::uint8_t(mx), std::uint8_t(my));
                            set_draw_page(2);
                            cls(0);
                            // The reference point is moved back along the direction by
                            // the text's cells (justify 1) or half cells (2): given so that
                            // it comes to (150, 100), where every case lies on the page.
                            const int back = justify == 1 ? n * (direction == 0 ? w * mx : h * my)
                                           : justify == 2 ? n * (direction == 0 ? (w / 2) * mx : (h / 2) * my)
                                                          : 0;
                            const int px = 150, py = 100;
                            const int x = px + (direction == 0 ? back : 0), y = py + (direction == 1 ? back : 0);
                            ASSERT_EQ(print_text(std::int16_t(x), std::int16_t(y), text.c_str()), 0);
                            // Glyph row r of a cell covers the my rows ending on y + my (r - a).
                            const int a = alignment == 0 ? 0 : alignment == 1 ? h : h - baseline;
                            const int left = px + 1, right = direction == 0 ? px + n * w * mx : px + w * mx;
                            const int top = py + my * (0 - a) - (my - 1);
                            const int bottom = py + my * ((direction == 0 ? h : n * h) - 1 - a);
                            int x0 = 320, x1 = -1, y0 = 240, y1 = -1;
                            for (int yy = 0; yy < 240; ++yy)
                                for (int xx = 0; xx < 320; ++xx)
                                    if (pixel(2, xx, yy)) {
                                        x0 = std::min(x0, xx), x1 = std::max(x1, xx);
                                        y0 = std::min(y0, yy), y1 = std::max(y1, yy);
                                    }
                            EXPECT_EQ(x0, left);
                            EXPECT_EQ(x1, right);
                            EXPECT_EQ(y0, top);
                            EXPECT_EQ(y1, bottom);
                        }
    }
    // The header's example: a 16-row font magnified 1 x 2 at (100, 50) covers rows 49 to 80.
    set_current_font(0);
    set_text_direction(0);
    set_text_alignment(0);
    set_text_justify(0);
    set_text_magnify(1, 2);
    cls(0);
    ASSERT_EQ(print_text(100, 50, "A"), 0);
    for (int yy = 47; yy <= 82; ++yy) EXPECT_EQ(pixel(2, 101, yy) != 0, yy >= 49 && yy <= 80) << yy;
}

// A row of a glyph wider than a byte is one little-endian number whose lowest bit is
// the rightmost pixel; bits above the width are not drawn.
TEST_F(Contract, FontRowsAreLittleEndianNumbersRightAligned) {
    set_text_color(15, 0);  // the background transparent: only the set bit shows
    set_draw_page(2);
    for (const int width : {9, 12, 16, 20}) {
        for (const int bit : {0, 1, 7, 8, 11, 15, 16, 19, 23}) {
            SCOPED_TRACE("width " + std::to_string(width) + ", bit " + std::to_string(bit));
            write_file(dir / "bit.fnt", font_file(3, width, 1, 1, 1u << bit));
            ASSERT_EQ(load_font(3, dir.path("bit.fnt").c_str()), 0);
            ASSERT_EQ(set_current_font(3), 0);
            cls(0);
            ASSERT_EQ(text_char(100, 50, 'A'), 0);
            // The cell spans columns 101 to 100 + width; bit k lies k columns left of its right edge.
            for (int c = 90; c < 130; ++c)
                EXPECT_EQ(pixel(2, c, 51) == 15, bit < width && c == 100 + width - bit) << c;
        }
    }
}

// ------------------------------------------------------------------ errors

// No successful call clears the code: it stays until video_mode or the program sets
// it back to 0.
TEST_F(Contract, AnErrorStaysUntilVideoModeOrTheProgramClearsIt) {
    EXPECT_EQ(point(-1, 0, 1), -1);
    EXPECT_EQ(point(0, 0, 1), 0);
    EXPECT_EQ(set_draw_page(2), 0);
    EXPECT_EQ(print_text(10, 10, "ok"), 0);
    EXPECT_EQ(_video_error, GW_ERR_COORD);
    EXPECT_EQ(set_text_alignment(9), -1);
    EXPECT_EQ(_video_error, GW_ERR_ALIGNMENT);  // the latest failure's
    video_mode();
    EXPECT_EQ(_video_error, 0);
}

// ------------------------------------------------------------------- mouse

class MouseContract : public Contract {
protected:
    pc::MachineConfig config() override {
        pc::MachineConfig c;
        c.mouse = pc::MouseSetup::driver;
        return c;
    }
};

TEST_F(Contract, WithoutAMouseDriverTheMouseCallsDoNothing) {
    const Seen before = seen();
    EXPECT_EQ(init_mouse(), -1);
    EXPECT_EQ(_video_error, 0);
    show_mouse();
    EXPECT_EQ(is_mouse_visible(), 0);
    hide_mouse();
    EXPECT_TRUE(seen() == before) << "changed:" << difference(before, seen());
    const MOUSE_BUTTON none = get_mouse_press();
    EXPECT_EQ(none.button, 0);
    EXPECT_EQ(none.x, 160);
    EXPECT_EQ(none.y, 120);
    // The position is kept all the same.
    EXPECT_EQ(set_mouse_pos(319, 239), 0);
    EXPECT_EQ(get_mouse_coord().x, 319);
    EXPECT_EQ(get_mouse_coord().y, 239);
}

TEST_F(MouseContract, TheCursorAtTheEdgesAndNullShapes) {
    ASSERT_EQ(init_mouse(), 0);
    ASSERT_EQ(set_mouse_page(2), 0);
    const std::uint8_t colours[144] = {}, mask[144] = {};
    set_mouse_cursor(nullptr, mask);  // null pointers change nothing: still the arrow
    set_mouse_cursor(colours, nullptr);
    ASSERT_EQ(set_mouse_pos(10, 10), 0);
    show_mouse();
    EXPECT_EQ(is_mouse_visible(), 1);
    EXPECT_EQ(pixel(2, 10, 10), 0);   // the arrow's outline
    EXPECT_EQ(pixel(2, 11, 12), 15);  // and its body
    hide_mouse();
    // At the bottom right corner the cursor is clipped, each pixel dropped noted.
    ASSERT_EQ(set_mouse_pos(319, 239), 0);
    _video_error = 0;
    show_mouse();
    EXPECT_EQ(_video_error, GW_ERR_COORD);
    EXPECT_EQ(pixel(2, 319, 239), 0);
    hide_mouse();
    reset_mouse();
}

}  // namespace
}  // namespace gwtest
