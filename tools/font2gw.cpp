// font2gw: converts a console font (PSF 1 or PSF 2, gzip-compressed or not) into a
// GLIMWAVE font file.
//
//   font2gw [--first N] [--last N] [--baseline N] [--charset cp437|latin1|glyph] INPUT OUTPUT
//
// The font file: a 32-byte header ("KF", format byte 12, one byte unused, then height,
// width and baseline as 16-bit little-endian numbers, first and last character, 20
// bytes unused) and the glyphs of the characters first to last, each `height` rows of
// (width + 7) / 8 bytes. A row, read as a little-endian number, has the rightmost pixel
// in bit 0 and the leftmost in bit width - 1; for an 8-pixel font that is one byte with
// bit 7 leftmost, as in the BIOS tables.
//
// Character codes become glyphs through the font's Unicode table: code c stands for the
// character c has in the chosen code page (437, as the built-in fonts, by default; or
// Latin-1), or with --charset glyph, or for a font without a table, for glyph c itself.
// A code the font has no glyph for is left blank, and the tool says how many there were.
// The baseline (rows from the baseline row to the bottom of the cell, the row just
// below the capital letters) is taken from the font's "H" unless --baseline gives it.
//
// Bad input of any kind ends the tool with a one-line message and exit status 1.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#ifdef FONT2GW_ZLIB
#include <zlib.h>
#endif

namespace {

constexpr std::size_t kMaxInput = 16u << 20;  // no console font comes near this
constexpr long kMaxGlyphBytes = 65535;

const std::uint16_t kCp437[256] = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

struct Error {
    std::string what;
};

[[noreturn]] void fail(const std::string& what) { throw Error{what}; }

std::vector<std::uint8_t> read_file(const char* path) {
    std::FILE* f = std::fopen(path, "rb");
    if (!f) fail(std::string("cannot open ") + path + ": " + std::strerror(errno));
    std::vector<std::uint8_t> data;
    std::uint8_t buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
        data.insert(data.end(), buf, buf + n);
        if (data.size() > kMaxInput) {
            std::fclose(f);
            fail(std::string(path) + ": too large for a console font");
        }
    }
    const bool bad = std::ferror(f);
    std::fclose(f);
    if (bad) fail(std::string("cannot read ") + path);
    return data;
}

std::vector<std::uint8_t> gunzip(const std::vector<std::uint8_t>& in) {
#ifdef FONT2GW_ZLIB
    z_stream z{};
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) fail("cannot start decompressing");
    std::vector<std::uint8_t> out;
    std::uint8_t buf[65536];
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = uInt(in.size());
    int rc;
    do {
        z.next_out = buf;
        z.avail_out = sizeof buf;
        rc = inflate(&z, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) {
            inflateEnd(&z);
            fail("the compressed input is damaged");
        }
        out.insert(out.end(), buf, buf + (sizeof buf - z.avail_out));
        if (out.size() > kMaxInput) {
            inflateEnd(&z);
            fail("the compressed input unpacks to more than a console font");
        }
        if (rc == Z_OK && z.avail_in == 0 && z.avail_out != 0) {
            inflateEnd(&z);
            fail("the compressed input is cut short");
        }
    } while (rc != Z_STREAM_END);
    inflateEnd(&z);
    return out;
#else
    (void)in;
    fail("the input is gzip-compressed and this font2gw was built without zlib: unpack it first");
#endif
}

std::uint32_t le32(const std::uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24; }

// A console font: glyph bitmaps, rows of (width + 7) / 8 bytes with bit 7 of the first
// byte the leftmost pixel, and which Unicode characters each glyph shows.
struct ConsoleFont {
    int width = 0, height = 0;
    std::size_t count = 0;
    std::vector<std::uint8_t> bitmaps;
    std::map<std::uint32_t, std::size_t> glyph_of;  // Unicode character -> first glyph showing it
    bool has_table = false;

    int row_bytes() const { return (width + 7) / 8; }
    bool ink(std::size_t glyph, int row, int col) const {
        return bitmaps[(glyph * height + row) * row_bytes() + col / 8] & (0x80 >> (col % 8));
    }
    void map(std::uint32_t u, std::size_t glyph) {
        if (u != 0xFFFF && u != 0xFFFE) glyph_of.emplace(u, glyph);
    }
};

