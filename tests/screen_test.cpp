// Raw screen files and PCX files: exact bytes written, what the readers draw, files cut
// short or malformed, full disks, and PCX pictures exchanged with netpbm and ImageMagick.
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <random>
#include <sstream>

#include "files.h"
#include "pc_fixture.h"
#include "process.h"

namespace gwtest {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Page = std::vector<std::uint8_t>;

class ScreenTest : public ModeTest {
protected:
    Page fill_random(int p, unsigned seed) {
        static std::mt19937 rng;
        rng.seed(seed);
        return fill(p, [](int, int) { return std::uint8_t(rng() >> 24); });
    }
    // A palette in the DAC: 6-bit components, all different.
    Bytes set_test_palette() {
        Bytes pal(768);
        for (int i = 0; i < 768; ++i) pal[i] = std::uint8_t((i * 29 + i / 3) % 64);
        set_palette(pal.data(), 1);
        return pal;
    }
    Bytes dac() {
        Bytes pal(768);
        for (int i = 0; i < 256; ++i) {
            const auto e = vga().dac(i);
            for (int c = 0; c < 3; ++c) pal[3 * i + c] = e[c];
        }
        return pal;
    }
    ScratchDir dir;
};

std::uint8_t stripes(int x, int y) { return std::uint8_t((x / 3 + y * 5) & 0xFF); }

// ------------------------------------------------------------------ raw screen files

Bytes screen_file(const Page& p) {
    const char sig[] = "GLIMWAVE PAGE DUMP\x1A";
    Bytes f(sig, sig + 19);
    for (int x = 0; x < 320; ++x)
        for (int y = 0; y < 240; ++y) f.push_back(p[y * 320 + x]);
    return f;
}

TEST_F(ScreenTest, SaveScreenWritesTheSignatureAndThePageColumnByColumn) {
    const Page src = fill_random(1, 1);
    const std::string name = dir.path("P.SCR");
    set_draw_page(2);
    ASSERT_EQ(save_screen(1, name.c_str()), 0);
    EXPECT_EQ(get_draw_page(), 2);
    const Bytes f = read_bytes(name);
    ASSERT_EQ(f.size(), 76819u);
    EXPECT_EQ(f, screen_file(src));
    EXPECT_EQ(f[259], src[1]);    // pixel (1, 0)
    EXPECT_EQ(f[20], src[320]);   // pixel (0, 1)
    EXPECT_EQ(_video_error, 0);
}

TEST_F(ScreenTest, LoadScreenDrawsEveryPixelWhateverTheTransparency) {
    const Page src = fill_random(0, 2);
    const std::string name = dir.path("P.SCR");
    ASSERT_EQ(save_screen(0, name.c_str()), 0);
    fill(2, stripes);
    transparent_on();
    set_transparent_color(src[0]);
    ASSERT_EQ(load_screen(2, name.c_str()), 0);
    EXPECT_EQ(page(2), src);
    EXPECT_EQ(get_draw_page(), 0);

    // The nineteenth byte is not tested; the eighteen before it are.
    Bytes f = read_bytes(name);
    f[18] = 'Z';
    write_file(name, f);
    fill(2, stripes);
    EXPECT_EQ(load_screen(2, name.c_str()), 0);
    EXPECT_EQ(page(2), src);
    for (int at : {0, 9, 17}) {
        Bytes bad = f;
        bad[at] = std::uint8_t(bad[at] + 1);
        write_file(name, bad);
        const Page before = fill(1, stripes);
        const int files = open_files();
        _video_error = 0;
        EXPECT_EQ(load_screen(1, name.c_str()), -1);
        EXPECT_EQ(_video_error, 4);
        EXPECT_EQ(page(1), before);
        EXPECT_EQ(get_draw_page(), 0);
        EXPECT_EQ(open_files(), files);
    }
}

TEST_F(ScreenTest, ShortScreenFilesDrawWhatTheyHoldAndReportError4) {
    const Page src = fill_random(0, 3);
    const Bytes full = screen_file(src);
    const std::string name = dir.path("SHORT.SCR");
    for (std::size_t keep : {0ul, 10ul, 18ul, 19ul, 19ul + 240 * 5 + 7, full.size() - 1}) {
        write_file(name, Bytes(full.begin(), full.begin() + long(keep)));
        const Page before = fill(1, stripes);
        set_draw_page(2);
        const int files = open_files();
        _video_error = 0;
        EXPECT_EQ(load_screen(1, name.c_str()), -1) << keep << " bytes";
        EXPECT_EQ(_video_error, 4);
        EXPECT_EQ(get_draw_page(), 2);
        EXPECT_EQ(open_files(), files);
        set_draw_page(0);
        Page want = before;
        for (std::size_t i = 19; i < keep; ++i) {
            const int x = int(i - 19) / 240, y = int(i - 19) % 240;
            want[y * 320 + x] = src[y * 320 + x];
        }
        EXPECT_EQ(page(1), want) << keep << " bytes";
    }
}

// ------------------------------------------------------------------------ PCX files

Bytes pcx_header(int xmin, int ymin, int xmax, int ymax, int bytes_per_line, int bpp = 8, int planes = 1) {
    Bytes h(128, 0);
    auto w = [&](int at, int v) {
        h[at] = std::uint8_t(v);
        h[at + 1] = std::uint8_t(v >> 8);
    };
    h[0] = 0x0A, h[1] = 5, h[2] = 1, h[3] = std::uint8_t(bpp);
    w(4, xmin), w(6, ymin), w(8, xmax), w(10, ymax), w(12, 320), w(14, 240);
    h[65] = std::uint8_t(planes);
    w(66, bytes_per_line), w(68, 1);
    return h;
}

// The file's bytes as the encoder must write them: one run sequence over the whole
// page, runs of at most 63, single colours of C0h and above behind a count of one.
Bytes expected_pcx(const Page& p, const Bytes& pal6) {
    Bytes f = pcx_header(0, 0, 319, 239, 320);
    f[68] = 9;  // the palette type this library writes
    f[12] = 0x40, f[13] = 0x01, f[14] = 240, f[15] = 0;
    std::size_t i = 0;
    while (i < p.size()) {
        std::size_t n = 1;
        while (i + n < p.size() && p[i + n] == p[i] && n < 63) ++n;
        if (n >= 2 || p[i] >= 0xC0) f.push_back(std::uint8_t(0xC0 + n));
        f.push_back(p[i]);
        i += n;
    }
    f.push_back(0x0C);
    for (auto c : pal6) f.push_back(std::uint8_t(c * 4));
    return f;
}

TEST_F(ScreenTest, APageOfOneColourIsFullRunsAndARemainder) {
    const Page src = fill(0, [](int, int) { return std::uint8_t(5); });
    const Bytes pal = set_test_palette();
    const std::string name = dir.path("ONE.PCX");
    set_draw_page(1);
    ASSERT_EQ(save_pcx_screen(0, name.c_str()), 0);
    EXPECT_EQ(get_draw_page(), 1);
    const Bytes f = read_bytes(name);
    ASSERT_EQ(f.size(), 128u + 1219 * 2 + 2 + 1 + 768);
    const Bytes head = pcx_header(0, 0, 319, 239, 320);
    for (int at : {0, 1, 2, 3, 4, 6, 8, 10, 65, 66}) EXPECT_EQ(f[at], head[at]) << "header byte " << at;
    EXPECT_EQ(f[12] | f[13] << 8, 320);
    EXPECT_EQ(f[14] | f[15] << 8, 240);
    EXPECT_EQ(f[68] | f[69] << 8, 9);
    for (int i = 0; i < 1219; ++i) {
        ASSERT_EQ(f[128 + 2 * i], 0xFF);
        ASSERT_EQ(f[129 + 2 * i], 5);
    }
    EXPECT_EQ(f[128 + 2438], 0xC3);
    EXPECT_EQ(f[129 + 2438], 5);
    EXPECT_EQ(f, expected_pcx(src, pal));
    // The hardware palette is left in _palette.
    EXPECT_EQ(Bytes(_palette, _palette + 768), pal);
}

TEST_F(ScreenTest, SavedPcxBytesFollowTheRunRules) {
    struct Case {
        const char* what;
        std::uint8_t (*color)(int, int);
    };
    const Case cases[] = {
        {"lone high colours", [](int x, int y) { return std::uint8_t(x % 2 ? 0xC0 + (x + y) % 64 : 7); }},
        {"lone low colours", [](int x, int) { return std::uint8_t(x % 0xC0); }},
        {"runs across lines", [](int x, int y) { return std::uint8_t(x >= 310 || x < 10 ? 0xC7 : y % 3); }},
        {"noise", [](int x, int y) { return std::uint8_t((x * 2654435761u + y * 40503u) >> 13); }},
    };
    const Bytes pal = set_test_palette();
    const std::string name = dir.path("R.PCX");
    for (const Case& c : cases) {
        const Page src = fill(2, c.color);
        ASSERT_EQ(save_pcx_screen(2, name.c_str()), 0);
        const Bytes f = read_bytes(name);
        EXPECT_EQ(f, expected_pcx(src, pal)) << c.what;
        // And back, pixel for pixel and colour for colour.
        set_palette(Bytes(768, 0).data(), 1);
        fill(1, stripes);
        ASSERT_EQ(load_pcx_screen(1, name.c_str(), 1), 0);
        EXPECT_EQ(page(1), src) << c.what;
        EXPECT_EQ(dac(), pal);
        EXPECT_EQ(Bytes(_palette, _palette + 768), pal);
    }
    // A run of 20 of colour C7h across the end of row 0 is one pair, D4h C7h.
    fill(2, cases[2].color);
    ASSERT_EQ(save_pcx_screen(2, name.c_str()), 0);
    const Bytes f = read_bytes(name);
    // Row 0: colour C7h x 10 (CA C7), then 300 of colour 0 (4 x 63 + 48), then C7h x 20.
    EXPECT_EQ(f[128], 0xCA);
    EXPECT_EQ(f[129], 0xC7);
    EXPECT_EQ(Bytes(f.begin() + 130, f.begin() + 142), (Bytes{0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xF0, 0, 0xD4, 0xC7}));
}

// Builds a picture file by hand: header, encoded bytes, and optionally the palette.
Bytes pcx_file(Bytes header, const Bytes& data, const Bytes* pal8 = nullptr) {
    header.insert(header.end(), data.begin(), data.end());
    if (pal8) {
        header.push_back(0x0C);
        header.insert(header.end(), pal8->begin(), pal8->end());
    }
    return header;
}

TEST_F(ScreenTest, LoadPcxPlacesThePictureAtItsOrigin) {
    // 5 x 3 at (20, 10) with bytes per line 6: the pad pixel is drawn too. A run of
    // C0h (a count of zero) still draws its colour once; runs cross lines.
    const Bytes data = {1, 2, 3, 4, 5, 0x77 /*pad*/, 0xC0, 9, 0xC7, 8, 0xC2, 0xC1, 0xC1, 0xFA, 0xC1, 0xFB};
    const std::string name = dir.path("O.PCX");
    write_file(name, pcx_file(pcx_header(20, 10, 24, 12, 6), data));
    fill(0, [](int, int) { return std::uint8_t(0x33); });
    ASSERT_EQ(load_pcx_screen(0, name.c_str(), 1), 0);
    const std::uint8_t want[3][6] = {{1, 2, 3, 4, 5, 0x77}, {9, 8, 8, 8, 8, 8}, {8, 8, 0xC1, 0xC1, 0xFA, 0xFB}};
    Page expect(320 * 240, 0x33);
    for (int r = 0; r < 3; ++r)
        for (int i = 0; i < 6; ++i) expect[(10 + r) * 320 + 20 + i] = want[r][i];
    EXPECT_EQ(page(0), expect);
    EXPECT_EQ(_video_error, 0);
}

TEST_F(ScreenTest, LoadPcxDropsWhatLiesOffThePage) {
    // 400 x 260 from (-30, -5): point refuses what lies left or above (error 2), the rest
    // right of and below the page is read and dropped.
    Bytes data;
    for (int y = 0; y < 260; ++y)
        for (int x = 0; x < 400; x += 2) data.insert(data.end(), {0xC2, std::uint8_t((x / 2 + y) % 0xBF)});
    const std::string name = dir.path("BIG.PCX");
    write_file(name, pcx_file(pcx_header(-30, -5, 369, 254, 400), data));
    fill(1, stripes);
    ASSERT_EQ(load_pcx_screen(1, name.c_str(), 0), 0);
    EXPECT_EQ(_video_error, 2);
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) ASSERT_EQ(pixel(1, x, y), ((x + 30) / 2 + y + 5) % 0xBF) << x << "," << y;
}

