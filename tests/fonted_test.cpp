// The font editor: its file handling, tools and history called directly, and the
// program itself run headless from scripts of keys and mouse moves, judged by the
// files it writes and the screens it leaves in its dumps.
//
// Screens are compared with the pictures in tests/fixtures/fonted; after a deliberate
// change to the editor's look, GW_UPDATE_FIXTURES=1 writes them anew (look at them
// before committing them).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <functional>
#include <optional>
#include <thread>
#include <string>
#include <vector>

#include "dump.h"
#include "edit.h"
#include "font.h"
#include "pictures.h"
#include "process.h"
#include "rom_tables.h"
#include "x_server.h"

namespace gwtest {
namespace {

const fs::path kFixtures = fs::path(GW_SOURCE_DIR) / "tests" / "fixtures" / "fonted";

// A font file put together byte by byte: the header, then `glyphs` (zeros if short).
std::string font_bytes(int width, int height, int baseline, int first, int last, std::string glyphs = "",
                       std::string tail = "") {
    std::string h(32, '\0');
    h[0] = 'K', h[1] = 'F', h[2] = 12;
    auto put16 = [&](int at, int v) { h[at] = char(v & 0xFF), h[at + 1] = char((v >> 8) & 0xFF); };
    put16(4, height), put16(6, width), put16(8, baseline);
    h[10] = char(first), h[11] = char(last);
    const std::size_t size = std::size_t(last - first + 1) * height * ((width + 7) / 8);
    glyphs.resize(size, '\0');
    return h + glyphs + tail;
}

// Glyph `index` as rows of '#' and '.'.
std::vector<std::string> art(const EditFont& f, int index) {
    std::vector<std::string> rows;
    for (int r = 0; r < f.height; ++r) {
        std::string row;
        for (int c = 0; c < f.width; ++c) row += font_pixel(&f, index, c, r) ? '#' : '.';
        rows.push_back(row);
    }
    return rows;
}

void draw(const EditFont& f, int index, const std::vector<std::string>& rows) {
    for (int r = 0; r < f.height; ++r)
        for (int c = 0; c < f.width; ++c) font_set_pixel(&f, index, c, r, rows[std::size_t(r)][std::size_t(c)] == '#');
}

struct Opened {
    EditFont font{};
    int rc = -1;
    int error = 0;
    std::string why;
    explicit Opened(const fs::path& p) {
        char buf[256] = "";
        errno = 0;
        rc = font_read(&font, p.c_str(), buf, sizeof buf);
        error = errno;
        why = buf;
    }
    ~Opened() { font_free(&font); }
    std::string bytes() const {
        std::string out(font_file_size(&font), '\0');
        font_to_bytes(&font, reinterpret_cast<std::uint8_t*>(out.data()));
        return out;
    }
};

std::vector<fs::path> shipped_fonts() {
    std::vector<fs::path> fonts;
    for (const auto& e : fs::directory_iterator(fs::path(GW_SOURCE_DIR) / "fonts"))
        if (e.path().extension() == ".fnt") fonts.push_back(e.path());
    std::sort(fonts.begin(), fonts.end());
    return fonts;
}

// Runs `f` in a child process as the user nobody, who cannot write where root can;
// its result, or nullopt when the user cannot be changed here.
std::optional<int> as_nobody(const std::function<int()>& f) {
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(77);
        _exit(f());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 77) return std::nullopt;
    return WEXITSTATUS(status);
}

// ------------------------------------------------------------- the file format

TEST(FontFile, EveryShippedFontReadsAndSavesBackToTheSameBytes) {
    const ScratchDir dir("fonted-shipped");
    const auto fonts = shipped_fonts();
    ASSERT_FALSE(fonts.empty());
    for (const fs::path& p : fonts) {
        Opened o(p);
        ASSERT_EQ(o.rc, 0) << p << ": " << o.why;
        EXPECT_EQ(o.bytes(), read_file(p)) << p;
        char why[128] = "";
        const fs::path copy = dir / p.filename();
        ASSERT_EQ(font_save(&o.font, copy.c_str(), why, sizeof why), 0) << why;
        EXPECT_EQ(read_file(copy), read_file(p)) << p;
    }
}

TEST(FontFile, WhatTheFormatLeavesAloneIsKept) {
    // A 6-pixel font: the two high bits of every row byte are not pixels. Here they are
    // set, as are the header's unused bytes, and something follows the glyphs.
    std::string glyphs(2 * 3, char(0xC0));
    std::string file = font_bytes(6, 3, 1, 'x', 'y', glyphs, "TRAILER");
    file[3] = char(0x5A);
    for (int i = 12; i < 32; ++i) file[std::size_t(i)] = char(i);
    const ScratchDir dir("fonted-keep");
    write_file(dir / "odd.fnt", file);
    Opened o(dir / "odd.fnt");
    ASSERT_EQ(o.rc, 0) << o.why;
    EXPECT_EQ(o.bytes(), file);
    // Setting the leftmost pixel of glyph 1's top row changes one bit: bit 5.
    font_set_pixel(&o.font, 1, 0, 0, 1);
    std::string want = file;
    want[32 + 3] = char(0xC0 | 0x20);
    EXPECT_EQ(o.bytes(), want);
    // A changed baseline is written into the header, and nothing else with it.
    o.font.baseline = 3;
    want[8] = 3;
    EXPECT_EQ(o.bytes(), want);
}

TEST(FontFile, FilesThatAreNoFontsAreRefusedWithAReason) {
    const ScratchDir dir("fonted-bad");
    const std::string good = font_bytes(8, 16, 3, 32, 127);
    struct Case {
        const char* name;
        std::string bytes;  // "" with `folder` for a folder of that name
        const char* reason;
        bool folder = false;
    };
    std::string wrong_sign = good, wrong_format = good;
    wrong_sign[1] = 'G';
    wrong_format[2] = 11;
    const Case cases[] = {
        {"empty.fnt", "", "empty.fnt is not a font file: it is only 0 bytes long"},
        {"short.fnt", good.substr(0, 31), "short.fnt is not a font file: it is only 31 bytes long"},
        {"sign.fnt", wrong_sign, "sign.fnt is not a font file: it does not begin as one"},
        {"format.fnt", wrong_format, "format.fnt is not a font file: it does not begin as one"},
        {"cut.fnt", good.substr(0, 132),
         "cut.fnt is cut short: its 96 characters need 1536 bytes of glyphs, it holds 100"},
        {"narrow.fnt", font_bytes(0, 8, 1, 0, 3), "narrow.fnt cannot be edited here: it has a width of 0 pixels"},
        {"tall.fnt", font_bytes(8, 40, 1, 0, 3), "tall.fnt cannot be edited here: it has a height of 40 pixels"},
        {"low.fnt", font_bytes(8, 8, 9, 0, 3), "low.fnt cannot be edited here: it has a baseline of 9 rows"},
        {"range.fnt", font_bytes(8, 8, 1, 66, 65).substr(0, 32), "range.fnt cannot be edited here: it has characters 66 to 65"},
        {"folder.fnt", "", "folder.fnt is a folder, not a font file", true},
    };
    for (const Case& c : cases) {
        if (c.folder) fs::create_directory(dir / c.name);
        else write_file(dir / c.name, c.bytes);
        Opened o(dir / c.name);
        EXPECT_EQ(o.rc, -1) << c.name;
        EXPECT_EQ(o.why.rfind(c.reason, 0), 0u) << c.name << ": " << o.why;
        EXPECT_NE(o.error, ENOENT) << c.name;  // only a missing file starts a new font
    }
    Opened missing(dir / "missing.fnt");
    EXPECT_EQ(missing.rc, -1);
    EXPECT_EQ(missing.error, ENOENT);
    EXPECT_EQ(missing.why, "missing.fnt does not exist");
}

// ------------------------------------------------------------------ the tools

TEST(Tools, EachToolOnAGlyphAndTheUnusedBitsStay) {
    const std::vector<std::string> start = {"##...", "#.#..", "#....", "....#"};
    struct Case {
        GlyphTool tool;
        std::vector<std::string> want;
    };
    const Case cases[] = {
        {TOOL_INVERT, {"..###", ".#.##", ".####", "####."}},
        {TOOL_CLEAR, {".....", ".....", ".....", "....."}},
        {TOOL_MIRROR, {"...##", "..#.#", "....#", "#...."}},
        {TOOL_FLIP, {"....#", "#....", "#.#..", "##..."}},
        // The shifts wrap round: what leaves one edge comes back at the other.
        {TOOL_SHIFT_LEFT, {"#...#", ".#..#", "....#", "...#."}},
        {TOOL_SHIFT_RIGHT, {".##..", ".#.#.", ".#...", "#...."}},
        {TOOL_SHIFT_UP, {"#.#..", "#....", "....#", "##..."}},
        {TOOL_SHIFT_DOWN, {"....#", "##...", "#.#..", "#...."}},
    };
    for (const Case& c : cases) {
        EditFont f{};
        ASSERT_EQ(font_create(&f, 5, 4, 1, 'a', 'a', nullptr, 0), 0);
        for (int r = 0; r < 4; ++r) font_glyph(&f, 0)[r] = 0xE0;  // the bits that are no pixels
        draw(f, 0, start);
        glyph_apply(&f, 0, c.tool);
        EXPECT_EQ(art(f, 0), c.want) << "tool " << c.tool;
        for (int r = 0; r < 4; ++r) EXPECT_EQ(font_glyph(&f, 0)[r] & 0xE0, 0xE0) << "tool " << c.tool << " row " << r;
        font_free(&f);
    }
    // Rows of two bytes: mirroring carries pixels from one byte to the other.
    EditFont wide{};
    ASSERT_EQ(font_create(&wide, 12, 1, 0, 0, 0, nullptr, 0), 0);
    draw(wide, 0, {"##.#........"});
    glyph_apply(&wide, 0, TOOL_MIRROR);
    EXPECT_EQ(art(wide, 0), std::vector<std::string>{"........#.##"});
    font_free(&wide);
}

TEST(History, UndoesTheLastChangesInOrderAndRedoesThem) {
    EditFont f{};
    ASSERT_EQ(font_create(&f, 8, 8, 1, 'a', 'b', nullptr, 0), 0);
    History h;
    history_init(&h);
    const unsigned loaded = history_state(&h);
    // 300 changes, each setting one more pixel of one of the two glyphs.
    std::vector<std::string> after;  // the font's glyph data after change i
    for (int i = 0; i < 300; ++i) {
        const int g = i % 2;
        std::uint8_t before[8];
        std::memcpy(before, font_glyph(&f, g), 8);
        font_set_pixel(&f, g, (i / 2) % 8, (i / 16) % 8, !font_pixel(&f, g, (i / 2) % 8, (i / 16) % 8));
        ASSERT_EQ(history_glyph(&h, &f, g, before), 1);
        after.emplace_back(reinterpret_cast<char*>(f.glyphs), 16);
    }
    auto data = [&] { return std::string(reinterpret_cast<char*>(f.glyphs), 16); };
    int index = -2, undone = 0;
    while (history_undo(&h, &f, &index)) {
        ++undone;
        EXPECT_EQ(index, (300 - undone) % 2);
        ASSERT_EQ(data(), after[std::size_t(299 - undone)]) << undone;
    }
    EXPECT_EQ(undone, HISTORY_SIZE);
    EXPECT_GE(undone, 100);
    EXPECT_NE(history_state(&h), loaded);  // the oldest changes are past undoing
    int redone = 0;
    while (history_redo(&h, &f, &index)) ++redone;
    EXPECT_EQ(redone, HISTORY_SIZE);
    EXPECT_EQ(data(), after.back());
    // No change, no step.
    std::uint8_t same[8];
    std::memcpy(same, font_glyph(&f, 0), 8);
    EXPECT_EQ(history_glyph(&h, &f, 0, same), 0);
    EXPECT_EQ(history_baseline(&h, 1, 1), 0);
    history_free(&h);
    font_free(&f);
}

TEST(History, ANewChangeAfterAnUndoDropsWhatCouldBeRedone) {
    EditFont f{};
    ASSERT_EQ(font_create(&f, 8, 8, 1, 'a', 'a', nullptr, 0), 0);
    History h;
    history_init(&h);
    const unsigned saved = history_state(&h);
    std::uint8_t before[8] = {};
    font_set_pixel(&f, 0, 0, 0, 1);
    history_glyph(&h, &f, 0, before);
    f.baseline = 4;
    history_baseline(&h, 1, 4);
    const unsigned both = history_state(&h);
    int index = 0;
    ASSERT_EQ(history_undo(&h, &f, &index), 1);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(f.baseline, 1);
    ASSERT_EQ(history_undo(&h, &f, &index), 1);
    EXPECT_EQ(font_pixel(&f, 0, 0, 0), 0);
    EXPECT_EQ(history_state(&h), saved);  // back where the file was: nothing unsaved
    ASSERT_EQ(history_redo(&h, &f, &index), 1);
    std::memcpy(before, font_glyph(&f, 0), 8);
    font_set_pixel(&f, 0, 7, 7, 1);
    history_glyph(&h, &f, 0, before);
    EXPECT_EQ(history_redo(&h, &f, &index), 0);
    EXPECT_NE(history_state(&h), both);
    EXPECT_NE(history_state(&h), saved);
    history_free(&h);
    font_free(&f);
}

// -------------------------------------------------------------------- saving

TEST(FontSave, ReplacesTheFileWholeKeepingItsPermissionsAndLinks) {
    const ScratchDir dir("fonted-save");
    const std::string old_bytes = font_bytes(8, 8, 1, 'A', 'B');
    EditFont f{};
    ASSERT_EQ(font_create(&f, 8, 8, 2, 'A', 'C', nullptr, 0), 0);
    const std::string new_bytes = [&] {
        std::string s(font_file_size(&f), '\0');
        font_to_bytes(&f, reinterpret_cast<std::uint8_t*>(s.data()));
        return s;
    }();
    char why[128] = "";

    write_file(dir / "mode.fnt", old_bytes);
    fs::permissions(dir / "mode.fnt", fs::perms(0640));
    ASSERT_EQ(font_save(&f, (dir / "mode.fnt").c_str(), why, sizeof why), 0) << why;
    EXPECT_EQ(read_file(dir / "mode.fnt"), new_bytes);
    EXPECT_EQ(fs::status(dir / "mode.fnt").permissions(), fs::perms(0640));

    write_file(dir / "real.fnt", old_bytes);
    fs::create_symlink("real.fnt", dir / "link.fnt");
    ASSERT_EQ(font_save(&f, (dir / "link.fnt").c_str(), why, sizeof why), 0) << why;
    EXPECT_TRUE(fs::is_symlink(dir / "link.fnt"));
    EXPECT_EQ(read_file(dir / "real.fnt"), new_bytes);

    ASSERT_EQ(font_save(&f, (dir / "new.fnt").c_str(), why, sizeof why), 0) << why;
    EXPECT_EQ(read_file(dir / "new.fnt"), new_bytes);

    // A link to a font not made yet makes it where the link points, and stays a link.
    fs::create_directory(dir / "fonts");
    fs::create_symlink("fonts/later.fnt", dir / "dangling.fnt");
    ASSERT_EQ(font_save(&f, (dir / "dangling.fnt").c_str(), why, sizeof why), 0) << why;
    EXPECT_TRUE(fs::is_symlink(dir / "dangling.fnt"));
    EXPECT_EQ(read_file(dir / "fonts" / "later.fnt"), new_bytes);
    // Nothing else was left in the folder.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"dangling.fnt", "fonts", "link.fnt", "mode.fnt", "new.fnt", "real.fnt"}));
    font_free(&f);
}

// Changes kept when the editor is ended go into a file made new: a name that is taken
// (an earlier session's, or a link planted there) is passed over and left as it was.
TEST(FontSave, KeptChangesNeverReplaceOrFollowWhatIsThere) {
    const ScratchDir dir("fonted-keep");
    EditFont f{};
    ASSERT_EQ(font_create(&f, 8, 8, 2, 'A', 'C', nullptr, 0), 0);
    std::string bytes(font_file_size(&f), '\0');
    font_to_bytes(&f, reinterpret_cast<std::uint8_t*>(bytes.data()));
    struct Case {
        const char* font;
        std::function<void()> plant;
        const char* kept;
    };
    const Case cases[] = {
        {"free.fnt", [] {}, "free.fnt.unsaved"},
        {"earlier.fnt", [&] { write_file(dir / "earlier.fnt.unsaved", "an earlier session's"); }, "earlier.fnt.unsaved-2"},
        {"linked.fnt", [&] { fs::create_symlink("victim.txt", dir / "linked.fnt.unsaved"); }, "linked.fnt.unsaved-2"},
        {"dangling.fnt", [&] { fs::create_symlink("made.txt", dir / "dangling.fnt.unsaved"); }, "dangling.fnt.unsaved-2"},
        {"third.fnt",
         [&] {
             write_file(dir / "third.fnt.unsaved", "one");
             write_file(dir / "third.fnt.unsaved-2", "two");
         },
         "third.fnt.unsaved-3"},
    };
    write_file(dir / "victim.txt", "not a font");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.font);
        c.plant();
        char kept[4200] = "", why[128] = "";
        ASSERT_EQ(font_keep(&f, (dir / c.font).c_str(), kept, sizeof kept, why, sizeof why), 0) << why;
        EXPECT_EQ(fs::path(kept), dir / c.kept);
        EXPECT_EQ(read_file(dir / c.kept), bytes);
    }
    EXPECT_EQ(read_file(dir / "victim.txt"), "not a font");
    EXPECT_FALSE(fs::exists(dir / "made.txt"));
    EXPECT_EQ(read_file(dir / "earlier.fnt.unsaved"), "an earlier session's");
    EXPECT_EQ(read_file(dir / "third.fnt.unsaved-2"), "two");
    // A folder it cannot make a file in: nothing, and the reason.
    char kept[4200] = "", why[128] = "";
    EXPECT_EQ(font_keep(&f, (dir / "no" / "x.fnt").c_str(), kept, sizeof kept, why, sizeof why), -1);
    EXPECT_STREQ(why, "No such file or directory");
    font_free(&f);
}

