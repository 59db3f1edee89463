#include "window.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <thread>

#include "inspector.h"
#include "keys.h"
#include "messages.h"
#include "output_file.h"
#include "picture.h"
#include "png_file.h"
#include "sdl_library.h"

namespace gw::host {

namespace {

bool set(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

// The PC's bit for an SDL mouse button (1 left, 2 right, 4 middle); 0 for the others.
unsigned button_bit(int sdl_button) {
    switch (sdl_button) {
        case SDL_BUTTON_LEFT: return 1;
        case SDL_BUTTON_RIGHT: return 2;
        case SDL_BUTTON_MIDDLE: return 4;
        default: return 0;
    }
}

unsigned button_bits(Uint32 sdl_state) {
    return (sdl_state & SDL_BUTTON_LMASK ? 1u : 0u) | (sdl_state & SDL_BUTTON_RMASK ? 2u : 0u) |
           (sdl_state & SDL_BUTTON_MMASK ? 4u : 0u);
}

}  // namespace

WindowFrontEnd::WindowFrontEnd(const Settings& settings, FrontEnd& recorders)
    : settings_(settings), recorders_(recorders) {}

std::unique_ptr<WindowFrontEnd> WindowFrontEnd::open(const Settings& settings, FrontEnd& recorders,
                                                     std::string& why) {
    if (!set("DISPLAY") && !set("WAYLAND_DISPLAY") && !set("SDL_VIDEODRIVER")) {
        why = "no display (DISPLAY and WAYLAND_DISPLAY are not set)";
        return nullptr;
    }
    if (!load_sdl(why)) return nullptr;
    sdl().SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    sdl().SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    if (sdl().InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        why = std::string("no display (") + sdl().GetError() + ")";
        sdl().Quit();  // SDL's handlers for Ctrl+C go too: the headless run keeps the usual ones
        return nullptr;
    }
    std::unique_ptr<WindowFrontEnd> w(new WindowFrontEnd(settings, recorders));
    const int scale = std::max(1, settings.scale);
    const std::string title = settings.program + " - GLIMWAVE";
    Uint32 flags = SDL_WINDOW_RESIZABLE;
    if (settings.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    w->window_ = sdl().CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 320 * scale,
                                  240 * scale, flags);
    if (w->window_) {
        // The model keeps its own time: presenting must not wait for the monitor's.
        w->renderer_ = sdl().CreateRenderer(w->window_, -1, SDL_RENDERER_ACCELERATED);
        if (!w->renderer_) w->renderer_ = sdl().CreateRenderer(w->window_, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!w->window_ || !w->renderer_) {
        why = std::string("cannot open a window (") + sdl().GetError() + ")";
        return nullptr;  // the destructor closes what was opened
    }
    sdl().SetWindowMinimumSize(w->window_, 160, 120);
    if (settings.sound) {
        std::string no_sound;
        if (!w->speaker_.open(no_sound)) say("no sound device (" + no_sound + "); the run is silent");
    }
    return w;
}

WindowFrontEnd::~WindowFrontEnd() { shut_down(); }

void WindowFrontEnd::shut_down() {
    if (shut_) return;
    shut_ = true;
    speaker_.close();
    if (panel_texture_) sdl().DestroyTexture(panel_texture_);
    panel_texture_ = nullptr;
    if (texture_) sdl().DestroyTexture(texture_);
    if (renderer_) sdl().DestroyRenderer(renderer_);
    if (window_) sdl().DestroyWindow(window_);
    texture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
    sdl().Quit();
}

void WindowFrontEnd::start(pc::Machine& m) {
    machine_ = &m;
    recorders_.start(m);
    pacer_.anchor(m.now(), Pacer::Clock::now());
    speaker_.start(m.speaker());
    present();
}

void WindowFrontEnd::checkpoint(pc::Machine& m, const std::string& name, const std::string& library_state) {
    recorders_.checkpoint(m, name, library_state);
}

bool WindowFrontEnd::finish(pc::Machine& m) {
    const bool ok = recorders_.finish(m);
    machine_ = nullptr;
    shut_down();
    return ok;
}

void WindowFrontEnd::frame(const pc::Frame& f) {
    if (shut_) return;
    if (recorders_.wants_frame(f.time_ns)) recorders_.frame(f);
    const std::size_t n = std::size_t(f.width) * f.height;
    // A program that waits shows the same picture frame after frame: putting it on the
    // screen again would cost the host more than everything else in the pause.
    if (f.width == last_w_ && f.height == last_h_ && last_.size() == n &&
        std::memcmp(last_.data(), f.pixels, n * 4) == 0)
        return;
    last_.assign(f.pixels, f.pixels + n);
    last_w_ = f.width;
    last_h_ = f.height;
    if (!texture_ || texture_w_ != f.width || texture_h_ != f.height) {
        if (texture_) sdl().DestroyTexture(texture_);
        texture_ = sdl().CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, f.width,
                                     f.height);
        texture_w_ = f.width;
        texture_h_ = f.height;
    }
    if (texture_) sdl().UpdateTexture(texture_, nullptr, f.pixels, f.width * 4);
    stale_ = true;
}

void WindowFrontEnd::retrace(std::uint64_t time_ns) {
    if (shut_) return;
    recorders_.retrace(time_ns);
    handle_events();
    if (paused_ && !shut_) hold(time_ns);
    if (shut_) return;
    if (paced_) {
        if (auto when = pacer_.due(time_ns, Pacer::Clock::now())) std::this_thread::sleep_until(*when);
    }
    if (panel_open_) draw_panel();
    if (stale_) present();
    speaker_.update(time_ns);
}

// The PC stands still at this retrace until it is resumed or stepped a frame (or the
// window closes): the clock holds, and the window goes on answering.
void WindowFrontEnd::hold(std::uint64_t time_ns) {
    step_ = false;
    held_at_ = time_ns;
    show_title();
    draw_panel();
    present();
    while (paused_ && !step_ && !shut_) {
        SDL_Event e;
        if (sdl().WaitEventTimeout(&e, 100)) {
            handle(e);
            while (!shut_ && sdl().PollEvent(&e)) handle(e);
        }
        if (shut_) return;
        if (panel_dirty_) draw_panel();
        if (stale_) present();
    }
    if (!paused_) show_title();
    // Wall time went by that the PC did not: it goes on from here at its pace.
    pacer_.anchor(time_ns, Pacer::Clock::now());
}

void WindowFrontEnd::show_title() {
    std::string title = settings_.program + " - GLIMWAVE";
    if (paused_ && machine_) {
        char at[96];
        std::snprintf(at, sizeof at, " - paused at %.6f s, frame %llu", held_at_ / 1e9,
                      static_cast<unsigned long long>(machine_->vga().frames_handed()));
        title += at;
    }
    if (window_) sdl().SetWindowTitle(window_, title.c_str());
}

int WindowFrontEnd::panel_scale() const {
    int ww = 0, wh = 0, ow = 0, oh = 0;
    sdl().GetWindowSize(window_, &ww, &wh);
    sdl().GetRendererOutputSize(renderer_, &ow, &oh);
    return ww > 0 ? std::max(1, ow / ww) : 1;
}

int WindowFrontEnd::panel_width_out() const { return panel_open_ ? Inspector::kWidth * panel_scale() : 0; }

// The panel takes its width in the window's coordinates (on a high-density screen, its
// output pixels are that many times more).
int WindowFrontEnd::area_width_window() const {
    int ww = 0, wh = 0;
    sdl().GetWindowSize(window_, &ww, &wh);
    return panel_open_ ? std::max(0, ww - Inspector::kWidth) : ww;
}

void WindowFrontEnd::draw_panel() {
    panel_dirty_ = false;
    if (!panel_open_ || !machine_ || !renderer_) return;
    if (!inspector_) inspector_ = std::make_unique<Inspector>();
    if (!panel_texture_)
        panel_texture_ = sdl().CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                           Inspector::kWidth, Inspector::kHeight);
    inspector_->draw(*machine_, read_library_view(), hover_);
    if (panel_texture_)
        sdl().UpdateTexture(panel_texture_, nullptr, inspector_->canvas().data(), Inspector::kWidth * 4);
    stale_ = true;
}

void WindowFrontEnd::set_panel(bool open) {
    if (open == panel_open_ || !window_) return;
    const bool windowed = !fullscreen();
    int w = 0, h = 0;
    sdl().GetWindowSize(window_, &w, &h);
    if (open) {
        panel_open_ = true;
        moved_ = false;
        if (windowed) {
            before_w_ = w;
            before_h_ = h;
            // Room for the panel beside the picture, as far as the screen has it.
            int gw = w + Inspector::kWidth, gh = std::max(h, Inspector::kHeight);
            SDL_Rect usable{};
            const int display = sdl().GetWindowDisplayIndex(window_);
            if (display >= 0 && sdl().GetDisplayUsableBounds(display, &usable) == 0 && usable.w > 0) {
                gw = std::min(gw, usable.w);
                gh = std::min(gh, usable.h);
                int x = 0, y = 0;
                sdl().GetWindowPosition(window_, &x, &y);
                const int nx = std::max(usable.x, std::min(x, usable.x + usable.w - gw));
                const int ny = std::max(usable.y, std::min(y, usable.y + usable.h - gh));
                moved_from_ = {x, y};
                moved_ = nx != x || ny != y;
                if (moved_) sdl().SetWindowPosition(window_, nx, ny);
            }
            sdl().SetWindowSize(window_, gw, gh);
            grown_w_ = gw;
            grown_h_ = gh;
        }
        draw_panel();
    } else {
        panel_open_ = false;
        paused_ = step_ = false;  // a closed panel leaves no pause behind
        hover_.reset();
        show_title();
        if (windowed) {
            if (w == grown_w_ && h == grown_h_) {
                sdl().SetWindowSize(window_, before_w_, before_h_);
                if (moved_) sdl().SetWindowPosition(window_, moved_from_.first, moved_from_.second);
            } else {
                sdl().SetWindowSize(window_, std::max(160, w - Inspector::kWidth), h);
            }
            moved_ = false;
        }
    }
    stale_ = true;
}

PictureRect WindowFrontEnd::picture() const {
    int w = 0, h = 0;
    if (renderer_) sdl().GetRendererOutputSize(renderer_, &w, &h);
    return picture_rect(std::max(0, w - panel_width_out()), h);
}

void WindowFrontEnd::present() {
    if (!renderer_) return;
    int ow = 0, h = 0;
    sdl().GetRendererOutputSize(renderer_, &ow, &h);
    // The picture in its part of the window; the panel, when open, at the right.
    const int panel = panel_width_out();
    const int w = std::max(0, ow - panel);
    if (panel > 0) {
        const int scale = panel_scale();
        const SDL_Rect dst{w, 0, panel, Inspector::kHeight * scale};
        sdl().SetRenderDrawColor(renderer_, 0x14, 0x16, 0x1B, 255);
        const SDL_Rect below{w, dst.h, panel, h - dst.h};
        if (below.h > 0) sdl().RenderFillRect(renderer_, &below);
        if (panel_texture_) sdl().RenderCopy(renderer_, panel_texture_, nullptr, &dst);
    }
    const PictureRect r = picture_rect(w, h);
    sdl().SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    if (!texture_) {
        const SDL_Rect all{0, 0, w, h};
        sdl().RenderFillRect(renderer_, &all);
    } else {
        // Black bars where the picture leaves room; the picture covers the rest.
        const SDL_Rect bars[4] = {{0, 0, w, r.y}, {0, r.y + r.h, w, h - r.y - r.h}, {0, r.y, r.x, r.h},
                                  {r.x + r.w, r.y, w - r.x - r.w, r.h}};
        for (const SDL_Rect& b : bars)
            if (b.w > 0 && b.h > 0) sdl().RenderFillRect(renderer_, &b);
        const SDL_Rect dst{r.x, r.y, r.w, r.h};
        sdl().RenderCopy(renderer_, texture_, nullptr, &dst);
    }
    sdl().RenderPresent(renderer_);
    stale_ = false;
}

void WindowFrontEnd::handle_events() {
    if (shut_) return;
    SDL_Event e;
    while (sdl().PollEvent(&e)) handle(e);
    deliver_input();
}

void WindowFrontEnd::handle(const SDL_Event& e) {
    switch (e.type) {
        case SDL_QUIT: close_requested(); break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) close_requested();
            else if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                stale_ = true;
            else if (e.window.event == SDL_WINDOWEVENT_LEAVE && hover_) {
                hover_.reset();
                panel_dirty_ = true;
            }
            break;
        case SDL_KEYDOWN: key(e); break;
        case SDL_KEYUP:
            // SDL tells every key held as coming up when the window loses the keyboard.
            if (const std::uint8_t scan = keys_down_.release(e.key.keysym.scancode))
                input_queue_.push_back({0, 0, 0, true, 0, scan, true});
            break;
        // Each event's own buttons: asking SDL for them now would give the state after
        // every event pumped, and lose a click whose press and release came together.
        case SDL_MOUSEMOTION:
            held_ = button_bits(e.motion.state);
            panel_buttons_ &= held_;
            pointer_event(e.motion.x, e.motion.y);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (const unsigned bit = button_bit(e.button.button)) {
                const bool down = e.button.state == SDL_PRESSED;
                held_ = down ? held_ | bit : held_ & ~bit;
                if (down && panel_open_ && e.button.x >= area_width_window()) panel_buttons_ |= bit;
                if (!down) panel_buttons_ &= ~bit;
                pointer_event(e.button.x, e.button.y);
            }
            break;
        default: break;
    }
}

