// True-colour PNG files with each row's filter worked out here against the files of
// libpng's own search: byte for byte the same, for pictures of every kind of row.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "files.h"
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

}  // namespace
}  // namespace gwtest
