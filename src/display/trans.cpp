#include "display/display.h"

extern "C" {

void set_transparent_color(uint8_t color) { _transparent_color = color; }
int16_t get_transparent_color(void) { return _transparent_color; }
void transparent_on(void) { _trans_on = 1; }
void transparent_off(void) { _trans_on = 0; }

}  // extern "C"
