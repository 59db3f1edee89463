// The start-up and the headless front end: options, checkpoints and dumps,
// screenshots, sound, and the demonstration program as a process.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "glimwave.h"
#include "headless/recorders.h"
#include "headless/wav.h"
#include "machine.h"
#include "messages.h"
#include "mouse_script.h"
#include "keys.h"
#include "options.h"
#include "pictures.h"
#include "process.h"
#include "run.h"

namespace gwtest {
namespace {

using gw::host::parse_options;

// ------------------------------------------------------------------ options

TEST(Options, GoodCommandLines) {
    auto r = parse_options({"--headless", "--speed", "pentium", "--clock=23:59:58", "--screenshot", "1.5=a.png",
                            "--screenshot=2=b.png", "--audio", "s.wav", "--key-at", "4", "--key-at=0.25",
                            "--dump", "out"});
    ASSERT_EQ(r.error, "");
    const auto& o = r.options;
    EXPECT_TRUE(o.headless);
    EXPECT_DOUBLE_EQ(o.speed.factor, 2.5);
    EXPECT_EQ(*o.clock_seconds, 23u * 3600 + 59 * 60 + 58);
    ASSERT_EQ(o.screenshots.size(), 2u);
    EXPECT_EQ(o.screenshots[0].time_ns, 1'500'000'000u);
    EXPECT_EQ(o.screenshots[1].path, "b.png");
    EXPECT_EQ(o.audio_path, "s.wav");
    ASSERT_EQ(o.keys_at.size(), 2u);
    EXPECT_EQ(o.keys_at[0].time_ns, 4'000'000'000u);
    EXPECT_EQ(o.keys_at[1].time_ns, 250'000'000u);
    EXPECT_EQ(o.keys_at[0].key, 0x3920);  // a plain --key-at is the space bar
    EXPECT_EQ(o.dump_dir, "out");
    EXPECT_DOUBLE_EQ(parse_options({"--speed", "0.5"}).options.speed.factor, 0.5);
    EXPECT_DOUBLE_EQ(parse_options({"--speed", "386"}).options.speed.factor, 0.4);
    EXPECT_TRUE(parse_options({"--help"}).options.help);
}

TEST(Options, MalformedCommandLinesAreRefusedWithAReason) {
    const std::vector<std::vector<std::string>> bad = {
        {"--speed"}, {"--speed", "fast"}, {"--speed", "-2"}, {"--speed", "0"}, {"--speed", "nan"},
        {"--clock", "25:00:00"}, {"--clock", "9:00:00"}, {"--clock", "09:60:00"}, {"--clock", "09-00-00"},
        {"--screenshot", "a.png"}, {"--screenshot", "x=a.png"}, {"--screenshot", "-1=a.png"},
        {"--screenshot", "3="}, {"--key-at"}, {"--key-at", "soon"}, {"--key-at", "1e3"},
        {"--key-at", "1="}, {"--key-at", "=a"}, {"--key-at", "1=Escape!"}, {"--key-at", "1=F13"},
        {"--key-at", "1=Ctrl+1"}, {"--audio"},
        {"--dump", ""}, {"--headless=yes"}, {"--frobnicate"}, {"stray"}};
    for (const auto& args : bad) {
        const auto r = parse_options(args);
        EXPECT_NE(r.error, "") << args[0] << (args.size() > 1 ? " " + args[1] : "");
    }
}

TEST(Options, AValueIsEchoedOnOneLineWithNothingATerminalWouldActOn) {
    struct Case {
        std::string value, shown;
    };
    const std::vector<Case> cases = {
        {"fast", "'fast'"},
        {"fast\nX", "'fast\\nX'"},
        {"a\tb\rc", "'a\\tb\\rc'"},
        {"\x1b[31mred\x1b[0m", "'\\x1B[31mred\\x1B[0m'"},
        {std::string("nul\0x", 5), "'nul\\x00x'"},
        {"del\x7f", "'del\\x7F'"},
        {"back\\slash", "'back\\\\slash'"},
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "'caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80'"},
        {"csi\x9b" "2J", "'csi\\x9B2J'"},              // a lone C1 byte
        {"c1\xc2\x9b" "2J", "'c1\\xC2\\x9B2J'"},      // the same control, encoded
        {"over\xc0\xaf", "'over\\xC0\\xAF'"},         // an overlong '/'
        {"cut\xe2\x82", "'cut\\xE2\\x82'"},           // a sequence cut short
        {"sur\xed\xa0\x80", "'sur\\xED\\xA0\\x80'"},  // a surrogate
        {"", "''"},
    };
    for (const Case& c : cases) EXPECT_EQ(gw::host::quoted(c.value), c.shown) << c.shown;
    EXPECT_EQ(gw::host::quoted("abcdef", 3), "'abc...'");
    EXPECT_EQ(gw::host::quoted("ab\ncdef", 3), "'ab\\n...'");
    EXPECT_EQ(gw::host::quoted("abc", 3), "'abc'");

    // Every refusal that echoes what was given shows it so.
    const std::string evil = "x\n\x1b[2Jy";
    const std::string shown = "x\\n\\x1B[2Jy'";  // after the quote, or after "--"
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--speed", evil}, {"--scale", evil}, {"--clock", evil}, {"--key-at", evil}, {"--key-at", "1=" + evil},
             {"--screenshot", evil}, {"--screenshot", evil + "=a.png"}, {"--inspect", evil + "=a.png"},
             {"--mouse", evil}, {"--" + evil}, {"--speed=" + evil}}) {
        const std::string error = parse_options(args).error;
        EXPECT_NE(error.find(shown), std::string::npos) << args[0] << ": " << error;
        EXPECT_EQ(error.find_first_of("\n\x1b"), std::string::npos) << args[0] << ": " << error;
    }
    EXPECT_NE(gw::host::parse_mouse_script("1 10 20 \x1b").error.find("'\\x1B'"), std::string::npos);
}

TEST(Options, WhatFollowsTheOptionsIsTheProgramsWhenItTakesArguments) {
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> program;
    };
    const Case cases[] = {
        {{"font.fnt"}, {"font.fnt"}},
        {{"--headless", "--dump", "out", "font.fnt", "--scale", "2", "other"}, {"font.fnt", "other"}},
        {{"a.fnt", "--headless", "--", "--odd name", "--headless"}, {"a.fnt", "--odd name", "--headless"}},
        {{"-", "x"}, {"-", "x"}},
        {{"--headless"}, {}},
    };
    for (const Case& c : cases) {
        const auto r = parse_options(c.args, true);
        EXPECT_EQ(r.error, "") << c.args[0];
        EXPECT_EQ(r.options.program_args, c.program) << c.args[0];
    }
    EXPECT_EQ(parse_options({"font.fnt", "--scale", "2"}, true).options.scale, 2);
    EXPECT_NE(parse_options({"--bogus", "font.fnt"}, true).error, "");  // options are still checked
    EXPECT_NE(parse_options({"font.fnt"}).error, "");  // a program without arguments refuses it
    EXPECT_EQ(gw::host::help_text("ed", "[FILE]").rfind("usage: ed [options] [FILE]\n", 0), 0u);
}