TEST(FontSave, AFailedSaveLeavesTheOldFileAndNothingBeside) {
    const ScratchDir dir("fonted-save-fails");
    const std::string old_bytes = font_bytes(8, 8, 1, 'A', 'B', "old glyphs");
    EditFont f{};
    ASSERT_EQ(font_create(&f, 8, 8, 2, 'A', 'C', nullptr, 0), 0);
    char why[128] = "";
    // A folder that is a file.
    write_file(dir / "plain", "x");
    EXPECT_EQ(font_save(&f, (dir / "plain" / "x.fnt").c_str(), why, sizeof why), -1);
    EXPECT_STREQ(why, "Not a directory");
    // A folder the user may not write in, with the font in it.
    const fs::path locked = dir / "locked";
    fs::create_directory(locked);
    write_file(locked / "x.fnt", old_bytes);
    fs::permissions(locked / "x.fnt", fs::perms(0666));
    fs::permissions(locked, fs::perms(0555));
    auto attempt = [&]() -> int {
        char reason[128] = "";
        const int rc = font_save(&f, (locked / "x.fnt").c_str(), reason, sizeof reason);
        return rc == -1 && std::string(reason) == "Permission denied" ? 0 : 1;
    };
    const std::optional<int> result = geteuid() == 0 ? as_nobody(attempt) : std::optional<int>(attempt());
    fs::permissions(locked, fs::perms(0755));
    if (!result) GTEST_SKIP() << "cannot run as another user here to meet a folder it may not write in";
    EXPECT_EQ(*result, 0);
    EXPECT_EQ(read_file(locked / "x.fnt"), old_bytes);
    EXPECT_EQ(std::distance(fs::directory_iterator(locked), fs::directory_iterator()), 1);
    font_free(&f);
}

