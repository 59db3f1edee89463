// The library's state as its public interface reports it (and the current font's
// number, which the interface only sets): the one reader of it, for the inspector and
// for the dumps. Plain reads, never a call that reaches the PC.
#pragma once

#include <string>

namespace gw::host {

struct LibraryView {
    bool known = false;  // false: a PC without the library's state to show
    int draw_page = 0;
    int video_error = 0;
    int transparency = 1;  // the public variables' own values: a program may write them
    int transparent_colour = 0;
    int fg = 15, bg = 0, justify = 0, alignment = 0, direction = 0, xmagnify = 1, ymagnify = 1;
    int font = 0, font_width = 8, font_height = 16, font_baseline = 3, font_first = 0, font_last = 127;
    unsigned image_space_next = 0xE100, image_space_left = 7932;
    int mouse_present = 0, mouse_visible = 0;
    int mouse_x = 0, mouse_y = 0;
    unsigned mouse_buttons = 0;
};

// The library's state now.
LibraryView read_library_view();

// `lib` as a JSON object: what a dump records beside the pages.
std::string library_state_json(const LibraryView& lib);
// The library's state now, as a JSON object.
inline std::string library_state_json() { return library_state_json(read_library_view()); }

}  // namespace gw::host