TEST_F(ScreenTest, PcxPixelsOffThePageAreRefusedLeftAndAboveDroppedRightAndBelow) {
    // Each picture's pixel (i, j) is colour (i + 3 j) % BFh, one data byte each. Error 2
    // comes from a pixel left of or above the page that is not also right of or below it
    // (point is not asked about those); the pixels on the page are drawn either way.
    struct Case {
        int xmin, ymin, width, lines, error;
    };
    const Case cases[] = {
        {-1, 0, 5, 1, 2},     {0, -1, 5, 2, 2},      {-400, 5, 30, 3, 2},  {5, -300, 30, 3, 2},
        {330, -5, 4, 10, 0},  {-5, 245, 20, 3, 0},   {316, 236, 8, 8, 0},  {-3, 238, 6, 4, 2},
        {318, -1, 4, 3, 2},   {320, -2, 6, 3, 0},    {100, 100, 40, 20, 0},
    };
    const std::string name = dir.path("EDGE.PCX");
    for (const Case& c : cases) {
        Bytes data;
        for (int j = 0; j < c.lines; ++j)
            for (int i = 0; i < c.width; ++i) data.push_back(std::uint8_t((i + 3 * j) % 0xBF));
        write_file(name, pcx_file(pcx_header(c.xmin, c.ymin, c.xmin + c.width - 1, c.ymin + c.lines - 1, c.width), data));
        Page want = fill(2, stripes);
        for (int j = 0; j < c.lines; ++j)
            for (int i = 0; i < c.width; ++i) {
                const int x = c.xmin + i, y = c.ymin + j;
                if (x >= 0 && x < 320 && y >= 0 && y < 240) want[y * 320 + x] = std::uint8_t((i + 3 * j) % 0xBF);
            }
        _video_error = 0;
        EXPECT_EQ(load_pcx_screen(2, name.c_str(), 0), 0) << c.xmin << "," << c.ymin;
        EXPECT_EQ(_video_error, c.error) << c.xmin << "," << c.ymin;
        EXPECT_EQ(page(2), want) << c.xmin << "," << c.ymin;
    }
}