// --------------------------------------------------------- the program, headless

class FontedRun : public ::testing::Test {
protected:
    void SetUp() override { fs::permissions(dir_, fs::perms(0777)); }

    // Runs the editor headless in the test's folder, its dumps going to dump/.
    int run(std::vector<std::string> args, const std::string& mouse = "", bool nobody = false, Child::Env env = {}) {
        std::vector<std::string> argv = {GW_FONTED_PATH, "--headless", "--dump", (dir_ / "dump").string()};
        if (!mouse.empty()) {
            write_file(dir_ / "mouse.txt", mouse);
            argv.insert(argv.end(), {"--mouse", (dir_ / "mouse.txt").string()});
        }
        argv.insert(argv.end(), args.begin(), args.end());
        fs::remove_all(dir_ / "dump");
        if (nobody) {
            // The editor as the user nobody; its dumps in a folder it may write to.
            fs::create_directory(dir_ / "dump");
            fs::permissions(dir_ / "dump", fs::perms(0777));
            const auto r = as_nobody([&] {
                std::vector<char*> a;
                for (auto& s : argv) a.push_back(s.data());
                a.push_back(nullptr);
                // A build in a folder only its owner may enter (mktemp -d makes them) is
                // out of nobody's reach: that is a machine this cannot be tried on.
                if (access(a[0], X_OK) != 0) return 77;
                if (chdir(dir_.dir().c_str()) != 0) return 126;
                const int null = open("/dev/null", O_WRONLY);
                dup2(null, 1);
                execv(a[0], a.data());
                return 127;
            });
            return r ? *r : -77;
        }
        Child c(argv, env, dir_);
        const auto status = c.wait(120);
        err_ = c.err();
        return status ? *status : -2;
    }
    // The checkpoints the run marked, in order, without their numbers.
    std::vector<std::string> checkpoints() const { return checkpoint_names(dir_ / "dump"); }
    fs::path dump(const std::string& name, int nth = 1) const { return checkpoint_folder(dir_ / "dump", name, nth); }
    // The picture of a page at a checkpoint against the fixture of that name.
    void expect_screen(const std::string& checkpoint, int nth, const std::string& fixture, int page = 0) {
        const fs::path got = dump(checkpoint, nth) / ("page" + std::to_string(page) + ".png");
        ASSERT_TRUE(fs::exists(got)) << checkpoint << " #" << nth;
        const fs::path want = kFixtures / (fixture + ".png");
        if (std::getenv("GW_UPDATE_FIXTURES")) fs::copy_file(got, want, fs::copy_options::overwrite_existing);
        const Rgb a = read_rgb_png(got), b = read_rgb_png(want);
        ASSERT_GT(b.width, 0) << want << " is missing";
        EXPECT_EQ(differing_pixels(a, b), 0) << checkpoint << " #" << nth << " differs from " << want;
    }

