// PNG files through libpng: true-colour frames and indexed pages with their palette.
#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <zlib.h>

namespace gw::host {

// `pixels` is width * height of 0x00RRGGBB. False, with the reason in `error`, when the
// file cannot be written.
bool write_png_rgb(const std::string& path, int width, int height, const std::uint32_t* pixels,
                   std::string& error);

// The same, a row at a time: `row(y)` gives row y's width pixels, valid until the next call.
bool write_png_rgb_rows(const std::string& path, int width, int height,
                        const std::function<const std::uint32_t*(int y)>& row, std::string& error);

// `pixels` is width * height palette indices; `palette` 256 x RGB, 8 bits each.
bool write_png_indexed(const std::string& path, int width, int height, const std::uint8_t* pixels,
                       const std::array<std::uint8_t, 768>& palette, std::string& error);

// True-colour rows are filtered as libpng's own search would filter them, the filter
// of each worked out here (the file is the same, made in a fraction of the time); off,
// libpng searches itself. For the test that compares the two.
void png_choose_filters(bool on);

// A true-colour PNG given as stretches of rows, each filtered and compressed on its own
// on worker threads while the caller goes on: each stretch is a deflate piece ended on a
// byte boundary and primed with the 32 KiB of filtered rows before it, so the pieces
// joined are one zlib stream that compresses about as well as one made in a single go.
// The file is the same whichever threads made it and however many.
class PngPieces {
public:
    // `line(y, out)` puts row y's width pixels of 0x00RRGGBB in `out`. It is called on a
    // worker thread for the stretch's rows and for as many rows just before it as the
    // 32 KiB before it take (and the row above those), so it must be safe to call while
    // the caller goes on.
    using Lines = std::function<void(int y, std::uint32_t* out)>;

    // `threads` 0: as many as the process may run on, at most 8; with one, each stretch
    // is made as it is added. `level` is zlib's.
    explicit PngPieces(int width, int threads = 0, int level = 6);
    ~PngPieces();
    PngPieces(const PngPieces&) = delete;
    PngPieces& operator=(const PngPieces&) = delete;

    // Rows first..end - 1; the stretches come in order, the first from row 0.
    void add(int first, int end, Lines line);
    // Waits for the stretches and writes the file of the rows added. False, with the
    // reason in `error`, when it cannot be written.
    bool write(const std::string& path, std::string& error);

    int threads() const { return int(workers_.size()); }
    // The threads a writer made with `threads` 0 uses.
    static int default_threads();

private:
    struct Piece {
        int first = 0, end = 0;
        Lines line;
        std::vector<std::uint8_t> deflated;
        std::uint32_t adler = 1;
        std::size_t length = 0;  // filtered bytes
        bool done = false;
    };
    // What a thread reuses from piece to piece: the rows, the filtered bytes, the deflater.
    struct Scratch {
        std::vector<std::uint32_t> pixels;
        std::vector<std::uint8_t> prev, row, filtered, out;
        z_stream z;
        bool started = false;
        ~Scratch();
    };
    void make(Piece& p, Scratch& s) const;
    void work();

    int width_, level_, height_ = 0;
    Scratch scratch_;  // with no workers
    std::deque<Piece> pieces_;
    std::deque<Piece*> queue_;
    std::mutex mutex_;
    std::condition_variable wake_, finished_;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

}  // namespace gw::host
