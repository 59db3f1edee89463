// Images in image space: the four shifted copies and their masks, drawing at every
// pixel position, erasing, the allocator's two sizes and its refusals.
#include <functional>
#include <string>
#include <tuple>

#include "library_state.h"
#include "pc_fixture.h"

namespace gwtest {
namespace {

using Page = std::vector<std::uint8_t>;

class ImageTest : public ModeTest {
protected:
    void TearDown() override {
        for (IMAGE* im : images_) free_image(im);
        ModeTest::TearDown();
    }
    IMAGE* capture(std::int8_t p, int x1, int y1, int x2, int y2) {
        IMAGE* im = get_image(p, std::int16_t(x1), std::int16_t(y1), std::int16_t(x2), std::int16_t(y2));
        if (im) images_.push_back(im);
        return im;
    }
    // A sprite on page 1: colours 1..250 with a scatter of colour 0 and colour 9 among them.
    Page draw_sprite_page() {
        set_draw_page(1);
        Page v(320 * 240);
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x) {
                const int h = (x * 37 + y * 101) % 13;
                const std::uint8_t c = h == 0 ? 0 : h == 1 ? 9 : std::uint8_t(1 + (x * 3 + y * 7) % 250);
                v[y * 320 + x] = c;
                point(std::int16_t(x), std::int16_t(y), c);
            }
        set_draw_page(0);
        return v;
    }
    void fill(int p, std::uint8_t (*color)(int, int)) {
        set_draw_page(std::int8_t(p));
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x) point(std::int16_t(x), std::int16_t(y), color(x, y));
        set_draw_page(0);
    }
    std::vector<IMAGE*> images_;
};

std::uint8_t background(int x, int y) { return std::uint8_t(251 + (x + 2 * y) % 5); }

TEST_F(ImageTest, CaptureFillsTheRecordAndTakesItsSpace) {
    draw_sprite_page();
    EXPECT_EQ(image_space_left(), 7932);
    IMAGE* im = capture(1, 124, 70, 196, 86);
    ASSERT_NE(im, nullptr);
    EXPECT_EQ(im->width, 19);
    EXPECT_EQ(im->height, 1280);
    EXPECT_EQ(im->image_size, 304);
    EXPECT_EQ(image_space_left(), 7932 - 1216);
    EXPECT_EQ(_image_space_next, 0xE100 + 1216);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(std::uint16_t(im->stored_image[k]), 0xE100 + 304 * k);
        EXPECT_EQ(im->m[k], im->mask + 304 * k);
    }
    // The next image follows it.
    IMAGE* next = capture(1, 0, 0, 8, 2);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(std::uint16_t(next->stored_image[0]), 0xE100 + 1216);
    EXPECT_EQ(image_space_left(), 7932 - 1216 - next->image_size * 4);
    free_image(next);
    images_.pop_back();
    EXPECT_EQ(image_space_left(), 7932 - 1216 - 4 * 3 * 2) << "free_image gives no image space back";
    EXPECT_EQ(_video_error, 0);
}

