// The same from C++.
#include <glimwave.h>

#include <cstdio>

int main() {
    video_mode();
    copy_page(0, 2);
    bool ok = get_draw_page() == 0 && is_valid_coord(319, 239) && !is_valid_coord(320, 0);
#ifdef FONT_FILE
    ok = ok && load_font(3, FONT_FILE) == 0;
#endif
    text_mode();
    std::printf("%s\n", ok ? "c++ program ok" : "c++ program FAILED");
    return 0;
}
