#include "page.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "checkpoint.h"
#include "key_codes.h"
#include "keys.h"
#include "pointer.h"
#include "text_screen_out.h"

// ------------------------------------------------------------ the page's script
//
// Each of these is a call into Module.gw (page.js), which owns the canvas, the sound,
// the input queue and the page's panels.

// Real time: shows "click to start" and resolves on the visitor's first click or key
// with the sound's sample rate (0 without sound). Fast mode resolves at once with 0.
EM_ASYNC_JS(int, gwjs_begin, (int fast, int fullscreen), {
    return await Module.gw.begin(!!fast, !!fullscreen);
});

// Gives the browser its turn: for `ms` milliseconds, or (0) just long enough to run
// what is waiting.
EM_ASYNC_JS(void, gwjs_sleep, (double ms), {
    await Module.gw.sleep(ms);
});

EM_JS(int, gwjs_hidden, (), { return Module.gw.hidden() ? 1 : 0; });

// From now on the page's script sets the byte at `flag` to 1 whenever the program
// prints: the PC takes the printed text only then, not with a call out at every retrace.
// (`flag` lives as long as the program: a print after the run's end still finds it.)
EM_JS(void, gwjs_watch_printed, (std::uint8_t* flag), {
    Module.gw.notePrinted = () => { HEAPU8[flag] = 1; };
    HEAPU8[flag] = 1;
});

EM_JS(void, gwjs_present, (const void* rgba, int w, int h, int text), {
    Module.gw.present(new Uint8ClampedArray(HEAPU8.slice(rgba, rgba + w * h * 4).buffer), w, h, text);
});

// The area the picture goes in: CSS pixels and device pixels; returns its version,
// which changes when the area does.
EM_JS(int, gwjs_area, (int* out), {
    const [size, version] = Module.gw.area();
    for (let i = 0; i < 4; i++) HEAP32[(out >> 2) + i] = size[i];
    return version;
});

EM_JS(void, gwjs_place, (int x, int y, int w, int h), { Module.gw.place(x, y, w, h); });

// The next input event: 0 none; 1 a key pressed (`code` gets KeyboardEvent.code and
// rec[0..5] shift, ctrl, alt, caps lock, num lock, a repeat), 4 a key let go (`code`
// empty: every key); 2 the pointer (rec[0..1] its place in the
// area in CSS pixels, rec[2] the buttons held); 3 the pointer over the inspector's
// panel (rec[0..1] its place in the panel's pixels, negative when it has left).
EM_JS(int, gwjs_next_event, (double* rec, char* code, int cap), {
    const e = Module.gw.nextEvent();
    if (!e) return 0;
    const at = rec >> 3;
    if (e.kind === 1 || e.kind === 4) {
        for (let i = 0; i < 6; i++) HEAPF64[at + i] = e.mods[i] ? 1 : 0;
        stringToUTF8(e.code, code, cap);
    } else if (e.kind === 3) {
        HEAPF64[at] = e.x;
        HEAPF64[at + 1] = e.y;
    } else {
        HEAPF64[at] = e.x;
        HEAPF64[at + 1] = e.y;
        HEAPF64[at + 2] = e.buttons;
    }
    return e.kind;
});

// Samples waiting to be played, and the samples to add to them, which begin to be due
// `lead_ms` from now.
EM_JS(int, gwjs_sound_queued, (), { return Module.gw.soundQueued(); });
EM_JS(void, gwjs_sound, (const std::int16_t* samples, int n, double lead_ms), {
    Module.gw.sound(HEAP16.subarray(samples >> 1, (samples >> 1) + n), lead_ms);
});
EM_JS(void, gwjs_tone, (double time_ns, double hz), { Module.gw.tone(time_ns, hz); });

EM_JS(void, gwjs_shot, (double time_s, const char* path), { Module.gw.shot(time_s, UTF8ToString(path)); });

EM_JS(void, gwjs_checkpoint,
      (int number, const char* folder, const char* state, const char* palette, const std::uint8_t* dac,
       const std::uint8_t* pages),
      {
          Module.gw.checkpoint(number, UTF8ToString(folder), UTF8ToString(state), UTF8ToString(palette),
                               Module.HEAPU8.slice(dac, dac + 768), Module.HEAPU8.slice(pages, pages + 3 * 76800));
      });