// Every plane byte and mask bit of the four copies follows the content rule: in column j,
// plane p of copy k holds the row's pixel 4j + p - k, when there is one.
TEST_F(ImageTest, ShiftedCopiesHoldTheirPixelsAndMasks) {
    const Page src = draw_sprite_page();
    struct Case {
        int x1, y1, x2, y2;
        bool trans;
        std::uint8_t tc;
    };
    // Then wide rows with colour 9 transparent, around the steps of sixteen columns the
    // masks are made in (15 to 17 and 32 to 34 columns with the spare one), one row and many.
    for (const Case c : {Case{124, 70, 196, 86, true, 0}, Case{1, 0, 6, 10, false, 0}, Case{0, 0, 5, 1, true, 9},
                         Case{0, 50, 319, 58, true, 0}, Case{37, 200, 318, 239, false, 0},
                         Case{8, 3, 63, 9, true, 9}, Case{8, 3, 67, 4, true, 9}, Case{9, 30, 71, 41, true, 9},
                         Case{4, 90, 131, 91, true, 9}, Case{5, 100, 135, 117, true, 9},
                         Case{2, 120, 139, 133, false, 9}, Case{0, 140, 319, 160, true, 9}}) {
        free_expanded_image_space();
        if (c.trans) transparent_on(); else transparent_off();
        set_transparent_color(c.tc);
        IMAGE* im = capture(1, c.x1, c.y1, c.x2, c.y2);
        ASSERT_NE(im, nullptr);
        const int x_start = c.x1 & ~3, rows = c.y2 - c.y1, w = im->width;
        ASSERT_EQ(w, (c.x2 + (c.x2 & 3) - x_start) / 4 + 1);
        ASSERT_EQ(im->height, 80 * rows);
        const int pixels = 4 * (w - 1);
        for (int k = 0; k < 4; ++k)
            for (int r = 0; r < rows; ++r)
                for (int j = 0; j < w; ++j) {
                    const std::uint16_t at = std::uint16_t(std::uint16_t(im->stored_image[k]) + r * w + j);
                    const std::uint8_t mask = im->m[k][r * w + j];
                    ASSERT_EQ(mask & 0xF0, 0);
                    for (int p = 0; p < 4; ++p) {
                        const int i = 4 * j + p - k;
                        const bool exists = i >= 0 && i < pixels;
                        const std::uint8_t colour = exists ? src[(c.y1 + r) * 320 + x_start + i] : 0;
                        const bool want_bit = exists && (!c.trans || colour != c.tc);
                        ASSERT_EQ(bool(mask >> p & 1), want_bit) << "copy " << k << " row " << r << " column " << j << " plane " << p;
                        if (exists) ASSERT_EQ(vga().plane_byte(p, at), colour);
                    }
                }
    }
}

// Drawing at x = 100..103 shifts the picture one pixel at a time; 104 is 100 moved one
// group right. Checked against the whole page, so nothing else may change.
TEST_F(ImageTest, PutImageIsPixelExactAtEveryShift) {
    const Page src = draw_sprite_page();
    IMAGE* im = capture(1, 124, 70, 196, 86);  // 72 x 16, colour 0 transparent
    ASSERT_NE(im, nullptr);
    for (int x = 100; x <= 104; ++x) {
        fill(2, background);
        Page want = page(2);
        for (int r = 0; r < 16; ++r)
            for (int i = 0; i < 72; ++i) {
                const std::uint8_t c = src[(70 + r) * 320 + 124 + i];
                if (c != 0) want[(50 + r) * 320 + x + i] = c;
            }
        set_draw_page(1);
        ASSERT_EQ(put_image(im, 2, std::int16_t(x), 50), 0);
        EXPECT_EQ(get_draw_page(), 1);
        set_draw_page(0);
        EXPECT_EQ(page(2), want) << "x = " << x;
    }
    // Plain drawing works again afterwards: the latch-copy state was left.
    EXPECT_EQ(vga().gc(8), 0xFF);
    set_draw_page(2);
    point(0, 0, 77);
    EXPECT_EQ(pixel(2, 0, 0), 77);
}

TEST_F(ImageTest, MasksComeFromTheTransparencyAtCaptureTime) {
    const Page src = draw_sprite_page();
    struct Case {
        bool trans_at_capture;
        std::uint8_t tc;
        bool trans_at_draw;
    };
    for (const Case c : {Case{true, 0, false}, Case{true, 9, false}, Case{false, 0, true}, Case{true, 9, true}}) {
        free_image_space();
        if (c.trans_at_capture) transparent_on(); else transparent_off();
        set_transparent_color(c.tc);
        IMAGE* im = capture(1, 40, 30, 80, 50);
        ASSERT_NE(im, nullptr);
        if (c.trans_at_draw) transparent_on(); else transparent_off();
        set_transparent_color(std::uint8_t(c.tc ^ 9));  // drawing does not look at it
        fill(0, background);
        Page want = page(0);
        ASSERT_EQ(put_image(im, 0, 203, 100), 0);
        int kept = 0;
        for (int r = 0; r < 20; ++r)
            for (int i = 0; i < 40; ++i) {
                const std::uint8_t s = src[(30 + r) * 320 + 40 + i];
                if (c.trans_at_capture && s == c.tc) ++kept; else want[(100 + r) * 320 + 203 + i] = s;
            }
        EXPECT_EQ(page(0), want) << "captured " << (c.trans_at_capture ? "transparent " : "opaque ") << int(c.tc);
        if (c.trans_at_capture) EXPECT_GT(kept, 0);
    }
}

