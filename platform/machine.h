// The PC: one virtual clock and the devices that run on it (the VGA adapter, the BIOS
// with its tick count and keyboard buffer, timer channel 2 and the speaker, the mouse
// driver, the interrupt vectors in conventional memory), seen from the front ends and
// the tests. The library sees none of this; it has pc.h.
//
// Time. Every access costs virtual time (speed.h). At the start of each vertical
// retrace the machine hands the linked front end a frame. Polling loops do not spin:
// once the program has asked the same question (the tick count, the keyboard) several
// times in a row, with nothing else done in between, and had the same answer, the
// clock jumps to the moment the answer can next change (not for the tick count read
// inside a handler or with interrupts off: that is no wait). The answers are those a
// spin would have had; only the number of rounds differs. Input Status 1 jumps so only
// in the library's own waits (wait_input_status), whose rounds nobody counts: a
// program's own reads of it each cost one read and see the raster at that moment, so
// that counting them measures time as on a PC. A run is deterministic: the same
// program and input give the same frames, sound and state.
//
// Interrupt-time work (a key entering the BIOS buffer, the mouse driver calling the
// program) happens at safe points only: when the program polls Input Status 1, the
// tick count or the keyboard, or turns interrupts back on; never while interrupts are
// disabled and never inside a handler that is already running. The program's printed
// output reaches the text screen at safe points too (console_output).
#pragma once

#include <cassert>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host_link.h"
#include "mouse.h"
#include "pc.h"
#include "speaker.h"
#include "speed.h"
#include "vga.h"

