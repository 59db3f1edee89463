/*
 * fonts: the two built-in fonts, the font files, and the text settings.
 *
 * Fonts 0 (8 x 16) and 1 (8 x 8) come from the BIOS. Slots 2 to 6 take fonts loaded
 * from files with load_font; set_current_font chooses the one the text calls use.
 * The font files that come with the library are looked for in fonts/ under the current
 * folder (run it from the source tree) and then in the library's data folder, where
 * they were installed (data_path.h says where that is).
 *
 * It marks one checkpoint for --dump, "fonts", with the page shown.
 */
#include <stdio.h>
#include <string.h>

#include "data_path.h"
#include "glimwave.h"

/* Loads a font file into a slot, from fonts/ or from the installed folder. */
static int load(int8_t slot, const char* name) {
    char file[64], path[1024];
    snprintf(file, sizeof file, "fonts/%s", name);
    return load_font(slot, data_path(file, file, path, sizeof path));
}

int main(void) {
    static const char* files[] = {"narrow12.fnt", "fixed13.fnt", "mono24.fnt", "large28.fnt"};
    int i, y = 48;

    video_mode();
    cls(1);

    /* The built-in fonts, at the defaults: white, no background, top left at the point.
     * The first cell begins one column right of the x given. */
    print_text(8, 4, "Font 0: 8 x 16, from the BIOS");
    set_current_font(1);
    set_text_fgcolor(7);
    print_text(8, 24, "Font 1: 8 x 8, from the BIOS");

    /* Font files, each in its own slot, each line in the font it names. */
    for (i = 0; i < 4; ++i) {
        char line[64];
        if (load((int8_t)(2 + i), files[i]) != 0) {
            text_mode();
            printf("fonts: cannot load %s (error %d)\n", files[i], _video_error);
            return 1;
        }
        set_current_font((int8_t)(2 + i));
        set_text_fgcolor((uint8_t)(10 + i));
        snprintf(line, sizeof line, "%.*s, %d x %d", (int)(strlen(files[i]) - 4), files[i], text_width(),
                 text_height());
        print_text(8, (int16_t)y, line);
        y += text_height() + 4;
    }

    /* The settings: a background, magnification, a shadow, the other direction. */
    set_current_font(0);
    set_text_color(15, 4); /* white on red */
    set_text_magnify(2, 1);
    print_text(8, 160, "Wide, on red");
    set_text_magnify(1, 1);
    set_text_color(14, 0);
    shadow_text(8, 184, "With a shadow", 2, 2, 8);
    set_text_fgcolor(3);
    set_text_justify(1); /* the text ends at the point */
    print_text(311, 212, "Justified right");
    set_text_justify(0);
    set_text_direction(1); /* top to bottom */
    set_current_font(1);
    set_text_fgcolor(5);
    print_text(300, 44, "DOWN");
    set_text_direction(0);

    gw_checkpoint("fonts");
    delay_seconds(2);
    for (i = 2; i <= 5; ++i) free_font((int8_t)i);
    text_mode();
    printf("fonts: done\n");
    return 0;
}