TEST_F(ImageTest, EraseRestoresEveryPixelAtEveryShift) {
    draw_sprite_page();
    IMAGE* im = capture(1, 124, 70, 196, 86);
    ASSERT_NE(im, nullptr);
    fill(2, background);
    ASSERT_EQ(copy_page(2, 0), 0);
    const Page clean = page(0);
    for (int x : {100, 101, 102, 103, 0, 247}) {
        ASSERT_EQ(put_image(im, 0, std::int16_t(x), 120), 0);
        EXPECT_NE(page(0), clean);
        ASSERT_EQ(erase_image(im, 2, 0, std::int16_t(x), 120), 0);
        EXPECT_EQ(page(0), clean) << "x = " << x;
    }
    // Over the page itself it changes nothing; the spare column is erased too.
    ASSERT_EQ(put_image(im, 0, 103, 10), 0);
    const Page drawn = page(0);
    ASSERT_EQ(erase_image(im, 0, 0, 103, 10), 0);
    EXPECT_EQ(page(0), drawn);
    EXPECT_EQ(vga().gc(8), 0xFF);
}

TEST_F(ImageTest, PutAndEraseCheckPagesBeforeTheImage) {
    draw_sprite_page();
    IMAGE* im = capture(1, 0, 0, 16, 4);
    ASSERT_NE(im, nullptr);
    struct Case {
        IMAGE* image;
        std::int8_t bg, page;
        int put_error, erase_error;
    };
    for (const Case c : {Case{im, 0, 3, 1, 1}, Case{nullptr, 0, 3, 1, 1}, Case{nullptr, 0, 0, 6, 6},
                         Case{im, -1, 0, 0, 1}, Case{nullptr, 3, 0, 6, 1}}) {
        _video_error = 0;
        EXPECT_EQ(put_image(c.image, c.page, 10, 10), c.put_error ? -1 : 0);
        EXPECT_EQ(_video_error, c.put_error);
        _video_error = 0;
        EXPECT_EQ(erase_image(c.image, c.bg, c.page, 10, 10), -1);
        EXPECT_EQ(_video_error, c.erase_error);
    }
}

TEST_F(ImageTest, ImageSpaceHasTwoSizes) {
    EXPECT_EQ(image_space_left(), 7932);
    free_expanded_image_space();
    EXPECT_EQ(image_space_left(), 27132);
    EXPECT_EQ(_image_space_next, 0x9600);
    free_image_space();
    EXPECT_EQ(image_space_left(), 7932);
    free_expanded_image_space();
    video_mode();  // empties image space again
    EXPECT_EQ(image_space_left(), 7932);
    free_expanded_image_space();
    _gw_reset_state();
    EXPECT_EQ(_image_space_next, 0xE100);

    // The expanded space takes images that the plain one cannot, over page 2's memory.
    video_mode();
    const Page again = draw_sprite_page();
    transparent_off();
    EXPECT_EQ(capture(1, 0, 0, 319, 40), nullptr);
    EXPECT_EQ(_video_error, 2);
    free_expanded_image_space();
    IMAGE* big = capture(1, 0, 0, 319, 40);  // 81 x 40 x 4 bytes
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(std::uint16_t(big->stored_image[0]), 0x9600);
    EXPECT_EQ(image_space_left(), 27132 - 81 * 40 * 4);
    ASSERT_EQ(put_image(big, 0, 0, 100), 0);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 320; ++x) ASSERT_EQ(pixel(0, x, 100 + y), again[y * 320 + x]);
}