EM_JS(void, gwjs_report, (double virtual_s, double wall_ms, int reanchored, int relaid), {
    Module.gw.report(virtual_s, wall_ms, reanchored, relaid);
});

// The files the program wrote: every regular file that is new or changed since
// gwjs_files(0), handed to the page to offer for download.
EM_JS(void, gwjs_files, (int after), {
    const skip = {"/dev": 1, "/proc": 1};
    const walk = (dir, visit) => {
        for (const name of FS.readdir(dir)) {
            if (name === "." || name === "..") continue;
            const path = (dir === "/" ? "" : dir) + "/" + name;
            if (skip[path]) continue;
            let st;
            try { st = FS.stat(path); } catch (e) { continue; }
            if (FS.isDir(st.mode)) walk(path, visit);
            else if (FS.isFile(st.mode)) visit(path, st);
        }
    };
    if (!after) {
        Module.gwFilesBefore = {};
        walk("/", (path, st) => { Module.gwFilesBefore[path] = st.mtime.getTime() + ":" + st.size; });
        return;
    }
    walk("/", (path, st) => {
        if (Module.gwFilesBefore[path] === st.mtime.getTime() + ":" + st.size) return;
        Module.gw.written(path, FS.readFile(path));
    });
});

EM_JS(void, gwjs_ended, (int status), { Module.gw.ended(status); });

// The inspector's panel: shown or not; its pixels, with what its fields print (JSON)
// and where the PC stands.
EM_JS(void, gwjs_show_panel, (int open), { Module.gw.showPanel(!!open); });
EM_JS(void, gwjs_panel, (const void* rgba, int w, int h, const char* fields, int paused, double time_ns, double frame), {
    Module.gw.panel(new Uint8ClampedArray(HEAPU8.slice(rgba, rgba + w * h * 4).buffer), w, h,
                    JSON.parse(UTF8ToString(fields)), !!paused, time_ns, frame);
});