ConsoleFont parse_psf1(const std::vector<std::uint8_t>& d) {
    if (d.size() < 4) fail("the PSF 1 header is cut short");
    ConsoleFont f;
    const std::uint8_t mode = d[2];
    f.width = 8;
    f.height = d[3];
    f.count = (mode & 1) ? 512 : 256;
    if (f.height == 0) fail("the PSF 1 font has glyphs of no rows");
    const std::size_t size = f.count * std::size_t(f.height);
    if (d.size() - 4 < size) fail("the PSF 1 font's glyphs are cut short");
    f.bitmaps.assign(d.begin() + 4, d.begin() + 4 + long(size));
    if (mode & 0x06) {  // a Unicode table: 16-bit values, FFFEh starts a sequence, FFFFh ends a glyph
        f.has_table = true;
        std::size_t at = 4 + size;
        for (std::size_t g = 0; g < f.count; ++g) {
            bool in_sequence = false;
            for (;;) {
                if (at + 2 > d.size()) fail("the PSF 1 Unicode table is cut short");
                const std::uint16_t u = std::uint16_t(d[at] | d[at + 1] << 8);
                at += 2;
                if (u == 0xFFFF) break;
                if (u == 0xFFFE) in_sequence = true;
                if (!in_sequence) f.map(u, g);
            }
        }
    }
    return f;
}

// One UTF-8 character from d[at], or fails.
std::uint32_t utf8(const std::vector<std::uint8_t>& d, std::size_t& at) {
    const std::uint8_t b = d[at++];
    int extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
    if (extra < 0) fail("the PSF 2 Unicode table holds bad UTF-8");
    std::uint32_t u = extra == 0 ? b : b & (0x3F >> extra);
    for (; extra > 0; --extra) {
        if (at >= d.size() || (d[at] & 0xC0) != 0x80) fail("the PSF 2 Unicode table holds bad UTF-8");
        u = u << 6 | (d[at++] & 0x3F);
    }
    return u;
}

ConsoleFont parse_psf2(const std::vector<std::uint8_t>& d) {
    if (d.size() < 32) fail("the PSF 2 header is cut short");
    const std::uint32_t header = le32(&d[8]), flags = le32(&d[12]), length = le32(&d[16]),
                        charsize = le32(&d[20]), height = le32(&d[24]), width = le32(&d[28]);
    if (header < 32 || header > d.size()) fail("the PSF 2 header size is wrong");
    if (width == 0 || height == 0 || width > 1024 || height > 1024) fail("the PSF 2 glyph size is out of range");
    ConsoleFont f;
    f.width = int(width);
    f.height = int(height);
    if (charsize != std::uint32_t(f.row_bytes()) * height) fail("the PSF 2 glyph size does not match its rows");
    if (length == 0 || length > (d.size() - header) / charsize) fail("the PSF 2 font's glyphs are cut short");
    f.count = length;
    const std::size_t size = std::size_t(length) * charsize;
    f.bitmaps.assign(d.begin() + long(header), d.begin() + long(header + size));
    if (flags & 1) {  // UTF-8 strings, FEh starts a sequence, FFh ends a glyph
        f.has_table = true;
        std::size_t at = header + size;
        for (std::size_t g = 0; g < f.count; ++g) {
            bool in_sequence = false;
            for (;;) {
                if (at >= d.size()) fail("the PSF 2 Unicode table is cut short");
                if (d[at] == 0xFF) {
                    ++at;
                    break;
                }
                if (d[at] == 0xFE) {
                    in_sequence = true;
                    ++at;
                    continue;
                }
                const std::uint32_t u = utf8(d, at);
                if (!in_sequence) f.map(u, g);
            }
        }
    }
    return f;
}

ConsoleFont parse(std::vector<std::uint8_t> d) {
    if (d.size() >= 2 && d[0] == 0x1F && d[1] == 0x8B) d = gunzip(d);
    if (d.size() >= 2 && d[0] == 0x36 && d[1] == 0x04) return parse_psf1(d);
    if (d.size() >= 4 && d[0] == 0x72 && d[1] == 0xB5 && d[2] == 0x4A && d[3] == 0x86) return parse_psf2(d);
    fail("not a PSF 1 or PSF 2 console font");
}

enum class Charset { cp437, latin1, glyph };

struct Options {
    int first = 32, last = 126;
    int baseline = -1;
    Charset charset = Charset::cp437;
    const char* input = nullptr;
    const char* output = nullptr;
};

// The glyph for character code `code`, or -1 when the font has none.
long glyph_for(const ConsoleFont& f, const Options& o, int code) {
    if (o.charset == Charset::glyph || !f.has_table) return std::size_t(code) < f.count ? code : -1;
    const std::uint32_t u = o.charset == Charset::cp437 ? kCp437[code] : std::uint32_t(code);
    if (u == 0) return -1;
    auto it = f.glyph_of.find(u);
    return it == f.glyph_of.end() ? -1 : long(it->second);
}

int derive_baseline(const ConsoleFont& f, const Options& o) {
    Options ascii = o;
    ascii.charset = Charset::latin1;
    const long h = glyph_for(f, ascii, 'H');
    if (h >= 0)
        for (int r = f.height - 1; r >= 0; --r)
            for (int c = 0; c < f.width; ++c)
                if (f.ink(std::size_t(h), r, c)) return f.height - 1 - r;
    return f.height / 8;
}