TEST_F(ImageTest, GetImageRefusals) {
    draw_sprite_page();
    struct Case {
        std::int8_t page;
        int x1, y1, x2, y2, error;
    };
    const Case cases[] = {
        {0, -1, 0, 20, 20, 2}, {0, 0, 0, 320, 20, 2}, {3, 0, 0, 20, 240, 2},  // corners first
        {3, 0, 0, 20, 20, 1},  {-1, 0, 0, 20, 20, 1},                        // then the page
        {0, 0, 20, 20, 20, 2}, {0, 0, 20, 20, 10, 2},                        // no rows
        {0, 0, 0, 1, 20, 2},   {0, 4, 0, 5, 20, 2},  {0, 100, 0, 0, 20, 2},  // no whole group
        {0, 0, 0, 319, 30, 2},                                               // too big: 81 x 30 x 4
        {3, 0, 20, 20, 20, 1},
    };
    transparent_off();
    for (const Case& c : cases) {
        _video_error = 0;
        const std::uint16_t left = image_space_left();
        EXPECT_EQ(capture(c.page, c.x1, c.y1, c.x2, c.y2), nullptr) << c.x1 << "," << c.y1 << "-" << c.x2 << "," << c.y2;
        EXPECT_EQ(_video_error, c.error) << c.x1 << "," << c.y1 << "-" << c.x2 << "," << c.y2;
        EXPECT_EQ(image_space_left(), left);
    }
    // What just fits is taken: 81 x 24 x 4 = 7,776 of 7,932 bytes.
    EXPECT_NE(capture(0, 0, 0, 319, 24), nullptr);
    EXPECT_EQ(image_space_left(), 7932 - 7776);
}

TEST(ImageSize, AgreesWithTheSpaceGetImageTakes) {
    struct Case {
        std::int16_t x1, y1, x2, y2;
        std::uint32_t bytes;  // the true count; image_size gives it modulo 65,536
    };
    const Case cases[] = {
        {10, 10, 50, 10, 0},        {124, 70, 196, 86, 1216},  {0, 50, 319, 58, 81 * 8 * 4},
        {1, 0, 6, 10, 3 * 10 * 4},  {0, 0, 5, 1, 2 * 1 * 4},   {0, 0, 1, 20, 0},
        {100, 0, 0, 20, 0},         {0, 20, 30, 10, 0},        {0, 0, 319, 239, 81 * 239 * 4},
        {0, 0, 319, 83, 81 * 83 * 4},  {-3, 0, 6, 5, 4 * 5 * 4},  // -3 starts at -4: the two low bits
    };
    for (const Case& c : cases)
        EXPECT_EQ(image_size(c.x1, c.y1, c.x2, c.y2), std::uint16_t(c.bytes)) << c.x1 << "," << c.y1 << "-" << c.x2 << "," << c.y2;

    pc::Machine m;
    _gw_reset_state();
    video_mode();
    for (const Case& c : cases) {
        if (!is_valid_coord(c.x1, c.y1) || !is_valid_coord(c.x2, c.y2)) continue;
        free_expanded_image_space();
        const std::uint16_t left = image_space_left();
        const bool fits = c.bytes != 0 && c.bytes <= left;
        IMAGE* im = get_image(0, c.x1, c.y1, c.x2, c.y2);
        EXPECT_EQ(im != nullptr, fits) << c.x1 << "," << c.y1 << "-" << c.x2 << "," << c.y2;
        EXPECT_EQ(left - image_space_left(), fits ? c.bytes : 0u);
        free_image(im);
    }
}

TEST_F(ImageTest, PutImageIsOneLatchReadAndOneMaskedWritePerGroup) {
    draw_sprite_page();
    IMAGE* im = capture(1, 124, 70, 196, 86);
    ASSERT_NE(im, nullptr);
    const auto trace = traced([&] { put_image(im, 0, 101, 50); });
    int reads = 0, writes = 0, masks = 0;
    for (const auto& e : trace) {
        reads += e.kind == pc::TraceEntry::Kind::mem_read;
        writes += e.kind == pc::TraceEntry::Kind::mem_write;
        masks += e.kind == pc::TraceEntry::Kind::out8 && e.address == 0x3C5;
    }
    EXPECT_EQ(reads, 19 * 16);
    EXPECT_EQ(writes, 19 * 16);
    EXPECT_EQ(masks, 19 * 16);
    // Entered with Bit Mask 00h and Map Mask 0Fh, left with Bit Mask FFh.
    ASSERT_GE(trace.size(), 3u);
    EXPECT_EQ(trace[0].kind, pc::TraceEntry::Kind::out16);
    EXPECT_EQ(trace[0].address, 0x3CEu);
    EXPECT_EQ(trace[0].value, 0x0008u);
    EXPECT_EQ(trace.back().address, 0x3CFu);
    EXPECT_EQ(trace.back().value, 0xFFu);
}

