// True-colour PNG files with each row's filter worked out here against the files of
// libpng's own search: byte for byte the same, for pictures of every kind of row. And
// those made in pieces on worker threads: one valid zlib stream, the same pixels, the
// same bytes from any number of threads, about the size of one made in a single go.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "files.h"
#include "pictures.h"
#include "png_file.h"

namespace gwtest {
namespace {

struct Picture {
    const char* what;
    int width, height;
    std::function<std::uint32_t(int x, int y)> pixel;
};

std::uint32_t noise(int x, int y) {
    std::uint32_t h = std::uint32_t(x) * 2654435761u ^ std::uint32_t(y) * 40503u;
    h ^= h >> 13;
    return (h * 2246822519u) & 0xFFFFFF;
}

TEST(PngFile, FiltersChosenHereGiveLibpngsOwnFile) {
    std::vector<Picture> pictures = {
        {"noise", 320, 240, noise},
        {"one colour", 300, 50, [](int, int) { return 0x202020u; }},
        {"gradients", 257, 130, [](int x, int y) { return std::uint32_t((x & 255) << 16 | (y & 255) << 8 | ((x + y) & 255)); }},
        {"stripes and steps", 333, 97,
         [](int x, int y) { return ((x / 7 + y / 3) & 1) ? 0xFFFFFFu : std::uint32_t(0x010203 * (y % 40)); }},
        {"cells on a margin, as a sheet", 1320, 260,
         [](int x, int y) {
             const bool cell = x >= 8 && y >= 8 && (x - 8) % 328 < 320 && y < 248;
             return cell ? (noise(x / 5, y / 3) & 0x3F3F3F) << 2 : 0x202020u;
         }},
        {"two pixels wide", 2, 40, noise},
        {"two rows", 77, 2, noise},
        {"one pixel wide", 1, 9, noise},
        {"one row", 40, 1, noise},
    };
    // And many small ones of rows that several filters suit nearly as well: values that
    // wander a little from pixel to pixel and row to row, each with its own steps.
    std::mt19937 rng(21);
    for (int i = 0; i < 300; ++i) {
        const int width = 6 + int(rng() % 40), step = 1 + int(rng() % 12);
        std::vector<std::uint32_t> walk(std::size_t(width) * 8);
        int v[3] = {int(rng() % 256), int(rng() % 256), int(rng() % 256)};
        for (std::size_t k = 0; k < walk.size(); ++k) {
            for (int& c : v) c = (c + int(rng() % (2 * step + 1)) - step + 256) % 256;
            walk[k] = std::uint32_t(v[0] << 16 | v[1] << 8 | v[2]);
        }
        pictures.push_back({"wandering", width, 8, [walk, width](int x, int y) { return walk[std::size_t(y) * width + x]; }});
        // Each value near the mean of its left and upper neighbours': Average's rows.
        std::vector<std::uint32_t> mean(std::size_t(width) * 8);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < width; ++x) {
                std::uint32_t c = 0;
                for (int ch = 0; ch < 24; ch += 8) {
                    const int left = x ? int(mean[std::size_t(y) * width + x - 1] >> ch & 255) : int(rng() % 256);
                    const int up = y ? int(mean[std::size_t(y - 1) * width + x] >> ch & 255) : int(rng() % 256);
                    const int n = ((left + up) / 2 + int(rng() % (2 * step + 1)) - step + 256) % 256;
                    c |= std::uint32_t(n) << ch;
                }
                mean[std::size_t(y) * width + x] = c;
            }
        pictures.push_back({"means", width, 8, [mean, width](int x, int y) { return mean[std::size_t(y) * width + x]; }});
    }
    ScratchDir d("png-filters");
    for (const Picture& p : pictures) {
        SCOPED_TRACE(p.what);
        std::vector<std::uint32_t> pixels(std::size_t(p.width) * p.height);
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) pixels[std::size_t(y) * p.width + x] = p.pixel(x, y);
        std::string files[2];
        for (int chosen = 0; chosen < 2; ++chosen) {
            gw::host::png_choose_filters(chosen == 1);
            const std::string path = (d / (std::to_string(chosen) + ".png")).string();
            std::string error;
            ASSERT_TRUE(gw::host::write_png_rgb(path, p.width, p.height, pixels.data(), error)) << error;
            files[chosen] = read_file(path);
        }
        gw::host::png_choose_filters(true);
        EXPECT_GT(files[0].size(), 60u);
        EXPECT_TRUE(files[0] == files[1]) << files[0].size() << " bytes by libpng's search, " << files[1].size()
                                          << " with the filters chosen here";
    }
}