namespace gw::host {

namespace {

double wall_ms() { return emscripten_get_now(); }

// Fast mode yields to the browser this often (wall time), and reads the wall clock
// about this often: each read is a call out to the page's script, and the PC's
// retraces come hundreds to a millisecond.
constexpr double kYieldMs = 40;
constexpr double kClockMs = 1;
constexpr int kMostRetracesUnread = 64;

// 1 when the program has printed since the text was last taken (gwjs_watch_printed).
std::uint8_t g_printed = 0;

std::uint32_t rgba(std::uint32_t rgb) {
    // 0x00RRGGBB to the bytes R, G, B, 255 in memory.
    return 0xFF000000u | (rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16 & 0xFF);
}

}  // namespace

void page_ended(int status) { gwjs_ended(status); }

std::unique_ptr<PageFrontEnd> PageFrontEnd::open(const std::string& program, const Options& o, std::string& why) {
    if (!o.record_path.empty()) {
        why = "--record: a page cannot make a video (the window and headless runs can)";
        return nullptr;
    }
    if (!o.contact_sheet_path.empty()) {
        why = "--contact-sheet: not in a page (the window and headless runs can make one)";
        return nullptr;
    }
    if (!o.audio_path.empty()) {
        why = "--audio: not in a page (the window and headless runs can save the sound)";
        return nullptr;
    }
    if (!o.inspections.empty()) {
        why = "--inspect: not in a page (the window and headless runs can; here F1 shows the inspector)";
        return nullptr;
    }
    return std::unique_ptr<PageFrontEnd>(new PageFrontEnd(program, o));
}

PageFrontEnd::PageFrontEnd(const std::string& program, const Options& options)
    : program_(program), options_(options), fast_(options.headless), shots_(options.screenshots) {}

void PageFrontEnd::start(pc::Machine& m) {
    machine_ = &m;
    gwjs_watch_printed(&g_printed);
    gwjs_files(0);
    rate_ = gwjs_begin(fast_, options_.fullscreen);
    if (rate_ > 0) {
        renderer_ = std::make_unique<pc::SpeakerRenderer>(m.speaker(), rate_);
        // The browser takes its sound a render quantum at a time, behind a buffer of
        // its own that the latency it reports covers.
        queue_ = std::make_unique<SoundQueue>(rate_, 128);
    }
    lay_out();
    wall_start_ms_ = last_yield_ms_ = last_clock_ms_ = wall_ms();
    virtual_start_ = m.now();
    pacer_.anchor(m.now(), Pacer::Clock::now());
}

bool PageFrontEnd::wants_frame(std::uint64_t t) {
    // Fast mode shows a frame each time it yields, which this retrace decides.
    if (fast_) due_ = yield_due();
    if (shots_.near(t)) return true;
    return !fast_ || due_;
}

// Whether fast mode yields at this retrace: the wall clock read at one retrace in
// clock_every_, which doubles while the reads come closer than half of kClockMs and
// halves while they come further apart than twice it.
bool PageFrontEnd::yield_due() {
    if (++since_clock_ < clock_every_) return false;
    since_clock_ = 0;
    const double now = wall_ms();
    const double step = now - last_clock_ms_;
    last_clock_ms_ = now;
    if (step < kClockMs / 2 && clock_every_ < kMostRetracesUnread)
        clock_every_ *= 2;
    else if (step > kClockMs * 2 && clock_every_ > 1)
        clock_every_ /= 2;
    return now - last_yield_ms_ >= kYieldMs;
}

void PageFrontEnd::frame(const pc::Frame& f) {
    // Every screenshot due before this frame was of the one the canvas shows now.
    shots_.take_before(f.time_ns, [this](const Screenshot& s) { shoot(s); });
    if (text_ != !f.graphics) stale_ = true;
    text_ = !f.graphics;
    const std::size_t n = std::size_t(f.width) * f.height;
    // A program that waits shows the same picture frame after frame: converting and
    // drawing it again would cost more than everything else in the pause.
    if (f.width == width_ && f.height == height_ && shown_.size() == n &&
        std::memcmp(shown_.data(), f.pixels, n * 4) == 0)
        return;
    shown_.assign(f.pixels, f.pixels + n);
    rgba_.resize(n);
    for (std::size_t i = 0; i < n; ++i) rgba_[i] = rgba(f.pixels[i]);
    width_ = f.width;
    height_ = f.height;
    stale_ = true;
    if (fast_) present();  // it may be wanted for a screenshot before the next yield
}

void PageFrontEnd::present() {
    if (!stale_) return;
    gwjs_present(rgba_.data(), width_, height_, text_ ? 1 : 0);
    stale_ = false;
}

void PageFrontEnd::retrace(std::uint64_t t) {
    if (!machine_) return;
    if (g_printed) {  // for the text screen, at the PC's next safe point
        g_printed = 0;
        take_printed_output();
    }
    if (fast_) {
        if (!due_) return;
        due_ = false;
        present();
        gwjs_sleep(0);
        last_yield_ms_ = last_clock_ms_ = wall_ms();
        take_input();
        lay_out();
        report(t);
        return;
    }
    take_input();
    lay_out();
    if (paused_) hold(t);
    // A hidden tab holds the clock: the run goes on from where it was when the page is
    // seen again, without catching up in a burst.
    if (gwjs_hidden()) {
        while (gwjs_hidden()) gwjs_sleep(100);
        pacer_.anchor(t, Pacer::Clock::now());
    }
    // The sound up to this retrace is known now, about a frame before the wall clock
    // reaches it: handed over at once, it is heard that much sooner.
    const auto when = pacer_.due(t, Pacer::Clock::now());
    const double lead_ms = when ? std::chrono::duration<double, std::milli>(*when - Pacer::Clock::now()).count() : 0;
    sound(t, lead_ms);
    gwjs_sleep(std::max(lead_ms, 0.0));  // when late, the browser still gets its turn
    present();
    // The panel follows the PC twenty times a second: putting a canvas of its size on
    // the page at every frame would cost the browser more than the PC does.
    if (panel_open_ && (panel_dirty_ || wall_ms() - panel_drawn_ms_ >= 50)) draw_panel();
    report(t);
}

// A key let go (`code`), or every key held when `code` is empty; the PC is told of
// those it saw go down.
void PageFrontEnd::release_keys(const char* code) {
    std::vector<std::uint8_t> up;
    if (!*code) {
        up = keys_down_.release_all();
    } else if (const auto usage = key_usage(code)) {
        if (const std::uint8_t scan = keys_down_.release(*usage)) up.push_back(scan);
    }
    for (std::uint8_t scan : up) machine_->post_key_release(machine_->now(), scan);
}

// F1 opens and closes the panel; P and N are the inspector's while it is open. A key
// held down repeats only N's step.
bool PageFrontEnd::inspector_key(const char* code, bool shift, bool ctrl, bool alt, bool repeat) {
    const std::string c = code;
    if (c == "F1" && !shift && !ctrl && !alt) {
        if (repeat) return true;
        panel_open_ = !panel_open_;
        gwjs_show_panel(panel_open_);
        if (panel_open_) {
            draw_panel();
        } else {
            paused_ = step_ = false;  // a closed panel leaves no pause behind
            hover_.reset();
        }
        lay_out();
        return true;
    }
    if (!panel_open_ || ctrl || alt) return false;
    if (c == "KeyP") {
        if (repeat) return true;
        paused_ = !paused_;
        step_ = false;
        panel_dirty_ = true;
        return true;
    }
    if (c == "KeyN") {
        if (paused_) step_ = true;
        paused_ = true;
        panel_dirty_ = true;
        return true;
    }
    return false;
}

// The PC stands at this retrace until it is resumed or stepped a frame: the clock
// holds, and the page goes on answering.
void PageFrontEnd::hold(std::uint64_t t) {
    step_ = false;
    present();  // the frame this retrace handed over, beside the panel of the same moment
    draw_panel();
    while (paused_ && !step_) {
        gwjs_sleep(30);
        take_input();
        lay_out();
        if (panel_dirty_) draw_panel();
    }
    draw_panel();
    pacer_.anchor(t, Pacer::Clock::now());
}

void PageFrontEnd::draw_panel() {
    panel_dirty_ = false;
    panel_drawn_ms_ = wall_ms();
    if (!panel_open_ || !machine_) return;
    if (!inspector_) inspector_ = std::make_unique<Inspector>();
    inspector_->draw(*machine_, read_library_view(), hover_);
    const Canvas& c = inspector_->canvas();
    panel_rgba_.resize(std::size_t(c.width()) * c.height());
    for (std::size_t i = 0; i < panel_rgba_.size(); ++i) panel_rgba_[i] = rgba(c.data()[i]);
    // The fields as JSON, for the page's script (and its tests): id to what is printed.
    std::string fields = "{";
    for (const Section& s : inspector_->model().sections)
        for (const Field& f : s.fields) {
            if (fields.size() > 1) fields += ",";
            fields += "\"" + f.id + "\":\"";
            for (char ch : f.text) {
                if (ch == '"' || ch == '\\') fields += '\\';
                fields += ch;
            }
            fields += "\"";
        }
    fields += "}";
    gwjs_panel(panel_rgba_.data(), c.width(), c.height(), fields.c_str(), paused_, double(machine_->now()),
               double(machine_->vga().frames_handed()));
}

void PageFrontEnd::take_input() {
    double rec[6];
    char code[32];
    // Input gathered since the last retrace arrives now, but a change of the buttons
    // is kept a frame apart from what comes before and after it: a press comes where it
    // was made, the moves that follow it a frame later, and a release after them, so
    // that a program that looks at the mouse once a frame sees the press, the way it
    // went and the release, however quickly they came (a tap on a touch screen, a
    // quick click, a short drag). Nothing later overtakes what came before.
    const std::uint64_t frame = std::uint64_t(kFrameSeconds * 1e9);
    while (int kind = gwjs_next_event(rec, code, int(sizeof code))) {
        if (kind == 1) {
            if (inspector_key(code, rec[0] != 0, rec[1] != 0, rec[2] != 0, rec[5] != 0)) continue;
            const auto usage = key_usage(code);
            if (!usage) continue;
            const auto mods = key_modifiers(rec[0] != 0, rec[1] != 0, rec[2] != 0, rec[3] != 0, rec[4] != 0);
            const std::uint16_t word = bios_key(*usage, mods).value_or(0);
            if (const std::uint8_t scan = keys_down_.press(*usage)) machine_->post_key_press(machine_->now(), scan, word);
        } else if (kind == 4) {
            release_keys(code);
        } else if (kind == 3) {
            std::optional<CanvasPoint> at;
            if (rec[0] >= 0 && rec[1] >= 0) at = CanvasPoint{int(rec[0]), int(rec[1])};
            if (at.has_value() != hover_.has_value() || (at && (at->x != hover_->x || at->y != hover_->y))) {
                hover_ = at;
                panel_dirty_ = true;
            }
        } else if (kind == 2) {
            int area[4];
            gwjs_area(area);
            const PictureFraction at = picture_fraction(int(rec[0]), int(rec[1]), area[0], area[1], area[2], area[3]);
            const unsigned buttons = unsigned(rec[2]) & 7;
            const bool change = buttons != pointer_buttons_;
            std::uint64_t when = std::max(machine_->now(), pointer_at_);
            if ((change || pointer_changed_) && pointer_posted_ && when < pointer_at_ + frame / 2)
                when = pointer_at_ + frame;
            post_pointer(*machine_, at.x, at.y, buttons, when);
            pointer_at_ = when;
            pointer_buttons_ = buttons;
            pointer_changed_ = change;
            pointer_posted_ = true;
        }
    }
}

void PageFrontEnd::lay_out() {
    int area[4];
    const int version = gwjs_area(area);
    if (version == area_version_) return;
    area_version_ = version;
    // The largest whole multiple that fits, no larger than the scale asked for.
    const int ow = area[2], oh = area[3];
    const int cap = std::max(1, options_.scale);
    PictureRect r = picture_rect(std::min(ow, 320 * cap), std::min(oh, 240 * cap));
    r.x = (ow - r.w) / 2;
    r.y = (oh - r.h) / 2;
    gwjs_place(r.x, r.y, r.w, r.h);
}

void PageFrontEnd::sound(std::uint64_t t, double lead_ms) {
    tones();
    if (!queue_) return;
    renderer_->render_until(t, fresh_);
    // Silence once the queue has played out is not handed over: the browser would
    // spend more on it than the PC does on the whole pause. When sound comes again the
    // queue lays its lead afresh, which puts it as far ahead as it always is.
    const std::size_t queued = std::size_t(std::max(0, gwjs_sound_queued()));
    const bool silent = std::all_of(fresh_.begin(), fresh_.end(), [](std::int16_t v) { return v == 0; });
    if (silent && queued == 0 && quiet_) {
        fresh_.clear();
        return;
    }
    const std::vector<std::int16_t>& out = queue_->feed(fresh_, queued);
    quiet_ = silent && !out.empty() && out.back() == 0;
    if (!out.empty()) gwjs_sound(out.data(), int(out.size()), lead_ms);
}

void PageFrontEnd::tones() {
    for (const ToneChange& c : tones_.take(machine_->speaker().record())) gwjs_tone(double(c.time_ns), c.hz);
}

void PageFrontEnd::report(std::uint64_t t) {
    gwjs_report((t - virtual_start_) / 1e9, wall_ms() - wall_start_ms_, pacer_.reanchored(),
                queue_ ? queue_->relaid() : 0);
}

void PageFrontEnd::shoot(const Screenshot& s) {
    present();
    gwjs_shot(s.time_ns / 1e9, s.path.c_str());
}

void PageFrontEnd::checkpoint(pc::Machine& m, const std::string& name, const std::string& library_state) {
    if (options_.dump_dir.empty()) return;
    ++checkpoints_;
    const pc::Vga& vga = m.vga();
    std::uint8_t dac[768];
    for (int i = 0; i < 256; ++i) {
        const auto c = vga.dac(i);
        std::memcpy(dac + 3 * i, c.data(), 3);
    }
    std::vector<std::uint8_t> pages(3 * 76800);
    for (int p = 0; p < 3; ++p) vga.page_pixels(std::uint16_t(p * 0x4B00), pages.data() + p * 76800);
    const std::string folder = options_.dump_dir + "/" + checkpoint_folder(checkpoints_, name);
    gwjs_checkpoint(checkpoints_, folder.c_str(), checkpoint_state_json(m, name, checkpoints_, library_state).c_str(),
                    palette_text(vga).c_str(), dac, pages.data());
}

bool PageFrontEnd::finish(pc::Machine& m) {
    bool ok = true;
    present();
    sound(m.now(), 0);
    for (const Screenshot& s : shots_.finish(m.now(), [this](const Screenshot& shot) { shoot(shot); })) {
        std::fprintf(stderr, "%s: --screenshot at %.3f s: the run ended at %.3f s; %s not taken\n",
                     program_.c_str(), s.time_ns / 1e9, m.now() / 1e9, s.path.c_str());
        ok = false;
    }
    report(m.now());
    gwjs_files(1);
    machine_ = nullptr;
    return ok;
}

}  // namespace gw::host