TEST_F(ImageTest, TheStateDumpShowsImageSpace) {
    draw_sprite_page();
    capture(1, 0, 0, 16, 4);
    const std::string js = gw::host::library_state_json();
    const std::string want = "\"image_space\": {\"next\": " + std::to_string(0xE100 + 5 * 4 * 4) +
                             ", \"left\": " + std::to_string(7932 - 80) + "}";
    EXPECT_NE(js.find(want), std::string::npos) << js;
}

// ------------------------------------------------ positions partly or wholly off the page

using Vram = std::vector<std::uint32_t>;

class ImageClipTest : public ImageTest {
protected:
    // Every page a pattern of its own, the sprite captured from page 1 before that (72 x 16,
    // colour 0 transparent), image space as the capture left it.
    void SetUp() override {
        ImageTest::SetUp();
        src_ = draw_sprite_page();
        im_ = capture(1, 124, 70, 196, 86);
        ASSERT_NE(im_, nullptr);
        paint_pages();
    }
    void paint_pages() {
        for (int p = 0; p < 3; ++p)
            fill(p, p == 0 ? background : p == 1 ? [](int x, int y) { return std::uint8_t(x ^ y); }
                                                 : [](int x, int y) { return std::uint8_t(200 + (x * y) % 50); });
    }
    Vram vram() {
        Vram v(0x10000);
        for (std::uint32_t o = 0; o < 0x10000; ++o) v[o] = vga().plane_word(std::uint16_t(o));
        return v;
    }
    void restore(const Vram& v) {
        for (int p = 0; p < 4; ++p) {
            pc::outpw(0x3C4, std::uint16_t((1 << p) << 8 | 2));
            for (std::uint32_t o = 0; o < 0x10000; ++o) pc::video_write(std::uint16_t(o), std::uint8_t(v[o] >> (8 * p)));
        }
    }
    static void set_pixel(Vram& v, int page, int x, int y, std::uint8_t c) {
        std::uint32_t& w = v[std::uint16_t(page * 0x4B00 + 80 * y + x / 4)];
        const int shift = 8 * (x & 3);
        w = (w & ~(0xFFu << shift)) | std::uint32_t(c) << shift;
    }
    static bool on_page(int x, int y) { return x >= 0 && x < 320 && y >= 0 && y < 240; }

    // What put_image must leave: the sprite's opaque pixels that fall on the page, and
    // every other byte of video memory as it was.
    Vram expected_put(const Vram& before, int page, int x, int y) const {
        Vram v = before;
        for (int r = 0; r < 16; ++r)
            for (int i = 0; i < 72; ++i) {
                const std::uint8_t c = src_[(70 + r) * 320 + 124 + i];
                if (c != 0 && on_page(x + i, y + r)) set_pixel(v, page, x + i, y + r, c);
            }
        return v;
    }
    // What erase_image must leave: the 19 groups of each row, on the page, from the background.
    Vram expected_erase(const Vram& before, int bg, int page, int x, int y) const {
        Vram v = before;
        const int g0 = x >> 2;
        for (int r = 0; r < 16; ++r)
            for (int g = g0; g < g0 + 19; ++g)
                if (g >= 0 && g < 80 && y + r >= 0 && y + r < 240)
                    v[std::uint16_t(page * 0x4B00 + 80 * (y + r) + g)] = before[std::uint16_t(bg * 0x4B00 + 80 * (y + r) + g)];
        return v;
    }
    Page src_;
    IMAGE* im_ = nullptr;
};

struct Place {
    int x, y;
};
// Along every edge and at every corner, partly off; just off each edge; far off in every
// direction; the places that used to write past the page.
const Place kOffPage[] = {
    {-30, 100}, {-1, 100},  {-4, 100},  {290, 100}, {300, 100}, {319, 100}, {249, 100},  // left, right
    {100, -5},  {100, -15}, {100, 230}, {100, 239}, {100, 225},                          // top, bottom
    {-30, -5},  {300, -5},  {-30, 230}, {300, 230}, {-1, -1},   {319, 239},              // corners
    {-72, 100}, {320, 100}, {100, -16}, {100, 240},                                      // just off
    {-32768, -32768}, {32767, 32767}, {-32768, 100}, {100, 32767}, {32767, -32768}, {0, 235}, {250, 239},
};
// Wholly on the page, up to each edge: (248, y) ends at column 319 with the unshifted
// copy, whose spare column holds no pixel.
const Place kOnPage[] = {{0, 0}, {248, 224}, {247, 224}, {0, 224}, {245, 0}, {101, 50}};