    ScratchDir dir_{"fonted"};
    std::string err_;
};

// A blank 8 x 8 font of A to D: the grid's cells are 14 pixels apart from (8, 52).
std::string cell(int col, int row) { return std::to_string(15 + 14 * col) + " " + std::to_string(59 + 14 * row); }

TEST_F(FontedRun, AScriptedSessionDrawsUsesEveryToolAndSavesWhatWasDrawn) {
    write_file(dir_ / "session.fnt", font_bytes(8, 8, 1, 'A', 'D'));
    const std::string mouse =
        "1.0 " + cell(1, 1) + " 0\n"
        "1.1 " + cell(1, 1) + " 1\n"   // left down: a line down column 1
        "1.2 " + cell(1, 6) + " 1\n"
        "1.3 " + cell(1, 6) + " 0\n"
        "2.0 " + cell(1, 1) + " 1\n"   // and along row 1
        "2.1 " + cell(5, 1) + " 1\n"
        "2.2 " + cell(5, 1) + " 0\n"
        "3.0 " + cell(1, 6) + " 2\n"   // the right button clears the line's last cell
        "3.1 " + cell(1, 6) + " 0\n"
        "17.0 75 216 0\n"              // the mirror button
        "17.1 75 216 1\n"
        "17.2 75 216 0\n"
        "17.3 200 100 0\n";
    const std::vector<std::string> keys = {
        "4=F3",      "5=Ctrl+Z",  "6=F5",  "7=F6",  "8=Ctrl+J",  "9=Ctrl+K",  "10=Ctrl+I", "11=Ctrl+L",
        "12=F4",     "13=F9",     "14=F7", "15=Right", "16=Ctrl+V", "18=Ctrl+U", "19=Ctrl+U", "20=Ctrl+D",
        "21=Ctrl+Z", "22=Ctrl+Y", "23=D",  "24=F1", "25=Space",  "26=F2",     "27=Esc"};
    std::vector<std::string> args;
    for (const auto& k : keys) args.insert(args.end(), {"--key-at", k});
    args.push_back("session.fnt");
    ASSERT_EQ(run(args, mouse), 0) << err_;

    EXPECT_EQ(checkpoints(),
              (std::vector<std::string>{"open", "stroke", "stroke", "stroke", "invert", "undo", "mirror", "flip",
                                        "shift-left", "shift-down", "shift-up", "shift-right", "clear", "undo",
                                        "copy", "select", "paste", "mirror", "baseline-up", "baseline-up",
                                        "baseline-down", "undo", "redo", "select", "help", "save", "quit",
                                        "exit"}));
    // A is the drawing mirrored and flipped; B is A pasted and mirrored back; the
    // baseline went up twice, down, and the undo of that was redone.
    const std::string saved = read_file(dir_ / "session.fnt");
    if (std::getenv("GW_UPDATE_FIXTURES")) write_file(kFixtures / "session.fnt", saved);
    EXPECT_EQ(saved, read_file(kFixtures / "session.fnt"));
    Opened o(dir_ / "session.fnt");
    ASSERT_EQ(o.rc, 0) << o.why;
    EXPECT_EQ(o.font.baseline, 2);
    EXPECT_EQ(art(o.font, 0), (std::vector<std::string>{"........", "........", "......#.", "......#.", "......#.",
                                                         "......#.", "..#####.", "........"}));
    EXPECT_EQ(art(o.font, 1), (std::vector<std::string>{"........", "........", ".#......", ".#......", ".#......",
                                                         ".#......", ".#####..", "........"}));
    EXPECT_EQ(art(o.font, 2), std::vector<std::string>(8, "........"));
    // The screens on the way.
    expect_screen("stroke", 2, "session-stroke");
    expect_screen("paste", 1, "session-paste");
    expect_screen("save", 1, "session-save");
    expect_screen("help", 1, "help", 1);
}