TEST_F(ScreenTest, ThePaletteIsUsedOnlyWhenAskedAndMarked) {
    Bytes pal8(768);
    for (int i = 0; i < 768; ++i) pal8[i] = std::uint8_t(255 - i % 256);
    const Bytes data = {1, 2, 3, 4};
    const std::string name = dir.path("PAL.PCX");
    const Bytes before = set_test_palette();
    struct Case {
        const char* what;
        Bytes file;
        int use;
        bool changes;
    };
    Bytes unmarked = pcx_file(pcx_header(0, 0, 3, 0, 4), data, &pal8);
    unmarked[unmarked.size() - 769] = 0x0B;
    Bytes small = pcx_file(pcx_header(0, 0, 3, 0, 4), data);
    small.push_back(0x0C);  // a marker, but far too short for a palette after the header
    small.resize(700, 0x0C);
    const Case cases[] = {
        {"marked, asked", pcx_file(pcx_header(0, 0, 3, 0, 4), data, &pal8), 1, true},
        {"marked, not asked", pcx_file(pcx_header(0, 0, 3, 0, 4), data, &pal8), 0, false},
        {"no marker", unmarked, 1, false},
        {"shorter than a palette", small, 1, false},
        {"no palette at all", pcx_file(pcx_header(0, 0, 3, 0, 4), data), 1, false},
    };
    for (const Case& c : cases) {
        set_palette(before.data(), 1);
        std::memcpy(_palette, before.data(), 768);
        write_file(name, c.file);
        _video_error = 0;
        EXPECT_EQ(load_pcx_screen(0, name.c_str(), std::int8_t(c.use)), 0) << c.what;
        EXPECT_EQ(_video_error, 0) << c.what;
        EXPECT_EQ(pixel(0, 3, 0), 4) << c.what;
        Bytes want = before;
        if (c.changes)
            for (int i = 0; i < 768; ++i) want[i] = pal8[i] / 4;
        EXPECT_EQ(dac(), want) << c.what;
        EXPECT_EQ(Bytes(_palette, _palette + 768), want) << c.what;
    }
}

