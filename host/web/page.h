// The page front end: the PC in a web page, built with Emscripten. The program's
// blocking main runs as it is; at every vertical retrace the PC yields to the browser
// (ASYNCIFY), sleeping until the wall clock has caught up with the virtual one, so
// that frames reach the canvas at the adapter's own rate whatever the display's. The
// speaker goes to Web Audio, keys to the BIOS keyboard buffer, the pointer (and a
// touch, as the left button) to the mouse driver. Nothing starts before the visitor's
// first click or key, which browsers require before sound.
//
// With the option headless (the query's "?headless") the clock runs free instead, as
// fast as the browser computes, yielding now and then so that the page stays alive.
//
// F1 opens the inspector (common/inspector.h) in a panel beside the picture, as in the
// window; while it is open, P pauses and resumes the PC and N steps it a frame, and
// the pointer over the panel names what it points at.
//
// What the page's script (page.js) provides is reached through Module.gw.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "frontend.h"
#include "inspector.h"
#include "keys.h"
#include "options.h"
#include "pacing.h"
#include "render.h"
#include "shot_times.h"
#include "sound_queue.h"
#include "tones.h"

namespace gw::host {

class PageFrontEnd : public FrontEnd {
public:
    // nullptr, with the reason, for an option a page cannot honour.
    static std::unique_ptr<PageFrontEnd> open(const std::string& program, const Options& options,
                                              std::string& why);

    bool wants_frame(std::uint64_t t) override;
    void frame(const pc::Frame& f) override;
    void retrace(std::uint64_t t) override;
    void start(pc::Machine& m) override;
    void checkpoint(pc::Machine& m, const std::string& name, const std::string& library_state) override;
    bool finish(pc::Machine& m) override;

private:
    PageFrontEnd(const std::string& program, const Options& options);
    void take_input();
    void lay_out();
    void present();
    void sound(std::uint64_t t, double lead_ms);
    void shoot(const Screenshot& s);  // the canvas as it stands, for the time `s` asks
    void tones();
    void report(std::uint64_t t);
    bool inspector_key(const char* code, bool shift, bool ctrl, bool alt, bool repeat);
    void release_keys(const char* code);
    void hold(std::uint64_t t);
    void draw_panel();
    bool yield_due();

    std::string program_;
    Options options_;
    bool fast_;
    pc::Machine* machine_ = nullptr;
    Pacer pacer_;
    double last_yield_ms_ = 0;
    // Fast mode reads the wall clock at one retrace in clock_every_, so often that the
    // reads come about a millisecond apart; due_: this retrace yields.
    int clock_every_ = 1, since_clock_ = 0;
    double last_clock_ms_ = 0;
    bool due_ = false;

    // The picture: the last frame handed over, and whether the canvas shows it yet.
    std::vector<std::uint32_t> shown_;  // as the adapter handed it over
    std::vector<std::uint32_t> rgba_;   // as the canvas takes it
    int width_ = 0, height_ = 0;
    bool stale_ = false;
    bool text_ = false;  // the picture is a text screen
    int area_version_ = -1;
    // The pointer as last posted: when for, its buttons, whether they changed then.
    std::uint64_t pointer_at_ = 0;
    unsigned pointer_buttons_ = 0;
    bool pointer_changed_ = false, pointer_posted_ = false;

    ShotTimes shots_;  // still to take

    // The sound, and the speaker's changes as they are handed over.
    int rate_ = 0;
    std::unique_ptr<pc::SpeakerRenderer> renderer_;
    std::unique_ptr<SoundQueue> queue_;
    std::vector<std::int16_t> fresh_;
    ToneFollower tones_;
    bool quiet_ = false;  // what was last handed over ends in silence

    // The inspector's panel and the pause.
    std::unique_ptr<Inspector> inspector_;
    std::vector<std::uint32_t> panel_rgba_;
    bool panel_open_ = false, panel_dirty_ = false, paused_ = false, step_ = false;
    std::optional<CanvasPoint> hover_;
    HeldKeys keys_down_;  // what the PC was told is held
    double panel_drawn_ms_ = 0;

    int checkpoints_ = 0;
    double wall_start_ms_ = 0;
    std::uint64_t virtual_start_ = 0;
};

// The page's script learns that the run is over: it shows what the program printed.
void page_ended(int status);

}  // namespace gw::host
