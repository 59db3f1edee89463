// A run's dump read back: one folder a checkpoint (NN-name), each with the three pages
// as indexed PNG files, the palette (palette.txt) and the state (state.json).
#pragma once

#include <algorithm>
#include <array>
#include <sstream>
#include <string>
#include <vector>

#include "files.h"
#include "json.h"
#include "pictures.h"

namespace gwtest {

using Palette = std::vector<std::array<int, 3>>;  // red, green, blue, 0 to 63

struct Checkpoint {
    std::string name;  // without its number
    fs::path dir;
    std::string state;
    Palette palette;
    std::array<Page, 3> pages;

    // A number of the state (see json_number); -999 when it has none.
    double number(const std::string& key, const std::string& within = "") const {
        return json_number(state, key, within).value_or(-999);
    }
    int px(int page, int x, int y) const { return pages[std::size_t(page)][std::size_t(y) * 320 + x]; }
    int shown() const { return int(number("page", "display")); }
    double time_s() const { return number("time_s"); }
    const Page& shown_page() const { return pages[shown() == 1 ? 1 : 0]; }
    const Page& hidden_page() const { return pages[shown() == 1 ? 0 : 1]; }
};

inline Checkpoint read_checkpoint(const fs::path& folder) {
    Checkpoint c;
    c.dir = folder;
    const std::string name = folder.filename().string();
    c.name = name.size() > 3 ? name.substr(3) : name;
    c.state = read_file(folder / "state.json");
    std::istringstream pal(read_file(folder / "palette.txt"));
    for (int i, r, g, b; pal >> i >> r >> g >> b;) c.palette.push_back({r, g, b});
    for (int p = 0; p < 3; ++p) c.pages[std::size_t(p)] = read_page(folder / ("page" + std::to_string(p) + ".png"));
    return c;
}

// The checkpoints' folders in the order the run marked them.
inline std::vector<fs::path> checkpoint_folders(const fs::path& dump) {
    std::vector<fs::path> v;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dump, ec))
        if (e.is_directory()) v.push_back(e.path());  // not the dump's marker file
    std::sort(v.begin(), v.end());
    return v;
}

// Their names, without the numbers.
inline std::vector<std::string> checkpoint_names(const fs::path& dump) {
    std::vector<std::string> names;
    for (const fs::path& f : checkpoint_folders(dump)) names.push_back(f.filename().string().substr(3));
    return names;
}

inline std::vector<Checkpoint> read_dump(const fs::path& dump) {
    std::vector<Checkpoint> out;
    for (const fs::path& f : checkpoint_folders(dump)) out.push_back(read_checkpoint(f));
    return out;
}

// The folder of the nth checkpoint named `name` (from 1); empty when there is none.
inline fs::path checkpoint_folder(const fs::path& dump, const std::string& name, int nth = 1) {
    for (const fs::path& f : checkpoint_folders(dump))
        if (f.filename().string().substr(3) == name && --nth == 0) return f;
    return {};
}

}  // namespace gwtest
