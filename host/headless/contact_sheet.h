// A contact sheet: the picture shown just before each checkpoint the program marks,
// and at the end of the run, side by side in a grid, each labelled below with its
// number and name in the BIOS's 8 x 8 font.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host_link.h"
#include "output_file.h"
#include "picture.h"

namespace gw::host {

class ContactSheet {
public:
    explicit ContactSheet(std::string path) : path_(path), out_(std::move(path)) {}
    bool prepare();  // false, said on standard error, when the file cannot be written
    void frame(const pc::Frame& f) { shown_.take(f.pixels, f.width, f.height); }
    void checkpoint(const std::string& name);
    bool finish();

    int cells() const { return int(cells_.size()); }
    // The sheet as it would be written: width, height and pixels.
    void compose(int& width, int& height, std::vector<std::uint32_t>& pixels) const;

    static constexpr int kCellWidth = 320, kCellHeight = 240, kLabelHeight = 14, kMargin = 8,
                         kColumns = 4;
    static constexpr std::uint32_t kBackground = 0x202020, kInk = 0xFFFFFF;
    // What a cell's label says: "NN name", cut to the cell's width, characters
    // outside printable ASCII shown as '?'.
    static std::string label(int number, const std::string& name);

private:
    struct Cell {
        std::string label;
        std::vector<std::uint32_t> pixels;
    };
    std::string path_;
    OutputFile out_;
    HeldPicture shown_{kCellWidth, kCellHeight};
    std::vector<Cell> cells_;
};

}  // namespace gw::host