TEST_F(ScreenTest, LoadPcxRefusesHeadersItCannotDraw) {
    struct Case {
        const char* what;
        Bytes file;
    };
    Bytes not_pcx = pcx_file(pcx_header(0, 0, 3, 0, 4), {1, 2, 3, 4});
    not_pcx[0] = 0x0B;
    const Case cases[] = {
        {"manufacturer", not_pcx},
        {"16 colours", pcx_file(pcx_header(0, 0, 3, 0, 4, 4), {1, 2, 3, 4})},
        {"24-bit, three planes", pcx_file(pcx_header(0, 0, 3, 0, 4, 8, 3), Bytes(12, 1))},
        {"no bytes per line", pcx_file(pcx_header(0, 0, 3, 0, 0), {1, 2, 3, 4})},
        {"rows reversed", pcx_file(pcx_header(0, 10, 3, 5, 4), Bytes(100, 1))},
        {"header cut short", Bytes(100, 0x0A)},
        {"empty", {}},
    };
    const std::string name = dir.path("BAD.PCX");
    const Bytes pal = set_test_palette();
    for (const Case& c : cases) {
        write_file(name, c.file);
        const Page before = fill(1, stripes);
        set_draw_page(2);
        const int files = open_files();
        _video_error = 0;
        EXPECT_EQ(load_pcx_screen(1, name.c_str(), 1), -1) << c.what;
        EXPECT_EQ(_video_error, 4) << c.what;
        EXPECT_EQ(get_draw_page(), 2) << c.what;
        EXPECT_EQ(open_files(), files) << c.what;
        set_draw_page(0);
        EXPECT_EQ(page(1), before) << c.what;
        EXPECT_EQ(dac(), pal) << c.what;
    }
}

