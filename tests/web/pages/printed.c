/* Prints on the text screen while the run goes on, a checkpoint a few ticks after each
 * line: each line is on the screen from the next retrace on, in the page as natively.
 * Built natively and as a page. */
#include <stdio.h>

#include <glimwave.h>

int main(void) {
    printf("a first line\n");
    fflush(stdout);
    delay_ticks(2);
    gw_checkpoint("first");
    printf("and a second, printed later\n");
    fflush(stdout);
    delay_ticks(2);
    gw_checkpoint("second");
    return 0;
}
