// What the fuzz targets stand on: their cheap reset leaves the library as video_mode
// does, and a reader fed from memory does what the public call does with the same bytes
// in a file, so that fuzzing the one tests the other.
#include <algorithm>
#include <filesystem>
#include <sstream>
#include <functional>

#include "../fuzz/fuzz_support.h"
#include "files.h"
#include "library_state.h"
#include "pc_fixture.h"

namespace gwtest {
namespace {

TEST_F(ModeTest, TheFuzzTargetsResetLeavesTheLibraryAsVideoModeDoes) {
    const std::string fresh = gw::host::library_state_json();
    // Every setting the state dump shows, changed.
    set_draw_page(2);
    _video_error = 7;
    transparent_off();
    set_transparent_color(9);
    set_current_font(1);
    set_text_color(3, 4);
    set_text_justify(2);
    set_text_alignment(1);
    set_text_direction(1);
    set_text_magnify(3, 2);
    free_expanded_image_space();
    pc::outpw(0x3C4, 0x0302);
    pc::outpw(0x3CE, 0x0008);
    ASSERT_NE(gw::host::library_state_json(), fresh);
    gwfuzz::fresh_state();
    EXPECT_EQ(gw::host::library_state_json(), fresh);
    EXPECT_EQ(vga().seq(2), 0x0F);
    EXPECT_EQ(vga().gc(8), 0xFF);
    EXPECT_EQ(vga().gc(4), 0x00);
}

// One reader's result: what it returned and left in the error, the draw page, the
// video memory and the DAC.
struct Outcome {
    int result, error, draw_page;
    std::vector<std::uint32_t> vram;
    std::vector<std::uint8_t> dac;
    bool operator==(const Outcome&) const = default;
};

class ReaderSourceTest : public ModeTest {
protected:
    template <class F>
    Outcome run(F read) {
        for (int p = 0; p < 3; ++p) {
            set_draw_page(std::int8_t(p));
            cls(std::uint8_t(40 + p));
        }
        static const std::uint8_t black[768] = {};
        set_palette(black, 1);
        set_draw_page(1);
        transparent_on();
        _video_error = 0;
        Outcome o;
        o.result = read();
        o.error = _video_error;
        o.draw_page = get_draw_page();
        for (std::uint32_t a = 0; a < 0x10000; ++a) o.vram.push_back(vga().plane_word(std::uint16_t(a)));
        for (int i = 0; i < 256; ++i)
            for (std::uint8_t c : vga().dac(i)) o.dac.push_back(c);
        return o;
    }
    static std::vector<std::filesystem::path> corpus(const char* name) {
        std::vector<std::filesystem::path> v;
        for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(GW_SOURCE_DIR) / "fuzz/corpus" / name))
            v.push_back(e.path());
        std::sort(v.begin(), v.end());
        return v;
    }
};

// Whole files beside the corpus, which holds mostly broken ones: a block, a page and a
// PCX picture with its palette.
std::vector<std::uint8_t> good_file(const std::string& reader) {
    std::vector<std::uint8_t> f;
    if (reader == "load_block") {
        f = {'V', 'G', 'A', ' ', 'B', 'L', 'O', 'C', 'K', 0x1A, 3, 0, 5, 0};
        for (int i = 0; i < 15; ++i) f.push_back(std::uint8_t(i * 17));
    } else if (reader == "load_screen") {
        const char sig[] = "GLIMWAVE PAGE DUMP\x1A";
        f.assign(sig, sig + 19);
        for (int i = 0; i < 76800; ++i) f.push_back(std::uint8_t(i * 7 + i / 240));
    } else {
        f.assign(128, 0);
        f[0] = 0x0A, f[1] = 5, f[2] = 1, f[3] = 8, f[8] = 7, f[10] = 3, f[65] = 1, f[66] = 8;
        for (int i = 0; i < 16; ++i) f.push_back(i % 3 ? std::uint8_t(i) : std::uint8_t(0xC3)), f.push_back(std::uint8_t(i * 9));
        f.push_back(0x0C);
        for (int i = 0; i < 768; ++i) f.push_back(std::uint8_t(i * 4 % 256));
    }
    return f;
}

