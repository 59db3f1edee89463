/* An ordinary program of the same project: it does not use the library and is no page. */
#include <stdio.h>

int main(void) {
    printf("an ordinary program ok\n");
    return 0;
}
