// Files for the tests: a scratch folder of the test's own, whole files in and out, a
// folder's files all at once, and a count of the process's open files to show that none is left open.
#pragma once

#include <dirent.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace gwtest {

namespace fs = std::filesystem;

// A folder of its own under the temporary folder, removed with everything in it at the
// end of its scope. `label` goes into its name, to tell whose it is.
class ScratchDir {
public:
    explicit ScratchDir(const std::string& label = "test") {
        std::string name = (fs::temp_directory_path() / ("glimwave-" + label + "-XXXXXX")).string();
        if (!mkdtemp(name.data())) return;
        dir_ = name;
        // As a folder made the usual way: others may go in (a test runs a program as
        // another user on what is inside).
        std::error_code ec;
        fs::permissions(dir_, fs::perms(0755), ec);
    }
    ~ScratchDir() {
        std::error_code ec;
        if (!dir_.empty()) {
            // A test may leave a folder it cannot list: open it again to remove it.
            for (const auto& e : fs::recursive_directory_iterator(dir_, fs::directory_options::skip_permission_denied, ec))
                if (e.is_directory(ec)) fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
            fs::remove_all(dir_, ec);
        }
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const fs::path& dir() const { return dir_; }
    operator const fs::path&() const { return dir_; }
    fs::path operator/(const fs::path& name) const { return dir_ / name; }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    std::string string() const { return dir_.string(); }

private:
    fs::path dir_;
};

// A whole file as bytes, or as a string of them; empty when it cannot be read.
inline std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}
inline std::vector<std::uint8_t> read_bytes(const fs::path& path) {
    const std::string s = read_file(path);
    return {s.begin(), s.end()};
}

inline void write_file(const fs::path& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}
inline void write_file(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    write_file(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// Every file of a folder and the folders in it, by its path inside the folder.
inline std::map<std::string, std::string> files_under(const fs::path& dir) {
    std::map<std::string, std::string> files;
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(dir, ec))
        if (e.is_regular_file()) files[fs::relative(e.path(), dir).string()] = read_file(e.path());
    return files;
}

// Files this process holds open: a reader that forgets to close shows up here.
inline int open_files() {
    int n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (readdir(d)) ++n;
        closedir(d);
    }
    return n;
}

}  // namespace gwtest