std::vector<std::uint8_t> convert(const ConsoleFont& f, const Options& o, int& missing) {
    const int b = f.row_bytes();
    const long size = long(o.last - o.first + 1) * b * f.height;
    if (size > kMaxGlyphBytes)
        fail("the glyphs would take " + std::to_string(size) + " bytes, more than the 65,535 a font file holds");
    if (f.width > 32767 || f.height > 32767) fail("the glyphs are too large");
    const int baseline = o.baseline >= 0 ? o.baseline : derive_baseline(f, o);
    std::vector<std::uint8_t> out(32, 0);
    out[0] = 'K';
    out[1] = 'F';
    out[2] = 12;
    auto put16 = [&](int at, int v) {
        out[at] = std::uint8_t(v);
        out[at + 1] = std::uint8_t(v >> 8);
    };
    put16(4, f.height);
    put16(6, f.width);
    put16(8, baseline);
    out[10] = std::uint8_t(o.first);
    out[11] = std::uint8_t(o.last);
    missing = 0;
    for (int code = o.first; code <= o.last; ++code) {
        const long g = glyph_for(f, o, code);
        missing += g < 0;
        for (int r = 0; r < f.height; ++r) {
            std::vector<std::uint8_t> row(std::size_t(b), 0);
            if (g >= 0)
                for (int c = 0; c < f.width; ++c)
                    if (f.ink(std::size_t(g), r, c)) {
                        const int k = f.width - 1 - c;  // columns counted from the right edge
                        row[std::size_t(k / 8)] |= std::uint8_t(1 << (k % 8));
                    }
            out.insert(out.end(), row.begin(), row.end());
        }
    }
    return out;
}

void write_file(const char* path, const std::vector<std::uint8_t>& data) {
    std::FILE* f = std::fopen(path, "wb");
    if (!f) fail(std::string("cannot create ") + path + ": " + std::strerror(errno));
    const bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
    if (std::fclose(f) != 0 || !ok) {
        std::remove(path);
        fail(std::string("cannot write ") + path);
    }
}

int number(const char* option, const char* text, int lo, int hi) {
    char* end = nullptr;
    errno = 0;
    const long v = text ? std::strtol(text, &end, 0) : 0;
    if (!text || !*text || *end || errno || v < lo || v > hi)
        fail(std::string(option) + " takes a number from " + std::to_string(lo) + " to " + std::to_string(hi));
    return int(v);
}

void usage(std::FILE* to) {
    std::fputs(
        "usage: font2gw [--first N] [--last N] [--baseline N] [--charset cp437|latin1|glyph] INPUT OUTPUT\n"
        "Converts a PSF 1 or PSF 2 console font (gzip-compressed too) into a GLIMWAVE font file.\n"
        "  --first, --last  the character codes the file holds (default 32 to 126)\n"
        "  --baseline       rows from the baseline row to the bottom (default: from the font's H)\n"
        "  --charset        what the codes stand for: code page 437 (default), Latin-1, or glyph numbers\n",
        to);
}

Options parse_options(int argc, char** argv) {
    Options o;
    std::vector<const char*> files;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (a == "--first") {
            o.first = number("--first", value, 0, 255), ++i;
        } else if (a == "--last") {
            o.last = number("--last", value, 0, 255), ++i;
        } else if (a == "--baseline") {
            o.baseline = number("--baseline", value, 0, 32767), ++i;
        } else if (a == "--charset") {
            const std::string c = value ? value : "";
            ++i;
            if (c == "cp437") o.charset = Charset::cp437;
            else if (c == "latin1") o.charset = Charset::latin1;
            else if (c == "glyph") o.charset = Charset::glyph;
            else fail("--charset takes cp437, latin1 or glyph");
        } else if (a == "--help" || a == "-h") {
            usage(stdout);
            std::exit(0);
        } else if (a.size() > 1 && a[0] == '-') {
            fail("unknown option " + a + " (see --help)");
        } else {
            files.push_back(argv[i]);
        }
    }
    if (files.size() != 2) fail("give one input font and one output file (see --help)");
    if (o.last < o.first) fail("--last is below --first");
    o.input = files[0];
    o.output = files[1];
    return o;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const Options o = parse_options(argc, argv);
        const ConsoleFont font = parse(read_file(o.input));
        if (o.baseline > font.height) fail("--baseline is more than the font's height");
        int missing = 0;
        const std::vector<std::uint8_t> out = convert(font, o, missing);
        write_file(o.output, out);
        if (missing)
            std::fprintf(stderr, "font2gw: %s: %d of the %d characters have no glyph and are left blank\n", o.input,
                         missing, o.last - o.first + 1);
        return 0;
    } catch (const Error& e) {
        std::fprintf(stderr, "font2gw: %s\n", e.what.c_str());
        return 1;
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "font2gw: out of memory\n");
        return 1;
    }
}
