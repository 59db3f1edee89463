// The page's pure parts, natively: the address's query as the host's options, the
// browser's key names, and the 128-bit arithmetic the web build does inline.
#include <gtest/gtest.h>

#include "keys.h"
#include "machine.h"
#include "pc.h"
#include "options.h"
#include "web/key_codes.h"
#include "web/query.h"
#include "wide.h"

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

// ------------------------------------------------------------ 128-bit arithmetic

namespace {

using pc::u128_builtin;
using pc::Wide128;

u128_builtin builtin(Wide128 w) { return u128_builtin(w.high()) << 64 | w.low(); }
Wide128 wide(u128_builtin v) { return {std::uint64_t(v >> 64), std::uint64_t(v)}; }
u128_builtin big(std::uint64_t hi, std::uint64_t lo) { return u128_builtin(hi) << 64 | lo; }

// Operands where the inline forms change course: digits of 32 bits empty or full,
// carries across the halves, divisors either side of 2^32 and of 2^64.
std::vector<u128_builtin> edge_values() {
    const std::uint64_t parts[] = {0, 1, 2, 999'999'999, 1'000'000'000, 1'193'182, 25'175'000, 0x7FFFFFFF,
                                   0xFFFFFFFF, 0x100000000, 0x100000001, 0xFFFFFFFF00000000, 0x8000000000000000,
                                   ~std::uint64_t(0) - 1, ~std::uint64_t(0)};
    std::vector<u128_builtin> v;
    for (std::uint64_t hi : parts)
        for (std::uint64_t lo : parts) v.push_back(big(hi, lo));
    return v;
}

}  // namespace

TEST(Wide128, EveryOperationAsUnsignedInt128GivesIt) {
    std::vector<u128_builtin> values = edge_values();
    std::uint64_t s = 0x9E3779B97F4A7C15u;  // a fixed sequence of random operands of every size
    auto next = [&s] {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return s;
    };
    for (int i = 0; i < 400; ++i) {
        const int bits = int(next() % 128) + 1;
        const u128_builtin r = big(next(), next());
        values.push_back(bits == 128 ? r : r & ((u128_builtin(1) << bits) - 1));
    }
    for (u128_builtin a : values)
        for (u128_builtin b : values) {
            const Wide128 wa = wide(a), wb = wide(b);
            ASSERT_TRUE(builtin(wa + wb) == a + b);
            ASSERT_TRUE(builtin(wa - wb) == a - b);
            ASSERT_TRUE(builtin(wa * wb) == a * b);
            if (b != 0) ASSERT_TRUE(builtin(wa / wb) == a / b);
        }
}

TEST(Wide128, TakesAndGivesIntegersAsTheBuiltInTypeDoes) {
    struct Case {
        Wide128 w;
        u128_builtin b;
    } cases[] = {
        {Wide128(-1), u128_builtin(-1)},
        {Wide128(std::int64_t(-1'000'000'000)), u128_builtin(std::int64_t(-1'000'000'000))},
        {Wide128(std::int16_t(-2)), u128_builtin(std::int16_t(-2))},
        {Wide128(0x7FFFFFFF), u128_builtin(0x7FFFFFFF)},
        {Wide128(~std::uint64_t(0)), u128_builtin(~std::uint64_t(0))},
        {Wide128(std::uint8_t(200)), u128_builtin(std::uint8_t(200))},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(builtin(c.w) == c.b);
        EXPECT_EQ(std::uint64_t(c.w), std::uint64_t(c.b));
        EXPECT_EQ(std::int64_t(c.w), std::int64_t(c.b));
        EXPECT_EQ(std::uint32_t(c.w), std::uint32_t(c.b));
    }
}

// The clock's own formulas (nanoseconds to timer counts and back, dots to nanoseconds),
// written as the PC writes them, over ten virtual years in uneven steps.
TEST(Wide128, TheClocksFormulasMatch) {
    const std::uint64_t rates[] = {1'193'182, 25'175'000, 28'322'000, 1'000'000'000};
    for (std::uint64_t t = 0; t < 315'360'000'000'000'000u; t = t * 3 + 7'777) {
        for (std::uint64_t clk : rates) {
            const auto w = std::uint64_t((Wide128(t) * clk + clk - 1) / 1'000'000'000u);
            const auto b = std::uint64_t((u128_builtin(t) * clk + clk - 1) / 1'000'000'000u);
            ASSERT_EQ(w, b) << t << " " << clk;
            const auto wn = std::uint64_t((Wide128(t) * 1'000'000'000u + clk - 1) / clk);
            const auto bn = std::uint64_t((u128_builtin(t) * 1'000'000'000u + clk - 1) / clk);
            ASSERT_EQ(wn, bn) << t << " " << clk;
            ASSERT_EQ(std::uint64_t(Wide128(t) * clk - Wide128(w)), std::uint64_t(u128_builtin(t) * clk - b));
        }
    }
}
