// Shared by the fuzz targets: a switched-on PC in the library's mode, and the input
// as a file, since the readers take file names.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "internal.h"
#include "machine.h"

namespace gwfuzz {

// One PC for the whole fuzzing process, put back in the library's mode for every input.
inline pc::Machine& machine() {
    static std::unique_ptr<pc::Machine> m;
    if (!m) m = std::make_unique<pc::Machine>();
    _gw_reset_state();
    video_mode();
    return *m;
}

// Writes the input to a file of this process's own and returns its path.
inline std::string input_file(const std::uint8_t* data, std::size_t size) {
    static const std::string path = "/tmp/glimwave-fuzz-" + std::to_string(getpid());
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f) {
        if (size) std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    return path;
}

}  // namespace gwfuzz
