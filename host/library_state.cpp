#include "library_state.h"

#include <sstream>

#include "glimwave.h"

namespace gw::host {

std::string library_state_json() {
    std::ostringstream js;
    js << "{\"draw_page\": " << int(_draw_page) << ", \"video_error\": " << _video_error
       << ", \"transparency\": {\"on\": " << int(_trans_on) << ", \"color\": " << int(_transparent_color)
       << "}";
    js << ", \"mouse\": {\"present\": " << int(_mouse_present) << ", \"visible\": " << int(_mouse_visible)
       << ", \"x\": " << _mousex << ", \"y\": " << _mousey << ", \"buttons\": " << _button_check << "}";
    js << ", \"image_space\": {\"next\": " << _image_space_next << ", \"left\": " << image_space_left() << "}";
    js << "}";
    return js.str();
}

}  // namespace gw::host
