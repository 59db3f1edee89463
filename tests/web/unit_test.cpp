// The page's pure parts, natively: the address's query as the host's options, and
// the browser's key names.
#include <gtest/gtest.h>

#include "keys.h"
#include "machine.h"
#include "pc.h"
#include "options.h"
#include "web/key_codes.h"
#include "web/query.h"

using gw::host::query_args;

TEST(PageQuery, BecomesTheHostsOptions) {
    struct Case {
        const char* query;
        std::vector<std::string> args;
    } cases[] = {
        {"", {}},
        {"?", {}},
        {"?speed=pentium&mouse=0", {"--speed=pentium", "--no-mouse"}},
        {"mouse=1&headless", {"--headless"}},
        {"?headless=1&fullscreen=0", {"--headless"}},
        {"?mouse=moves.txt", {"--mouse=moves.txt"}},
        {"?key-at=3&key-at=4.5", {"--key-at=3", "--key-at=4.5"}},
        {"?screenshot=10%3Dshot%201.png", {"--screenshot=10=shot 1.png"}},
        {"?clock=09%3A30%3A00&&dump=d", {"--clock=09:30:00", "--dump=d"}},
        {"?screenshot=2=a+b.png", {"--screenshot=2=a b.png"}},
    };
    for (const Case& c : cases) {
        const auto q = query_args(c.query);
        EXPECT_EQ(q.error, "") << c.query;
        EXPECT_EQ(q.args, c.args) << c.query;
    }
}

TEST(PageQuery, RefusesWhatIsNoQueryOfOptions) {
    const char* bad[] = {"?speed=%G0", "?speed=4%", "?%00=1", "?Speed=486", "?-x=1", "?sp%20eed=1", "?headless=yes",
                         "?=5"};
    for (const char* q : bad) {
        const auto r = query_args(q);
        EXPECT_NE(r.error, "") << q;
        EXPECT_TRUE(r.args.empty()) << q;
    }
}

// An option that takes a value given none is refused in one line, and nothing runs: the
// options the page adds after the query's must never be taken as its value.
TEST(PageQuery, AnOptionWithoutItsValueIsRefused) {
    for (const char* q : {"?speed", "?headless&dump", "?mouse", "?key-at&headless", "?screenshot&arg=x"}) {
        const auto r = query_args(q);
        EXPECT_NE(r.error.find("in the address needs a value"), std::string::npos) << q << ": " << r.error;
        EXPECT_EQ(r.error.find('\n'), std::string::npos) << q;
        EXPECT_TRUE(r.args.empty()) << q;
        EXPECT_TRUE(r.program_args.empty()) << q;
    }
    // A value that is empty is a value: parse_options judges it.
    EXPECT_EQ(query_args("?speed=").args, std::vector<std::string>{"--speed="});
}

