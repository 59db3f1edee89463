// The window front end: the PC's frames in a resizable SDL window, the speaker through
// SDL audio, the keyboard into the BIOS buffer. The virtual clock is held to wall
// time: at each retrace the model sleeps until the wall clock has caught up, so a
// program that waits costs almost nothing, and frames appear at the adapter's own
// rate. Whatever the headless front end records (screenshots, sound, dumps, a video,
// a contact sheet), a window run records too, through the recorders it is given.
//
// Keys: F11 and Alt+Enter toggle full screen, F12 saves a screenshot of the picture
// (PROGRAM-shot-NNNN.png in the current folder, never overwriting one), F1 opens and
// closes the inspector (common/inspector.h) in a panel beside the picture; these stay
// with the window. While the panel is open, P pauses and resumes the PC and N steps it
// a frame (from a pause, or into one); with the panel closed they are the program's,
// as is every other key the PC knows, Shift+F1, Ctrl+F1 and Alt+F1 included.
//
// The panel: the window grows by its width (and to its height), and the picture keeps
// its place and scale beside it; closing it gives the room back. The pointer over the
// panel points at what it shows (a byte of a page, a DAC entry) and does not move the
// PC's mouse; a button pressed over it is not the PC's either. While the PC is paused
// its clock holds: no frame, no sound, no tick; the title says where it stands, and
// keys typed meanwhile wait for it.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio.h"
#include "frontend.h"
#include "inspector.h"
#include "keys.h"
#include "pacing.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
union SDL_Event;

namespace gw::host {

class WindowFrontEnd : public FrontEnd {
public:
    struct Settings {
        std::string program = "glimwave";  // names the window and the screenshots
        int scale = 3;                     // the window opens at 320 x 240 times this
        bool fullscreen = false;
        bool sound = true;
    };

    // Opens the window; nullptr, with the reason in `why`, when there is no display
    // (neither DISPLAY nor WAYLAND_DISPLAY is set and SDL_VIDEODRIVER names no other
    // driver, or SDL cannot open one).
    static std::unique_ptr<WindowFrontEnd> open(const Settings& settings, FrontEnd& recorders,
                                                std::string& why);
    ~WindowFrontEnd() override;

    bool wants_frame(std::uint64_t) override { return true; }
    void frame(const pc::Frame& f) override;
    void retrace(std::uint64_t time_ns) override;
    void start(pc::Machine& m) override;
    void checkpoint(pc::Machine& m, const std::string& name, const std::string& library_state) override;
    bool finish(pc::Machine& m) override;  // the recorders finish, then the window closes

    // What closing the window does: the start-up ends the run there (the program has
    // no way to learn of it). Without one, closed() turns true.
    void on_close(std::function<void()> action) { on_close_ = std::move(action); }
    bool closed() const { return closed_; }

    // The pointer over the picture: x and y from 0 (left, top) to 1 (right, bottom),
    // and the buttons held (1 left, 2 right, 4 middle). For the mouse driver. The
    // buttons are those each window event carries, and at most one change of them
    // reaches the sink at each retrace: a click whose press and release come between
    // two retraces gives a press at one and the release at the next, so the PC sees
    // them at moments a frame apart. Keys keep their place among them.
    void set_pointer_sink(std::function<void(double x, double y, unsigned buttons)> sink) {
        pointer_sink_ = std::move(sink);
    }

    // The parts of a retrace, apart: for benchmarks, and for runs not held to wall time.
    void handle_events();
    void present();
    void set_paced(bool on) { paced_ = on; }
    // The inspector's panel and the pause, as F1, P and N work them.
    void set_panel(bool open);
    bool panel_open() const { return panel_open_; }
    bool paused() const { return paused_; }
    void draw_panel();  // the panel as the PC stands now, onto its texture
    bool fullscreen() const;
    std::string driver() const;  // SDL's video driver and renderer, e.g. "x11, opengl"
    PictureRect picture() const;  // in output pixels
    SdlSpeaker& speaker() { return speaker_; }
    // Saves the picture at the size it is shown; the path, or "" (said on standard
    // error) when it cannot be written.
    std::string save_screenshot();

private:
    WindowFrontEnd(const Settings& settings, FrontEnd& recorders);
    void handle(const SDL_Event& e);
    void close_requested();
    void shut_down();
    void toggle_fullscreen();
    void report_pointer(int x, int y, unsigned buttons);
    void deliver_input();
    void pointer(int x, int y, unsigned buttons);
    void pointer_event(int x, int y);
    void key(const SDL_Event& e);
    void hold(std::uint64_t time_ns);
    void show_title();
    int panel_scale() const;      // output pixels per panel pixel
    int panel_width_out() const;  // in output pixels, 0 while closed
    int area_width_window() const;  // the picture's part of the window, in its coordinates

    Settings settings_;
    FrontEnd& recorders_;
    pc::Machine* machine_ = nullptr;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    int texture_w_ = 0, texture_h_ = 0;
    std::vector<std::uint32_t> last_;  // the frame shown, for screenshots
    int last_w_ = 0, last_h_ = 0;
    Pacer pacer_;
    bool paced_ = true;
    SdlSpeaker speaker_;
    std::function<void()> on_close_;
    std::function<void(double, double, unsigned)> pointer_sink_;
    // The pointer and the keys, in the order the window had them, until given to the PC.
    struct Input {
        int x = 0, y = 0;       // the pointer in the window's coordinates
        unsigned buttons = 0;   // 1 left, 2 right, 4 middle
        bool is_key = false;    // a key instead:
        std::uint16_t key = 0;  // as the BIOS gives it (0: none),
        std::uint8_t scan = 0;  // the make code of the key going down,
        bool up = false;        // or coming up
    };
    HeldKeys keys_down_;  // what the PC was told is held
    std::deque<Input> input_queue_;  // oldest first
    unsigned held_ = 0;              // the buttons as the latest window event left them
    unsigned delivered_ = 0;         // the buttons the sink was last given
    // The inspector.
    std::unique_ptr<Inspector> inspector_;
    SDL_Texture* panel_texture_ = nullptr;
    bool panel_open_ = false;
    bool panel_dirty_ = false;
    std::optional<CanvasPoint> hover_;  // the pointer over the panel
    unsigned panel_buttons_ = 0;        // buttons pressed over the panel: not the PC's
    unsigned pc_buttons_ = 0;           // the buttons last reported for the PC
    int before_w_ = 0, before_h_ = 0;   // the window before the panel grew it
    int grown_w_ = 0, grown_h_ = 0;
    std::pair<int, int> moved_from_{0, 0};  // where the window was, if growing moved it
    bool moved_ = false;
    bool paused_ = false, step_ = false;
    std::uint64_t held_at_ = 0;
    bool closed_ = false;
    bool stale_ = true;  // the window does not show the latest picture yet
    bool shut_ = false;
    int next_shot_ = 1;
};

}  // namespace gw::host
