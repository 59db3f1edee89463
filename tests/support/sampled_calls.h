/* Every public call of the library through a table, so that a test can look at the PC
 * after each call a program makes. Included ahead of a program's own code (in C with
 * -include, in C++ after the other headers), it turns the program's call `line(...)`
 * into `gw_sampled.line(...)`; the test fills the table with functions that make the
 * call and then take their look (oracle_test.cpp, for the demonstration and for its
 * own scripts). A name used without a call after it is left as it is.
 *
 * The start-up's functions (gw_checkpoint, gw_key_waiting, ...) are not here: they are
 * not the library's.
 */
#ifndef GW_SAMPLED_CALLS_H
#define GW_SAMPLED_CALLS_H

#include "glimwave.h"

/* The library's public calls, as include/glimwave.h declares them. */
#define GW_SAMPLED_CALLS(X)                                                                              \
    X(video_mode) X(text_mode) X(set_draw_page) X(get_draw_page) X(show_page) X(cls) X(getmaxx)         \
    X(getmaxy) X(is_valid_coord) X(set_palette) X(get_palette) X(set_palette_element)                   \
    X(get_palette_element) X(point) X(getcolor) X(set_transparent_color) X(get_transparent_color)       \
    X(transparent_on) X(transparent_off) X(copy_page) X(line) X(rectangle) X(circle) X(paint)           \
    X(set_current_font) X(text_width) X(text_height) X(text_baseline) X(text_start_char)                \
    X(text_end_char) X(set_text_color) X(set_text_fgcolor) X(set_text_bgcolor) X(set_text_alignment)   \
    X(set_text_justify) X(set_text_direction) X(set_text_magnify) X(get_text_settings) X(print_text)    \
    X(text_char) X(shadow_text) X(load_font) X(free_font) X(is_font_loaded) X(get_block) X(put_block)   \
    X(copy_block) X(move_block) X(block_size) X(save_block) X(load_block) X(get_image) X(put_image)     \
    X(erase_image) X(free_image) X(free_image_space) X(free_expanded_image_space) X(image_space_left)   \
    X(image_size) X(save_screen) X(load_screen) X(save_pcx_screen) X(load_pcx_screen) X(init_mouse)    \
    X(reset_mouse) X(set_mouse_pos) X(is_mouse_press) X(is_mouse_release) X(get_mouse_press)           \
    X(get_mouse_release) X(get_left_press) X(get_left_release) X(get_right_press)                      \
    X(get_right_release) X(get_middle_press) X(get_middle_release) X(is_mouse_click)                   \
    X(is_mouse_dclick) X(get_mouse_click) X(get_mouse_dclick) X(adjust_mouse_click)                    \
    X(set_mouse_cursor) X(default_mouse_cursor) X(show_mouse) X(hide_mouse) X(is_mouse_visible)        \
    X(get_mouse_coord) X(set_mouse_page) X(get_clock) X(delay_ticks) X(delay_seconds) X(sound_on)      \
    X(sound_off) X(play_sound)

#ifdef __cplusplus
extern "C" {
#endif

/* Taking the type from the declared function itself keeps each field's return type and parameters
   equal to the header's, with no second copy of the signatures to maintain. X(cls) becomes
   `__typeof__(&cls) cls;`, a pointer to a function of cls's own type. __typeof__ is a GNU
   extension that works in C as well as in C++, which plain decltype does not. */
#define GW_SAMPLED_FIELD(name) __typeof__(&name) name;
/* One function pointer for each name in the list, in list order, so an initialiser without field
   names must follow that order. A field its initialiser leaves out is null, and the program's
   first call through it would jump to address zero. */
struct gw_sampled_calls {
    /* No semicolon follows because each expansion ends with its own. */
    GW_SAMPLED_CALLS(GW_SAMPLED_FIELD)
};
#undef GW_SAMPLED_FIELD

/* Declared here and defined once by the test that links with the program. Being const, it gets its
   functions in its initialiser and not by later assignment. A C++ definition must see this
   declaration first: a const object at namespace scope is otherwise private to its file, and the
   program would not link. */
extern const struct gw_sampled_calls gw_sampled;

#ifdef __cplusplus
}
#endif

/* One line a call, in the order of the list. */
#define video_mode(...) gw_sampled.video_mode(__VA_ARGS__)
/* These defines must come after the include of glimwave.h, or its declarations would be rewritten
   as calls. Inside its own expansion a macro's name is not expanded again, so the field name after
   the dot stays as written. A table function compiled with these macros must write `(text_mode)()`
   to reach the library; a plain `text_mode()` would go back through the table and call itself
   without end. */