TEST_F(FontedRun, EveryShippedFontSavedUnchangedKeepsItsBytes) {
    for (const fs::path& p : shipped_fonts()) {
        fs::copy_file(p, dir_ / p.filename(), fs::copy_options::overwrite_existing);
        // Saved without a change; then quitting asks nothing.
        ASSERT_EQ(run({"--key-at", "1=F2", "--key-at", "2=Esc", p.filename().string()}), 0) << p << err_;
        EXPECT_EQ(read_file(dir_ / p.filename()), read_file(p)) << p;
        EXPECT_EQ(checkpoints(), (std::vector<std::string>{"open", "save", "quit", "exit"})) << p;
    }
}

TEST_F(FontedRun, AFontMadeByFont2gwSavedUnchangedKeepsItsBytes) {
    // A PSF 1 font of 256 glyphs, 8 x 10, every glyph a different pattern.
    std::string psf = {0x36, 0x04, 0x00, 10};
    for (int g = 0; g < 256; ++g)
        for (int r = 0; r < 10; ++r) psf += char((g * 7 + r * 13) & 0xFF);
    write_file(dir_ / "in.psf", psf);
    auto [status, out] = run_command({GW_FONT2GW_PATH, "--charset", "glyph", "--first", "0", "--last", "255",
                                      (dir_ / "in.psf").string(), (dir_ / "made.fnt").string()});
    ASSERT_EQ(status, 0) << out;
    const std::string made = read_file(dir_ / "made.fnt");
    ASSERT_EQ(run({"--key-at", "1=F2", "--key-at", "2=Esc", "made.fnt"}), 0) << err_;
    EXPECT_EQ(read_file(dir_ / "made.fnt"), made);
}

