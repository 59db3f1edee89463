// Standard output as a DOS program's: what the program writes goes to the host's
// standard output as before, and while the PC shows a text mode also onto its text
// screen through the BIOS teletype, a newline as carriage return and line feed.
#pragma once

namespace gw::host {

// Puts the tee in place of stdout; once, before the program starts. Where the C
// library's stdout cannot be replaced (the page), it does nothing.
void tee_stdout_to_text_screen();

// The page's way instead: what the program printed since the last call, as the page's
// script received it line by line, handed to the PC's console queue (natively the
// tee has done that already). It passes no virtual time, so any moment will do.
void take_printed_output();

}  // namespace gw::host
