#include "gif_writer.h"

#include <algorithm>
#include <cstring>

namespace gw::host {

namespace {

void put16(std::vector<std::uint8_t>& out, int v) {
    out.push_back(std::uint8_t(v & 0xFF));
    out.push_back(std::uint8_t((v >> 8) & 0xFF));
}

constexpr std::uint32_t kMostCodes = 4096;  // 12-bit codes

// Codes of growing width packed from the lowest bit up, as GIF has them.
struct CodePacker {
    std::uint8_t* p;
    std::uint64_t bits = 0;
    int count = 0;
    void put(std::uint32_t code, int width) {
        bits |= std::uint64_t(code) << count;
        count += width;
        if (count >= 32) {
            for (int i = 0; i < 4; ++i) p[i] = std::uint8_t(bits >> (8 * i));
            p += 4;
            bits >>= 32;
            count -= 32;
        }
    }
    std::uint8_t* flush() {
        for (; count > 0; count -= 8, bits >>= 8) *p++ = std::uint8_t(bits);
        count = 0;
        return p;
    }
};

// The coder's state through an image: the string matched so far (`node`, none at the
// start), the next code to give, the codes' width.
struct LzwState {
    std::uint16_t* next;
    int code_size;
    std::uint32_t clear, node, avail;
    int width;
    CodePacker packer;
    static constexpr std::uint32_t kNone = ~0u;

    void restart() {
        std::memset(next, 0, (std::size_t(clear) << code_size) * sizeof *next);
        width = code_size + 1;
        avail = clear + 2;
    }
    // One more index: the string grows while the table has it, else its code goes out
    // and the string one longer takes the next code (or, the table full, a clear code
    // starts it afresh).
    void step(std::uint32_t s) {
        if (node == kNone) {
            node = s;
            return;
        }
        const std::size_t key = (std::size_t(node) << code_size) | s;
        if (const std::uint16_t child = next[key]) {
            node = child;
            return;
        }
        packer.put(node, width);
        if (avail < kMostCodes) {
            if (avail == (1u << width)) ++width;
            next[key] = std::uint16_t(avail);
            std::memset(next + (std::size_t(avail) << code_size), 0, (std::size_t(1) << code_size) * sizeof *next);
            ++avail;
        } else {
            packer.put(clear, width);
            restart();
        }
        node = s;
    }
    // The last string, then the end code at the width a reader has reached by then: it
    // adds one more entry on reading the last string's code.
    void finish() {
        if (node != kNone) {
            packer.put(node, width);
            if (avail == (1u << width) && width < 12) ++width;
        }
        packer.put(clear + 1, width);
    }
};

void feed_row(LzwState& st, const std::uint8_t* row, int width, int scale) {
    switch (scale) {
    case 1:
        for (int x = 0; x < width; ++x) st.step(row[x]);
        break;
    case 3:
        for (int x = 0; x < width; ++x) {
            const std::uint32_t s = row[x];
            st.step(s);
            st.step(s);
            st.step(s);
        }
        break;
    default:
        for (int x = 0; x < width; ++x)
            for (int k = 0; k < scale; ++k) st.step(row[x]);
    }
}

}  // namespace

int gif_table_bits(int colours) {
    int bits = 1;
    while (bits < 8 && (1 << bits) < colours) ++bits;
    return bits;
}

void gif_begin(std::vector<std::uint8_t>& out, int width, int height) {
    const char signature[] = "GIF89a";
    out.insert(out.end(), signature, signature + 6);
    put16(out, width);
    put16(out, height);
    // No global colour table (each image has its own), 8 bits a primary, background 0,
    // square pixels.
    out.insert(out.end(), {0x70, 0x00, 0x00});
    // Repeating for ever: the application extension every reader knows, count 0.
    const char application[] = "NETSCAPE2.0";
    out.insert(out.end(), {0x21, 0xFF, 0x0B});
    out.insert(out.end(), application, application + 11);
    out.insert(out.end(), {0x03, 0x01, 0x00, 0x00, 0x00});
}

void gif_end(std::vector<std::uint8_t>& out) { out.push_back(0x3B); }

void GifLzw::encode(std::vector<std::uint8_t>& out, int code_size, const GifIndices& image) {
    code_size = std::clamp(code_size, 2, 8);
    if (next_.size() < (std::size_t(kMostCodes) << 8)) next_.assign(std::size_t(kMostCodes) << 8, 0);
    const std::size_t symbols = std::size_t(image.width) * image.height * image.scale * image.scale;
    // At most one code an index, a clear code each 3,838 codes, at 12 bits.
    const std::size_t most = symbols * 3 / 2 + symbols / 1024 + 64;
    if (codes_.size() < most) codes_.resize(most);

    LzwState st{next_.data(), code_size, 1u << code_size, LzwState::kNone, 0, 0, {codes_.data()}};
    st.restart();
    st.packer.put(st.clear, st.width);
    for (int y = 0; y < image.height; ++y) {
        const std::uint8_t* row = image.pixels + y * image.stride;
        for (int k = 0; k < image.scale; ++k) feed_row(st, row, image.width, image.scale);
    }
    st.finish();
    const std::size_t n = std::size_t(st.packer.flush() - codes_.data());

    out.push_back(std::uint8_t(code_size));
    out.reserve(out.size() + n + n / 255 + 2);
    for (std::size_t at = 0; at < n; at += 255) {
        const std::size_t len = std::min<std::size_t>(255, n - at);
        out.push_back(std::uint8_t(len));
        out.insert(out.end(), codes_.begin() + std::ptrdiff_t(at), codes_.begin() + std::ptrdiff_t(at + len));
    }
    out.push_back(0x00);
}

void gif_image(std::vector<std::uint8_t>& out, const GifImage& image, GifLzw& lzw) {
    const int delay = std::clamp(image.delay_cs, 0, 0xFFFF);
    // Graphic control: left in place (disposal 1), no transparency.
    out.insert(out.end(), {0x21, 0xF9, 0x04, 0x04});
    put16(out, delay);
    out.insert(out.end(), {0x00, 0x00});

    const GifIndices& px = image.indices;
    const int bits = gif_table_bits(image.colours);
    out.push_back(0x2C);
    put16(out, image.x);
    put16(out, image.y);
    put16(out, px.width * px.scale);
    put16(out, px.height * px.scale);
    out.push_back(std::uint8_t(0x80 | (bits - 1)));  // a local table of 2^bits entries
    for (int i = 0; i < (1 << bits); ++i) {
        const std::uint32_t c = i < image.colours ? image.palette[i] : 0;
        out.insert(out.end(), {std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c)});
    }
    lzw.encode(out, std::max(2, bits), px);
}

}  // namespace gw::host