TEST_F(ReaderSourceTest, EachReaderGivesFromMemoryWhatItGivesFromTheFile) {
    ScratchDir dir;
    int compared = 0;
    for (const char* name : {"load_block", "load_screen", "load_pcx_screen"}) {
        const std::string reader = name;
        std::vector<std::filesystem::path> files = corpus(name);
        files.push_back(dir.path(reader + ".good"));
        write_file(files.back().string(), good_file(reader));
        for (const auto& path : files) {
            const std::vector<std::uint8_t> bytes = read_bytes(path.string());
            const Outcome from_file = run([&] {
                if (reader == "load_block") return load_block(2, -7, 100, path.c_str());
                if (reader == "load_screen") return load_screen(2, path.c_str());
                return load_pcx_screen(2, path.c_str(), 1);
            });
            const Outcome from_memory = run([&] {
                gw::ByteSource in(bytes.data(), bytes.size());
                if (reader == "load_block") return gw::load_block_from(in, 2, -7, 100);
                if (reader == "load_screen") return gw::load_screen_from(in, 2);
                return gw::load_pcx_screen_from(in, 2, 1);
            });
            EXPECT_TRUE(from_file == from_memory) << path;
            if (path.extension() == ".good") EXPECT_EQ(from_file.result, 0) << path;
            ++compared;
        }
    }
    EXPECT_GT(compared, 30);
}

// A dictionary's entry by name, its escapes (\xNN, \\, \") undone; empty when absent.
std::string dictionary_entry(const std::string& target, const std::string& name) {
    std::istringstream in(read_file(std::filesystem::path(GW_SOURCE_DIR) / "fuzz/dict" / (target + ".dict")));
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(name + "=\"", 0) != 0 || line.back() != '"') continue;
        const std::string quoted = line.substr(name.size() + 2, line.size() - name.size() - 3);
        std::string out;
        for (std::size_t i = 0; i < quoted.size(); ++i) {
            if (quoted[i] == '\\' && i + 3 < quoted.size() && quoted[i + 1] == 'x') {
                out += char(std::stoi(quoted.substr(i + 2, 2), nullptr, 16));
                i += 3;
            } else if (quoted[i] == '\\' && i + 1 < quoted.size()) {
                out += quoted[++i];
            } else {
                out += quoted[i];
            }
        }
        return out;
    }
    return "";
}

// A fuzz run from nothing starts from the seeds and the dictionaries: each seed is a
// whole file its reader takes (so the body is reached), and begins with the signature
// the target's dictionary names.
TEST_F(ReaderSourceTest, EachSeedIsAWholeFileWithItsDictionarysSignature) {
    const std::filesystem::path seeds = std::filesystem::path(GW_SOURCE_DIR) / "fuzz/seeds";
    struct Target {
        const char* name;
        const char* signature;  // the dictionary's entry the seed starts with
        std::function<int(const char*)> load;
    };
    const Target targets[] = {
        {"load_screen", "signature", [](const char* f) { return int(load_screen(2, f)); }},
        {"load_block", "signature", [](const char* f) { return int(load_block(2, 0, 0, f)); }},
        {"load_pcx_screen", "header", [](const char* f) { return int(load_pcx_screen(2, f, 1)); }},
        {"load_font", "signature", [](const char* f) { return int(load_font(2, f)); }},
    };
    for (const Target& t : targets) {
        SCOPED_TRACE(t.name);
        const std::string sig = dictionary_entry(t.name, t.signature);
        ASSERT_FALSE(sig.empty());
        int files = 0;
        for (const auto& e : std::filesystem::directory_iterator(seeds / t.name)) {
            ++files;
            _video_error = 0;
            EXPECT_EQ(t.load(e.path().c_str()), 0) << e.path() << " error " << _video_error;
            EXPECT_EQ(read_file(e.path()).substr(0, sig.size()), sig) << e.path();
        }
        EXPECT_GT(files, 0);
        free_font(2);
    }
    // Every target has its seeds and its dictionary.
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(GW_SOURCE_DIR) / "fuzz")) {
        const std::string file = e.path().filename().string();
        if (file.rfind("fuzz_", 0) != 0 || e.path().extension() != ".cpp") continue;
        const std::string name = file.substr(5, file.size() - 9);
        EXPECT_FALSE(std::filesystem::is_empty(seeds / name)) << name;
        EXPECT_TRUE(std::filesystem::exists(seeds.parent_path() / "dict" / (name + ".dict"))) << name;
    }
}

TEST_F(ReaderSourceTest, FontsLoadFromMemoryAsFromTheFile) {
    for (const auto& path : corpus("load_font")) {
        const std::vector<std::uint8_t> bytes = read_bytes(path.string());
        auto draw_with_slot = [](int result) {
            if (result == 0 && set_current_font(2) == 0) {
                transparent_off();
                for (int c = 0; c < 256; c += 37) text_char(std::int16_t(c), 100, std::uint8_t(c));
                set_current_font(0);
            }
            return result * 100 + is_font_loaded(2) * 10;
        };
        const Outcome from_file = run([&] { return draw_with_slot(load_font(2, path.c_str())); });
        const Outcome from_memory = run([&] {
            gw::ByteSource in(bytes.data(), bytes.size());
            return draw_with_slot(gw::load_font_from(in, 2));
        });
        EXPECT_TRUE(from_file == from_memory) << path;
    }
}

}  // namespace
}  // namespace gwtest