#define text_mode(...) gw_sampled.text_mode(__VA_ARGS__)
/* Calls in the arguments are redirected too: `set_draw_page(get_draw_page())` goes through the
   table twice, the inner call first. */
#define set_draw_page(...) gw_sampled.set_draw_page(__VA_ARGS__)
#define get_draw_page(...) gw_sampled.get_draw_page(__VA_ARGS__)
#define show_page(...) gw_sampled.show_page(__VA_ARGS__)
#define cls(...) gw_sampled.cls(__VA_ARGS__)
/* Empty parentheses are fine: `getmaxx()` leaves __VA_ARGS__ empty and gives
   `gw_sampled.getmaxx()`. */
#define getmaxx(...) gw_sampled.getmaxx(__VA_ARGS__)
#define getmaxy(...) gw_sampled.getmaxy(__VA_ARGS__)
#define is_valid_coord(...) gw_sampled.is_valid_coord(__VA_ARGS__)
#define set_palette(...) gw_sampled.set_palette(__VA_ARGS__)
#define get_palette(...) gw_sampled.get_palette(__VA_ARGS__)
#define set_palette_element(...) gw_sampled.set_palette_element(__VA_ARGS__)
#define get_palette_element(...) gw_sampled.get_palette_element(__VA_ARGS__)
/* The macro accepts any number of arguments and passes them on once each, so side effects in them
   happen once. The compiler still checks their count and types, against the field's type. */
#define point(...) gw_sampled.point(__VA_ARGS__)
#define getcolor(...) gw_sampled.getcolor(__VA_ARGS__)
#define set_transparent_color(...) gw_sampled.set_transparent_color(__VA_ARGS__)
#define get_transparent_color(...) gw_sampled.get_transparent_color(__VA_ARGS__)
#define transparent_on(...) gw_sampled.transparent_on(__VA_ARGS__)
#define transparent_off(...) gw_sampled.transparent_off(__VA_ARGS__)
#define copy_page(...) gw_sampled.copy_page(__VA_ARGS__)
/* The preprocessor knows no scopes, so a method call `obj.line(...)` would turn into
   `obj.gw_sampled.line(...)` and fail to compile. Short common names like this one are why C++
   code includes its other headers first. A designated initialiser `.line = f` is untouched, as no
   parenthesis follows the name. */
#define line(...) gw_sampled.line(__VA_ARGS__)
#define rectangle(...) gw_sampled.rectangle(__VA_ARGS__)
#define circle(...) gw_sampled.circle(__VA_ARGS__)
#define paint(...) gw_sampled.paint(__VA_ARGS__)
#define set_current_font(...) gw_sampled.set_current_font(__VA_ARGS__)
#define text_width(...) gw_sampled.text_width(__VA_ARGS__)
#define text_height(...) gw_sampled.text_height(__VA_ARGS__)
#define text_baseline(...) gw_sampled.text_baseline(__VA_ARGS__)
#define text_start_char(...) gw_sampled.text_start_char(__VA_ARGS__)
#define text_end_char(...) gw_sampled.text_end_char(__VA_ARGS__)
#define set_text_color(...) gw_sampled.set_text_color(__VA_ARGS__)
#define set_text_fgcolor(...) gw_sampled.set_text_fgcolor(__VA_ARGS__)
#define set_text_bgcolor(...) gw_sampled.set_text_bgcolor(__VA_ARGS__)
#define set_text_alignment(...) gw_sampled.set_text_alignment(__VA_ARGS__)
#define set_text_justify(...) gw_sampled.set_text_justify(__VA_ARGS__)
#define set_text_direction(...) gw_sampled.set_text_direction(__VA_ARGS__)
#define set_text_magnify(...) gw_sampled.set_text_magnify(__VA_ARGS__)
#define get_text_settings(...) gw_sampled.get_text_settings(__VA_ARGS__)
#define print_text(...) gw_sampled.print_text(__VA_ARGS__)
#define text_char(...) gw_sampled.text_char(__VA_ARGS__)
#define shadow_text(...) gw_sampled.shadow_text(__VA_ARGS__)
#define load_font(...) gw_sampled.load_font(__VA_ARGS__)
/* A program that stores `free_font` as a pointer, for a callback say, gets the library's own
   function, and calls made through that pointer pass the table by. */
