// One stream of raw pictures in NUT, the container ffmpeg reads from a pipe with a
// timestamp on every frame: what lets a recording leave out a frame that repeats the
// one before and still give every frame it keeps its own moment.
//
// The pictures are 32-bit, blue, green, red and a byte left unused, row by row (ffmpeg's
// bgr0). The time base is one rational, num/den seconds a tick: the recorder's slot, so
// that a timestamp is the slot's number. Each frame is a key frame behind a syncpoint
// of its own (a frame is far longer than the gap NUT allows between syncpoints), its
// size and full timestamp written out, with the header checksum NUT asks of a frame
// that long; every packet has the CRC NUT gives it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace gw::host {

class NutVideoStream {
public:
    NutVideoStream(int width, int height, std::uint64_t time_base_num, std::uint64_t time_base_den);

    // The file's start: its identification, the main header and the stream's header.
    void start(std::vector<std::uint8_t>& out) const;
    // What goes before a frame's width x height x 4 bytes, whose timestamp is `pts`
    // ticks; timestamps must increase.
    void frame_header(std::uint64_t pts, std::vector<std::uint8_t>& out) const;

    std::size_t frame_bytes() const { return std::size_t(width_) * std::size_t(height_) * 4; }

    // NUT's CRC: polynomial 04C11DB7h, most significant bit first, starting from 0,
    // nothing added at the end.
    static std::uint32_t crc(const std::uint8_t* data, std::size_t n, std::uint32_t crc = 0);

private:
    int width_, height_;
    std::uint64_t num_, den_;
};

}  // namespace gw::host
