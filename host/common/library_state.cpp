#include "library_state.h"

#include <sstream>

#include "glimwave.h"
#include "library_access.h"

namespace gw::host {

std::string library_state_json() {
    const TEXT_SETTINGS t = get_text_settings();
    std::ostringstream js;
    js << "{\"draw_page\": " << int(_draw_page) << ", \"video_error\": " << _video_error
       << ", \"transparency\": {\"on\": " << int(_trans_on) << ", \"color\": " << int(_transparent_color)
       << "}";
    js << ", \"text\": {\"alignment\": " << int(t.alignment) << ", \"justify\": " << int(t.justify)
       << ", \"direction\": " << int(t.direction) << ", \"bgcolor\": " << int(t.bgcolor)
       << ", \"fgcolor\": " << int(t.fgcolor) << ", \"xmagnify\": " << int(t.xmagnify)
       << ", \"ymagnify\": " << int(t.ymagnify) << "}, \"font\": {\"number\": "
       << int(gw::access::current_font_number()) << ", \"width\": " << text_width()
       << ", \"height\": " << text_height() << ", \"baseline\": " << text_baseline()
       << ", \"first\": " << text_start_char() << ", \"last\": " << text_end_char() << "}";
    js << ", \"mouse\": {\"present\": " << int(_mouse_present) << ", \"visible\": " << int(_mouse_visible)
       << ", \"x\": " << _mousex << ", \"y\": " << _mousey << ", \"buttons\": " << _button_check << "}";
    js << ", \"image_space\": {\"next\": " << _image_space_next << ", \"left\": " << image_space_left() << "}";
    js << "}";
    return js.str();
}

}  // namespace gw::host