namespace pc {

inline constexpr std::uint64_t kNs = 1;
inline constexpr std::uint64_t kUs = 1'000;
inline constexpr std::uint64_t kMs = 1'000'000;
inline constexpr std::uint64_t kSecond = 1'000'000'000;

// What stands behind interrupt vector 33h.
enum class MouseSetup {
    none,         // the vector is 0000:0000
    bare_iret,    // the vector leads to a bare interrupt return (CFh)
    no_hardware,  // a driver is installed but its reset reports no mouse
    driver,       // a working driver with a three-button mouse
};

struct MachineConfig {
    Speed speed;
    std::uint32_t clock_seconds = 9 * 3600;  // time of day at power-on, seconds after midnight
    MouseSetup mouse = MouseSetup::none;
    // Every access one at a time: the model's batched runs and fused accesses, and the
    // library's shortcuts over them, all take the plain single-access way instead. The
    // machine does exactly the same, only more slowly; tests run both ways and compare.
    bool access_by_access = false;
};

struct InputEvent {
    // key: a key typed, pressed and let go kTypedKeyHold later (a script's keys, and
    // the front ends that tell only presses); key_press and key_release: a key going
    // down (its buffer word in `key`, 0 for one that puts nothing in the buffer) and
    // coming up, each with its make code in `scan`.
    enum class Kind : std::uint8_t { key, mouse, key_press, key_release };
    std::uint64_t time_ns = 0;
    Kind kind = Kind::key;
    std::uint16_t key = 0;      // scan code << 8 | character
    std::uint8_t scan = 0;      // key_press, key_release: the key's make code (1-127)
    std::int16_t x = 0, y = 0;  // mouse: position in the driver's range
    std::uint16_t buttons = 0;  // mouse: 1 left, 2 right, 4 middle
};

struct TraceEntry {
    enum class Kind : std::uint8_t { out8, out16, in8, mem_write, mem_read, service };
    Kind kind;
    std::uint32_t address;  // port, window offset, or interrupt number << 8 | AH
    std::uint32_t value;
    std::uint64_t time_ns;
};

// The BIOS keyboard buffer: 16 words at 0040:001E, 15 usable, head and tail at
// 0040:001A and 0040:001C.
class Keyboard {
public:
    explicit Keyboard(std::uint8_t* bda) : bda_(bda) { clear(); }
    bool empty() const;
    bool push(std::uint16_t key);  // false when the buffer is full (the key is lost)
    std::uint16_t peek() const;
    std::uint16_t pop();
    int count() const;
    void clear();
    // Takes out, from the head, the words only the enhanced keyboard service (INT 16h
    // functions 10h, 11h) returns: those with a scan code above 84h, F11 and F12 among
    // them. The original service (functions 00h, 01h) does so before it reads or tests.
    void drop_enhanced_words();

private:
    std::uint16_t word(int at) const { return std::uint16_t(bda_[at] | bda_[at + 1] << 8); }
    void set_word(int at, std::uint16_t v) {
        bda_[at] = std::uint8_t(v);
        bda_[at + 1] = std::uint8_t(v >> 8);
    }
    std::uint8_t* bda_;
};

// How long a key typed (InputEvent::Kind::key) is held down before its break code.
inline constexpr std::uint64_t kTypedKeyHold = 100'000'000;  // 100 ms

// The keyboard as port 60h shows it: the last make or break code the keyboard sent,
// whether it is new since port 60h was last read (port 64h bit 0), and which keys are
// down. Key releases of typed keys wait here for their moment.
class KeyboardPort {
public:
    void press(std::uint8_t scan);
    void release(std::uint8_t scan);
    std::uint8_t read_data();           // port 60h
    std::uint8_t read_status() const;   // port 64h
    bool held(std::uint8_t scan) const { return scan < 128 && (held_[scan >> 6] >> (scan & 63) & 1); }
    // A typed key's release, due at `time_ns`; the earliest one still to come.
    void release_at(std::uint64_t time_ns, std::uint8_t scan);
    std::uint64_t next_release() const;
    // The releases due by `now`, in order; false when none is.
    bool take_release(std::uint64_t now, std::uint8_t& scan);
    void add_to(Digest& d) const;

private:
    std::uint8_t data_ = 0;
    bool full_ = false;
    std::uint64_t held_[2] = {};
    std::vector<std::pair<std::uint64_t, std::uint8_t>> releases_;  // by time
};

// Channel 0 of the interval timer, which raises the timer interrupt (IRQ 0) at the end
// of each of its periods: 65,536 counts of 1,193,182 Hz (18.2 Hz) as the BIOS sets it,
// or the count a program writes through ports 43h and 40h. A new count starts when
// the period under way ends, as the 8254 reloads in modes 2 and 3. The BIOS's own tick
// count keeps its 18.2 Hz whatever the rate (the tick count of a program that calls
// the old handler at the old rate).
class TimerChannel0 {
public:
    // `first_irq`: the count (since power-on) of the first interrupt, which the BIOS's
    // tick phase gives.
    void start(std::uint64_t first_irq) { base_ = first_irq; }
    void write_control(std::uint8_t value, std::uint64_t count_now);  // port 43h, channel 0
    void write_data(std::uint8_t value, std::uint64_t count_now);     // port 40h
    std::uint8_t read_data(std::uint64_t count_now);                  // port 40h
    // The count of the first interrupt after count `c`.
    std::uint64_t irq_after(std::uint64_t c) const;
    std::uint32_t divisor() const { return divisor_; }
    void add_to(Digest& d) const;

private:
    std::uint16_t count_at(std::uint64_t c) const;
    std::uint64_t base_ = 0;          // an interrupt's count; from it the periods are divisor_ long
    std::uint32_t divisor_ = 65536;
    std::uint8_t mode_ = 3;
    PitPort port_;
};

class Machine {
public:
    explicit Machine(const MachineConfig& config = {});
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    // The machine pc.h talks to; there is one at a time.
    static Machine& current() {
        assert(on_ && "no PC is switched on");
        return *on_;
    }
    static bool exists() { return on_ != nullptr; }

    // ---- devices and inspection
    Vga& vga() { return vga_; }
    const Vga& vga() const { return vga_; }
    Speaker& speaker() { return speaker_; }
    const Speaker& speaker() const { return speaker_; }
    Keyboard& keyboard() { return keyboard_; }
    MouseDriver* mouse() { return mouse_.get(); }  // null when no driver is loaded
    const MouseDriver* mouse() const { return mouse_.get(); }
    std::uint8_t* memory() { return memory_.get(); }  // conventional memory, 1 MiB
    std::uint64_t now() const { return detail::clock_now(); }
    std::uint32_t tick_count() const;  // what int 1Ah would report now
    std::uint32_t tick_count_at(std::uint64_t t) const;
    std::uint64_t next_tick_after(std::uint64_t t) const;
    const MachineConfig& config() const { return config_; }
    const Costs& costs() const { return costs_; }
    bool interrupts_enabled() const { return interrupts_; }

