// What a checkpoint records, whatever front end keeps it: the name its folder gets,
// the machine's and the library's state as JSON, and the palette as text. The pages
// themselves are the adapter's bytes (pc::Vga::page_pixels).
#pragma once

#include <string>

#include "machine.h"

namespace gw::host {

// A checkpoint's name made safe as a file name: letters, digits, '-', '_' and '.' kept,
// everything else '_', at most 64 characters, never empty, never starting with '.'.
std::string checkpoint_safe_name(const std::string& name);

// "NN-NAME": the folder of checkpoint `number` (counted from 1).
std::string checkpoint_folder(int number, const std::string& name);

// state.json: the checkpoint, the virtual time, what the adapter displays, and
// `library_state` (a JSON object, library_state.h) as it is.
std::string checkpoint_state_json(const pc::Machine& m, const std::string& name, int number,
                                  const std::string& library_state);

// palette.txt: 256 lines "index r g b", the DAC's 6-bit values.
std::string palette_text(const pc::Vga& vga);

}  // namespace gw::host
