// WAV files: 16-bit PCM, mono.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gw::host {

bool write_wav(const std::string& path, int rate_hz, const std::vector<std::int16_t>& samples,
               std::string& error);

}  // namespace gw::host
