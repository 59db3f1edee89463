// The text settings, the current font, the two built-in fonts from the BIOS tables,
// and the five font slots filled from font files.
//
// Font file: a 32-byte header, little-endian ("KF", format byte 12, one byte unused,
// height, width and baseline as 16-bit numbers, first and last character, 20 bytes
// unused), then the glyphs of the characters first to last, each `height` rows of
// (width + 7) / 8 bytes; within a row, read as a little-endian number, bit 0 is the
// rightmost pixel.
//
// The current font is a copy of a font's description taken when it is selected; it
// stays in force, glyphs and all, until the next set_current_font, even when its slot
// is freed or loaded again meanwhile. For that the glyph block of a slot that is
// emptied while the current font still draws from it is kept, not released, until the
// current font moves on.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "access/library_access.h"
#include "display/display.h"
#include "files.h"
#include "text/text.h"

extern "C" {
const uint8_t* _text_8x8;
const uint8_t* _text_8x16;
}

gw::TextSettings gw::text_state;

namespace {

constexpr int kFirstSlot = 2, kLastSlot = 6;
constexpr long kMaxGlyphBytes = 65535;  // the glyph data's size is a 16-bit quantity

struct FontSlot {
    uint8_t loaded = 0;
    gw::FontInfo font;
    uint8_t* block = nullptr;  // the glyph data, owned by the slot while it is loaded
};

FontSlot slots[kLastSlot - kFirstSlot + 1];
bool fonts_fetched;
uint8_t* retired;  // a freed slot's glyphs that the current font still draws from

bool is_slot(int8_t n) { return n >= kFirstSlot && n <= kLastSlot; }
FontSlot& slot(int8_t n) { return slots[n - kFirstSlot]; }

// Gives up a slot's glyph block: released at once unless the current font uses it.
void release_block(uint8_t* block) {
    if (!block) return;
    if (block == gw::text_state.font.glyphs)
        retired = block;
    else
        std::free(block);
}

// A retired block is released once the current font draws from something else.
void drop_retired() {
    if (retired && retired != gw::text_state.font.glyphs) {
        std::free(retired);
        retired = nullptr;
    }
}

using gw::fail;

uint16_t le16(const unsigned char* p) { return uint16_t(p[0] | p[1] << 8); }

}  // namespace

void gw::fetch_fonts_once() {
    if (fonts_fetched) return;
    fonts_fetched = true;
    _get_fonts();
    // A built-in font selected before the fetch gets its real pointer now.
    if (text_state.font_number == 0) set_current_font(0);
    if (text_state.font_number == 1) set_current_font(1);
}

void gw::reset_text_state() {
    for (auto& s : slots) std::free(s.block);
    // Every byte as the program starts with it, the padding too, so that the state can
    // be compared byte for byte (an assignment may leave the padding as it finds it).
    std::memset(static_cast<void*>(slots), 0, sizeof slots);
    for (auto& s : slots) s.font = gw::FontInfo{};
    if (retired) std::free(retired);
    retired = nullptr;
    text_state = TextSettings{};
    fonts_fetched = false;
    _text_8x8 = nullptr;
    _text_8x16 = nullptr;
}

std::int8_t gw::access::current_font_number() { return text_state.font_number; }

