// _set_mode: from mode 13h to 320 x 240 planar (unchained, 480 scan lines, each pixel
// row shown twice, 60 frames a second).
#include "display/display.h"

namespace {

// CRT controller index, value
constexpr uint8_t kCrtcSetup[10][2] = {
    {0x06, 0x0D},  // Vertical Total: 527 lines
    {0x07, 0x3E},  // Overflow
    {0x09, 0x41},  // Maximum Scan Line: each pixel row on two scan lines
    {0x10, 0xEA},  // Vertical Retrace Start
    {0x11, 0xAC},  // Vertical Retrace End (bit 7 protects registers 0-7 again)
    {0x12, 0xDF},  // Vertical Display End: 480 scan lines
    {0x14, 0x00},  // Underline Location: doubleword addressing off
    {0x15, 0xE7},  // Start Vertical Blanking
    {0x16, 0x06},  // End Vertical Blanking
    {0x17, 0xE3},  // Mode Control: byte addressing
};

}  // namespace

extern "C" void _set_mode(void) {
    using namespace gw;
    pc::bios_set_mode(0x13);
    pc::outpw(kSeqIndex, 0x0604);  // Memory Mode: chain-4 off
    pc::outpw(kSeqIndex, 0x0100);  // synchronous reset while the clock changes
    pc::outp(kMiscOutput, 0xE3);   // 25 MHz dot clock, sync polarities for 480 lines
    pc::outpw(kSeqIndex, 0x0300);  // run again
    pc::outp(kCrtcIndex, 0x11);    // unprotect CRT controller registers 0-7
    const uint8_t retrace_end = pc::inp(kCrtcData);
    pc::outp(kCrtcData, retrace_end & 0x7F);
    for (const auto& r : kCrtcSetup) pc::outpw(kCrtcIndex, uint16_t(r[1] << 8 | r[0]));
    // All four planes at once: clear the three pages and image space to colour 0.
    pc::outpw(kSeqIndex, 0x0F02);
    pc::video_stosb(0, 0, 65536);
}