TEST_F(ImageClipTest, PutImageDrawsOnlyWhatFallsOnThePage) {
    for (bool expanded : {false, true}) {
        if (expanded) {
            // The images kept over page 2's memory: drawing on the pages before it must
            // leave them alone too.
            src_ = draw_sprite_page();
            free_expanded_image_space();
            im_ = capture(1, 124, 70, 196, 86);
            ASSERT_NE(im_, nullptr);
            ASSERT_EQ(std::uint16_t(im_->stored_image[0]), 0x9600);
            fill(1, background);
        }
        for (int page = 0; page < (expanded ? 2 : 3); ++page)
            for (const Place& at : kOffPage) {
                const Vram before = vram();
                _video_error = 0;
                ASSERT_EQ(put_image(im_, std::int8_t(page), std::int16_t(at.x), std::int16_t(at.y)), 0);
                EXPECT_EQ(_video_error, 0);
                const Vram after = vram();
                EXPECT_TRUE(after == expected_put(before, page, at.x, at.y))
                    << "page " << page << " at (" << at.x << ", " << at.y << ")" << (expanded ? ", expanded" : "");
                EXPECT_EQ(vga().gc(8), 0xFF);
                restore(before);
            }
    }
}

TEST_F(ImageClipTest, EraseImageCopiesBackOnlyWhatFallsOnThePage) {
    const struct {
        int bg, page;
    } pairs[] = {{1, 0}, {2, 1}, {0, 2}};
    for (const auto& pp : pairs)
        for (const Place& at : kOffPage) {
            const Vram before = vram();
            ASSERT_EQ(erase_image(im_, std::int8_t(pp.bg), std::int8_t(pp.page), std::int16_t(at.x), std::int16_t(at.y)), 0);
            EXPECT_TRUE(vram() == expected_erase(before, pp.bg, pp.page, at.x, at.y))
                << "page " << pp.page << " from " << pp.bg << " at (" << at.x << ", " << at.y << ")";
            restore(before);
        }
    // Drawn and erased at a right edge where the erased groups reach past column 319:
    // the page comes back whole and the next row and the next page keep their pixels.
    ASSERT_EQ(copy_page(0, 2), 0);
    const Vram clean = vram();
    ASSERT_EQ(put_image(im_, 0, 248, 100), 0);
    ASSERT_TRUE(vram() != clean);
    ASSERT_EQ(erase_image(im_, 2, 0, 248, 100), 0);
    EXPECT_TRUE(vram() == clean);
}

// put_image and erase_image as they were before clipping, one group at a time through
// the latch-copy primitives: a draw wholly on the page must make the same accesses.
void unclipped_put(const IMAGE* im, int page, int x, int y) {
    const std::uint16_t d = std::uint16_t(page * 0x4B00 + 80 * y + (x >> 2));
    std::uint16_t s = std::uint16_t(im->stored_image[x & 3]);
    const std::uint8_t* q = im->m[x & 3];
    _enable_copy4();
    for (int r = 0; r < im->height / 80; ++r)
        for (int j = 0; j < im->width; ++j) _copy4masked(std::uint16_t(d + 80 * r + j), s++, *q++);
    _disable_copy4();
}
void unclipped_erase(const IMAGE* im, int bg, int page, int x, int y) {
    const std::uint16_t o = std::uint16_t(80 * y + (x >> 2));
    _enable_copy4();
    for (int j = 0; j < im->width; ++j)
        for (int t = 0; t < im->height; t += 80)
            _copy4(std::uint16_t(page * 0x4B00 + o + j + t), std::uint16_t(bg * 0x4B00 + o + j + t));
    _disable_copy4();
}