TEST_F(FontedRun, QuittingWithUnsavedChangesAsksFirst) {
    write_file(dir_ / "q.fnt", font_bytes(8, 8, 1, 'A', 'D'));
    const std::string before = read_file(dir_ / "q.fnt");
    // A change, then Esc: asked; N goes back to the editor, Ctrl+Q asks again, Y quits.
    ASSERT_EQ(run({"--key-at", "1=F3", "--key-at", "2=Esc", "--key-at", "3=n", "--key-at", "4=Ctrl+Q", "--key-at",
                   "5=y", "q.fnt"}),
              0)
        << err_;
    EXPECT_EQ(checkpoints(), (std::vector<std::string>{"open", "invert", "quit-asked", "quit-asked", "quit", "exit"}));
    expect_screen("quit-asked", 1, "quit-asked");
    EXPECT_EQ(read_file(dir_ / "q.fnt"), before);
    // Undoing the change leaves nothing unsaved: Esc quits at once.
    ASSERT_EQ(run({"--key-at", "1=F3", "--key-at", "2=F9", "--key-at", "3=Esc", "q.fnt"}), 0) << err_;
    EXPECT_EQ(checkpoints(), (std::vector<std::string>{"open", "invert", "undo", "quit", "exit"}));
}

TEST_F(FontedRun, WithoutAScratchFileThereIsNoPreviewButTheEditingGoesOn) {
    write_file(dir_ / "p.fnt", font_bytes(8, 8, 1, 'A', 'D'));
    ASSERT_EQ(run({"--key-at", "1=F3", "--key-at", "2=F2", "--key-at", "3=Esc", "p.fnt"}, "", false,
                  {{"TMPDIR", (dir_ / "no such folder").string()}}),
              0)
        << err_;
    EXPECT_EQ(read_file(dir_ / "p.fnt"), font_bytes(8, 8, 1, 'A', 'D', std::string(8, char(0xFF))));
    expect_screen("invert", 1, "no-preview");
}

TEST_F(FontedRun, AMissingFileStartsANewFontFromTheRom) {
    // The form: Start from the ROM 8 x 8 font, the first character 65 ("A"), the last
    // 90 ("Z"), create; save; quit.
    ASSERT_EQ(run({"--key-at", "1=Right", "--key-at", "1.1=Right", "--key-at", "2=Down", "--key-at", "2.1=Down",
                   "--key-at", "3=Backspace", "--key-at", "3.1=Backspace", "--key-at", "3.2=Backspace", "--key-at",
                   "3.3=6", "--key-at", "3.4=5", "--key-at", "4=Down", "--key-at", "4.1=Backspace", "--key-at",
                   "4.2=Backspace", "--key-at", "4.3=Backspace", "--key-at", "4.4=9", "--key-at", "4.5=0", "--key-at",
                   "5=Enter", "--key-at", "6=F2", "--key-at", "7=Esc", "rom.fnt"}),
              0)
        << err_;
    expect_screen("new-font", 16, "new-font-rom");  // the form as it was filled in
    const std::string saved = read_file(dir_ / "rom.fnt");
    ASSERT_EQ(saved.size(), 32u + 26 * 8);
    const std::string rom(reinterpret_cast<const char*>(pc::rom::font_8x8) + 65 * 8, 26 * 8);
    EXPECT_EQ(saved, font_bytes(8, 8, 1, 'A', 'Z', rom));
}

TEST_F(FontedRun, ANewFontItCannotMakeIsRefusedAndQuittingMakesNoFile) {
    // A blank font 0 pixels wide: refused with the reason; Esc then ends the editor.
    ASSERT_EQ(run({"--key-at", "1=Down", "--key-at", "2=Backspace", "--key-at", "3=Enter", "--key-at", "4=Esc",
                   "blank.fnt"}),
              0)
        << err_;
    EXPECT_EQ(checkpoints(), (std::vector<std::string>{"new-font", "new-font", "new-font", "new-font-refused", "exit"}));
    expect_screen("new-font-refused", 1, "new-font-refused");
    EXPECT_FALSE(fs::exists(dir_ / "blank.fnt"));
}