TEST(PageQuery, WhatParseOptionsMakesOfIt) {
    // The page's query and the command line meet in parse_options: a good query gives
    // the options, a bad value its one-line message.
    auto parse = [](const char* query) { return gw::host::parse_options(query_args(query).args); };
    const auto good = parse("?speed=pentium&mouse=0&headless&key-at=2&key-at=3%3Desc");
    ASSERT_EQ(good.error, "");
    EXPECT_TRUE(good.options.no_mouse);
    EXPECT_TRUE(good.options.headless);
    ASSERT_EQ(good.options.keys_at.size(), 2u);
    EXPECT_EQ(good.options.keys_at[0].time_ns, 2'000'000'000u);
    EXPECT_EQ(good.options.keys_at[1].key, 0x011B);
    for (const char* q : {"?speed=fast", "?colour=red", "?scale=12", "?key-at=soon"})
        EXPECT_NE(parse(q).error, "") << q;
}

TEST(PageQuery, ArgGivesTheProgramsOwnArgumentsAfterTheOptions) {
    struct Case {
        const char* query;
        std::vector<std::string> options, program;
    } cases[] = {
        {"?arg=mono24.fnt", {}, {"mono24.fnt"}},
        {"?headless&arg=a.fnt&key-at=1%3DF2&arg=b.fnt", {"--headless", "--key-at=1=F2"}, {"a.fnt", "b.fnt"}},
        {"?arg=my+font.fnt&arg=--help&arg=-", {}, {"my font.fnt", "--help", "-"}},  // words, not options
        {"?arg=a%26b%3Dc", {}, {"a&b=c"}},
        {"?arg&arg=", {}, {"", ""}},
    };
    for (const Case& c : cases) {
        const auto q = query_args(c.query);
        EXPECT_EQ(q.error, "") << c.query;
        EXPECT_EQ(q.args, c.options) << c.query;
        EXPECT_EQ(q.program_args, c.program) << c.query;
    }
    EXPECT_NE(query_args("?arg=%G1").error, "");
    EXPECT_NE(query_args("?Arg=x").error, "");

    // As main hands them on: after "--", so that none of them is taken for an option.
    const auto q = query_args("?arg=--help&speed=pentium&arg=x.fnt");
    std::vector<std::string> args = q.args;
    args.push_back("--");
    args.insert(args.end(), q.program_args.begin(), q.program_args.end());
    const auto parsed = gw::host::parse_options(args, true);
    ASSERT_EQ(parsed.error, "");
    EXPECT_FALSE(parsed.options.help);
    EXPECT_EQ(parsed.options.program_args, (std::vector<std::string>{"--help", "x.fnt"}));
}

TEST(PageKeys, BrowserKeyNamesGiveTheBiosWords) {
    using gw::host::bios_key;
    using gw::host::key_modifiers;
    using gw::host::key_usage;
    struct Case {
        const char* code;
        bool shift, ctrl, alt;
        int word;  // -1: nothing in the buffer
    } cases[] = {
        {"KeyA", false, false, false, 0x1E61}, {"KeyA", true, false, false, 0x1E41},
        {"KeyZ", false, true, false, 0x2C1A},  {"Digit1", true, false, false, 0x0221},
        {"Digit0", false, false, false, 0x0B30}, {"Space", false, false, false, 0x3920},
        {"Enter", false, false, false, 0x1C0D}, {"NumpadEnter", false, false, false, 0x1C0D},
        {"Escape", false, false, false, 0x011B}, {"F1", false, false, false, 0x3B00},
        {"F10", true, false, false, 0x5D00},   {"ArrowUp", false, false, false, 0x4800},
        {"Quote", true, false, false, 0x2822}, {"Backquote", false, false, false, 0x2960},
        {"KeyQ", false, false, true, 0x1000},  {"F12", false, false, false, 0x8600},
        {"ShiftLeft", true, false, false, -1}, {"KeyAA", false, false, false, -1},
        {"Digit", false, false, false, -1},    {"", false, false, false, -1},
        {"Numpad7", false, false, false, 0x4700}, {"NumpadAdd", false, false, false, 0x4E2B},
    };
    for (const Case& c : cases) {
        const auto usage = key_usage(c.code);
        const auto word = usage ? bios_key(*usage, key_modifiers(c.shift, c.ctrl, c.alt, false, false)) : std::nullopt;
        EXPECT_EQ(word ? int(*word) : -1, c.word) << c.code;
    }
    // Caps Lock makes letters capitals, and Shift then small again.
    EXPECT_EQ(*bios_key(*key_usage("KeyB"), key_modifiers(false, false, false, true, false)), 0x3042);
    EXPECT_EQ(*bios_key(*key_usage("KeyB"), key_modifiers(true, false, false, true, false)), 0x3062);
    // Num Lock makes the keypad type digits.
    EXPECT_EQ(*bios_key(*key_usage("Numpad7"), key_modifiers(false, false, false, false, true)), 0x4737);
    EXPECT_EQ(*bios_key(*key_usage("NumpadDecimal"), key_modifiers(false, false, false, false, true)), 0x532E);
}

// A front end held to wall time posts input at the retraces while the program waits;
// each event arrives at its own moment, so a press and its release a frame later are
// seen apart, as a script of the same moments has them.
TEST(FrontEndInput, PostedDuringAWaitArrivesAtItsOwnMoment) {
    struct Poster : pc::HostLink {
        pc::Machine* m = nullptr;
        int retraces = 0;
        std::uint64_t posted_at = 0;
        void retrace(std::uint64_t t) override {
            if (++retraces != 10) return;
            posted_at = t;
            pc::InputEvent e;
            e.kind = pc::InputEvent::Kind::mouse;
            e.time_ns = t;
            e.buttons = 1;
            m->post(e);
            e.time_ns = t + 17 * pc::kMs;
            e.buttons = 0;
            m->post(e);
        }
    } poster;
    pc::Machine m;
    poster.m = &m;
    std::vector<std::pair<unsigned, std::uint64_t>> delivered;
    m.set_mouse_sink([&](const pc::InputEvent& e) { delivered.push_back({e.buttons, m.now()}); });
    m.link(&poster);
    // Waiting on the tick count, as delay_ticks does: the clock jumps from tick to tick.
    const std::uint32_t start = pc::bios_get_ticks();
    while (pc::bios_get_ticks() - start < 20) {
    }
    m.link(nullptr);
    ASSERT_EQ(delivered.size(), 2u);
    EXPECT_EQ(delivered[0], std::make_pair(1u, poster.posted_at));
    EXPECT_EQ(delivered[1].first, 0u);
    EXPECT_GE(delivered[1].second, poster.posted_at + 17 * pc::kMs);
    EXPECT_LT(delivered[1].second, poster.posted_at + 18 * pc::kMs);
}