TEST_F(ScreenTest, ShortPcxFilesDrawWhatTheyHoldAndReportError4) {
    const Page src = fill_random(0, 4);
    const std::string name = dir.path("FULL.PCX");
    const Bytes pal = set_test_palette();
    ASSERT_EQ(save_pcx_screen(0, name.c_str()), 0);
    const Bytes full = read_bytes(name);
    // Cut inside the pixel data (the decoder then takes what is left of the file for
    // pixels and runs out), also between the two bytes of a run.
    for (std::size_t keep : {128ul, 129ul, 128ul + 1001, 128ul + 1002, full.size() - 770}) {
        write_file(name, Bytes(full.begin(), full.begin() + long(keep)));
        set_palette(Bytes(768, 0).data(), 1);
        fill(1, [](int, int) { return std::uint8_t(0); });
        set_draw_page(2);
        const int files = open_files();
        _video_error = 0;
        EXPECT_EQ(load_pcx_screen(1, name.c_str(), 1), -1) << keep << " bytes";
        EXPECT_EQ(_video_error, 4);
        EXPECT_EQ(get_draw_page(), 2);
        EXPECT_EQ(open_files(), files);
        EXPECT_EQ(dac(), Bytes(768, 0)) << "a file cut short sets no palette";
        set_draw_page(0);
        // What was drawn is the start of the page, in order, and nothing after it.
        const Page got = page(1);
        std::size_t drawn = 0;
        while (drawn < got.size() && got[drawn] == src[drawn]) ++drawn;
        for (std::size_t i = drawn + 1; i < got.size(); ++i) ASSERT_EQ(got[i], 0) << keep << " bytes, pixel " << i;
        if (keep > 128ul + 1001) EXPECT_GT(drawn, 500u) << keep << " bytes";
    }
    // Cut inside the palette: the picture is whole and the palette is not found.
    for (std::size_t keep : {full.size() - 700, full.size() - 1}) {
        Bytes cut(full.begin(), full.begin() + long(keep));
        ASSERT_NE(cut[cut.size() - 769], 0x0C);
        write_file(name, cut);
        set_palette(Bytes(768, 0).data(), 1);
        fill(1, [](int, int) { return std::uint8_t(0); });
        EXPECT_EQ(load_pcx_screen(1, name.c_str(), 1), 0) << keep << " bytes";
        EXPECT_EQ(page(1), src);
        EXPECT_EQ(dac(), Bytes(768, 0));
    }
}

// The names in a folder, sorted.
std::vector<std::string> names_in(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Writes past `bytes` fail (EFBIG) while it lives, as on a full disk, for files in
// any folder the test may use.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        old_signal_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit r = old_;
        r.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &r);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, old_signal_);
    }

private:
    rlimit old_{};
    void (*old_signal_)(int) = nullptr;
};

