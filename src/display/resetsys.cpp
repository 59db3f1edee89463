// text_mode: back to the 80 x 25 text screen. The library's state stays as it is.
#include "display/display.h"

extern "C" {

void text_mode(void) { pc::bios_set_mode(0x03); }

}  // extern "C"
