/* Start-up cost: a program that sets the mode and ends, against plain.c. */
#include "glimwave.h"

int main(void) {
    video_mode();
    return 0;
}