TEST_F(FontedRun, AFileItCannotOpenIsLeftAsItIs) {
    const std::string good = font_bytes(8, 16, 3, 32, 127);
    enum Kind { kFile, kFolder, kPipe };
    struct Case {
        const char* name;
        std::string bytes;
        Kind kind = kFile;
    };
    const Case cases[] = {
        {"short.fnt", good.substr(0, 20)},
        {"header.fnt", "GIF89a" + good.substr(6)},
        {"cut.fnt", good.substr(0, 1000)},
        {"pipe.fnt", "", kPipe},  // opening it to read would wait for a writer
        {"folder.fnt", "", kFolder},
    };
    for (const Case& c : cases) {
        if (c.kind == kFolder) fs::create_directory(dir_ / c.name);
        else if (c.kind == kPipe) ASSERT_EQ(mkfifo((dir_ / c.name).c_str(), 0600), 0);
        else write_file(dir_ / c.name, c.bytes);
        ASSERT_EQ(run({"--key-at", "1=Esc", c.name}), 1) << c.name << err_;  // the editor ends with status 1
        EXPECT_EQ(checkpoints(), (std::vector<std::string>{"open-failed", "exit"})) << c.name;
        if (c.kind == kFile) EXPECT_EQ(read_file(dir_ / c.name), c.bytes) << c.name;
    }
    expect_screen("open-failed", 1, "open-failed");  // the folder's
    // Nothing was made beside them.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 6);
}

TEST_F(FontedRun, ASaveThatFailsSaysSoOnTheHelpLineAndLosesNothing) {
    const fs::path locked = dir_ / "locked";
    fs::create_directory(locked);
    write_file(locked / "x.fnt", font_bytes(8, 8, 1, 'A', 'D'));
    const std::string before = read_file(locked / "x.fnt");
    fs::permissions(locked / "x.fnt", fs::perms(0666));
    fs::permissions(locked, fs::perms(0555));
    // A dot with the mouse, a save that cannot be, then quitting, which asks.
    const std::string mouse = "1.0 " + cell(2, 2) + " 1\n1.1 " + cell(2, 2) + " 0\n";
    const std::vector<std::string> args = {"--key-at", "2=F2", "--key-at", "3=Esc", "--key-at", "4=y", "locked/x.fnt"};
    const int status = geteuid() == 0 ? run(args, mouse, true) : run(args, mouse);
    if (status == -77) GTEST_SKIP() << "cannot run as another user here to meet a folder it may not write in";
    ASSERT_EQ(status, 0) << err_;
    EXPECT_EQ(checkpoints(),
              (std::vector<std::string>{"open", "stroke", "save-failed", "quit-asked", "quit", "exit"}));
    expect_screen("save-failed", 1, "save-failed");
    EXPECT_EQ(read_file(locked / "x.fnt"), before);
    EXPECT_EQ(std::distance(fs::directory_iterator(locked), fs::directory_iterator()), 1);
}