void WindowFrontEnd::key(const SDL_Event& e) {
    const SDL_Scancode k = e.key.keysym.scancode;
    const std::uint16_t mod = e.key.keysym.mod;
    const bool alt = mod & KMOD_ALT, held = mod & (KMOD_SHIFT | KMOD_CTRL | KMOD_ALT | KMOD_GUI);
    if (k == SDL_SCANCODE_F11 || (alt && (k == SDL_SCANCODE_RETURN || k == SDL_SCANCODE_KP_ENTER))) {
        if (!e.key.repeat) toggle_fullscreen();
    } else if (k == SDL_SCANCODE_F12) {
        if (!e.key.repeat) save_screenshot();
    } else if (k == SDL_SCANCODE_F1 && !held) {
        if (!e.key.repeat) set_panel(!panel_open_);
    } else if (panel_open_ && k == SDL_SCANCODE_P && !(mod & (KMOD_CTRL | KMOD_ALT | KMOD_GUI))) {
        if (!e.key.repeat) {
            paused_ = !paused_;
            step_ = false;
        }
    } else if (panel_open_ && k == SDL_SCANCODE_N && !(mod & (KMOD_CTRL | KMOD_ALT | KMOD_GUI))) {
        // Held down, it steps at the key's repeat rate.
        if (paused_) step_ = true;
        paused_ = true;
    } else if (machine_) {
        const std::uint16_t word = bios_key(k, mod).value_or(0);
        if (const std::uint8_t scan = keys_down_.press(k)) input_queue_.push_back({0, 0, 0, true, word, scan});
    }
}