// Each saver writes beside the old file and renames when complete: a save that runs
// out of room leaves the old file whole (and nothing beside it) and reports error 9; a
// name that is a symbolic link keeps the link and replaces the file it points to,
// whose mode stays.
TEST_F(ScreenTest, AFailedSaveLeavesTheOldFileWhole) {
    using Saver = std::int16_t (*)(std::int8_t, const char*);
    const std::pair<const char*, Saver> savers[] = {
        {"screen", save_screen},
        {"pcx", save_pcx_screen},
        {"block", [](std::int8_t p, const char* n) { return save_block(p, 0, 0, 319, 239, n); }},
    };
    for (const auto& [label, save] : savers) {
        SCOPED_TRACE(label);
        const std::string folder = dir.path(label);
        std::filesystem::create_directory(folder);
        const std::string name = folder + "/OLD";
        fill_random(0, 11);
        ASSERT_EQ(save(0, name.c_str()), 0);
        const Bytes old = read_bytes(name);
        ASSERT_GT(old.size(), 4096u);
        fill_random(0, 12);
        {
            FileSizeLimit limit(4096);
            _video_error = 0;
            set_draw_page(1);
            EXPECT_EQ(save(0, name.c_str()), -1);
            EXPECT_EQ(_video_error, 9);
            EXPECT_EQ(get_draw_page(), 1);
            set_draw_page(0);
        }
        EXPECT_EQ(read_bytes(name), old);
        EXPECT_EQ(names_in(folder), std::vector<std::string>{"OLD"});

        // Through a link (relative, from the link's folder), onto a file of mode 0640.
        ASSERT_EQ(chmod(name.c_str(), 0640), 0);
        std::filesystem::create_directory(folder + "/links");
        std::filesystem::create_symlink("../OLD", folder + "/links/LINK");
        ASSERT_EQ(save(0, (folder + "/links/LINK").c_str()), 0);
        EXPECT_TRUE(std::filesystem::is_symlink(folder + "/links/LINK"));
        EXPECT_NE(read_bytes(name), old);
        struct stat st;
        ASSERT_EQ(stat(name.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0640u);
        EXPECT_EQ(names_in(folder), (std::vector<std::string>{"OLD", "links"}));
        EXPECT_EQ(names_in(folder + "/links"), std::vector<std::string>{"LINK"});
    }
}

TEST_F(ScreenTest, SaversReportFilesThatCannotBeCreatedOrWritten) {
    fill_random(0, 5);
    using Saver = std::int16_t (*)(std::int8_t, const char*);
    using Loader = std::int16_t (*)(std::int8_t, const char*);
    const Saver savers[] = {save_screen, save_pcx_screen};
    const std::string missing = dir.path("no/such/dir/X");
    for (Saver save : savers) {
        _video_error = 0;
        EXPECT_EQ(save(0, missing.c_str()), -1);
        EXPECT_EQ(_video_error, 9);
        _video_error = 0;
        set_draw_page(1);
        const int files = open_files();
        EXPECT_EQ(save(0, "/dev/full"), -1);
        EXPECT_EQ(_video_error, 9);
        EXPECT_EQ(get_draw_page(), 1);
        EXPECT_EQ(open_files(), files);
        _video_error = 0;
        EXPECT_EQ(save(3, "/dev/full"), -1);
        EXPECT_EQ(_video_error, 1);
        set_draw_page(0);
    }
    const Loader loaders[] = {load_screen, [](std::int8_t p, const char* n) { return load_pcx_screen(p, n, 1); }};
    const std::string folder = dir.path("FOLDER.PCX");  // opens on Linux, but holds no bytes
    std::filesystem::create_directory(folder);
    for (Saver save : savers) {
        _video_error = 0;
        EXPECT_EQ(save(0, folder.c_str()), -1);
        EXPECT_EQ(_video_error, 9);
    }
    const int files = open_files();
    for (Loader load : loaders) {
        for (const std::string& name : {missing, folder}) {
            _video_error = 0;
            set_draw_page(2);
            EXPECT_EQ(load(0, name.c_str()), -1) << name;
            EXPECT_EQ(_video_error, 10) << name;
            EXPECT_EQ(get_draw_page(), 2);
        }
        EXPECT_EQ(open_files(), files);
        _video_error = 0;
        EXPECT_EQ(load(-1, missing.c_str()), -1);
        EXPECT_EQ(_video_error, 1);
    }
}

// ------------------------------------------------------- PCX and other programs

struct Image {
    int width = 0, height = 0;
    Bytes rgb;
    std::array<std::uint8_t, 3> at(int x, int y) const {
        const std::size_t i = 3 * (std::size_t(y) * width + x);
        return {rgb[i], rgb[i + 1], rgb[i + 2]};
    }
};

// A binary PPM (P6, maxval 255).
bool parse_ppm(const Bytes& f, Image& out) {
    std::size_t i = 0;
    auto token = [&]() {
        std::string t;
        while (i < f.size()) {
            if (f[i] == '#') {
                while (i < f.size() && f[i] != '\n') ++i;
            } else if (std::isspace(f[i])) {
                if (!t.empty()) break;
                ++i;
            } else {
                t += char(f[i++]);
            }
        }
        return t;
    };
    if (token() != "P6") return false;
    out.width = std::atoi(token().c_str());
    out.height = std::atoi(token().c_str());
    if (token() != "255") return false;
    ++i;
    const std::size_t n = std::size_t(out.width) * out.height * 3;
    if (out.width <= 0 || out.height <= 0 || f.size() - i < n) return false;
    out.rgb.assign(f.begin() + long(i), f.begin() + long(i + n));
    return true;
}

Bytes ppm_file(const Image& im) {
    std::string head = "P6\n" + std::to_string(im.width) + " " + std::to_string(im.height) + "\n255\n";
    Bytes f(head.begin(), head.end());
    f.insert(f.end(), im.rgb.begin(), im.rgb.end());
    return f;
}

std::string find_tool(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "");
    for (std::string d; std::getline(dirs, d, ':');) {
        const std::string p = (d.empty() ? "." : d) + "/" + name;
        if (access(p.c_str(), X_OK) == 0) return p;
    }
    return "";
}