// Whether the dump holds a checkpoint of that name, waiting up to `seconds` for it.
bool wait_for_checkpoint(const fs::path& dump, const std::string& name, double seconds) {
    for (int i = 0; i < int(seconds * 50); ++i) {
        const auto names = checkpoint_names(dump);
        if (std::find(names.begin(), names.end(), name) != names.end()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// Asked to stop (SIGTERM, Ctrl+C, a closed terminal) with changes not saved, the editor
// does what closing the window does: it keeps them in a file made new beside the font
// (passing over a link planted at the first name), says where, removes its scratch font
// and ends by the signal.
TEST_F(FontedRun, AStopRequestKeepsTheChangesAndRemovesTheScratchFont) {
    std::string glyphs(32, '\0');
    glyphs[3] = char(0x20);  // A, row 3: ..#.....
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(sig));
        const fs::path work = dir_ / ("signal-" + std::to_string(sig));
        fs::create_directories(work / "tmp");
        write_file(work / "s.fnt", font_bytes(8, 8, 1, 'A', 'D'));
        write_file(work / "victim.txt", "not a font");
        fs::create_symlink("victim.txt", work / "s.fnt.unsaved");
        write_file(work / "mouse.txt", "1.0 " + cell(2, 3) + " 1\n1.1 " + cell(2, 3) + " 0\n");
        // A key far off: the editor waits for it, with the dot drawn and not saved.
        Child c({GW_FONTED_PATH, "--headless", "--dump", (work / "dump").string(), "--mouse", "mouse.txt", "--key-at",
                 "9000000=Esc", "s.fnt"},
                {{"TMPDIR", (work / "tmp").string()}}, work);
        ASSERT_TRUE(wait_for_checkpoint(work / "dump", "stroke", 60));
        kill(c.pid(), sig);
        c.wait(60);
        EXPECT_EQ(c.signal(), sig) << c.err();
        EXPECT_EQ(read_file(work / "victim.txt"), "not a font");
        EXPECT_EQ(read_file(work / "s.fnt"), font_bytes(8, 8, 1, 'A', 'D'));
        EXPECT_EQ(read_file(work / "s.fnt.unsaved-2"), font_bytes(8, 8, 1, 'A', 'D', glyphs));
        EXPECT_NE(c.err().find("unsaved changes; they are in s.fnt.unsaved-2"), std::string::npos) << c.err();
        EXPECT_TRUE(fs::is_empty(work / "tmp"));
        const auto names = checkpoint_names(work / "dump");
        ASSERT_FALSE(names.empty());
        EXPECT_EQ(names.back(), "exit");
    }
}

// ---------------------------------------------------------- the program, in a window

// The editor in a window on an X server of its own, and what xdotool does to it. The
// window shows the picture three times as large.
class FontedWindow : public FontedRun {
protected:
    void SetUp() override {
        FontedRun::SetUp();
        server_ = std::make_unique<XServer>();
        display_ = server_->display();
        ASSERT_NE(display_, "") << "Xvfb did not start (Debian package xvfb; scripts/test.sh installs it)";
    }
    void TearDown() override {
        editor_.reset();
        server_.reset();
    }
    // Starts the editor on `file` and waits until it has drawn itself.
    void start(const std::string& file) {
        Child::Env env = {{"DISPLAY", display_}, {"WAYLAND_DISPLAY", ""}, {"SDL_VIDEODRIVER", "x11"},
                          {"SDL_AUDIODRIVER", "dummy"}};
        if (const char* asan = std::getenv("ASAN_OPTIONS"))
            env.push_back({"ASAN_OPTIONS", std::string(asan) + ":detect_leaks=0"});
        editor_ = std::make_unique<Child>(std::vector<std::string>{GW_FONTED_PATH, "--dump", (dir_ / "dump").string(), file},
                                          env, dir_);
        for (int i = 0; i < 300 && (id_.empty() || !fs::exists(dir_ / "dump" / "01-open")); ++i) {
            auto [status, out] = x({"xdotool", "search", "--name", "^gw_fonted - GLIMWAVE$"});
            if (status == 0 && !out.empty()) id_ = out.substr(0, out.find('\n'));
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ASSERT_NE(id_, "") << editor_->err();
    }
    std::pair<int, std::string> x(std::vector<std::string> argv) {
        return run_command(argv, {{"DISPLAY", display_}}, 30);
    }
    // One step of input, then time for the editor to take it.
    void step(std::vector<std::string> argv) {
        x(argv);
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    void move(int col, int row) {  // to a cell of the grid of an 8 x 8 font (see cell())
        step({"xdotool", "mousemove", "--window", id_, std::to_string(3 * (15 + 14 * col) + 1),
              std::to_string(3 * (59 + 14 * row) + 1)});
    }
    void key(const std::string& k) { step({"xdotool", "key", "--window", id_, k}); }
    void close_window() { ASSERT_TRUE(ask_to_close(display_, id_)); }

    std::unique_ptr<XServer> server_;
    std::string display_, id_;
    std::unique_ptr<Child> editor_;
};

TEST_F(FontedWindow, TheMouseDrawsAndTheKeysSaveAndQuit) {
    write_file(dir_ / "w.fnt", font_bytes(8, 8, 1, 'A', 'D'));
    start("w.fnt");
    // A stroke along row 1 from column 1 to column 5, then Ctrl+S and Esc.
    move(1, 1);
    step({"xdotool", "mousedown", "1"});
    move(3, 1);
    move(5, 1);
    step({"xdotool", "mouseup", "1"});
    key("ctrl+s");
    key("Escape");
    ASSERT_EQ(editor_->wait(30), 0) << editor_->err();
    std::string glyphs(32, '\0');
    glyphs[1] = char(0x7C);  // A, row 1: .#####..
    EXPECT_EQ(read_file(dir_ / "w.fnt"), font_bytes(8, 8, 1, 'A', 'D', glyphs));
    const auto marks = checkpoints();
    EXPECT_EQ(std::count(marks.begin(), marks.end(), "save"), 1);
    EXPECT_EQ(marks.back(), "exit");
}

TEST_F(FontedWindow, ClosingTheWindowKeepsTheUnsavedChangesBesideTheFile) {
    const std::string before = font_bytes(8, 8, 1, 'A', 'D');
    write_file(dir_ / "w.fnt", before);
    start("w.fnt");
    move(2, 3);
    step({"xdotool", "mousedown", "1"});
    step({"xdotool", "mouseup", "1"});
    close_window();
    ASSERT_EQ(editor_->wait(30), 0) << editor_->err();
    EXPECT_EQ(read_file(dir_ / "w.fnt"), before);
    std::string glyphs(32, '\0');
    glyphs[3] = char(0x20);  // A, row 3: ..#.....
    EXPECT_EQ(read_file(dir_ / "w.fnt.unsaved"), font_bytes(8, 8, 1, 'A', 'D', glyphs));
    EXPECT_NE(editor_->err().find("unsaved changes; they are in w.fnt.unsaved"), std::string::npos) << editor_->err();
}

// A closed terminal (SIGHUP) ends a window run as closing the window does, and the
// process then ends by the signal.
TEST_F(FontedWindow, AClosedTerminalKeepsTheUnsavedChangesBesideTheFile) {
    const std::string before = font_bytes(8, 8, 1, 'A', 'D');
    write_file(dir_ / "w.fnt", before);
    start("w.fnt");
    move(2, 3);
    step({"xdotool", "mousedown", "1"});
    step({"xdotool", "mouseup", "1"});
    kill(editor_->pid(), SIGHUP);
    editor_->wait(30);
    EXPECT_EQ(editor_->signal(), SIGHUP) << editor_->err();
    EXPECT_EQ(read_file(dir_ / "w.fnt"), before);
    std::string glyphs(32, '\0');
    glyphs[3] = char(0x20);  // A, row 3: ..#.....
    EXPECT_EQ(read_file(dir_ / "w.fnt.unsaved"), font_bytes(8, 8, 1, 'A', 'D', glyphs));
    EXPECT_NE(editor_->err().find("unsaved changes; they are in w.fnt.unsaved"), std::string::npos) << editor_->err();
}

}  // namespace
}  // namespace gwtest
