/* A user's program: draws, saves its picture as a PCX file, waits for a key, then
 * prints the line of the text file packed beside it and what it saved. Built natively
 * and as a page with glimwave_add_web_page. */
#include <stdio.h>
#include <string.h>

#include <glimwave.h>

int main(void) {
    char greeting[80] = "no greeting.txt";
    FILE* f;
    int i;
    video_mode();
    set_draw_page(0);
    cls(1);
    for (i = 0; i < 16; ++i) rectangle((int16_t)(i * 20), 40, (int16_t)(i * 20 + 18), 200, (uint8_t)(32 + i), 1);
    circle(160, 120, 60, 15, 0);
    set_text_color(14, 1);
    print_text(8, 8, "A PROGRAM OF MY OWN");
    if (save_pcx_screen(0, "MINE.PCX") != 0) {
        text_mode();
        printf("could not save MINE.PCX (error %d)\n", _video_error);
        return 1;
    }
    while (!gw_key_waiting()) delay_ticks(1);
    text_mode();
    f = fopen("greeting.txt", "r");
    if (f) {
        if (!fgets(greeting, sizeof greeting, f)) strcpy(greeting, "empty greeting.txt");
        greeting[strcspn(greeting, "\n")] = 0;
        fclose(f);
    }
    printf("%s\n", greeting);
    printf("saved MINE.PCX\n");
    return 0;
}
