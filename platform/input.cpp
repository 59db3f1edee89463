// Input on the way to the devices, and the polls that wait for it: interrupt-time
// work is delivered at safe points, and a program asking the same question again and
// again moves the clock to the moment the answer can change.
#include "machine.h"

#include <algorithm>

#include "wide.h"

namespace pc {

using detail::hot;
using detail::clock_now;
using detail::clock_set;

// ---------------------------------------------------------------- input

void Machine::post(const InputEvent& e) {
    InputEvent ev = e;
    ev.time_ns = std::max(ev.time_ns, clock_now());
    auto at = std::upper_bound(events_.begin(), events_.end(), ev.time_ns,
                               [](std::uint64_t t, const InputEvent& x) { return t < x.time_ns; });
    events_.insert(at, ev);
}

void Machine::post_key(std::uint64_t time_ns, std::uint16_t key) {
    InputEvent e;
    e.time_ns = time_ns;
    e.kind = InputEvent::Kind::key;
    e.key = key;
    post(e);
}

void Machine::set_auto_key(std::uint64_t after_ns, std::uint16_t key) {
    auto_key_after_ = after_ns;
    auto_key_ = key;
}

void Machine::post_key_press(std::uint64_t time_ns, std::uint8_t scan, std::uint16_t key) {
    InputEvent e;
    e.time_ns = time_ns;
    e.kind = InputEvent::Kind::key_press;
    e.key = key;
    e.scan = scan & 0x7F;
    post(e);
}

void Machine::post_key_release(std::uint64_t time_ns, std::uint8_t scan) {
    InputEvent e;
    e.time_ns = time_ns;
    e.kind = InputEvent::Kind::key_release;
    e.scan = scan & 0x7F;
    post(e);
}

// A key typed: its make code and buffer word now, its break code a while later.
void Machine::type_key(std::uint16_t key) {
    keyboard_.push(key);
    empty_since_ = kNever;
    const std::uint8_t scan = std::uint8_t(key >> 8) & 0x7F;
    if (!scan) return;
    keyboard_port_.press(scan);
    keyboard_port_.release_at(clock_now() + kTypedKeyHold, scan);
}

void Machine::deliver(const InputEvent& e) {
    switch (e.kind) {
        case InputEvent::Kind::key: type_key(e.key); break;
        case InputEvent::Kind::key_press:
            keyboard_port_.press(e.scan);
            if (e.key) {
                keyboard_.push(e.key);
                empty_since_ = kNever;
            }
            break;
        case InputEvent::Kind::key_release: keyboard_port_.release(e.scan); break;
        case InputEvent::Kind::mouse:
            if (mouse_sink_) mouse_sink_(e);
            break;
    }
}

// Interrupt-time work in the order it fell due: input, typed keys' releases, the
// timer hook.
void Machine::safe_point() {
    if (!console_.empty()) drain_console();
    if (!interrupts_ || in_interrupt_) return;
    for (;;) {
        const std::uint64_t input = events_.empty() ? kNever : events_.front().time_ns;
        const std::uint64_t release = keyboard_port_.next_release();
        const std::uint64_t hook = next_hook_time();
        const std::uint64_t first = std::min({input, release, hook});
        if (first > clock_now()) return;
        in_interrupt_ = true;
        if (first == input) {
            const InputEvent e = events_.front();
            events_.pop_front();
            deliver(e);
        } else if (first == release) {
            std::uint8_t scan = 0;
            keyboard_port_.take_release(clock_now(), scan);
            keyboard_port_.release(scan);
        } else {
            call_timer_hook();
        }
        in_interrupt_ = false;
        if (!interrupts_) return;  // a handler may leave interrupts off
    }
}

void Machine::keyboard_polled_empty() {
    if (empty_since_ == kNever) empty_since_ = clock_now();
    if (auto_key_after_ && clock_now() - empty_since_ >= auto_key_after_) {
        type_key(auto_key_);
    }
}

std::uint64_t Machine::next_input_time() const {
    if (!interrupts_ || in_interrupt_) return kNever;
    std::uint64_t t = std::min(keyboard_port_.next_release(), next_hook_time());
    if (!events_.empty()) t = std::min(t, events_.front().time_ns);
    return t == kNever ? kNever : std::max(t, clock_now());
}

std::uint64_t Machine::next_change(Poll kind) const {
    switch (kind) {
        case Poll::status: return vga_.next_status_change_after(clock_now());
        case Poll::ticks: return next_tick_after(clock_now());
        case Poll::keyboard:
            if (!keyboard_.empty()) return clock_now();
            if (auto_key_after_ && empty_since_ != kNever) return empty_since_ + auto_key_after_;
            return kNever;
        case Poll::none: break;
    }
    return kNever;
}

namespace {

// How many identical answers in a row, with nothing else done in between, make a
// spin. Input Status 1 flickers with every line's blanking, so two are enough; the
// tick count and the keyboard are also asked a few times in a row by code that is
// not waiting (the click trackers read the clock twice per button), so they need more.
int spin_threshold(Machine::Poll kind) { return kind == Machine::Poll::status ? 2 : 16; }

}  // namespace

void Machine::poll(Poll kind, std::uint64_t cost) {
    // The cost of this poll has been spent already. If the same question was asked
    // just before, with nothing in between, and has had the same answer for a while,
    // the program is spinning: only time can change the answer, so move the clock to
    // the moment it can. A tick count read inside a handler or with interrupts held
    // off is no wait (the timer would not be served there): such code reads the clock
    // a few times and goes on, as the click trackers do, and the clock must not jump.
    const bool reading_on = kind == Poll::ticks && (in_interrupt_ || !interrupts_);
    // A program's own reads of Input Status 1 are samples of the raster in time: how
    // many it makes, and what each saw, is the program's to count. Only the library's
    // waits, whose reads nobody counts, may go from change to change.
    const bool samples_time = kind == Poll::status && !library_wait_;
    repeat_ = kind == last_poll_ && last_poll_end_ != kNever && clock_now() == last_poll_end_ + cost;
    if (!repeat_ && host_) host_->wait_starts(clock_now());
    if (repeat_ && streak_ >= spin_threshold(kind) && !reading_on && !samples_time) {
        std::uint64_t t = std::min(next_change(kind), next_input_time());
        if (t == kNever) t = hot.deadline;  // nothing known: wait for the next frame
        // A front end posts input at the retraces on the way (a window or a page held
        // to wall time): the wait ends at the first of it, so that each arrives at
        // its own moment, a press apart from the release that follows it.
        while (hot.deadline <= t) {
            clock_set(std::max(clock_now(), hot.deadline));
            reach_deadline();
            t = std::min(t, next_input_time());
        }
        if (t > clock_now()) clock_set(t);
    }
    safe_point();
}

void Machine::poll_done(Poll kind, std::uint32_t answer) {
    streak_ = repeat_ && answer == last_answer_ ? streak_ + 1 : 1;
    last_answer_ = answer;
    last_poll_ = kind;
    last_poll_end_ = clock_now();
}

// ------------------------------------------------------ waits for the display

void Machine::wait_input_status(std::uint8_t mask, std::uint8_t want) {
    struct Waiting {  // also left so if a front end ends the run from inside the wait
        bool& flag;
        explicit Waiting(bool& f) : flag(f) { flag = true; }
        ~Waiting() { flag = false; }
    } waiting(library_wait_);
    for (;;) {
        if (skip_landings(mask, want)) return;
        if ((pc::inp(0x3DA) & mask) == want) return;
    }
}

// Reads of Input Status 1 in a loop, with nothing else done, settle into a pattern:
// a read lands on a change of the answer (the clock was jumped to it), the next read
// has the same answer, and the one after jumps the clock to the next change
// (Machine::poll). So once landed, the wait goes from change to change, each read
// costing nothing the machine could tell apart, until it lands on an answer it waits
// for. Where every stretch outlasts the two reads, no input falls due and no deadline
// comes, the landings can be found without the reads: the machine is then left exactly
// as the reads would have left it (the clock; the polls' answer, streak and time). Over
// the display's lines, display and blank alternate line after line; a wait for neither
// goes to the same change on the last display line at once.
bool Machine::skip_landings(std::uint8_t mask, std::uint8_t want) {
    if (hot.tracing || hot.access_by_access || !console_.empty()) return false;
    if (last_poll_ != Poll::status || !repeat_ || streak_ != 1 || clock_now() != last_poll_end_) return false;
    // The next read has the landing's answer again: the wait goes on past it only if
    // that is not what it waits for (a wait begun right after another may end at once).
    if ((last_answer_ & mask) == want) return false;
    const Timing tm = vga_.timing();
    const std::uint64_t two_reads = 2 * detail::cost_in();
    const std::uint64_t limit = std::min(next_input_time(), hot.deadline);
    std::uint64_t at = clock_now();
    if (vga_.next_status_change_after(at - 1) != at) return false;  // not landed on a change
    std::uint8_t answer = std::uint8_t(last_answer_);
    bool moved = false, done = false;
    for (;;) {
        const Raster r = vga_.raster_at(at);
        // Line after line of display and blank, neither of them awaited.
        if (tm.retrace_start >= tm.display_lines && r.line < tm.display_lines - 1 &&
            (r.dot == 0 || r.dot == tm.display_dots) && (0 & mask) != want && (1 & mask) != want) {
            const auto clk = std::uint64_t(tm.dot_clock_hz);
            const int shortest = std::min(tm.display_dots, tm.dots_per_line - tm.display_dots);
            const std::uint64_t stretch_ns = std::uint64_t(u128(shortest) * 1'000'000'000u / clk);
            int line = tm.display_lines - 1;
            if (two_reads + 1 < stretch_ns && vga_.time_of(r.frame, line, r.dot) >= limit) {
                int lo = r.line;  // the last line whose change comes before the limit
                while (lo < line) {
                    const int mid = lo + (line - lo + 1) / 2;
                    if (vga_.time_of(r.frame, mid, r.dot) < limit) lo = mid;
                    else line = mid - 1;
                }
            }
            if (two_reads + 1 < stretch_ns && line > r.line) {
                at = vga_.time_of(r.frame, line, r.dot);  // the same answer as here
                moved = true;
                continue;
            }
        }
        const std::uint64_t next = vga_.next_status_change_after(at);
        if (next >= limit || next - at <= two_reads) break;
        at = next;
        answer = vga_.input_status_1(at);
        moved = true;
        if ((answer & mask) == want) {
            done = true;
            break;
        }
    }
    if (!moved) return false;
    clock_set(at);
    last_poll_end_ = at;
    last_answer_ = answer;
    return done;
}

}  // namespace pc
