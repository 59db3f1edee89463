// What the inspector prints, as text, from the PC and the library as they stand: the
// adapter's registers by name with their fields decoded, the latches, the DAC entry
// pointed at, the timing, and the library's state as its public interface reports
// it. The panel (inspector.h) draws these fields verbatim; tests read them here.
//
// Building the model only reads: no register, memory, clock or sound changes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "library_state.h"
#include "machine.h"

namespace gw::host {

// Plane offsets of the library's memory map.
inline constexpr unsigned kPageBytes = 0x4B00;
inline constexpr unsigned kImageSpace = 0xE100;          // image space's first offset
inline constexpr unsigned kExpandedImageSpace = 0x9600;  // with page 2 given to images
inline constexpr unsigned kImageSpaceEnd = 0xFFFC;       // first offset never handed out

// What the pointer is over: a byte of video memory, a DAC entry, or a cell of the
// text screen.
struct Pointed {
    enum class Kind { none, memory, dac, text } kind = Kind::none;
    std::uint16_t offset = 0;  // memory: the plane offset; text: the cell's
    int plane = 0;             // memory: 0 to 3
    int dac = 0;               // dac: the entry; memory: the byte's value; text: the foreground's entry
    int row = 0, column = 0;   // text: the cell
    std::uint8_t character = 0, attribute = 0;  // text: the cell's two bytes
};

// The text screen as the display shows it, in a text mode: which plane offset each
// character cell is read from (its character in plane 0, its attribute in plane 1),
// the sixteen attribute colours through the palette and the DAC, and the cursor.
struct TextScreen {
    bool shown = false;             // the adapter is in a text mode
    int columns = 0, rows = 0;      // character cells
    int cell_width = 9, cell_height = 16;
    bool blink = true;              // attribute bit 7 blinks (else: a bright background)
    bool cursor_on = false;         // enabled, with a first line at or above its last
    int cursor_row = -1, cursor_column = -1;  // the cell, or -1 when not on the screen
    int cursor_first = 0, cursor_last = 0;    // its scan lines within the cell
    std::uint16_t cursor_address = 0;         // CRTC 0Eh-0Fh
    std::vector<std::uint16_t> offsets;       // rows x columns, row by row
    std::uint32_t colour[16] = {};
    int dac_index[16] = {};                   // the DAC entry of each attribute colour

    std::uint16_t offset(int row, int column) const { return offsets[std::size_t(row) * columns + column]; }
};

TextScreen text_screen(const pc::Vga& v);

struct Field {
    std::string id;     // stable: "seq.map_mask", "crtc.start", "lib.draw_page", ...
    std::string label;  // as printed: "Map Mask"
    std::string text;   // the value as printed: "0Fh  planes 0 1 2 3"
    int x = -1, y = -1;  // where the panel drew `text` (its first cell's top left)
};

struct Section {
    std::string title;  // "SEQUENCER"
    std::string port;   // "3C4h", or empty
    std::vector<Field> fields;
};

struct Model {
    std::vector<Section> sections;
    // The values the boxes and marks are drawn from.
    std::uint8_t map_mask = 0, bit_mask = 0, read_map = 0;
    std::uint32_t latches = 0;
    std::uint16_t latched_start = 0;   // the CRTC's, as latched at the last retrace
    std::uint16_t shown_offset = 0;    // the plane offset the display starts at
    int shown_page = -1;               // 0 to 2 when the display starts at a page's first offset
    int rows_shown = 240;              // rows of 80 offsets the display covers
    int dac_entry = -1;                // the entry the DAC line shows, or -1
    TextScreen text;                   // in a text mode, what the memory view shows instead
    Pointed pointed;

    const Field* find(const std::string& id) const;
    Field* find(const std::string& id);
};

Model build_model(const pc::Machine& m, const LibraryView& lib, const Pointed& pointed = {});

// A page of the library's ("page 1") or the area an offset falls in ("image space").
std::string area_name(std::uint16_t offset, const LibraryView& lib);

}  // namespace gw::host
