/* Idle time: the mode set, then ten virtual minutes of delay_seconds, as a program
 * that waits for the user spends them. */
#include "glimwave.h"

int main(void) {
    video_mode();
    delay_seconds(600);
    return 0;
}