    // ---- front ends
    void link(HostLink* host) { host_ = host; }
    HostLink* host() const { return host_; }
    // Input that arrives at `time_ns` (or now, if that has passed) and is delivered at
    // the first safe point from then on.
    void post(const InputEvent& e);
    void post_key(std::uint64_t time_ns, std::uint16_t key);
    // Headless runs: press `key` once the program has polled an empty keyboard for
    // `after_ns` of virtual time. 0 turns this off.
    void set_auto_key(std::uint64_t after_ns, std::uint16_t key = 0x3920);
    std::size_t pending_input() const { return events_.size(); }
    // A key going down (with its buffer word, or 0) and coming up, for front ends that
    // tell both; `scan` is the key's make code.
    void post_key_press(std::uint64_t time_ns, std::uint8_t scan, std::uint16_t key);
    void post_key_release(std::uint64_t time_ns, std::uint8_t scan);
    // Who takes mouse events: the mouse driver, when one is loaded.
    void set_mouse_sink(std::function<void(const InputEvent&)> sink) { mouse_sink_ = std::move(sink); }

    // ---- programs of their own (pc.h's group for them)
    KeyboardPort& keyboard_port() { return keyboard_port_; }
    const KeyboardPort& keyboard_port() const { return keyboard_port_; }
    TimerChannel0& timer0() { return timer0_; }
    // The function called at every timer interrupt, at the first safe point from its
    // moment on; null for none. Gives the one it replaces.
    TimerHook set_timer_hook(TimerHook hook);
    std::uint64_t timer_hook_calls() const { return hook_calls_; }
    // Timer counts (1,193,182 Hz) since power-on at time t, and the time of count c.
    static std::uint64_t counts_at(std::uint64_t t);
    static std::uint64_t time_of_count(std::uint64_t c);
    // Let time pass until `t`, as a wait no program counts the rounds of: the clock
    // moves from one piece of interrupt-time work to the next, each delivered.
    void wait_until(std::uint64_t t);

    // Move the clock forward to `t`, handing over every frame on the way.
    void advance_to(std::uint64_t t);
    // The program's standard output, for its text screen: queued as the host takes it
    // (no time passes), and put through the BIOS teletype, a newline as carriage
    // return and line feed, at the next safe point or by drain_console (the run's
    // end). While a graphics mode is shown it is dropped, as a graphics screen shows
    // no console.
    void console_output(const char* data, std::size_t n) { console_.append(data, n); }
    void drain_console();
    // Hands the linked front end the picture the display shows now, as the next frame
    // will show it, without moving the clock: for the end of a run, whose last writes
    // (a farewell on the text screen) no retrace followed.
    void hand_over_screen();
    void run_for(std::uint64_t ns) { advance_to(now() + ns); }

    // ---- tracing, for tests: every port, memory and service access, in order
    void set_trace(bool on);
    const std::vector<TraceEntry>& trace() const { return trace_; }
    void clear_trace() { trace_.clear(); }
    void record(TraceEntry::Kind kind, std::uint32_t address, std::uint32_t value) {
        if (tracing_ && !quiet_) [[unlikely]] record_entry(kind, address, value);
    }
    void quiet(bool on) { quiet_ = on; }  // the halves of a word write are not recorded again
    bool tracing() const { return tracing_; }

    // A digest of the whole machine: video memory, latches, registers and DAC, the
    // clock and the next deadline, the speaker's record, the mouse driver, the
    // vectors and the BIOS data area, the input still to come and the state of the
    // polling and the interrupts. Two runs that did the same have the same digest.
    // Without video memory it is much quicker to take.
    std::uint64_t digest(bool with_video_memory = true) const;

    // ---- used by the services and port handlers (bios.cpp, machine.cpp)
    enum class Poll : std::uint8_t { none, status, ticks, keyboard };
    // Called by a polling service after it has spent its cost, `cost`: jumps the clock
    // if the same question was just asked (for Input Status 1 only inside the
    // library's waits), then runs due interrupt-time work.
    void poll(Poll kind, std::uint64_t cost);
    void poll_done(Poll kind, std::uint32_t answer);