// Runs a program to its end; its standard output goes to the file `out` when given.
int run(const std::vector<std::string>& args, const std::string& out = "") {
    Child c(args);
    const auto status = c.wait(120);
    if (!out.empty()) write_file(out, c.out());
    return status ? *status : -1;
}

#define NEED_TOOL(name, package)                                                                     \
    do {                                                                                             \
        if (find_tool(name).empty())                                                                 \
            FAIL() << name << " is not on PATH: install the Debian package " << package              \
                   << " (the test command, scripts/test.sh, installs it)";                           \
    } while (0)

class PcxExchangeTest : public ScreenTest {
protected:
    // The page p as RGB through the DAC, as a PCX reader must show it (components x 4).
    Image page_rgb(int p) {
        const Page px = page(p);
        const Bytes pal = dac();
        Image im{320, 240, Bytes(320 * 240 * 3)};
        for (int i = 0; i < 320 * 240; ++i)
            for (int c = 0; c < 3; ++c) im.rgb[3 * i + c] = std::uint8_t(pal[3 * px[i] + c] * 4);
        return im;
    }
    // A picture of at most 256 colours, every component a multiple of 4.
    static Image picture(int w, int h, int colours) {
        Image im{w, h, Bytes(std::size_t(w) * h * 3)};
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int i = (x * 7 + y * 3 + (x / 5) * (y / 7)) % colours;
                const std::uint8_t rgb[3] = {std::uint8_t((i * 4) & 0xFC), std::uint8_t((i * 52 + 8) & 0xFC),
                                             std::uint8_t((255 - i * 3) & 0xFC)};
                std::memcpy(&im.rgb[3 * (std::size_t(y) * w + x)], rgb, 3);
            }
        return im;
    }
    // Loads `file` onto page 1, filled first with colour 0 under a palette whose entry 0
    // no picture uses, and checks that the picture shows at (x0, y0) with its colours,
    // pixel for pixel; columns past its width up to bytes per line hold the pad bytes.
    void expect_loads(const std::string& file, const Image& want, int x0, int y0, const char* what) {
        Bytes sentinel(768, 0);
        sentinel[0] = 1, sentinel[1] = 2, sentinel[2] = 3;  // 4, 8, 12: no multiple-of-4 pattern hits it
        set_palette(sentinel.data(), 1);
        fill(1, [](int, int) { return std::uint8_t(0); });
        const Bytes f = read_bytes(file);
        ASSERT_GE(f.size(), 128u + 769) << what;
        ASSERT_EQ(f[3], 8) << what << ": not an 8-bit picture";
        ASSERT_EQ(f[65], 1) << what << ": not one plane";
        const int bpl = f[66] | f[67] << 8;
        _video_error = 0;
        ASSERT_EQ(load_pcx_screen(1, file.c_str(), 1), 0) << what;
        EXPECT_EQ(_video_error, 0) << what;
        const Image got = page_rgb(1);
        int wrong = 0;
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x) {
                const int px = x - x0, py = y - y0;
                if (px >= 0 && px < want.width && py >= 0 && py < want.height) {
                    wrong += got.at(x, y) != want.at(px, py);
                } else if (px >= want.width && px < bpl && py >= 0 && py < want.height) {
                    // a pad byte of the line: drawn as it stands in the file
                } else {
                    wrong += pixel(1, x, y) != 0;
                }
            }
        EXPECT_EQ(wrong, 0) << what << ": pixels that differ";
    }
};

