// Blocks in memory and block files: header and pixels, clipping, transparency, page
// switching, overlapping moves, the exact bytes of a file and the files that go wrong.
#include <cstring>

#include "files.h"
#include "pc_fixture.h"

namespace gwtest {
namespace {

using Page = std::vector<std::uint8_t>;

std::uint8_t pattern(int x, int y) { return std::uint8_t(x * 7 + y * 13 + (x * y >> 3)); }

class BlockTest : public ModeTest {
protected:
    // Page p drawn with a pattern that has every colour, 0 included.
    Page fill(int p, std::uint8_t (*colour)(int, int) = pattern) { return PcTest::fill(p, colour); }
    static std::uint8_t& at(Page& v, int x, int y) { return v[y * 320 + x]; }
    // Draws a w x h block of `src` (row-major) at (x, y) onto the model `v`, as _put_row would.
    static void model_put(Page& v, int x, int y, int w, int h, const std::uint8_t* src, bool trans,
                          std::uint8_t tc) {
        for (int r = 0; r < h; ++r)
            for (int i = 0; i < w; ++i) {
                const int px = x + i, py = y + r;
                const std::uint8_t c = src[r * w + i];
                if (px < 0 || px > 319 || py < 0 || py > 239 || (trans && c == tc)) continue;
                at(v, px, py) = c;
            }
    }
    ScratchDir dir;
};

std::int16_t word(const std::uint8_t* p) { return std::int16_t(p[0] | p[1] << 8); }

TEST_F(BlockTest, GetBlockStoresHeightWidthAndTheRowsInOrder) {
    const Page src = fill(1);
    std::vector<std::uint8_t> buf(block_size(30, 40, 36, 44), 0xEE);
    set_draw_page(2);
    ASSERT_EQ(get_block(1, 30, 40, 36, 44, buf.data()), 0);
    EXPECT_EQ(get_draw_page(), 2);
    EXPECT_EQ(word(&buf[0]), 5);
    EXPECT_EQ(word(&buf[2]), 7);
    for (int r = 0; r < 5; ++r)
        for (int i = 0; i < 7; ++i) ASSERT_EQ(buf[4 + r * 7 + i], src[(40 + r) * 320 + 30 + i]) << r << "," << i;
    EXPECT_EQ(buf.back(), 0xEE);  // the spare byte is counted but not written

    std::uint8_t one[6] = {};
    ASSERT_EQ(get_block(1, 10, 10, 10, 10, one), 0);
    EXPECT_EQ(word(one), 1);
    EXPECT_EQ(word(one + 2), 1);
    EXPECT_EQ(one[4], src[10 * 320 + 10]);
    EXPECT_EQ(_video_error, 0);
}

TEST_F(BlockTest, GetBlockChecksCornersThenPageThenSize) {
    struct Case {
        std::int8_t page;
        std::int16_t x1, y1, x2, y2;
        int result, error, height, width;
    };
    const Case cases[] = {
        {0, 5, 10, 5, 9, 0, 0, 0, 1},     // y2 = y1 - 1: no rows, header only
        {0, 5, 10, 4, 10, 0, 0, 1, 0},    // x2 = x1 - 1: rows of nothing
        {0, 5, 10, 5, 8, -1, 2, 0, 0},    // y2 = y1 - 2
        {0, 5, 10, 3, 10, -1, 2, 0, 0},   // x2 = x1 - 2
        {0, -1, 0, 5, 5, -1, 2, 0, 0},    // a corner off the page
        {0, 0, 0, 320, 5, -1, 2, 0, 0},
        {3, 0, 0, 5, 5, -1, 1, 0, 0},     // no such page
        {-1, 0, 0, 5, 5, -1, 1, 0, 0},
        {3, 0, 0, 5, 240, -1, 2, 0, 0},   // the corner is tested before the page
    };
    for (const Case& c : cases) {
        _video_error = 0;
        std::uint8_t buf[64];
        std::memset(buf, 0xEE, sizeof buf);
        EXPECT_EQ(get_block(c.page, c.x1, c.y1, c.x2, c.y2, buf), c.result) << c.x1 << "," << c.y1 << "-" << c.x2 << "," << c.y2;
        EXPECT_EQ(_video_error, c.error);
        EXPECT_EQ(get_draw_page(), 0);
        if (c.result == 0) {
            EXPECT_EQ(word(buf), c.height);
            EXPECT_EQ(word(buf + 2), c.width);
        } else {
            EXPECT_EQ(buf[0], 0xEE) << "a refused call leaves the buffer alone";
        }
    }
}

TEST_F(BlockTest, PutBlockClipsRowByRowAndPixelByPixel) {
    const Page page0 = fill(0);
    std::vector<std::uint8_t> blk(block_size(0, 0, 19, 14));
    blk[0] = 15, blk[1] = 0, blk[2] = 20, blk[3] = 0;
    for (int i = 0; i < 300; ++i) blk[4 + i] = std::uint8_t(1 + i % 200);  // no colour 0
    struct At {
        std::int16_t x, y;
    };
    Page want(320 * 240, 0);
    for (const At a : {At{-5, -5}, At{300, 230}, At{-19, 100}, At{150, -14}, At{320, 0}, At{0, 240},
                       At{-30000, -30000}, At{30000, 30000}, At{100, 32760}}) {
        ASSERT_EQ(put_block(2, a.x, a.y, blk.data()), 0);
        model_put(want, a.x, a.y, 20, 15, blk.data() + 4, true, 0);
    }
    EXPECT_EQ(page(2), want);
    EXPECT_EQ(page(0), page0);  // the draw page only stood aside
    EXPECT_EQ(get_draw_page(), 0);
    EXPECT_EQ(_video_error, 0);
}

TEST_F(BlockTest, PutBlockUsesTheTransparencyInForceWhenItDraws) {
    const Page src = fill(0);
    std::vector<std::uint8_t> blk(block_size(0, 0, 63, 31));
    ASSERT_EQ(get_block(0, 0, 0, 63, 31, blk.data()), 0);
    for (int c = 0; c < 2; ++c) {
        const bool on = c == 0;
        const std::uint8_t tc = on ? 9 : 0;
        Page want = fill(1, [](int x, int y) { return std::uint8_t(200 + (x + y) % 50); });
        if (on) {
            transparent_on();
            set_transparent_color(tc);
        } else {
            transparent_off();
        }
        ASSERT_EQ(put_block(1, 100, 50, blk.data()), 0);
        model_put(want, 100, 50, 64, 32, blk.data() + 4, on, tc);
        EXPECT_EQ(page(1), want) << (on ? "transparency on" : "transparency off");
    }
}

TEST_F(BlockTest, PutBlockRefusesABadPageOrANegativeHeader) {
    struct Case {
        std::int8_t page;
        std::int16_t height, width;
        int error;
    };
    for (const Case c : {Case{3, 1, 1, 1}, Case{-1, 1, 1, 1}, Case{0, -1, 1, 5}, Case{0, 1, -1, 5},
                         Case{3, -1, -1, 1}}) {
        _video_error = 0;
        std::uint8_t blk[16] = {std::uint8_t(c.height), std::uint8_t(c.height >> 8), std::uint8_t(c.width),
                                std::uint8_t(c.width >> 8), 77};
        set_draw_page(1);
        EXPECT_EQ(put_block(c.page, 0, 0, blk), -1);
        EXPECT_EQ(_video_error, c.error);
        EXPECT_EQ(get_draw_page(), 1);
    }
    EXPECT_EQ(count_not(0, 0), 0);
    // A block of no rows draws nothing and succeeds.
    std::uint8_t empty[5] = {0, 0, 5, 0, 0};
    EXPECT_EQ(put_block(0, 0, 0, empty), 0);
    EXPECT_EQ(count_not(0, 0), 0);
}

TEST_F(BlockTest, ABlockFromOnePageGoesOnAnother) {
    const Page src = fill(0);
    std::vector<std::uint8_t> blk(block_size(8, 9, 40, 30));
    ASSERT_EQ(get_block(0, 8, 9, 40, 30, blk.data()), 0);
    transparent_off();
    ASSERT_EQ(put_block(2, 200, 150, blk.data()), 0);
    for (int y = 9; y <= 30; ++y)
        for (int x = 8; x <= 40; ++x) ASSERT_EQ(pixel(2, x + 192, y + 141), src[y * 320 + x]);
    EXPECT_EQ(count_not(1, 0), 0);
}

TEST_F(BlockTest, CopyBlockGoesRowByRowBetweenPages) {
    const Page src = fill(1);
    transparent_off();
    set_draw_page(2);
    ASSERT_EQ(copy_block(1, 50, 60, 149, 119, 0, 10, 20), 0);
    EXPECT_EQ(get_draw_page(), 2);
    Page want(320 * 240, 0);
    for (int y = 60; y <= 119; ++y)
        for (int x = 50; x <= 149; ++x) want[(y - 40) * 320 + x - 40] = src[y * 320 + x];
    EXPECT_EQ(page(0), want);
    EXPECT_EQ(page(1), src);

    // Reversed corners copy nothing and succeed; a bad corner or page is refused.
    EXPECT_EQ(copy_block(1, 10, 10, 5, 20, 0, 200, 0), 0);
    EXPECT_EQ(copy_block(1, 10, 20, 15, 10, 0, 200, 0), 0);
    EXPECT_EQ(page(0), want);
    EXPECT_EQ(_video_error, 0);
    EXPECT_EQ(copy_block(1, 0, 0, 320, 10, 0, 0, 0), -1);
    EXPECT_EQ(_video_error, 2);
    EXPECT_EQ(copy_block(3, 0, 0, 10, 10, 0, 0, 0), -1);
    EXPECT_EQ(_video_error, 1);
    _video_error = 0;
    EXPECT_EQ(copy_block(0, 0, 0, 10, 10, -1, 0, 0), -1);
    EXPECT_EQ(_video_error, 1);
    EXPECT_EQ(get_draw_page(), 2);
}

TEST_F(BlockTest, CopyBlockDownOverItselfRereadsRowsItWrote) {
    // Rows go top to bottom, so a copy one row down on the same page repeats the first
    // row all the way; move_block is the call for overlapping areas.
    const Page src = fill(0);
    transparent_off();
    ASSERT_EQ(copy_block(0, 0, 10, 99, 19, 0, 0, 11), 0);
    for (int y = 11; y <= 20; ++y)
        for (int x = 0; x < 100; ++x) ASSERT_EQ(pixel(0, x, y), src[10 * 320 + x]) << x << "," << y;
}

TEST_F(BlockTest, MoveBlockHandlesEveryOverlap) {
    struct Case {
        std::int16_t x1, y1, x2, y2, dx, dy;
    };
    const Case cases[] = {
        {20, 20, 99, 59, 21, 20},    // one pixel right on the same rows
        {20, 20, 99, 59, 19, 20},    // one pixel left
        {20, 20, 99, 59, 20, 21},    // one row down
        {20, 20, 99, 59, 20, 19},    // one row up
        {20, 20, 99, 59, 25, 27},    // down and right, overlapping
        {20, 20, 99, 59, 13, 11},    // up and left, overlapping
        {0, 0, 319, 239, 3, 2},      // the whole page, part of it pushed off
        {250, 200, 319, 239, 290, 220},
        {10, 10, 10, 10, 11, 11},    // one pixel
    };
    for (const Case& c : cases) {
        Page want = fill(1);
        transparent_off();
        const int w = c.x2 - c.x1 + 1, h = c.y2 - c.y1 + 1;
        std::vector<std::uint8_t> area(w * h);
        for (int r = 0; r < h; ++r)
            for (int i = 0; i < w; ++i) area[r * w + i] = want[(c.y1 + r) * 320 + c.x1 + i];
        model_put(want, c.dx, c.dy, w, h, area.data(), false, 0);
        ASSERT_EQ(move_block(1, c.x1, c.y1, c.x2, c.y2, c.dx, c.dy), 0);
        EXPECT_EQ(page(1), want) << "move to " << c.dx << "," << c.dy;
        EXPECT_EQ(get_draw_page(), 0);
    }
}

TEST_F(BlockTest, MoveBlockRefusesReversedCornersBadCornersAndPages) {
    struct Case {
        std::int8_t page;
        std::int16_t x1, y1, x2, y2;
        int error;
    };
    for (const Case c : {Case{0, 10, 10, 9, 20, 2}, Case{0, 10, 10, 20, 9, 2}, Case{0, 0, 0, 10, 240, 2},
                         Case{0, -1, 0, 10, 10, 2}, Case{3, 0, 0, 10, 10, 1}, Case{3, 10, 10, 9, 9, 1}}) {
        _video_error = 0;
        EXPECT_EQ(move_block(c.page, c.x1, c.y1, c.x2, c.y2, 50, 50), -1);
        EXPECT_EQ(_video_error, c.error);
    }
}

TEST(BlockSize, CountsBothCornersTheHeaderAndTheSpareByte) {
    struct Case {
        std::int16_t x1, y1, x2, y2;
        std::int32_t size;
    };
    for (const Case c : {Case{0, 0, 319, 239, 76805}, Case{5, 5, 5, 5, 6}, Case{10, 20, 13, 21, 13},
                         Case{5, 10, 5, 9, 5}, Case{10, 10, 5, 20, 11 * -4 + 5}, Case{0, -32768, 0, 32767, 5},
                         Case{-32768, 0, 32767, 0, 5}}) {
        EXPECT_EQ(block_size(c.x1, c.y1, c.x2, c.y2), c.size) << c.x1 << "," << c.y1 << "-" << c.x2 << "," << c.y2;
    }
}

// ------------------------------------------------------------------- block files

std::vector<std::uint8_t> block_file(std::int16_t height, std::int16_t width, const std::vector<std::uint8_t>& pixels) {
    std::vector<std::uint8_t> f = {'V', 'G', 'A', ' ', 'B', 'L', 'O', 'C', 'K', 0x1A};
    f.push_back(std::uint8_t(height));
    f.push_back(std::uint8_t(height >> 8));
    f.push_back(std::uint8_t(width));
    f.push_back(std::uint8_t(width >> 8));
    f.insert(f.end(), pixels.begin(), pixels.end());
    return f;
}

TEST_F(BlockTest, SaveBlockWritesSignatureHeaderAndRows) {
    const Page src = fill(0);
    const std::string name = dir.path("B.BLK");
    set_draw_page(1);
    ASSERT_EQ(save_block(0, 10, 20, 13, 21, name.c_str()), 0);
    EXPECT_EQ(get_draw_page(), 1);
    std::vector<std::uint8_t> px;
    for (int y = 20; y <= 21; ++y)
        for (int x = 10; x <= 13; ++x) px.push_back(src[y * 320 + x]);
    const auto bytes = read_bytes(name);
    EXPECT_EQ(bytes.size(), 22u);
    EXPECT_EQ(bytes, block_file(2, 4, px));

    // A reversed rectangle: the header with its size of zero or less, and no pixels.
    ASSERT_EQ(save_block(0, 13, 21, 10, 20, name.c_str()), 0);
    EXPECT_EQ(read_bytes(name), block_file(0, -2, {}));
}

TEST_F(BlockTest, SavedBlocksLoadAnywhereWithClippingAndTransparency) {
    const Page src = fill(0);
    const std::string name = dir.path("PART.BLK");
    ASSERT_EQ(save_block(0, 10, 20, 59, 49, name.c_str()), 0);
    std::vector<std::uint8_t> area;
    for (int y = 20; y <= 49; ++y)
        for (int x = 10; x <= 59; ++x) area.push_back(src[y * 320 + x]);
    struct Case {
        std::int16_t x, y;
        bool trans;
    };
    for (const Case c : {Case{200, 100, true}, Case{200, 100, false}, Case{-20, -7, true}, Case{290, 225, false}}) {
        Page want = fill(1, [](int x, int y) { return std::uint8_t(100 + (x ^ y) % 60); });
        if (c.trans) transparent_on(); else transparent_off();
        set_transparent_color(0);
        ASSERT_EQ(load_block(1, c.x, c.y, name.c_str()), 0);
        model_put(want, c.x, c.y, 50, 30, area.data(), c.trans, 0);
        EXPECT_EQ(page(1), want) << c.x << "," << c.y << (c.trans ? " transparent" : " opaque");
        EXPECT_EQ(get_draw_page(), 0);
    }
    EXPECT_EQ(_video_error, 0);
}

TEST_F(BlockTest, LoadBlockChecksNineSignatureBytesOnly) {
    const std::string name = dir.path("S.BLK");
    auto file = block_file(1, 3, {4, 5, 6});
    file[9] = 'x';  // the tenth byte is not tested
    write_file(name, file);
    ASSERT_EQ(load_block(0, 0, 0, name.c_str()), 0);
    EXPECT_EQ(pixel(0, 2, 0), 6);

    for (int at : {0, 4, 8}) {
        auto bad = block_file(1, 3, {7, 7, 7});
        bad[at] ^= 0x20;
        write_file(name, bad);
        _video_error = 0;
        set_draw_page(2);
        const int files = open_files();
        EXPECT_EQ(load_block(1, 0, 0, name.c_str()), -1);
        EXPECT_EQ(_video_error, 4);
        EXPECT_EQ(get_draw_page(), 2);
        EXPECT_EQ(open_files(), files);
    }
    EXPECT_EQ(count_not(1, 0), 0);
}

// A size of 0 is an empty block; a negative one is refused as put_block refuses it.
TEST_F(BlockTest, BlockFilesOfNoSizeDrawNothing) {
    const std::string name = dir.path("Z.BLK");
    struct Case {
        int height, width, result, error;
    };
    for (const Case& c : {Case{0, 5, 0, 0}, Case{5, 0, 0, 0}, Case{-3, 5, -1, 5}, Case{5, -3, -1, 5}}) {
        write_file(name, block_file(std::int16_t(c.height), std::int16_t(c.width), {9, 9, 9}));
        _video_error = 0;
        set_draw_page(2);
        EXPECT_EQ(load_block(0, 0, 0, name.c_str()), c.result) << c.height << " x " << c.width;
        EXPECT_EQ(_video_error, c.error) << c.height << " x " << c.width;
        EXPECT_EQ(get_draw_page(), 2);
    }
    EXPECT_EQ(count_not(0, 0), 0);
}

TEST_F(BlockTest, ShortBlockFilesDrawWhatTheyHoldAndReportError4) {
    const std::string name = dir.path("SHORT.BLK");
    std::vector<std::uint8_t> px(10 * 20);
    for (std::size_t i = 0; i < px.size(); ++i) px[i] = std::uint8_t(1 + i % 250);
    const auto full = block_file(10, 20, px);
    transparent_off();
    for (std::size_t keep : {0ul, 5ul, 9ul, 12ul, 14ul, 14ul + 20 * 3, 14ul + 20 * 3 + 7, full.size() - 1}) {
        cls(0);
        write_file(name, std::vector<std::uint8_t>(full.begin(), full.begin() + long(keep)));
        _video_error = 0;
        set_draw_page(1);
        const int files = open_files();
        EXPECT_EQ(load_block(0, 30, 40, name.c_str()), -1) << keep << " bytes";
        EXPECT_EQ(_video_error, 4);
        EXPECT_EQ(get_draw_page(), 1);
        EXPECT_EQ(open_files(), files);
        set_draw_page(0);
        // Exactly the pixels before the end are on the page.
        const long drawn = keep > 14 ? long(keep) - 14 : 0;
        for (int i = 0; i < 200; ++i) {
            const int x = 30 + i % 20, y = 40 + i / 20;
            ASSERT_EQ(pixel(0, x, y), i < drawn ? px[i] : 0) << keep << " bytes, pixel " << i;
        }
    }
}

TEST_F(BlockTest, RowsWiderThanTheWorkBufferAreReadInPieces) {
    // Rows of 2,500 pixels: each row is drawn in pieces, and the next row starts at the
    // right byte of the file.
    const std::string name = dir.path("WIDE.BLK");
    const int w = 2500, h = 3;
    std::vector<std::uint8_t> px(w * h);
    for (int i = 0; i < w * h; ++i) px[i] = std::uint8_t(1 + (i * 31 + i / w) % 251);
    write_file(name, block_file(h, w, px));
    transparent_off();
    for (std::int16_t x : {0, -1100, -2300, -2499, 318}) {
        cls(0);
        ASSERT_EQ(load_block(0, x, 5, name.c_str()), 0) << x;
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < 320; ++c) {
                const int i = c - x;
                const std::uint8_t want = i >= 0 && i < w ? px[r * w + i] : 0;
                ASSERT_EQ(pixel(0, c, 5 + r), want) << "x " << x << " row " << r << " column " << c;
            }
    }
    // Far right of the page: the whole file is read and nothing drawn, even where the
    // columns pass 32,767.
    cls(0);
    EXPECT_EQ(load_block(0, 32000, 5, name.c_str()), 0);
    EXPECT_EQ(count_not(0, 0), 0);
}

TEST_F(BlockTest, BlockFilesReportFilesThatCannotBeOpenedOrWritten) {
    fill(0);
    const std::string missing = dir.path("no/such/dir/X.BLK");
    const std::string folder = dir.path("FOLDER.BLK");  // opens on Linux, but holds no bytes
    std::filesystem::create_directory(folder);
    const int files = open_files();
    for (const std::string& name : {missing, folder}) {
        _video_error = 0;
        set_draw_page(1);
        EXPECT_EQ(load_block(0, 0, 0, name.c_str()), -1) << name;
        EXPECT_EQ(_video_error, 10) << name;
        EXPECT_EQ(get_draw_page(), 1);
        _video_error = 0;
        EXPECT_EQ(save_block(0, 0, 0, 10, 10, name.c_str()), -1) << name;
        EXPECT_EQ(_video_error, 9) << name;
    }
    EXPECT_EQ(open_files(), files);
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    // A full disk: every byte is refused at the flush, and the call says so.
    for (auto [x2, y2] : {std::pair{3, 0}, std::pair{319, 239}}) {
        _video_error = 0;
        set_draw_page(2);
        const int files = open_files();
        EXPECT_EQ(save_block(0, 0, 0, std::int16_t(x2), std::int16_t(y2), "/dev/full"), -1);
        EXPECT_EQ(_video_error, 9);
        EXPECT_EQ(get_draw_page(), 2);
        EXPECT_EQ(open_files(), files);
    }
    // Argument checks come first.
    _video_error = 0;
    EXPECT_EQ(save_block(0, 0, 0, 320, 10, "/dev/full"), -1);
    EXPECT_EQ(_video_error, 2);
    EXPECT_EQ(save_block(3, 0, 0, 10, 10, "/dev/full"), -1);
    EXPECT_EQ(_video_error, 1);
    _video_error = 0;
    EXPECT_EQ(load_block(-1, 0, 0, "/dev/full"), -1);
    EXPECT_EQ(_video_error, 1);
}

}  // namespace
}  // namespace gwtest