TEST_F(ImageClipTest, OnThePageTheAccessesAndTheirTimeAreAsBefore) {
    struct Run {
        std::vector<std::tuple<pc::TraceEntry::Kind, std::uint32_t, std::uint32_t>> accesses;
        std::uint64_t ns;
        Vram vram;
    };
    auto run = [&](const std::function<void()>& f) {
        const Vram before = vram();
        Run r;
        const std::uint64_t t0 = m().now();
        for (const auto& e : traced(f))  // a string copy writes back the byte it read, _copy4 a 0
            r.accesses.emplace_back(e.kind, e.address, e.kind == pc::TraceEntry::Kind::mem_write ? 0 : e.value);
        r.ns = m().now() - t0;
        r.vram = vram();
        restore(before);
        return r;
    };
    for (int page = 0; page < 3; ++page)
        for (const Place& at : kOnPage) {
            const auto x = std::int16_t(at.x), y = std::int16_t(at.y);
            const auto p = std::int8_t(page), bg = std::int8_t((page + 1) % 3);
            const Run put = run([&] { put_image(im_, p, x, y); });
            const Run want = run([&] { unclipped_put(im_, page, x, y); });
            EXPECT_EQ(put.accesses.size(), 3u + 3u * 19 * 16);
            EXPECT_TRUE(put.accesses == want.accesses) << "put on page " << page << " at (" << x << ", " << y << ")";
            EXPECT_EQ(put.ns, want.ns) << "put on page " << page << " at (" << x << ", " << y << ")";
            EXPECT_TRUE(put.vram == want.vram);
            if (x + 4 * 19 > 320) continue;  // the erased groups would pass column 319
            const Run erase = run([&] { erase_image(im_, bg, p, x, y); });
            const Run want_erase = run([&] { unclipped_erase(im_, bg, page, x, y); });
            EXPECT_EQ(erase.accesses.size(), 3u + 2u * 19 * 16);
            EXPECT_TRUE(erase.accesses == want_erase.accesses) << "erase on page " << page << " at (" << x << ", " << y << ")";
            EXPECT_EQ(erase.ns, want_erase.ns);
            EXPECT_TRUE(erase.vram == want_erase.vram);
        }
}

}  // namespace
}  // namespace gwtest

// ------------------------------------------- the model's short paths for strings of latch copies