    void safe_point();
    void reach_deadline();
    void retimed();
    void spend(std::uint64_t ns) { detail::spend(ns); }
    void set_interrupts(bool on) { interrupts_ = on; }
    std::uint32_t read_ticks_service();  // int 1Ah AH=0 with the midnight flag
    // pc::wait_input_status: reads of Input Status 1 until (value & mask) == want.
    void wait_input_status(std::uint8_t mask, std::uint8_t want);
    bool midnight_flag() const { return midnight_flag_; }
    void keyboard_polled_empty();
    void keyboard_not_empty() { empty_since_ = kNever; }

private:
    static constexpr std::uint64_t kNever = ~std::uint64_t{0};
    static inline Machine* on_ = nullptr;  // the PC switched on, if any
    // The trace's push, out of line: a caller that records only while tracing keeps
    // its registers for its own work.
    [[gnu::noinline]] void record_entry(TraceEntry::Kind kind, std::uint32_t address, std::uint32_t value);
    std::uint64_t next_change(Poll kind) const;
    std::uint64_t next_input_time() const;
    std::uint64_t next_hook_time() const;
    void deliver(const InputEvent& e);
    void type_key(std::uint16_t key);
    void call_timer_hook();
    bool skip_landings(std::uint8_t mask, std::uint8_t want);
    void set_vectors();

    MachineConfig config_;
    Costs costs_;
    // Conventional memory, zero at power-on: taken zeroed from the system, so that the
    // pages no program touches cost nothing to start.
    struct FreeBytes {
        void operator()(std::uint8_t* p) const;
    };
    static std::unique_ptr<std::uint8_t[], FreeBytes> zeroed_memory();
    std::unique_ptr<std::uint8_t[], FreeBytes> memory_;
    Vga vga_;
    Speaker speaker_;
    Keyboard keyboard_;
    KeyboardPort keyboard_port_;
    TimerChannel0 timer0_;
    TimerHook timer_hook_ = nullptr;
    std::uint64_t next_hook_count_ = 0;  // the count of the next interrupt the hook is due
    std::uint64_t hook_calls_ = 0;
    std::unique_ptr<MouseDriver> mouse_;
    HostLink* host_ = nullptr;
    std::deque<InputEvent> events_;
    std::function<void(const InputEvent&)> mouse_sink_;
    bool interrupts_ = true;
    bool in_interrupt_ = false;
    Poll last_poll_ = Poll::none;
    std::uint64_t last_poll_end_ = kNever;
    std::uint32_t last_answer_ = 0;
    int streak_ = 0;
    bool repeat_ = false;
    bool library_wait_ = false;
    std::vector<std::uint32_t> screen_now_;  // hand_over_screen's picture
    std::string console_;                    // console_output not yet drained
    bool draining_ = false;  // inside wait_input_status: its reads may skip ahead
    std::uint64_t initial_counts_ = 0;  // timer counts from midnight to power-on
    std::uint64_t last_day_read_ = 0;
    bool midnight_flag_ = false;
    std::uint64_t auto_key_after_ = 0;
    std::uint16_t auto_key_ = 0;
    std::uint64_t empty_since_ = kNever;
    bool tracing_ = false;
    bool quiet_ = false;
    std::vector<TraceEntry> trace_;
};

// Addresses in the model's first megabyte.
namespace layout {
inline constexpr std::uint32_t kBda = 0x400;
inline constexpr FarPtr kIret = {0xF000, 0xFF53};       // the BIOS's dummy interrupt return
inline constexpr FarPtr kFont8x8 = {0xC000, 0x3000};    // VGA ROM: 8 x 8 table, 2 KiB
inline constexpr FarPtr kFont8x16 = {0xC000, 0x3800};   // VGA ROM: 8 x 16 table, 4 KiB
inline constexpr FarPtr kMouseDriver = {0x0C80, 0x0010};  // entry of the resident mouse driver
inline std::uint32_t linear(FarPtr p) { return (std::uint32_t(p.segment) << 4) + p.offset; }
}  // namespace layout

}  // namespace pc