#define free_font(...) gw_sampled.free_font(__VA_ARGS__)
#define is_font_loaded(...) gw_sampled.is_font_loaded(__VA_ARGS__)
#define get_block(...) gw_sampled.get_block(__VA_ARGS__)
#define put_block(...) gw_sampled.put_block(__VA_ARGS__)
#define copy_block(...) gw_sampled.copy_block(__VA_ARGS__)
#define move_block(...) gw_sampled.move_block(__VA_ARGS__)
#define block_size(...) gw_sampled.block_size(__VA_ARGS__)
#define save_block(...) gw_sampled.save_block(__VA_ARGS__)
#define load_block(...) gw_sampled.load_block(__VA_ARGS__)
#define get_image(...) gw_sampled.get_image(__VA_ARGS__)
#define put_image(...) gw_sampled.put_image(__VA_ARGS__)
#define erase_image(...) gw_sampled.erase_image(__VA_ARGS__)
/* Only whole identifiers match, so this define leaves `free_image_space` alone and the order of
   the defines does not matter. */
#define free_image(...) gw_sampled.free_image(__VA_ARGS__)
#define free_image_space(...) gw_sampled.free_image_space(__VA_ARGS__)
#define free_expanded_image_space(...) gw_sampled.free_expanded_image_space(__VA_ARGS__)
#define image_space_left(...) gw_sampled.image_space_left(__VA_ARGS__)
#define image_size(...) gw_sampled.image_size(__VA_ARGS__)
#define save_screen(...) gw_sampled.save_screen(__VA_ARGS__)
#define load_screen(...) gw_sampled.load_screen(__VA_ARGS__)
#define save_pcx_screen(...) gw_sampled.save_pcx_screen(__VA_ARGS__)
#define load_pcx_screen(...) gw_sampled.load_pcx_screen(__VA_ARGS__)
#define init_mouse(...) gw_sampled.init_mouse(__VA_ARGS__)
#define reset_mouse(...) gw_sampled.reset_mouse(__VA_ARGS__)
#define set_mouse_pos(...) gw_sampled.set_mouse_pos(__VA_ARGS__)
/* The expansion is a bare expression with no semicolon, so it can stand in a condition or an
   assignment as the direct call would. */
#define is_mouse_press(...) gw_sampled.is_mouse_press(__VA_ARGS__)
#define is_mouse_release(...) gw_sampled.is_mouse_release(__VA_ARGS__)
#define get_mouse_press(...) gw_sampled.get_mouse_press(__VA_ARGS__)
#define get_mouse_release(...) gw_sampled.get_mouse_release(__VA_ARGS__)
#define get_left_press(...) gw_sampled.get_left_press(__VA_ARGS__)
#define get_left_release(...) gw_sampled.get_left_release(__VA_ARGS__)
#define get_right_press(...) gw_sampled.get_right_press(__VA_ARGS__)
#define get_right_release(...) gw_sampled.get_right_release(__VA_ARGS__)
#define get_middle_press(...) gw_sampled.get_middle_press(__VA_ARGS__)
#define get_middle_release(...) gw_sampled.get_middle_release(__VA_ARGS__)
#define is_mouse_click(...) gw_sampled.is_mouse_click(__VA_ARGS__)
#define is_mouse_dclick(...) gw_sampled.is_mouse_dclick(__VA_ARGS__)
#define get_mouse_click(...) gw_sampled.get_mouse_click(__VA_ARGS__)
#define get_mouse_dclick(...) gw_sampled.get_mouse_dclick(__VA_ARGS__)
#define adjust_mouse_click(...) gw_sampled.adjust_mouse_click(__VA_ARGS__)
#define set_mouse_cursor(...) gw_sampled.set_mouse_cursor(__VA_ARGS__)
#define default_mouse_cursor(...) gw_sampled.default_mouse_cursor(__VA_ARGS__)
#define show_mouse(...) gw_sampled.show_mouse(__VA_ARGS__)
#define hide_mouse(...) gw_sampled.hide_mouse(__VA_ARGS__)
#define is_mouse_visible(...) gw_sampled.is_mouse_visible(__VA_ARGS__)
#define get_mouse_coord(...) gw_sampled.get_mouse_coord(__VA_ARGS__)
#define set_mouse_page(...) gw_sampled.set_mouse_page(__VA_ARGS__)
#define get_clock(...) gw_sampled.get_clock(__VA_ARGS__)
#define delay_ticks(...) gw_sampled.delay_ticks(__VA_ARGS__)
#define delay_seconds(...) gw_sampled.delay_seconds(__VA_ARGS__)
#define sound_on(...) gw_sampled.sound_on(__VA_ARGS__)
#define sound_off(...) gw_sampled.sound_off(__VA_ARGS__)
/* The preprocessor cannot produce defines from the list above, so a new call needs both an entry
   there and a line here. With the entry alone the program's calls go straight to the library, with
   no error to show it; with the line alone a call fails to compile for want of a field. */
#define play_sound(...) gw_sampled.play_sound(__VA_ARGS__)

#endif /* GW_SAMPLED_CALLS_H */