// The pointer moved or a button changed at (x, y) of the window: over the panel it
// points at what the panel shows; the PC has it unless it is over the panel with no
// button of the PC's held.
void WindowFrontEnd::pointer_event(int x, int y) {
    const bool over_panel = panel_open_ && x >= area_width_window();
    if (panel_open_) {
        std::optional<CanvasPoint> at;
        if (over_panel) at = CanvasPoint{x - area_width_window(), y};
        if (at.has_value() != hover_.has_value() || (at && (at->x != hover_->x || at->y != hover_->y))) {
            hover_ = at;
            panel_dirty_ = true;
        }
    }
    const unsigned buttons = held_ & ~panel_buttons_;
    if (over_panel && buttons == 0 && pc_buttons_ == 0) return;
    pc_buttons_ = buttons;
    report_pointer(x, y, buttons);
}

void WindowFrontEnd::close_requested() {
    if (closed_) return;
    closed_ = true;
    if (on_close_) on_close_();
}

bool WindowFrontEnd::fullscreen() const {
    return window_ && (sdl().GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
}

std::string WindowFrontEnd::driver() const {
    std::string s = sdl().GetCurrentVideoDriver() ? sdl().GetCurrentVideoDriver() : "none";
    SDL_RendererInfo info{};
    if (renderer_ && sdl().GetRendererInfo(renderer_, &info) == 0) s += std::string(", ") + info.name;
    return s;
}

void WindowFrontEnd::toggle_fullscreen() {
    sdl().SetWindowFullscreen(window_, fullscreen() ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    stale_ = true;
}

void WindowFrontEnd::report_pointer(int x, int y, unsigned buttons) {
    if (!pointer_sink_) return;
    // While the PC is paused only the latest place of the pointer matters.
    if (paused_ && !input_queue_.empty() && !input_queue_.back().is_key && input_queue_.back().buttons == buttons)
        input_queue_.back() = {x, y, buttons};
    else
        input_queue_.push_back({x, y, buttons});
}

// What the window had, in order, up to the second change of the buttons: that one and
// what came after it wait for the next retrace, a moment of its own.
void WindowFrontEnd::deliver_input() {
    bool changed = false;
    while (!input_queue_.empty()) {
        const Input in = input_queue_.front();
        if (in.is_key) {
            if (machine_ && in.up) machine_->post_key_release(machine_->now(), in.scan);
            else if (machine_) machine_->post_key_press(machine_->now(), in.scan, in.key);
        } else {
            if (in.buttons != delivered_) {
                if (changed) break;
                changed = true;
            }
            delivered_ = in.buttons;
            pointer(in.x, in.y, in.buttons);
        }
        input_queue_.pop_front();
    }
}

void WindowFrontEnd::pointer(int x, int y, unsigned buttons) {
    if (!pointer_sink_) return;
    int ww = 0, wh = 0, ow = 0, oh = 0;
    sdl().GetWindowSize(window_, &ww, &wh);
    sdl().GetRendererOutputSize(renderer_, &ow, &oh);
    // The picture's part of the window: all of it, or what the panel leaves.
    const PictureFraction at =
        picture_fraction(x, y, area_width_window(), wh, std::max(0, ow - panel_width_out()), oh);
    pointer_sink_(at.x, at.y, buttons);
}

std::string WindowFrontEnd::save_screenshot() {
    const PictureRect r = picture();
    if (r.w <= 0 || r.h <= 0) return "";
    std::vector<std::uint32_t> px(std::size_t(r.w) * r.h);
    scale_nearest(last_.empty() ? nullptr : last_.data(), last_w_, last_h_, px.data(), r.w, r.h);
    // Reserve a name no file has: never overwrite one.
    std::string path;
    for (int tries = 0; tries < 100000 && path.empty(); ++tries, ++next_shot_) {
        char name[64];
        std::snprintf(name, sizeof name, "-shot-%04d.png", next_shot_);
        const std::string candidate = settings_.program + name;
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            ::close(fd);
            path = candidate;
        } else if (errno != EEXIST) {
            say("screenshot: cannot write " + candidate + ": " + std::strerror(errno));
            return "";
        }
    }
    if (path.empty()) {
        say("screenshot: no free file name");
        return "";
    }
    // Written whole over the name just reserved, or not at all.
    std::string error;
    if (!write_output(
            path, [&](const std::string& file, std::string& why) { return write_png_rgb(file, r.w, r.h, px.data(), why); },
            error)) {
        ::unlink(path.c_str());
        say("screenshot: " + error);
        return "";
    }
    std::error_code ec;
    const auto full = std::filesystem::absolute(path, ec);
    say("screenshot: " + (ec ? path : full.string()));
    return path;
}

}  // namespace gw::host
