// Files for the tests of the file readers and writers: a scratch folder per test, whole
// files in and out, and a count of the process's open files to show that none is left.
#pragma once

#include <dirent.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace gwtest {

class ScratchDir {
public:
    ScratchDir() {
        char tmpl[] = "/tmp/glimwave-test-XXXXXX";
        const char* made = mkdtemp(tmpl);
        dir_ = made ? made : "/tmp";
    }
    ~ScratchDir() {
        std::error_code ec;
        if (dir_ != "/tmp") std::filesystem::remove_all(dir_, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    std::string path(const std::string& name) const { return dir_ + "/" + name; }

private:
    std::string dir_;
};

inline std::vector<std::uint8_t> read_file(const std::string& path) {
    std::vector<std::uint8_t> v;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        for (int c; (c = std::fgetc(f)) != EOF;) v.push_back(std::uint8_t(c));
        std::fclose(f);
    }
    return v;
}

inline void write_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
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
