// A contact sheet: one row for each stretch of the run the program marks with a
// checkpoint (a screen of a demonstration, say), and one for the stretch before the end
// of the run. Each row holds four pictures sampled evenly through its stretch: those
// shown a quarter, a half and three quarters of the way through it (or at most a
// sixteenth of the stretch before) and the one shown at its end, each labelled below
// with the time it was shown, the first also with the row's number and name, in the
// BIOS's 8 x 8 font.
//
// The sheet holds at most kMostRows rows; checkpoints after them are said once on
// standard error and left out. The frames a stretch may show in its row are held (and
// composed only if it keeps them). As soon as its checkpoint completes a row, the row's
// lines are composed, filtered and compressed on worker threads while the run goes on,
// and its pictures let go once they are; the file is written from those pieces at the
// end. So a run of any length keeps a few megabytes for its sheet.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "held_frame.h"
#include "host_link.h"
#include "output_file.h"
#include "picture.h"
#include "png_file.h"

namespace gw::host {

// A picture of at most 256 colours as palette indices and the palette.
struct CompactPicture {
    std::uint64_t time_ns = 0;  // when it was shown
    std::vector<std::uint8_t> pixels;
    std::array<std::uint32_t, 256> palette{};

    // From 0x00RRGGBB pixels; a picture of more colours than 256 (none the adapter
    // shows) has the rest drawn in the nearest of the first 256.
    static CompactPicture from(const std::uint32_t* rgb, std::size_t n, std::uint64_t time_ns);
    std::uint32_t at(std::size_t i) const { return palette[pixels[i]]; }
};

class ContactSheet {
public:
    // `threads` as PngPieces takes them: 0, as many as the run may use (at most 8).
    explicit ContactSheet(std::string path, int threads = 0)
        : path_(path), out_(std::move(path)), png_(width(), threads) {}
    bool prepare();  // false, said on standard error, when the file cannot be written
    // A frame shown: composed already, or held to be composed only if the sheet keeps it.
    void frame(const pc::Frame& f) { shown(pc::HeldFrame::of(f)); }
    void shown(const pc::HeldFrame& h);
    // Whether frames shown from now on may still be kept (there is room for a row).
    bool keeps_frames() const { return rows() < kMostRows; }
    void checkpoint(const std::string& name, std::uint64_t time_ns);
    bool finish();

    int rows() const { return rows_; }

    static constexpr int kCellWidth = 320, kCellHeight = 240, kLabelHeight = 14, kMargin = 8, kColumns = 4;
    static constexpr int kMostRows = 64;  // 256 pictures, a sheet 1,320 x 16,776
    static constexpr std::uint32_t kBackground = 0x202020, kInk = 0xFFFFFF;
    // Pictures kept while a stretch runs: when they are this many, every second one goes
    // and from then on every second frame of those kept before is kept.
    static constexpr int kSamples = 32;
    // What the label under a picture says, 40 characters for the cell's 320 pixels: the
    // time it was shown at the right ("12.34 s"), and under the first of a row its
    // number and name at the left ("01 welcome"), cut to fit (marked '~'), characters
    // outside printable ASCII shown as '?'.
    static std::string label(int number, const std::string& name, int column, std::uint64_t time_ns);

private:
    // A cell's picture, kCellWidth x kCellHeight: the frame's own or, for a frame of
    // another size or none, scaled; made on a worker from the frame taken away from
    // the adapter (HeldFrame::detached) when its row completes.
    struct Cell {
        pc::HeldFrame held;                     // the frame, then its picture
        std::shared_ptr<const HeldPicture> scaled;
        const std::uint32_t* pixels = nullptr;  // in one of those
        std::uint64_t time_ns = 0;
    };
    struct Row {
        std::string name;
        std::vector<Cell> cells;  // kColumns
        // The cells' pictures, made by the first of the row's pieces to need them.
        void make() const;
        mutable std::once_flag made;
        mutable std::vector<Cell> pictures;
    };
    static constexpr int width() { return kMargin + kColumns * (kCellWidth + kMargin); }
    static constexpr int kPitchY = kCellHeight + kLabelHeight + kMargin;
    static constexpr int kPartsPerRow = 4;  // the pieces a row's lines are compressed in
    // The picture of a frame as a cell shows it (black at time 0 for none).
    static Cell cell_picture(const pc::HeldFrame& h);
    int height() const;
    // Line y of the sheet, `row(r)` giving row r (nullptr where the line is background).
    template <typename RowAt>
    static void compose_line(int y, std::uint32_t* line, RowAt row);
    // Sheet lines first..end - 1, composed on a worker from the rows they may touch.
    void add_piece(int first, int end, std::shared_ptr<const Row> above, std::shared_ptr<const Row> here);

    std::string path_;
    OutputFile out_;
    pc::HeldFrame shown_;  // the last frame shown
    // The stretch under way: from when, every stride-th frame kept.
    std::uint64_t since_ = 0;
    std::uint64_t frames_ = 0, stride_ = 1;
    std::vector<pc::HeldFrame> samples_;
    int rows_ = 0;
    std::shared_ptr<const Row> last_row_;  // the row the next piece starts under
    int left_out_ = 0;
    PngPieces png_;
};

}  // namespace gw::host