// ------------------------------------------------------------- pieces

// A file's chunks, each CRC checked; `bad` names the first whose CRC is wrong.
struct Chunks {
    std::vector<std::string> types;
    std::string idat;  // the IDAT chunks' data joined
    std::string bad;
};

Chunks chunks_of(const std::string& file) {
    Chunks c;
    auto be32 = [&](std::size_t at) {
        return std::uint32_t(std::uint8_t(file[at])) << 24 | std::uint32_t(std::uint8_t(file[at + 1])) << 16 |
               std::uint32_t(std::uint8_t(file[at + 2])) << 8 | std::uint32_t(std::uint8_t(file[at + 3]));
    };
    for (std::size_t at = 8; at + 12 <= file.size();) {
        const std::uint32_t n = be32(at);
        if (at + 12 + n > file.size()) {
            c.bad = "a chunk past the end";
            break;
        }
        const std::string type = file.substr(at + 4, 4);
        const auto* bytes = reinterpret_cast<const Bytef*>(file.data() + at + 4);
        if (crc32(0, bytes, uInt(n + 4)) != be32(at + 8 + n) && c.bad.empty()) c.bad = type;
        c.types.push_back(type);
        if (type == "IDAT") c.idat += file.substr(at + 8, n);
        at += 12 + n;
    }
    return c;
}

// The IDAT data inflated as one zlib stream, which zlib ends only with its Adler-32
// right; `ended` false otherwise.
struct Inflated {
    bool ended = false;
    std::string bytes;
};

Inflated inflate_all(const std::string& stream) {
    Inflated out;
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return out;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
    z.avail_in = uInt(stream.size());
    char buffer[65536];
    int rc = Z_OK;
    while (rc == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        rc = inflate(&z, Z_NO_FLUSH);
        out.bytes.append(buffer, sizeof buffer - z.avail_out);
    }
    out.ended = rc == Z_STREAM_END && z.avail_in == 0;
    inflateEnd(&z);
    return out;
}

struct Split {
    const char* what;
    std::vector<int> ends;  // each piece's end row; the last is the height
};