TEST(Options, KeysByNameGiveTheWordsTheBiosBuffers) {
    using gw::host::parse_key;
    struct Case {
        const char* text;
        std::optional<std::uint16_t> want;
    };
    const Case cases[] = {
        // Characters, with the scan code of the key that types them.
        {"a", 0x1E61}, {"A", 0x1E41}, {"z", 0x2C7A}, {"1", 0x0231}, {"!", 0x0221}, {"0", 0x0B30},
        {"=", 0x0D3D}, {"+", 0x0D2B}, {"\\", 0x2B5C}, {"?", 0x353F}, {" ", 0x3920}, {"~", 0x297E}, {"`", 0x2960},
        // Names, in any case.
        {"Esc", 0x011B}, {"escape", 0x011B}, {"Enter", 0x1C0D}, {"RETURN", 0x1C0D}, {"Space", 0x3920},
        {"Tab", 0x0F09}, {"Backspace", 0x0E08}, {"Left", 0x4B00}, {"Right", 0x4D00}, {"Up", 0x4800},
        {"Down", 0x5000}, {"Home", 0x4700}, {"End", 0x4F00}, {"PgUp", 0x4900}, {"PageDown", 0x5100},
        {"Ins", 0x5200}, {"Del", 0x5300}, {"F1", 0x3B00}, {"f2", 0x3C00}, {"F10", 0x4400},
        {"F11", 0x8500}, {"F12", 0x8600},
        // Modifiers.
        {"Ctrl+S", 0x1F13}, {"ctrl+q", 0x1011}, {"Ctrl+Shift+S", 0x1F13}, {"Alt+X", 0x2D00},
        {"Shift+a", 0x1E41}, {"Shift+1", 0x0221}, {"Shift+Tab", 0x0F00}, {"Shift+F2", 0x5500},
        {"Ctrl+F2", 0x5F00}, {"Alt+F10", 0x7100}, {"Ctrl+F12", 0x8A00}, {"Alt+1", 0x7800},
        {"Alt+=", 0x8300}, {"Ctrl+Enter", 0x1C0A}, {"Ctrl+Backspace", 0x0E7F}, {"Ctrl+[", 0x1A1B},
        {"Ctrl+Left", 0x7300}, {"Ctrl+PgUp", 0x8400}, {"Shift+Left", 0x4B00}, {"Ctrl++", std::nullopt},
        {"Shift++", 0x0D2B}, {"+", 0x0D2B},
        // A buffer word of the caller's own.
        {"0x3B00", 0x3B00}, {"0X1e61", 0x1E61},
        // Nothing, or nothing the BIOS would buffer.
        {"", std::nullopt}, {"Ctrl+", std::nullopt}, {"Escape!", std::nullopt}, {"F0", std::nullopt},
        {"F13", std::nullopt}, {"F01", std::nullopt}, {"Ctrl+1", std::nullopt}, {"Alt+Tab", std::nullopt},
        {"Ctrl+Up", std::nullopt}, {"Alt+Left", std::nullopt}, {"0x", std::nullopt}, {"0x12345", std::nullopt},
        {"Ctrl+0x3B00", std::nullopt}, {"\xC4", std::nullopt}, {"Meta+A", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto got = parse_key(c.text);
        EXPECT_EQ(got, c.want) << "'" << c.text << "': got " << (got ? std::to_string(*got) : "nothing");
    }
}

// Every number the host takes is a decimal number: no other base, no exponent, no
// sign, no spaces, nothing but digits and one point.
// The options are one table: --help lists each of them, in 80 columns, and the
// README's table names the same options with the same values, in the same order.
TEST(Options, TheHelpAndTheReadmeListTheOptionsTheParserTakes) {
    const auto synopses = gw::host::option_synopses();
    for (const auto& [program, usage] : {std::pair{"gw_demo", ""}, {"gw_fonted", "[FILE]"}, {"pcx_view", "FILE.PCX"}}) {
        const std::string help = gw::host::help_text(program, usage);
        std::istringstream lines(help);
        for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << program << ": " << line;
        std::size_t at = 0;
        for (const std::string& s : synopses) {
            at = help.find("\n  " + s + (s.size() < 22 ? " " : "\n"), at);
            EXPECT_NE(at, std::string::npos) << s << " is not where --help lists it";
        }
    }
    for (const std::string& s : synopses) {
        const std::string name = s.substr(0, s.find(' '));
        const bool takes_value = name != s;
        EXPECT_EQ(gw::host::is_switch(name), !takes_value) << s;
        // The parser knows the option: with its value missing it says so, not that
        // the option is unknown.
        if (takes_value) EXPECT_EQ(parse_options({name}).error.find("unknown"), std::string::npos) << s;
        else EXPECT_EQ(parse_options({name}).error, "") << s;
    }
    std::ifstream readme(std::string(GW_SOURCE_DIR) + "/README.md");
    ASSERT_TRUE(readme) << "README.md";
    std::vector<std::string> listed;
    bool in_section = false;
    for (std::string line; std::getline(readme, line);) {
        if (line.rfind("## ", 0) == 0) in_section = line == "## The host's options";
        if (in_section && line.rfind("| `--", 0) == 0) listed.push_back(line.substr(3, line.find('`', 3) - 3));
    }
    EXPECT_EQ(listed, synopses);
}

TEST(Options, NumbersAreDecimal) {
    const std::vector<std::string> bad = {"0x10", "0X10", "1e1", "1E1", "0x1p4", "+2", "-2", " 2", "2 ",
                                          "inf", "nan", "1,5", "1.2.3", ".", "", "2s", "\xef\xbc\x92"};
    for (const std::string& v : bad) {
        for (const std::vector<std::string>& args :
             std::vector<std::vector<std::string>>{{"--speed", v}, {"--key-at", v}, {"--screenshot", v + "=a.png"},
                                                   {"--scale", v}, {"--clock", v + ":00:00"}})
            EXPECT_NE(parse_options(args).error, "") << args[0] << " '" << args[1] << "'";
        if (v.find(' ') == std::string::npos && !v.empty())  // spaces part a script's fields
            EXPECT_NE(gw::host::parse_mouse_script(v + " 1 1 0\n").error, "") << "'" << v << "'";
    }
    struct Good {
        std::string value;
        double factor;
    };
    for (const Good& g : {Good{"16", 16}, Good{"0.5", 0.5}, Good{".5", 0.5}, Good{"2.", 2}, Good{"007", 7}})
        EXPECT_DOUBLE_EQ(parse_options({"--speed", g.value}).options.speed.factor, g.factor) << g.value;
    ASSERT_EQ(parse_options({"--key-at", ".25"}).options.keys_at.size(), 1u);
    EXPECT_EQ(parse_options({"--key-at", ".25"}).options.keys_at[0].time_ns, 250'000'000u);
    EXPECT_EQ(parse_options({"--speed", "pentium"}).error, "");
}

TEST(Options, ATimePastTheLatestSaysTheLimit) {
    const std::string limit = "is later than 10000000 seconds, the latest time taken";
    struct Case {
        std::vector<std::string> args;
        std::string error;  // empty: taken
    };
    const std::vector<Case> cases = {
        {{"--key-at", "10000000"}, ""},
        {{"--key-at", "10000000.0"}, ""},
        {{"--key-at", "10000000.5"}, "--key-at: '10000000.5' " + limit},
        {{"--key-at", "20000000=Esc"}, "--key-at: '20000000' " + limit},
        {{"--key-at", "99999999999999999999999"}, "--key-at: '99999999999999999999999' " + limit},
        {{"--key-at", "1e8"}, "--key-at: '1e8' is not a number of seconds"},
        {{"--screenshot", "10000001=a.png"}, "--screenshot: '10000001' " + limit},
        {{"--inspect", "10000001=a.png"}, "--inspect: '10000001' " + limit},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_options(c.args).error, c.error) << c.args[1];
    EXPECT_EQ(gw::host::parse_mouse_script("10000001 1 1 0\n").error, "line 1: time '10000001' " + limit);
    EXPECT_EQ(gw::host::parse_mouse_script("10000000 1 1 0\n").error, "");
}

TEST(Options, DumpFolderNamesCannotLeaveTheFolder) {
    using gw::host::DumpRecorder;
    EXPECT_EQ(DumpRecorder::safe_name("welcome"), "welcome");
    EXPECT_EQ(DumpRecorder::safe_name("../../etc"), "_._.._etc");
    EXPECT_EQ(DumpRecorder::safe_name(".."), "_.");
    EXPECT_EQ(DumpRecorder::safe_name(""), "checkpoint");
    EXPECT_EQ(DumpRecorder::safe_name("a b/c"), "a_b_c");
}

// ----------------------------------------------------------- the start-up

int run_program(std::vector<std::string> args, int (*program)()) {
    args.insert(args.begin(), "test-program");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return gw::host::run(int(args.size()), argv.data(), program);
}

// A small program: a red square on page 0 at once, page 1 shown after a second,
// a tone, two checkpoints.
int small_program() {
    video_mode();
    set_palette_element(1, 63, 0, 0);
    set_draw_page(0);
    for (int y = 10; y < 20; ++y)
        for (int x = 10; x < 20; ++x) point(std::int16_t(x), std::int16_t(y), 1);
    gw_checkpoint("square");
    delay_seconds(1);
    set_draw_page(1);
    cls(2);
    show_page(1);
    play_sound(440, 9);
    gw_checkpoint("../second page");
    return 0;
}

TEST(StartUp, DumpsScreenshotsAndSound) {
    const ScratchDir d("outputs");
    const int rc = run_program({"--headless", "--dump", (d / "dump").string(), "--screenshot",
                                "0.5=" + (d / "early.png").string(), "--screenshot",
                                "1.7=" + (d / "late.png").string(), "--audio", (d / "sound.wav").string()},
                               &small_program);
    ASSERT_EQ(rc, 0);
    // Checkpoints in order, then "exit"; names cannot climb out of the folder.
    std::vector<std::string> folders;
    for (const auto& e : fs::directory_iterator(d / "dump")) folders.push_back(e.path().filename().string());
    std::sort(folders.begin(), folders.end());
    EXPECT_EQ(folders, (std::vector<std::string>{".glimwave-dump", "01-square", "02-_._second_page", "03-exit"}));
    // The marker names each folder the dump made, after its heading.
    EXPECT_EQ(read_file(d / "dump" / ".glimwave-dump"),
              "Checkpoint folders of a GLIMWAVE dump, which the next dump here replaces:\n01-square\n"
              "02-_._second_page\n03-exit\n");

    const fs::path first = d / "dump" / "01-square";
    const Png p0 = read_png(first / "page0.png");
    ASSERT_EQ(p0.width, 320);
    EXPECT_EQ(p0.height, 240);
    EXPECT_EQ(p0.color_type, PNG_COLOR_TYPE_PALETTE);
    EXPECT_EQ(p0.samples[15 * 320 + 15], 1);
    EXPECT_EQ(p0.samples[5 * 320 + 5], 0);
    ASSERT_EQ(p0.palette.size(), 256u);
    EXPECT_EQ(p0.palette[1], (std::array<std::uint8_t, 3>{255, 0, 0}));
    const std::string pal = read_file(first / "palette.txt");
    EXPECT_EQ(std::count(pal.begin(), pal.end(), '\n'), 256);
    EXPECT_NE(pal.find("\n1 63 0 0\n"), std::string::npos);
    const std::string state = read_file(first / "state.json");
    EXPECT_NE(state.find("\"checkpoint\": \"square\""), std::string::npos);
    EXPECT_NE(state.find("\"page\": 0"), std::string::npos);
    EXPECT_NE(state.find("\"draw_page\": 0"), std::string::npos);
    const std::string second = read_file(d / "dump" / "02-_._second_page" / "state.json");
    EXPECT_NE(second.find("\"page\": 1"), std::string::npos);
    EXPECT_NE(second.find("\"latched_start\": 19200"), std::string::npos);
    EXPECT_NE(second.find("\"draw_page\": 1"), std::string::npos);

    // The frame shown at 0.5 s is page 0 with the square, at 1.7 s page 1.
    const Png early = read_png(d / "early.png"), late = read_png(d / "late.png");
    ASSERT_EQ(early.width, 320);
    ASSERT_EQ(early.color_type, PNG_COLOR_TYPE_RGB);
    EXPECT_EQ(early.samples[3 * (15 * 320 + 15)], 255);
    EXPECT_EQ(early.samples[3 * (5 * 320 + 5)], 0);
    ASSERT_EQ(late.width, 320);
    EXPECT_EQ(late.samples[3 * (15 * 320 + 15) + 1], 170);  // colour 2: green, 42 of 63

    // The sound: silence, then about half a second of 440 Hz.
    const std::string wav = read_file(d / "sound.wav");
    ASSERT_GT(wav.size(), 44u);
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
    const auto* pcm = reinterpret_cast<const std::int16_t*>(wav.data() + 44);
    const std::size_t n = (wav.size() - 44) / 2;
    int rising = 0;
    for (std::size_t i = 1; i < n; ++i) rising += pcm[i - 1] < 0 && pcm[i] >= 0;
    EXPECT_NEAR(rising, 440 * 9 * 65536.0 / 1193182, 12);
}

int empty_program() { return 0; }

TEST(StartUp, AScreenshotAfterTheEndOfTheRunIsAFailure) {
    const ScratchDir d("late-shot");
    EXPECT_EQ(run_program({"--headless", "--screenshot", "100=" + (d / "x.png").string()}, &empty_program), 1);
    EXPECT_FALSE(fs::exists(d / "x.png"));
    EXPECT_EQ(run_program({"--headless", "--audio", "/nonexistent-dir/x.wav"}, &empty_program), 1);
    EXPECT_EQ(run_program({"--bogus"}, &empty_program), 2);
}

std::uint64_t g_polled_from = 0, g_key_seen = 0;

int waits_for_a_key() {
    video_mode();
    delay_seconds(1);
    g_polled_from = pc::Machine::current().now();
    while (!pc::bios_key_waiting()) {
    }
    g_key_seen = pc::Machine::current().now();
    return 0;
}

TEST(StartUp, KeysComeWhenAskedOrAfterThreeSecondsOfWaiting) {
    ASSERT_EQ(run_program({"--headless", "--key-at", "2.5"}, &waits_for_a_key), 0);
    EXPECT_GE(g_key_seen, 2'500'000'000u);
    EXPECT_LT(g_key_seen, 2'510'000'000u);
    ASSERT_EQ(run_program({"--headless"}, &waits_for_a_key), 0);
    EXPECT_GE(g_key_seen - g_polled_from, 3'000'000'000u);
    EXPECT_LT(g_key_seen - g_polled_from, 3'010'000'000u);
    // F11, waiting in the buffer when the program starts looking, is no key for it:
    // the wait goes on to the space pressed later.
    ASSERT_EQ(run_program({"--headless", "--key-at", "0.5=F11", "--key-at", "2.5"}, &waits_for_a_key), 0);
    EXPECT_GE(g_key_seen, 2'500'000'000u);
    EXPECT_LT(g_key_seen, 2'510'000'000u);
    // A key pressed long before the program looks is still waiting when it does.
    ASSERT_EQ(run_program({"--headless", "--key-at", "0"}, &waits_for_a_key), 0);
    EXPECT_LT(g_key_seen - g_polled_from, 10'000u);  // one keyboard call
}

struct KeyRead {
    std::uint64_t at;
    std::uint16_t key;
};
std::vector<KeyRead> g_keys_read;
bool g_key_left_waiting = true;

int reads_three_keys() {
    video_mode();
    g_keys_read.clear();
    for (int i = 0; i < 3; ++i) {
        const std::uint16_t key = gw_read_key();
        g_keys_read.push_back({pc::Machine::current().now(), key});
    }
    g_key_left_waiting = gw_key_waiting();
    return 0;
}

TEST(StartUp, ReadingAKeyWaitsForTheNextOneAndTakesIt) {
    // Out of order on the command line; in time order in the buffer.
    ASSERT_EQ(run_program({"--headless", "--key-at", "1", "--key-at", "0.5", "--key-at", "3"}, &reads_three_keys), 0);
    ASSERT_EQ(g_keys_read.size(), 3u);
    const std::uint64_t due[] = {500'000'000u, 1'000'000'000u, 3'000'000'000u};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(g_keys_read[i].key, 0x3920) << i;
        EXPECT_GE(g_keys_read[i].at, due[i]) << i;
        EXPECT_LT(g_keys_read[i].at, due[i] + 10'000'000u) << i;
    }
    EXPECT_FALSE(g_key_left_waiting);
    // Keys by name, two at one moment in the order given.
    ASSERT_EQ(run_program({"--headless", "--key-at", "1=Ctrl+S", "--key-at=1=F2", "--key-at", "2=="},
                          &reads_three_keys), 0);
    ASSERT_EQ(g_keys_read.size(), 3u);
    EXPECT_EQ(g_keys_read[0].key, 0x1F13);
    EXPECT_EQ(g_keys_read[1].key, 0x3C00);
    EXPECT_EQ(g_keys_read[2].key, 0x0D3D);
    EXPECT_LT(g_keys_read[1].at, 1'010'000'000u);
    // F11 and F12 enter the buffer as the 101-key keyboard's BIOS buffers them, and the
    // keyboard service the library calls takes them out unseen, read or tested.
    ASSERT_EQ(run_program({"--headless", "--key-at", "1=F11", "--key-at", "1=a", "--key-at", "2=Shift+F12",
                           "--key-at", "2=Alt+F11", "--key-at", "2=b", "--key-at", "3=c", "--key-at", "3=Ctrl+F12"},
                          &reads_three_keys), 0);
    ASSERT_EQ(g_keys_read.size(), 3u);
    EXPECT_EQ(g_keys_read[0].key, 0x1E61);
    EXPECT_EQ(g_keys_read[1].key, 0x3062);
    EXPECT_EQ(g_keys_read[2].key, 0x2E63);
    EXPECT_FALSE(g_key_left_waiting);
    // Waiting in the read counts as polling an empty keyboard: a headless run without
    // keys of its own gets one every three seconds.
    ASSERT_EQ(run_program({"--headless"}, &reads_three_keys), 0);
    ASSERT_EQ(g_keys_read.size(), 3u);
    EXPECT_GE(g_keys_read[2].at - g_keys_read[1].at, 3'000'000'000u);
    EXPECT_LT(g_keys_read[2].at - g_keys_read[1].at, 3'010'000'000u);
}

// ------------------------------------------------------------------ sound

std::uint32_t le32(const std::string& b, std::size_t at) {
    return std::uint32_t(std::uint8_t(b[at])) | std::uint32_t(std::uint8_t(b[at + 1])) << 8 |
           std::uint32_t(std::uint8_t(b[at + 2])) << 16 | std::uint32_t(std::uint8_t(b[at + 3])) << 24;
}

// The sound of a long run is written as the run goes: memory does not grow with the
// length of the run, and the header, completed at the end, holds the sizes.
TEST(SoundFile, ALongRunIsWrittenAsItGoesInBoundedMemory) {
    const ScratchDir d("long-sound");
    long rss[2] = {0, 0};
    const int seconds[2] = {30, 1200};
    for (int i = 0; i < 2; ++i) {
        const fs::path wav = d / (std::to_string(seconds[i]) + ".wav");
        gwtest::Child c({GW_TEST_PROGRAMS, "picture", "--headless", "--key-at", std::to_string(seconds[i]), "--audio",
                         wav.string()},
                        {{"GW_PEAK_MEMORY", "1"}}, {}, [] {
#ifndef __SANITIZE_ADDRESS__  // the sanitizers' own reservations exceed any such limit
                            // Far less than the twenty minutes' 106 MB of sound.
                            const rlimit limit{64u << 20, 64u << 20};
                            setrlimit(RLIMIT_DATA, &limit);
#endif
                        });
        ASSERT_EQ(c.wait(300), 0) << c.err();
        rss[i] = gwtest::peak_memory_kb(c.out());
        ASSERT_GT(rss[i], 0) << c.out();
        const std::string b = read_file(wav);
        ASSERT_GE(b.size(), 44u);
        EXPECT_EQ(b.substr(0, 4), "RIFF");
        EXPECT_EQ(le32(b, 4), b.size() - 8);
        EXPECT_EQ(b.substr(36, 4), "data");
        EXPECT_EQ(le32(b, 40), b.size() - 44);
        // The run ends a moment after its key.
        EXPECT_NEAR(double(b.size() - 44) / 2 / 44100, seconds[i], 0.5);
    }
    EXPECT_LT(rss[1] - rss[0], 16 * 1024) << "peak memory " << rss[0] << " KB for the short run, " << rss[1]
                                          << " KB for the long one";
}

// A sound file that cannot be written gives status 1 and one line with the cause:
// found at the start, the program does not run.
TEST(SoundFile, AWavThatCannotBeWrittenIsAFailureSaidOnce) {
    const ScratchDir d("bad-sound");
    struct Case {
        std::string file;
        long size_limit;
        std::string cause;
        bool runs;
    };
    const Case cases[] = {
        {"/dev/full", 0, "No space left on device", true},
        {(d / "limited.wav").string(), 100'000, "File too large", true},  // two seconds are 176 KB
        {(d / "no-such-folder" / "x.wav").string(), 0, "No such file or directory", false},
    };
    for (const Case& c : cases) {
        gwtest::Child run({GW_TEST_PROGRAMS, "picture", "--headless", "--key-at", "2", "--audio", c.file}, {}, {}, [&] {
            if (c.size_limit == 0) return;
            const rlimit limit{rlim_t(c.size_limit), rlim_t(c.size_limit)};
            setrlimit(RLIMIT_FSIZE, &limit);
        });
        EXPECT_EQ(run.wait(60), 1) << c.file;
        EXPECT_EQ(run.err(), "picture: --audio: " + c.file + ": " + c.cause + "\n");
        EXPECT_EQ(run.out().find("ready") != std::string::npos, c.runs) << c.file;
    }
}

TEST(SoundFile, AWavFileHoldsAtMostWhatItsSizesCanSay) {
    using gw::host::WavWriter;
    EXPECT_EQ(WavWriter::kMostDataBytes, 4'294'967'258u);
    const ScratchDir d("wav-limit");
    const std::vector<std::int16_t> samples(300, 7);
    WavWriter small(1000);  // a writer that holds 500 samples
    ASSERT_TRUE(small.open((d / "x.wav").string(), 8000));
    EXPECT_TRUE(small.write(samples.data(), 300));
    EXPECT_FALSE(small.write(samples.data(), 300));
    EXPECT_FALSE(small.write(samples.data(), 1));
    EXPECT_FALSE(small.close());
    EXPECT_NE(small.error().find("longer than a WAV file holds"), std::string::npos) << small.error();
}

// --------------------------------------------------------- how a run ends

// Everything under `d`, as paths relative to it.
std::vector<std::string> everything_in(const fs::path& d) {
    std::vector<std::string> v;
    for (const auto& e : fs::recursive_directory_iterator(d)) v.push_back(fs::relative(e.path(), d).string());
    std::sort(v.begin(), v.end());
    return v;
}

// However the program ends, the outputs are finished (with the exit checkpoint) or,
// after a crash, absent; none is ever left empty or partial under its name.
TEST(RunEnds, TheStatusIsTheProgramsAndTheOutputsAreFinished) {
    struct Case {
        std::string program;
        int stop_signal;               // sent once the program is ready; 0 for none
        std::vector<std::string> more;  // more options
        int status;                    // -1: ended by `signal`
        int signal;
        bool finished;                 // the outputs are there, with the exit dump
    };
    const std::vector<std::string> late_shot = {"--screenshot", "100=late.png"};  // after the end: a failure
    const Case cases[] = {
        {"returns3", 0, {}, 3, 0, true},
        {"exits3", 0, {}, 3, 0, true},
        {"returns3", 0, late_shot, 1, 0, true},
        {"exits3", 0, late_shot, 1, 0, true},
        {"forever", SIGINT, {}, -1, SIGINT, true},
        {"forever", SIGTERM, {}, -1, SIGTERM, true},
        {"crashes", 0, {}, -1, SIGSEGV, false},
        {"quick_exits3", 0, {}, 3, 0, false},  // nothing finished, nothing partial
    };
    for (const Case& c : cases) {
        const std::string what = c.program + (c.stop_signal ? " stopped by " + std::to_string(c.stop_signal) : "") +
                                 (c.more.empty() ? "" : " with a failing output");
        const ScratchDir d("ends");
        std::vector<std::string> argv = {GW_TEST_PROGRAMS, c.program, "--headless", "--dump", "dump",
                                         "--contact-sheet", "sheet.png", "--audio", "sound.wav", "--record",
                                         "video.mp4"};
        argv.insert(argv.end(), c.more.begin(), c.more.end());
        gwtest::Child run(argv, {}, d, [] {
            const rlimit none{0, 0};
            setrlimit(RLIMIT_CORE, &none);  // no core file among the outputs
        });
        if (c.stop_signal) {
            ASSERT_TRUE(run.wait_for("ready", 60)) << what;
            kill(run.pid(), c.stop_signal);
        }
        const auto status = run.wait(120);
        ASSERT_TRUE(status) << what;
#ifdef __SANITIZE_ADDRESS__
        if (c.signal == SIGSEGV) {  // the sanitizer reports the fault and exits
            EXPECT_NE(*status, 0) << what;
        } else
#endif
        {
            EXPECT_EQ(*status, c.status) << what << ": " << run.err();
            EXPECT_EQ(run.signal(), c.signal) << what;
        }
        const std::vector<std::string> dump_files = {"page0.png", "page1.png", "page2.png", "palette.txt",
                                                     "state.json"};
        std::vector<std::string> want;
        for (const char* folder : {"dump", "dump/.glimwave-dump", "dump/01-drawn"}) want.push_back(folder);
        for (const auto& f : dump_files) want.push_back("dump/01-drawn/" + f);
        if (c.finished) {
            want.push_back("dump/02-exit");
            for (const auto& f : dump_files) want.push_back("dump/02-exit/" + f);
            for (const char* f : {"sheet.png", "sound.wav", "video.mp4"}) want.push_back(f);
        }
        std::sort(want.begin(), want.end());
        EXPECT_EQ(everything_in(d), want) << what;
        if (c.finished) {
            // The sound and the video go on to the end, at least to the moment "ready" was said.
            double ready = 0;
            std::sscanf(run.out().c_str(), "ready %lf", &ready);
            ready /= 1e9;
            ASSERT_GT(ready, 0.1) << run.out();
            const std::string wav = read_file(d / "sound.wav");
            ASSERT_GT(wav.size(), 44u) << what;
            EXPECT_EQ(le32(wav, 4), wav.size() - 8) << what;
            EXPECT_GT((wav.size() - 44) / 2.0 / 44100, ready - 0.001) << what;
            EXPECT_GT(gwtest::read_rgb_png(d / "sheet.png").width, 0) << what;
            auto [probe, duration] = gwtest::run_command({"ffprobe", "-v", "error", "-show_entries", "format=duration",
                                                          "-of", "default=nw=1:nk=1", (d / "video.mp4").string()});
            ASSERT_EQ(probe, 0) << what;
            EXPECT_GT(std::stod(duration), ready - 0.02) << what;
        }
    }
}

// A run refused at start-up, whichever output refuses it, leaves nothing behind: no
// file, and none of the folders it would have made.
TEST(RunEnds, ARunRefusedAtStartUpLeavesNothing) {
    struct Case {
        std::vector<std::string> bad;
        gwtest::Child::Env env;
    };
    const Case cases[] = {
        {{"--record", "/nonexistent-folder/v.mp4"}, {}},
        {{"--record", "v.mp4"}, {{"PATH", "/nonexistent"}}},  // no ffmpeg
        {{"--audio", "/nonexistent-folder/a.wav"}, {}},
        {{"--contact-sheet", "/nonexistent-folder/s.png"}, {}},
        {{"--dump", "/proc/version/dump"}, {}},
    };
    for (const Case& c : cases) {
        const ScratchDir d("refused");
        std::vector<std::string> argv = {GW_TEST_PROGRAMS, "returns3", "--headless", "--dump", "a/b/dump",
                                         "--contact-sheet", "sheet.png", "--audio", "sound.wav", "--record", "video.mp4"};
        argv.insert(argv.end(), c.bad.begin(), c.bad.end());  // the last of an option counts
        gwtest::Child run(argv, c.env, d);
        EXPECT_EQ(run.wait(60), 1) << c.bad[1];
        EXPECT_EQ(run.out(), "") << c.bad[1];  // the program never ran
        EXPECT_EQ(std::count(run.err().begin(), run.err().end(), '\n'), 1) << run.err();
        EXPECT_EQ(everything_in(d), std::vector<std::string>{}) << c.bad[1];
    }
}

// An output written over a file that is there keeps that file's permissions, whatever
// the umask would give a new one: every file output, each over a file of the mode, and
// the dump's own folder. The run's umask is 022, under which a new file is 0644.
TEST(RunEnds, AnOutputOverAnExistingFileKeepsItsPermissions) {
    auto mode_of = [](const fs::path& p) {
        char s[8];
        std::snprintf(s, sizeof s, "%04o", unsigned(fs::status(p).permissions() & fs::perms::mask));
        return std::string(s);
    };
    const std::vector<std::string> files = {"sheet.png", "sound.wav", "video.mp4", "shot.png", "panel.png"};
    for (const unsigned mode : {0600u, 0640u, 0666u, 0604u}) {
        char want[8], want_folder[8];
        std::snprintf(want, sizeof want, "%04o", mode);
        std::snprintf(want_folder, sizeof want_folder, "%04o", mode | 0300u);
        const ScratchDir d("modes");
        for (const auto& f : files) {
            std::ofstream(d / f) << "the user's";
            fs::permissions(d / f, fs::perms(mode));
        }
        // An earlier dump, its checkpoint folders and their files given the mode too.
        gwtest::Child first({GW_TEST_PROGRAMS, "returns3", "--headless", "--dump", "dump"}, {}, d,
                            [] { umask(022); });
        ASSERT_EQ(first.wait(120), 3) << first.err();
        std::vector<fs::path> earlier;
        for (const auto& e : fs::directory_iterator(d / "dump"))
            if (e.is_directory()) earlier.push_back(e.path());
        ASSERT_FALSE(earlier.empty());
        for (const auto& f : earlier) {
            for (const auto& e : fs::directory_iterator(f)) fs::permissions(e.path(), fs::perms(mode));
            fs::permissions(f, fs::perms(mode | 0300u));
        }
        fs::permissions(d / "dump", fs::perms(mode | 0300u));
        gwtest::Child run({GW_TEST_PROGRAMS, "returns3", "--headless", "--dump", "dump", "--contact-sheet",
                           "sheet.png", "--audio", "sound.wav", "--record", "video.mp4", "--screenshot",
                           "0.2=shot.png", "--inspect", "0.2=panel.png"},
                          {}, d, [] { umask(022); });
        ASSERT_EQ(run.wait(120), 3) << want << ": " << run.err();
        for (const auto& f : files) {
            EXPECT_EQ(mode_of(d / f), want) << f;
            EXPECT_NE(read_file(d / f), "the user's") << f << " was not written";
        }
        EXPECT_EQ(mode_of(d / "dump"), want_folder);
        EXPECT_TRUE(fs::exists(d / "dump" / "02-exit" / "state.json")) << want;
        for (const auto& f : earlier) {
            EXPECT_EQ(mode_of(f), want_folder) << f;
            for (const auto& e : fs::directory_iterator(f)) EXPECT_EQ(mode_of(e.path()), want) << e.path();
        }
    }
}

// ------------------------------------------------------------ dump folders

// A dump is never mixed with another run's: a folder that holds an earlier dump (or the
// remains of one a stopped run was writing) is cleared first; one that holds anything
// else is refused, left as it was, and nothing of the run is made.
TEST(DumpFolder, ANewDumpReplacesAnEarlierOneAndNothingElse) {
    const ScratchDir d("dump-folder");
    auto run = [&](const std::string& program) {
        auto c = std::make_unique<gwtest::Child>(std::vector<std::string>{GW_TEST_PROGRAMS, program, "--headless",
                                                                          "--dump", "dump", "--audio", "sound.wav"},
                                                 gwtest::Child::Env{}, d);
        c->wait(60);
        return c;
    };
    // The sheet program marks three checkpoints, returns3 one: its dump replaces the
    // sheet's four folders with two of its own.
    ASSERT_EQ(*run("sheet")->wait(0), 0);
    ASSERT_EQ(everything_in(d / "dump").size(), 4u * 6 + 1);  // and the marker
    {  // and what a stopped run was writing, which it named in the marker first
        std::ofstream(d / "dump" / ".glimwave-dump", std::ios::app) << "05-exit\n";
        fs::create_directory(d / "dump" / ".05-exit.part-Ab12Cd");
        std::ofstream(d / "dump" / ".05-exit.part-Ab12Cd" / "page0.png") << "partial";
    }
    auto second = run("returns3");
    ASSERT_EQ(*second->wait(0), 3) << second->err();
    std::vector<std::string> folders;
    for (const auto& e : fs::directory_iterator(d / "dump")) folders.push_back(e.path().filename().string());
    std::sort(folders.begin(), folders.end());
    EXPECT_EQ(folders, (std::vector<std::string>{".glimwave-dump", "01-drawn", "02-exit"}));
    EXPECT_NE(read_file(d / "dump" / "01-drawn" / "state.json").find("\"checkpoint\": \"drawn\""), std::string::npos);

    // Anything else in the folder: refused with status 2, and nothing touched or made.
    struct Case {
        std::string what;
        std::function<void(const fs::path&)> make;
    };
    const Case others[] = {
        {"a file of the user's", [](const fs::path& f) { std::ofstream(f / "notes.txt") << "mine"; }},
        {"a hidden file", [](const fs::path& f) { std::ofstream(f / ".keep"); }},
        {"a dump folder with more in it", [](const fs::path& f) { std::ofstream(f / "01-drawn" / "mine.txt"); }},
        {"a folder of another name", [](const fs::path& f) { fs::create_directory(f / "photos"); }},
        {"a link named like a dump folder", [](const fs::path& f) { fs::create_directory_symlink("/tmp", f / "03-x"); }},
        // Named and filled like a dump's folder, but not one the dump made.
        {"a user's folder that looks like a dump's",
         [](const fs::path& f) {
             fs::create_directory(f / "2023-scans");
             std::ofstream(f / "2023-scans" / "page1.png") << "a scan";
         }},
        {"a folder being written that the dump did not name",
         [](const fs::path& f) { fs::create_directory(f / ".07-late.part-Ab12Cd"); }},
        {"a marker that is a link", [](const fs::path& f) {
             fs::rename(f / ".glimwave-dump", f / "marker");
             fs::create_symlink("marker", f / ".glimwave-dump");
         }},
    };
    for (const Case& c : others) {
        fs::remove(d / "sound.wav");
        const fs::path copy = d / "saved";
        fs::copy(d / "dump", copy, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        c.make(d / "dump");
        const std::vector<std::string> before = everything_in(d / "dump");
        auto refused = run("returns3");
        EXPECT_EQ(*refused->wait(0), 2) << c.what;
        EXPECT_EQ(std::count(refused->err().begin(), refused->err().end(), '\n'), 1) << refused->err();
        EXPECT_EQ(refused->err().rfind("returns3: --dump: dump holds '", 0), 0u) << refused->err();
        EXPECT_EQ(refused->out(), "") << c.what;  // the program never ran
        EXPECT_EQ(everything_in(d / "dump"), before) << c.what;
        EXPECT_FALSE(fs::exists(d / "sound.wav")) << c.what;
        fs::remove_all(d / "dump");
        fs::rename(copy, d / "dump");
    }
}

// A stop signal ignored when the run starts (nohup, trap '' INT) stays ignored: the run
// goes on after it, and an unignored one still ends it.
TEST(RunEnds, ASignalIgnoredAtStartStaysIgnored) {
    for (int sig : {SIGHUP, SIGINT, SIGTERM}) {
        SCOPED_TRACE(strsignal(sig));
        const ScratchDir d("ignored");
        gwtest::Child run({GW_TEST_PROGRAMS, "forever", "--headless", "--audio", "a.wav"}, {}, d,
                          [sig] { signal(sig, SIG_IGN); });
        ASSERT_TRUE(run.wait_for("second 1\n", 60));
        kill(run.pid(), sig);
        // Taken, the signal would end the run within a frame; ignored, seconds go on.
        const std::string& out = run.out();
        const auto last = out.rfind("second ");
        const int seconds = std::atoi(out.c_str() + last + 7);
        EXPECT_TRUE(run.wait_for("second " + std::to_string(seconds + 5) + "\n", 60)) << run.err();
        const int other = sig == SIGTERM ? SIGINT : SIGTERM;
        kill(run.pid(), other);
        run.wait(60);
        EXPECT_EQ(run.signal(), other);
        EXPECT_GT(fs::file_size(d / "a.wav"), 44u);  // finished, as any stopped run's
    }
}

// The clean-up after a crash, or after a run refused at start, has no limit: with a dump
// into 20 folders not there yet, a crash leaves only the checkpoints finished before it
// (no partial file), and a refused run leaves not one of the folders.
TEST(RunEnds, EverythingMadeGoesHoweverDeepTheDump) {
    struct Case {
        const char* what;
        const char* program;
        const char* audio;
        int status;  // -1: a crash
    };
    const Case cases[] = {
        {"a crash", "crashes", "a.wav", -1},
        {"a run refused at start", "returns3", "no/such/folder/a.wav", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ScratchDir d("deep");
        fs::path deep = "top";
        for (int i = 1; i < 20; ++i) deep /= "level" + std::to_string(i);
        gwtest::Child run({GW_TEST_PROGRAMS, c.program, "--headless", "--dump", deep.string(), "--contact-sheet",
                           "c.png", "--audio", c.audio, "--record", "v.mp4"},
                          {}, d, [] {
                              const rlimit none{0, 0};
                              setrlimit(RLIMIT_CORE, &none);
                          });
        const auto status = run.wait(120);
        ASSERT_TRUE(status);
        if (c.status >= 0) {
            EXPECT_EQ(*status, c.status) << run.err();
            EXPECT_EQ(everything_in(d), std::vector<std::string>{}) << run.err();
            continue;
        }
        EXPECT_NE(*status, 0);
        for (const std::string& path : everything_in(d)) {
            const bool dump = path.rfind(deep.string(), 0) == 0 || deep.string().rfind(path, 0) == 0;
            EXPECT_TRUE(dump) << path;  // only the dump and the folders it is in
            EXPECT_EQ(path.find(".part"), std::string::npos) << path;
        }
        EXPECT_TRUE(fs::exists(d / deep / "01-drawn" / "state.json"));
    }
}

// An output named by a symbolic link is written where the link points, to a file that
// is there or to one not made yet (relative links from their own folder); the link
// stays a link.
TEST(Outputs, ThroughALinkGoWhereItPoints) {
    const ScratchDir d("output-links");
    fs::create_directories(d / "links");
    fs::create_directories(d / "files");
    struct Case {
        const char* option;
        const char* value_prefix;  // before the link's name
        const char* name;
    };
    const Case cases[] = {
        {"--screenshot", "0.2=", "shot.png"},
        {"--contact-sheet", "", "sheet.png"},
        {"--audio", "", "sound.wav"},
    };
    for (bool existing : {true, false}) {
        std::vector<std::string> argv = {GW_TEST_PROGRAMS, "sheet", "--headless"};
        for (const Case& c : cases) {
            const fs::path target = d / "files" / ((existing ? "old-" : "new-") + std::string(c.name));
            if (existing) std::ofstream(target) << "old";
            const fs::path link = d / "links" / ((existing ? "old-" : "new-") + std::string(c.name));
            fs::create_symlink(fs::path("..") / "files" / target.filename(), link);
            argv.insert(argv.end(), {c.option, c.value_prefix + link.string()});
        }
        gwtest::Child run(argv);
        ASSERT_EQ(run.wait(60), 0) << run.err();
        for (const Case& c : cases) {
            const std::string name = (existing ? "old-" : "new-") + std::string(c.name);
            SCOPED_TRACE(name);
            EXPECT_TRUE(fs::is_symlink(d / "links" / name));
            EXPECT_GT(fs::file_size(d / "files" / name), 100u);
        }
    }
    // Nothing else was made beside the links or the files.
    EXPECT_EQ(everything_in(d / "links").size(), 6u);
    EXPECT_EQ(everything_in(d / "files").size(), 6u);
}

// A folder of the user's that merely looks like a dump (numbered folders of pictures,
// no marker: one made by hand, or by a build that wrote none) is refused and left whole.
TEST(DumpFolder, AFolderThatOnlyLooksLikeADumpIsLeftAsItIs) {
    const ScratchDir d("dump-lookalike");
    fs::create_directories(d / "dump" / "2023-scans");
    std::ofstream(d / "dump" / "2023-scans" / "page1.png") << "a scan";
    fs::create_directories(d / "dump" / "01-drawn");
    for (const char* f : {"page0.png", "state.json"}) std::ofstream(d / "dump" / "01-drawn" / f) << "mine";
    const std::vector<std::string> before = everything_in(d / "dump");
    gwtest::Child c({GW_TEST_PROGRAMS, "returns3", "--headless", "--dump", "dump"}, {}, d);
    EXPECT_EQ(c.wait(60), 2) << c.err();
    EXPECT_EQ(c.err().rfind("returns3: --dump: dump holds '", 0), 0u) << c.err();
    EXPECT_EQ(everything_in(d / "dump"), before);
    EXPECT_EQ(read_file(d / "dump" / "2023-scans" / "page1.png"), "a scan");
}

// A full disk under any PNG output: one line, the host's, with the cause.
TEST(DumpFolder, AFullDiskUnderAPictureIsOneLine) {
    for (const std::string& option : {"--contact-sheet=/dev/full", "--screenshot=0.1=/dev/full"}) {
        gwtest::Child c({GW_TEST_PROGRAMS, "sheet", "--headless", option});
        EXPECT_EQ(c.wait(60), 1) << option;
        const std::string name = option.substr(0, option.find('='));
        EXPECT_EQ(c.err(), "sheet: " + name + ": /dev/full: No space left on device\n");
    }
}

// ---------------------------------------------------------- the progress line

// A headless run that records, on a terminal, shows how it goes on one line drawn over
// itself; what the program prints never shares that line; the line is gone at the end.
TEST(Progress, OneLineOnATerminalClearedForWhatTheProgramPrints) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const std::string slave = ptsname(master);
    const ScratchDir d("progress");
    // Long enough for the line's first drawing, a quarter of a second in: the sheet
    // composes no frame it does not keep, so an idle tick costs the run next to nothing.
    gwtest::Child c({GW_TEST_PROGRAMS, "checkpoints", "800000", "--headless", "--contact-sheet", (d / "s.png").string()},
                    {}, {}, [&] {
                        const int fd = open(slave.c_str(), O_RDWR);
                        dup2(fd, 1);
                        dup2(fd, 2);
                    });
    std::string tty;
    std::optional<int> status;
    for (int i = 0; i < 6000 && !status; ++i) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 50) > 0) {
            char buf[4096];
            const ssize_t n = read(master, buf, sizeof buf);
            if (n > 0) tty.append(buf, std::size_t(n));
        }
        status = c.ended();
    }
    for (char buf[4096]; fcntl(master, F_SETFL, O_NONBLOCK) == 0;) {
        const ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0) break;
        tty.append(buf, std::size_t(n));
    }
    close(master);
    ASSERT_EQ(status, 0) << tty;
    // Drawn at least once: the virtual time, the last checkpoint, the speed.
    EXPECT_NE(tty.find("\rcheckpoints: "), std::string::npos) << tty;
    EXPECT_NE(tty.find(", after "), std::string::npos) << tty;
    EXPECT_NE(tty.find("x real time"), std::string::npos) << tty;
    // "done" starts a line of its own, the progress cleared before it; nothing follows.
    const auto done = tty.find("done\r\n");
    ASSERT_NE(done, std::string::npos) << tty;
    const std::string before = tty.substr(0, done);
    const std::string last_line = before.substr(before.find_last_of('\r') + 1);
    EXPECT_EQ(last_line, "") << "'" << last_line << "' before the program's line";
    EXPECT_EQ(tty.substr(done), "done\r\n");
}

// -------------------------------------------------- the program as a process

// The demonstration run to its end.
Ran run_demo(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {GW_DEMO_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_to_end(argv, {}, 300);
}

TEST(Demo, AHeadlessRunEndsWithTheFarewell) {
    const Ran p = run_demo({"--headless"});
    EXPECT_EQ(p.status, 0) << p.err;
    EXPECT_EQ(p.err, "");
    std::vector<std::string> lines;
    std::istringstream in(p.out);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    ASSERT_EQ(lines.size(), 4u) << p.out;
    EXPECT_NE(lines[0].find("Thank you"), std::string::npos);
    EXPECT_EQ(lines[1], "");
    EXPECT_NE(lines[2].find("GLIMWAVE Version 1.0"), std::string::npos);
    EXPECT_NE(lines[3], "");
}

TEST(Demo, ABadOptionStopsWithAMessageAndStatusTwo) {
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--speed", "warp"}, {"--clock", "noon"}, {"--wat"}, {"--screenshot", "5"},
             {"--speed", "fast\nX"}, {"--speed", "\x1b]0;title\x07\x1b[2J"}}) {
        const Ran p = run_demo(args);
        EXPECT_EQ(p.status, 2) << args[0];
        EXPECT_EQ(p.out, "") << args[0];
        EXPECT_EQ(p.err.rfind("gw_demo: ", 0), 0u) << p.err;
        EXPECT_EQ(std::count(p.err.begin(), p.err.end(), '\n'), 1) << p.err;
        EXPECT_EQ(p.err.find_first_of("\x1b\x07\r"), std::string::npos) << p.err;
    }
    const Ran help = run_demo({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("usage: gw_demo"), std::string::npos);
}

}  // namespace
}  // namespace gwtest