TEST_F(PcxExchangeTest, SavedPagesOpenInNetpbmAndImageMagickWithTheSamePixels) {
    NEED_TOOL("pcxtoppm", "netpbm");
    NEED_TOOL("convert", "imagemagick");
    // Every colour index on the page, so every palette entry is looked at; plus a
    // stretch of runs that cross lines and colours of C0h and above.
    fill(0, [](int x, int y) {
        return y < 120 ? std::uint8_t((x + y * 320) & 0xFF) : std::uint8_t(x >= 300 ? 0xD0 : (x * y) >> 7);
    });
    set_test_palette();
    const Image want = page_rgb(0);
    const std::string pcx = dir.path("PAGE.PCX");
    ASSERT_EQ(save_pcx_screen(0, pcx.c_str()), 0);

    const std::string by_netpbm = dir.path("netpbm.ppm"), by_magick = dir.path("magick.ppm");
    ASSERT_EQ(run({"pcxtoppm", pcx}, by_netpbm), 0) << "pcxtoppm failed on the saved page";
    ASSERT_EQ(run({"convert", pcx, by_magick}), 0) << "convert (ImageMagick) failed on the saved page";
    for (const auto& [what, file] : {std::pair{"pcxtoppm", by_netpbm}, std::pair{"convert", by_magick}}) {
        Image got;
        ASSERT_TRUE(parse_ppm(read_bytes(file), got)) << what << " wrote no P6 picture";
        EXPECT_EQ(got.width, 320) << what;
        EXPECT_EQ(got.height, 240) << what;
        EXPECT_TRUE(got.rgb == want.rgb) << what << " shows other pixels or colours";
    }
}

TEST_F(PcxExchangeTest, PicturesWrittenByNetpbmAndImageMagickLoad) {
    NEED_TOOL("ppmtopcx", "netpbm");
    NEED_TOOL("convert", "imagemagick");
    struct Case {
        const char* what;
        int w, h, colours, x0, y0;
        bool netpbm;
    };
    const Case cases[] = {
        {"netpbm 320 x 240", 320, 240, 256, 0, 0, true},
        {"ImageMagick 320 x 240", 320, 240, 256, 0, 0, false},
        {"netpbm 101 x 37", 101, 37, 200, 0, 0, true},
        {"ImageMagick 101 x 37", 101, 37, 200, 0, 0, false},
        {"netpbm 640 x 480", 640, 480, 256, 0, 0, true},
        {"ImageMagick 640 x 480", 640, 480, 256, 0, 0, false},
        {"netpbm 77 x 51 at (200, 150)", 77, 51, 90, 200, 150, true},
        {"netpbm 3 x 2 at (317, 238)", 3, 2, 6, 317, 238, true},
    };
    for (const Case& c : cases) {
        const Image src = picture(c.w, c.h, c.colours);
        const std::string ppm = dir.path("in.ppm"), pcx = dir.path("in.pcx");
        write_file(ppm, ppm_file(src));
        if (c.netpbm) {
            ASSERT_EQ(run({"ppmtopcx", "-8bit", "-xpos=" + std::to_string(c.x0), "-ypos=" + std::to_string(c.y0), ppm}, pcx), 0)
                << c.what << ": ppmtopcx failed";
        } else {
            ASSERT_EQ(run({"convert", ppm, "-type", "Palette", "PCX:" + pcx}), 0) << c.what << ": convert failed";
        }
        // A 640 x 480 picture shows its top-left part; the rest is read, not drawn.
        Image shown = src;
        if (c.w > 320 || c.h > 240) {
            shown = Image{std::min(c.w, 320), std::min(c.h, 240), {}};
            for (int y = 0; y < shown.height; ++y)
                for (int x = 0; x < shown.width; ++x) {
                    const auto p = src.at(x, y);
                    shown.rgb.insert(shown.rgb.end(), p.begin(), p.end());
                }
        }
        expect_loads(pcx, shown, c.x0, c.y0, c.what);
    }
}

}  // namespace
}  // namespace gwtest