TEST(PngPieces, PiecesFromAnyNumberOfThreadsMakeOneStreamOfTheSamePixelsAndBytes) {
    const Picture pictures[] = {
        {"noise", 320, 240, noise},
        {"cells on a margin, as a sheet", 1320, 262 * 3 + 8,
         [](int x, int y) {
             const bool cell = x >= 8 && y % 262 >= 8 && (x - 8) % 328 < 320 && y % 262 < 248;
             return cell ? (noise(x / 5, y / 3) & 0x3F3F3F) << 2 : 0x202020u;
         }},
        // Narrow: a piece of a few rows is primed with more rows than it holds.
        {"narrow gradients", 23, 700, [](int x, int y) { return std::uint32_t((x * 11) << 16 | (y & 255) << 8 | 7); }},
        {"one pixel wide", 1, 90, noise},
        // Each row one of five of noise, in no order: only the rows before a piece,
        // which it is primed with, let it compress.
        {"rows from a few", 200, 300, [](int x, int y) { return noise(x, int((std::uint32_t(y) * 2654435761u >> 7) % 5)); }},
    };
    ScratchDir d("png-pieces");
    for (const Picture& p : pictures) {
        std::vector<std::uint32_t> pixels(std::size_t(p.width) * p.height);
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) pixels[std::size_t(y) * p.width + x] = p.pixel(x, y);
        std::string single;
        {
            std::string error;
            ASSERT_TRUE(gw::host::write_png_rgb((d / "single.png").string(), p.width, p.height, pixels.data(), error));
            single = read_file(d / "single.png");
        }
        std::vector<Split> splits = {{"one piece", {p.height}}, {"a row a piece", {}}, {"uneven", {}}};
        for (int y = 1; y <= p.height; ++y) splits[1].ends.push_back(y);
        for (int y = 0, k = 1; y < p.height; k = k * 3 % 17 + 1) splits[2].ends.push_back(y = std::min(p.height, y + k * 9));
        for (const Split& split : splits) {
            SCOPED_TRACE(std::string(p.what) + ", " + split.what);
            std::string files[3];
            const int threads[3] = {1, 2, 4};
            for (int t = 0; t < 3; ++t) {
                gw::host::PngPieces png(p.width, threads[t]);
                int first = 0;
                for (int end : split.ends) {
                    png.add(first, end, [&](int y, std::uint32_t* out) {
                        std::memcpy(out, pixels.data() + std::size_t(y) * p.width, std::size_t(p.width) * 4);
                    });
                    first = end;
                }
                std::string error;
                const fs::path path = d / ("pieces" + std::to_string(threads[t]) + ".png");
                ASSERT_TRUE(png.write(path.string(), error)) << error;
                files[t] = read_file(path);
                if (t == 0) {
                    const Rgb back = read_rgb_png(path);
                    ASSERT_EQ(back.width, p.width);
                    ASSERT_EQ(back.height, p.height);
                    std::size_t wrong = 0;
                    for (int y = 0; y < p.height; ++y)
                        for (int x = 0; x < p.width; ++x) wrong += back.at(x, y) != pixels[std::size_t(y) * p.width + x];
                    EXPECT_EQ(wrong, 0u) << "pixels read back wrong";
                }
            }
            EXPECT_TRUE(files[0] == files[1]) << "1 and 2 threads differ";
            EXPECT_TRUE(files[0] == files[2]) << "1 and 4 threads differ";
            const Chunks c = chunks_of(files[0]);
            EXPECT_EQ(c.bad, "");
            ASSERT_GE(c.types.size(), 3u);
            EXPECT_EQ(c.types.front(), "IHDR");
            EXPECT_EQ(c.types.back(), "IEND");
            const Inflated inflated = inflate_all(c.idat);
            EXPECT_TRUE(inflated.ended) << "the zlib stream does not end well (its Adler-32, or data after it)";
            EXPECT_EQ(inflated.bytes.size(), std::size_t(p.height) * (1 + 3 * std::size_t(p.width)));
            // Primed with the rows before it, each piece compresses about as well as the
            // picture in a single go: within a tenth, and what each piece's end and chunk
            // cost (a new block's codes, its flush, 12 bytes of chunk), 48 bytes at most.
            EXPECT_LE(double(files[0].size()), 1.1 * double(single.size()) + 48.0 * double(split.ends.size() + 1))
                << single.size() << " in one go";
        }
    }
}

TEST(PngPieces, AFileThatCannotBeWrittenSaysWhyInOneLine) {
    struct Case {
        const char* path;
        const char* want;
    };
    const Case cases[] = {
        {"/dev/full", "No space left on device"},
        {"/nonexistent-folder/p.png", "No such file or directory"},
    };
    for (const Case& c : cases) {
        gw::host::PngPieces png(64, 2);
        png.add(0, 30, [](int y, std::uint32_t* out) {
            for (int x = 0; x < 64; ++x) out[x] = noise(x, y);
        });
        std::string error;
        EXPECT_FALSE(png.write(c.path, error)) << c.path;
        EXPECT_EQ(error, c.want) << c.path;
    }
}

}  // namespace
}  // namespace gwtest
