// Speaker tones from channel 2 of the interval timer.
//
// The divisor is 1,193,280 / frequency. Frequencies the timer cannot reach are
// treated so: 0 Hz is no tone at all (the speaker is silenced), and 1 to 18 Hz, whose
// divisors do not fit in 16 bits, play the lowest tone the timer makes, divisor
// 65,535 (about 18.2 Hz).
#include "display/display.h"
#include "sound/sound.h"

extern "C" {

void _sound_on(uint16_t divisor) {
    pc::outp(0x43, 0xB6);  // channel 2, low byte then high byte, square wave, binary
    pc::outp(0x42, uint8_t(divisor & 0xFF));
    pc::outp(0x42, uint8_t(divisor >> 8));
    pc::outp(0x61, pc::inp(0x61) | 0x03);  // gate the timer and connect the speaker
}

void sound_on(uint16_t frequency) {
    if (frequency == 0) {
        sound_off();
        return;
    }
    uint32_t divisor = 1193280u / frequency;
    if (divisor > 0xFFFF) divisor = 0xFFFF;
    _sound_on(uint16_t(divisor));
}

void sound_off(void) { pc::outp(0x61, pc::inp(0x61) & 0xFC); }

void play_sound(uint16_t frequency, uint16_t ticks) {
    sound_on(frequency);
    delay_ticks(ticks);
    sound_off();
}

}  // extern "C"

void gw::reset_sound_state() {}
