#include "nut_stream.h"

#include <array>
#include <cstring>

namespace gw::host {

namespace {

// Start codes: two letters, then six bytes that make them unlikely in the data.
constexpr std::uint64_t startcode(char a, char b, std::uint64_t low) {
    return (std::uint64_t(std::uint8_t(a)) << 56) | (std::uint64_t(std::uint8_t(b)) << 48) | low;
}
constexpr std::uint64_t kMain = startcode('N', 'M', 0x7A561F5F04ADull);
constexpr std::uint64_t kStream = startcode('N', 'S', 0x11405BF2F9DBull);
constexpr std::uint64_t kSyncpoint = startcode('N', 'K', 0xE4ADEECA4569ull);
constexpr char kFileId[] = "nut/multimedia container";  // written with its 0 byte

// Frame flags.
constexpr std::uint64_t kKey = 1, kCodedPts = 8, kSizeMsb = 32, kChecksum = 64, kCoded = 4096;

constexpr int kMsbPtsShift = 7;         // timestamps are written in full, above 1 << this
constexpr std::uint64_t kMaxDistance = 32768;  // bytes from a syncpoint to a frame's header

// NUT's universal code: seven bits a byte, the most significant first, the top bit set
// on every byte but the last.
void put_v(std::vector<std::uint8_t>& out, std::uint64_t v) {
    int groups = 1;
    while (groups < 10 && (v >> (7 * groups)) != 0) ++groups;
    for (int g = groups - 1; g > 0; --g) out.push_back(std::uint8_t(0x80 | ((v >> (7 * g)) & 0x7F)));
    out.push_back(std::uint8_t(v & 0x7F));
}

// A signed value: 0, 1, -1, 2, -2 ... as 0, 1, 2, 3, 4 ...
void put_s(std::vector<std::uint8_t>& out, std::int64_t s) {
    put_v(out, s > 0 ? 2 * std::uint64_t(s) - 1 : 2 * (0 - std::uint64_t(s)));
}

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(std::uint8_t(v >> shift));
}

// A packet: its start code, the length of what follows (the payload and its CRC), the
// payload, the payload's CRC. A length above 4,096 has a CRC of its own, over the start
// code and the length.
void put_packet(std::vector<std::uint8_t>& out, std::uint64_t code, const std::vector<std::uint8_t>& payload) {
    const std::size_t head = out.size();
    for (int shift = 56; shift >= 0; shift -= 8) out.push_back(std::uint8_t(code >> shift));
    const std::uint64_t forward = payload.size() + 4;
    put_v(out, forward);
    if (forward > 4096) put_u32(out, NutVideoStream::crc(out.data() + head, out.size() - head));
    out.insert(out.end(), payload.begin(), payload.end());
    put_u32(out, NutVideoStream::crc(payload.data(), payload.size()));
}

const std::array<std::uint32_t, 256>& crc_table() {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i << 24;
            for (int b = 0; b < 8; ++b) c = (c & 0x80000000u) ? (c << 1) ^ 0x04C11DB7u : c << 1;
            t[i] = c;
        }
        return t;
    }();
    return table;
}

}  // namespace

std::uint32_t NutVideoStream::crc(const std::uint8_t* data, std::size_t n, std::uint32_t crc) {
    const auto& table = crc_table();
    for (std::size_t i = 0; i < n; ++i) crc = (crc << 8) ^ table[(crc >> 24) ^ data[i]];
    return crc;
}

NutVideoStream::NutVideoStream(int width, int height, std::uint64_t time_base_num, std::uint64_t time_base_den)
    : width_(width), height_(height), num_(time_base_num), den_(time_base_den) {}

void NutVideoStream::start(std::vector<std::uint8_t>& out) const {
    out.insert(out.end(), kFileId, kFileId + sizeof kFileId);

    std::vector<std::uint8_t> main;
    put_v(main, 3);  // version
    put_v(main, 1);  // streams
    put_v(main, kMaxDistance);
    put_v(main, 1);  // time bases
    put_v(main, num_);
    put_v(main, den_);
    // One row of the frame code table for all 255 codes ('N' begins a start code):
    // every frame says its own flags. Code 0 is the one used: stream 0, its size all in
    // the part written out (1 x msb + 0).
    put_v(main, kCoded);
    put_v(main, 8);          // fields given
    put_s(main, 0);          // pts delta
    put_v(main, 1);          // size multiplier
    put_v(main, 0);          // stream
    put_v(main, 0);          // size's low part (code j: j)
    put_v(main, 0);          // reserved fields
    put_v(main, 255);        // codes
    put_s(main, 0);          // match time delta
    put_v(main, 0);          // header index
    put_v(main, 0);          // elision headers beyond the empty one
    put_packet(out, kMain, main);

    std::vector<std::uint8_t> stream;
    put_v(stream, 0);  // stream id
    put_v(stream, 0);  // class: video
    put_v(stream, 4);
    stream.insert(stream.end(), {'B', 'G', 'R', 0});  // 32-bit blue, green, red, unused
    put_v(stream, 0);  // time base
    put_v(stream, kMsbPtsShift);
    put_v(stream, 1);  // largest step between timestamps without a checksum
    put_v(stream, 0);  // no reordering
    put_v(stream, 0);  // flags
    put_v(stream, 0);  // no codec data
    put_v(stream, std::uint64_t(width_));
    put_v(stream, std::uint64_t(height_));
    put_v(stream, 1);  // square pixels
    put_v(stream, 1);
    put_v(stream, 0);  // colour space: unknown
    put_packet(out, kStream, stream);
}

void NutVideoStream::frame_header(std::uint64_t pts, std::vector<std::uint8_t>& out) const {
    // The syncpoint: the frame's time; the key frame to start from is the one after it.
    std::vector<std::uint8_t> sync;
    put_v(sync, pts);  // in time base 0
    put_v(sync, 0);
    put_packet(out, kSyncpoint, sync);

    const std::size_t head = out.size();
    out.push_back(0);  // frame code
    put_v(out, kCoded | kKey | kCodedPts | kSizeMsb | kChecksum);  // its flags become these
    put_v(out, pts + (std::uint64_t(1) << kMsbPtsShift));
    put_v(out, frame_bytes());
    put_u32(out, crc(out.data() + head, out.size() - head));
}

}  // namespace gw::host