extern "C" {

// The current graphics character table (8 x 8) and the ROM 8 x 16 table.
void _get_fonts(void) {
    _text_8x8 = pc::far_pointer(pc::bios_font_info(0x01));
    _text_8x16 = pc::far_pointer(pc::bios_font_info(0x06));
}

int16_t set_current_font(int8_t font_number) {
    using gw::text_state;
    switch (font_number) {
        case 0: text_state.font = {16, 8, 3, 0, 127, _text_8x16}; break;
        case 1: text_state.font = {8, 8, 1, 0, 127, _text_8x8}; break;
        default:
            if (!is_slot(font_number)) return fail(GW_ERR_FONT);
            if (!slot(font_number).loaded) return fail(GW_ERR_NOT_LOADED);
            text_state.font = slot(font_number).font;
            break;
    }
    text_state.font_number = font_number;
    drop_retired();
    return 0;
}

int16_t text_width(void) { return gw::text_state.font.width; }
int16_t text_height(void) { return gw::text_state.font.height; }
int16_t text_baseline(void) { return gw::text_state.font.baseline; }
int16_t text_start_char(void) { return gw::text_state.font.first; }
int16_t text_end_char(void) { return gw::text_state.font.last; }

void set_text_color(uint8_t fgcolor, uint8_t bgcolor) {
    gw::text_state.fgcolor = fgcolor;
    gw::text_state.bgcolor = bgcolor;
}
void set_text_fgcolor(uint8_t fgcolor) { gw::text_state.fgcolor = fgcolor; }
void set_text_bgcolor(uint8_t bgcolor) { gw::text_state.bgcolor = bgcolor; }

int16_t set_text_alignment(uint8_t alignment) {
    if (alignment > 2) return fail(GW_ERR_ALIGNMENT);
    gw::text_state.alignment = alignment;
    return 0;
}

int16_t set_text_justify(uint8_t justify) {
    if (justify > 2) return fail(GW_ERR_JUSTIFY);
    gw::text_state.justify = justify;
    return 0;
}

int16_t set_text_direction(uint8_t direction) {
    if (direction > 1) return fail(GW_ERR_DIRECTION);
    gw::text_state.direction = direction;
    return 0;
}

int16_t set_text_magnify(uint8_t xmagnify, uint8_t ymagnify) {
    if (xmagnify < 1 || xmagnify > 4 || ymagnify < 1 || ymagnify > 4) return fail(GW_ERR_MAGNIFY);
    gw::text_state.xmagnify = xmagnify;
    gw::text_state.ymagnify = ymagnify;
    return 0;
}

TEXT_SETTINGS get_text_settings(void) {
    const gw::TextSettings& t = gw::text_state;
    return {t.alignment, t.justify, t.direction, t.bgcolor, t.fgcolor, t.xmagnify, t.ymagnify};
}

// Fills slot 2 to 6 from a font file. A folder, like a missing file, cannot be opened
// (error 10).
int16_t load_font(int8_t font_number, const char* filename) {
    if (!is_slot(font_number)) return fail(GW_ERR_FONT);
    if (slot(font_number).loaded) free_font(font_number);
    std::FILE* file = gw::open_for_reading(filename);
    if (!file) return fail(GW_ERR_OPEN);
    gw::ByteSource in(file);
    const int16_t result = gw::load_font_from(in, font_number);
    std::fclose(file);
    return result;
}

int16_t free_font(int8_t font_number) {
    if (!is_slot(font_number)) return fail(GW_ERR_FONT);
    FontSlot& s = slot(font_number);
    if (!s.loaded) return fail(GW_ERR_NOT_LOADED);
    s.loaded = 0;
    release_block(s.block);
    s.block = nullptr;
    s.font.glyphs = nullptr;
    return 0;
}

int16_t is_font_loaded(int8_t font_number) {
    if (!is_slot(font_number)) {
        _video_error = GW_ERR_FONT;
        return 0;
    }
    return slot(font_number).loaded;
}

}  // extern "C"

// Beyond a wrong signature or format byte, a header with a height or width of 0 or
// less, a last character below the first, or more than 65,535 bytes of glyph data is
// refused, and so is a source that ends before the glyph data its header promises: all
// with error 12, the slot left empty.
int16_t gw::load_font_from(ByteSource& in, int8_t font_number) {
    if (!is_slot(font_number)) return fail(GW_ERR_FONT);
    if (slot(font_number).loaded) free_font(font_number);
    unsigned char header[32] = {};
    const bool whole = in.read(header, sizeof header) == sizeof header;
    FontInfo font;
    long size = 0;
    if (whole) {
        font.height = int16_t(le16(header + 4));
        font.width = int16_t(le16(header + 6));
        font.baseline = int16_t(le16(header + 8));
        font.first = header[10];
        font.last = header[11];
        if (font.height > 0 && font.width > 0 && font.last >= font.first)
            size = long(font.last - font.first + 1) * ((font.width + 7) / 8) * font.height;
    }
    if (!whole || header[0] != 'K' || header[1] != 'F' || header[2] != 12 || size <= 0 ||
        size > kMaxGlyphBytes)
        return fail(GW_ERR_FONT);

    auto* block = static_cast<uint8_t*>(std::malloc(std::size_t(size)));
    if (!block) return fail(GW_ERR_MEMORY);
    if (in.read(block, std::size_t(size)) != std::size_t(size)) {
        std::free(block);
        return fail(GW_ERR_FONT);
    }
    font.glyphs = block;
    FontSlot& s = slot(font_number);
    s.font = font;
    s.block = block;
    s.loaded = 1;
    return 0;
}
