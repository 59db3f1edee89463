#pragma once

#include <string>

namespace gw::host {

// The library's state as its public interface reports it, as a JSON object: what a
// dump records beside the pages.
std::string library_state_json();

}  // namespace gw::host
