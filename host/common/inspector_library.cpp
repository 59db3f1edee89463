// The library's state for the inspector, read through its public interface (and the
// current font's number, which the interface only sets): plain reads of its state,
// never a call that reaches the PC.
#include "inspector_model.h"

#include "glimwave.h"
#include "library_access.h"

namespace gw::host {

LibraryView read_library_view() {
    LibraryView v;
    v.known = true;
    v.draw_page = get_draw_page();
    v.video_error = _video_error;
    v.transparency = _trans_on != 0;
    v.transparent_colour = get_transparent_color();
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
    v.mouse_present = _mouse_present != 0;
    v.mouse_visible = is_mouse_visible() != 0;
    v.mouse_x = _mousex;
    v.mouse_y = _mousey;
    v.mouse_buttons = _button_check;
    return v;
}

}  // namespace gw::host
