// Scripted mouse input and the command-line options that bring it in.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "mouse_script.h"
#include "options.h"

namespace gwtest {
namespace {

using gw::host::load_mouse_script;
using gw::host::parse_mouse_script;
using gw::host::parse_options;

TEST(MouseScript, ReadsTimesPositionsAndButtons) {
    const auto s = parse_mouse_script(
        "# strokes\n"
        "\n"
        "0.5 10 20 0\r\n"
        "  1.25\t100   50 1   # left down\n"
        "1.25 -3 32767 7\n"
        "2 0 0 0");
    ASSERT_EQ(s.error, "");
    ASSERT_EQ(s.events.size(), 4u);
    const struct {
        std::uint64_t t;
        int x, y, b;
    } want[] = {{500'000'000, 10, 20, 0}, {1'250'000'000, 100, 50, 1}, {1'250'000'000, -3, 32767, 7},
                {2'000'000'000, 0, 0, 0}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(s.events[i].kind, pc::InputEvent::Kind::mouse);
        EXPECT_EQ(s.events[i].time_ns, want[i].t);
        EXPECT_EQ(s.events[i].x, want[i].x);
        EXPECT_EQ(s.events[i].y, want[i].y);
        EXPECT_EQ(s.events[i].buttons, want[i].b);
    }
    EXPECT_TRUE(parse_mouse_script("").events.empty());
    EXPECT_EQ(parse_mouse_script("# nothing\n\n").error, "");
}

TEST(MouseScript, BadLinesAreNamedWithTheirNumberAndReason) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"1.0 10 20", "line 1: expected TIME X Y BUTTONS, found 3 fields"},
        {"1.0 10 20 1 5", "line 1: expected TIME X Y BUTTONS, found 5 fields"},
        {"# c\n\nnow", "line 3: expected TIME X Y BUTTONS, found 1 field"},
        {"abc 10 20 1", "line 1: time 'abc' is not a number of seconds"},
        {"-1 10 20 1", "line 1: time '-1' is not a number of seconds"},
        {"1e3 10 20 1", "line 1: time '1e3' is not a number of seconds"},
        {"1.2.3 10 20 1", "line 1: time '1.2.3' is not a number of seconds"},
        {"2.0 1 1 0\n1.5 1 1 0", "line 2: time 1.5 is earlier than the line before"},
        {"1 ten 20 1", "line 1: x 'ten' is not a whole number from -32768 to 32767"},
        {"1 1.5 20 1", "line 1: x '1.5' is not a whole number from -32768 to 32767"},
        {"1 - 20 1", "line 1: x '-' is not a whole number from -32768 to 32767"},
        {"1 10 32768 1", "line 1: y '32768' is not a whole number from -32768 to 32767"},
        {"1 10 -32769 1", "line 1: y '-32769' is not a whole number from -32768 to 32767"},
        {"1 10 20 8", "line 1: buttons '8' is not 0 to 7 (1 left, 2 right, 4 middle, or a sum)"},
        {"1 10 20 -1", "line 1: buttons '-1' is not 0 to 7 (1 left, 2 right, 4 middle, or a sum)"},
        {"1 10 20 L", "line 1: buttons 'L' is not 0 to 7 (1 left, 2 right, 4 middle, or a sum)"},
        {"1 10 20 1\x01", "line 1: buttons '1\\x01' is not 0 to 7 (1 left, 2 right, 4 middle, or a sum)"},
        {"1 1234567890123456789012345678 20 1",
         "line 1: x '123456789012345678901234...' is not a whole number from -32768 to 32767"},
    };
    for (const auto& c : cases) {
        const auto s = parse_mouse_script(c.text);
        EXPECT_EQ(s.error, c.error) << c.text;
        EXPECT_TRUE(s.events.empty());
    }
}

class ScriptFiles : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("gw_mouse_script_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string write(const std::string& name, const std::string& text) {
        const auto p = dir_ / name;
        std::ofstream(p) << text;
        return p.string();
    }
    std::filesystem::path dir_;
};

TEST_F(ScriptFiles, UnreadableFilesSayWhy) {
    EXPECT_EQ(load_mouse_script((dir_ / "missing.txt").string()).error, "cannot open it: No such file or directory");
    EXPECT_EQ(load_mouse_script(dir_.string()).error, "cannot read it: Is a directory");
    EXPECT_EQ(load_mouse_script(write("good.txt", "1 2 3 1\n")).events.size(), 1u);
}

TEST_F(ScriptFiles, TheMouseOptions) {
    const std::string good = write("good.txt", "0.5 1 2 1\n0.6 1 2 0\n");
    const std::string bad = write("bad.txt", "0.5 1 2 1\n0.6 1 2\n");
    auto error = [](std::vector<std::string> args) { return parse_options(args).error; };

    auto r = parse_options({"--mouse", good});
    EXPECT_EQ(r.error, "");
    EXPECT_FALSE(r.options.no_mouse);
    EXPECT_EQ(r.options.mouse_events.size(), 2u);
    EXPECT_EQ(parse_options({"--mouse=" + good}).options.mouse_events.size(), 2u);
    EXPECT_TRUE(parse_options({"--no-mouse"}).options.no_mouse);
    EXPECT_FALSE(parse_options({}).options.no_mouse);

    EXPECT_EQ(error({"--mouse"}), "--mouse needs a script file");
    EXPECT_EQ(error({"--mouse", bad}), "--mouse '" + bad + "': line 2: expected TIME X Y BUTTONS, found 3 fields");
    EXPECT_EQ(error({"--mouse", good + ".none"}),
              "--mouse '" + good + ".none': cannot open it: No such file or directory");
    EXPECT_EQ(error({"--no-mouse=yes"}), "--no-mouse takes no value");
    EXPECT_EQ(error({"--no-mouse", "--mouse", good}), "--mouse and --no-mouse exclude each other");

    const std::string help = gw::host::help_text("prog");
    EXPECT_NE(help.find("--mouse FILE"), std::string::npos);
    EXPECT_NE(help.find("--no-mouse"), std::string::npos);
}

}  // namespace
}  // namespace gwtest
