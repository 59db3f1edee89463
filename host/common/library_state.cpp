/*
 * Copies the library's public variables and the answers of its query functions into a LibraryView,
 * and formats such a view as JSON. The two halves meet only in that struct: the formatter works
 * from the view it is handed and reads nothing from the library.
 */
#include "library_state.h"

#include <sstream>

#include "glimwave.h"
#include "library_access.h"

namespace gw::host {

LibraryView read_library_view() {
    LibraryView v;
    // The struct starts with false here, so a view that was never filled in stays distinguishable
    // from a real reading.
    v.known = true;
    v.draw_page = _draw_page;
    v.video_error = _video_error;
    v.transparency = _trans_on;
    v.transparent_colour = _transparent_color;
    // Taken once, so the text fields below all come from the same call.
    const TEXT_SETTINGS t = get_text_settings();
    v.fg = t.fgcolor;
    v.bg = t.bgcolor;
    v.justify = t.justify;
    v.alignment = t.alignment;
    v.direction = t.direction;
    v.xmagnify = t.xmagnify;
    v.ymagnify = t.ymagnify;
    v.font = gw::access::current_font_number();
    v.font_width = text_width();
    v.font_height = text_height();
    v.font_baseline = text_baseline();
    v.font_first = text_start_char();
    v.font_last = text_end_char();
    v.image_space_next = _image_space_next;
    v.image_space_left = image_space_left();
    v.mouse_present = _mouse_present;
    v.mouse_visible = _mouse_visible;
    v.mouse_x = _mousex;
    v.mouse_y = _mousey;
    v.mouse_buttons = _button_check;
    return v;
}

// Only numbers are written, so nothing needs quoting or escaping; `known` is left out, and an
// unfilled view prints its defaults.
std::string library_state_json(const LibraryView& v) {
    std::ostringstream js;
    js << "{\"draw_page\": " << v.draw_page << ", \"video_error\": " << v.video_error
       << ", \"transparency\": {\"on\": " << v.transparency << ", \"color\": " << v.transparent_colour << "}";
    // Each piece from here on brings its own leading comma, so the draw_page piece must stay
    // first.
    js << ", \"text\": {\"alignment\": " << v.alignment << ", \"justify\": " << v.justify
       << ", \"direction\": " << v.direction << ", \"bgcolor\": " << v.bg << ", \"fgcolor\": " << v.fg
       << ", \"xmagnify\": " << v.xmagnify << ", \"ymagnify\": " << v.ymagnify << "}, \"font\": {\"number\": "
       << v.font << ", \"width\": " << v.font_width << ", \"height\": " << v.font_height
       << ", \"baseline\": " << v.font_baseline << ", \"first\": " << v.font_first << ", \"last\": " << v.font_last
       << "}";
    js << ", \"mouse\": {\"present\": " << v.mouse_present << ", \"visible\": " << v.mouse_visible
       << ", \"x\": " << v.mouse_x << ", \"y\": " << v.mouse_y << ", \"buttons\": " << v.mouse_buttons << "}";
    // Streamed in decimal: a next of 0xE100 appears as 57600.
    js << ", \"image_space\": {\"next\": " << v.image_space_next << ", \"left\": " << v.image_space_left << "}";
    js << "}";
    return js.str();
}

}  // namespace gw::host