namespace gwtest {
namespace {

struct FrameHashes : pc::HostLink {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> frames;  // time, hash of the picture
    bool wants_frame(std::uint64_t) override { return true; }
    void frame(const pc::Frame& f) override {
        std::uint64_t h = 1469598103934665603ull;
        for (int i = 0; i < f.width * f.height; ++i) h = (h ^ f.pixels[i]) * 1099511628211ull;
        frames.emplace_back(f.time_ns, h);
    }
};

struct RunResult {
    std::vector<std::uint32_t> vram;
    std::uint32_t latch;
    std::uint8_t map_mask;
    std::uint64_t now;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> frames;
    bool operator==(const RunResult&) const = default;
};

struct RunCase {
    std::uint16_t dest, src;
    std::uint32_t count;
    std::int64_t before_deadline;  // ns between the run's start and the next retrace
    bool latch_state = true;       // Bit Mask 00h, or plain writes
    std::uint8_t seq_index = 2;
    bool movsb = false;            // REP MOVSB instead: no mask writes
};

// The same machine, the same memory, the run done either way.
RunResult masked_run(const RunCase& c, bool short_path) {
    pc::Machine m;
    FrameHashes host;
    m.link(&host);
    _gw_reset_state();
    video_mode();
    std::uint32_t seed = 12345;
    for (int p = 0; p < 4; ++p) {
        pc::outpw(0x3C4, std::uint16_t((1 << p) << 8 | 2));
        for (std::uint32_t o = 0; o < 0x10000; ++o) {
            seed = seed * 1664525u + 1013904223u;
            pc::video_write(std::uint16_t(o), std::uint8_t(seed >> 24));
        }
    }
    std::vector<std::uint8_t> masks(c.count);
    for (auto& b : masks) {
        seed = seed * 1664525u + 1013904223u;
        b = std::uint8_t(seed >> 20);  // upper bits set too: the register keeps four
    }
    if (c.latch_state) _enable_copy4();
    pc::outp(0x3C4, c.seq_index);
    m.advance_to(pc::detail::hot.deadline - std::uint64_t(c.before_deadline));
    host.frames.clear();
    if (short_path && c.movsb) {
        pc::video_movsb(c.dest, c.src, c.count);
    } else if (short_path) {
        pc::video_copy_masked(c.dest, c.src, masks.data(), c.count);
    } else {
        for (std::uint32_t i = 0; i < c.count; ++i) {
            if (!c.movsb) pc::outp(0x3C5, masks[i]);
            const std::uint8_t v = pc::video_read(std::uint16_t(c.src + i));
            pc::video_write(std::uint16_t(c.dest + i), v);
        }
    }
    RunResult r;
    r.vram.resize(0x10000);
    for (std::uint32_t o = 0; o < 0x10000; ++o) r.vram[o] = m.vga().plane_word(std::uint16_t(o));
    r.latch = m.vga().latches();
    r.map_mask = m.vga().seq(2);
    r.now = m.now();
    r.frames = host.frames;
    m.link(nullptr);
    return r;
}

TEST(LatchCopyRuns, GiveWhatOneAccessAtATimeGives) {
    // A group's OUT, read and write on the PC masked_run switches on, and a MOVSB
    // byte's read and write.
    const pc::Costs costs = pc::Costs::for_speed(pc::MachineConfig{}.speed.factor);
    const auto out = std::int64_t(costs.io), access = std::int64_t(costs.vmem);
    const std::int64_t group = out + 2 * access, byte = 2 * access;
    const RunCase cases[] = {
        {100, 0xE100, 19, 10'000'000},             // a row of an image, far from a retrace
        {100, 0xE100, 19, 0},                      // starting on the retrace, just handed over
        {100, 0xE100, 19, 1},
        {100, 0xE100, 19, group * 5 - 1},          // the retrace during the 5th group's write
        {100, 0xE100, 19, group * 5},              // ... exactly at its end
        {100, 0xE100, 19, group * 5 + 1},
        {100, 0xE100, 19, group * 5 - access},     // ... at the end of its read
        {100, 0xE100, 19, group * 4 + out + access / 2},  // ... during its read
        {100, 0xE100, 19, group * 4 + out / 2},    // ... during its OUT
        {0, 0x4B00, 0x4B00, 1'000},                // a page's worth, through a retrace
        {0, 0x9600, 60'000, 3'000'000},            // through several
        {500, 499, 3000, 7'777},                   // overlapping, reading what it wrote
        {499, 500, 3000, 7'777},
        {0xFFF0, 0x10, 40, 123'456},               // both ends wrap round the window
        {0x20, 0xFFE0, 40, 5},
        {100, 0xE100, 19, 12'345, false},          // not a latch copy: byte by byte
        {100, 0xE100, 19, 12'345, true, 3},        // 3C5h is not Map Mask
        {100, 0xE100, 0, 100},
        // The page copy's string of latch copies keeps to the same rule.
        {0, 0x4B00, 0x4B00, byte * 2 + access, true, 2, true},      // the 3rd byte's read ends
        {0, 0x4B00, 0x4B00, byte * 2 + access + 1, true, 2, true},  // ... during its write
        {0, 0x4B00, 0x4B00, byte * 3, true, 2, true},               // ... at its end
        {0, 0x4B00, 0x4B00, byte * 3 + access, true, 2, true},
        {500, 499, 3000, 777, true, 2, true},
        {0xFFF0, 0x10, 40, 3'000, true, 2, true},
        {0, 0x9600, 60'000, 3'000'000, true, 2, true},
    };
    for (const RunCase& c : cases) {
        const RunResult slow = masked_run(c, false), fast = masked_run(c, true);
        EXPECT_EQ(slow.now, fast.now) << c.dest << " <- " << c.src << " x " << c.count << " at " << c.before_deadline;
        EXPECT_EQ(slow.latch, fast.latch);
        EXPECT_EQ(slow.map_mask, fast.map_mask);
        EXPECT_EQ(slow.frames, fast.frames) << c.dest << " <- " << c.src << " x " << c.count << " at " << c.before_deadline;
        EXPECT_TRUE(slow.vram == fast.vram) << c.dest << " <- " << c.src << " x " << c.count;
        const std::int64_t length = std::int64_t(c.count) * (c.movsb ? byte : group);
        if (c.before_deadline > 0 && c.before_deadline < length) EXPECT_GE(fast.frames.size(), 1u + std::size_t((length - c.before_deadline) / 16'800'000)) << "case " << &c - cases;
    }
}

}  // namespace
}  // namespace gwtest
