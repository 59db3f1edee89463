#include "messages.h"

#include <cstdio>

namespace gw::host {

namespace {

std::string& name_storage() {
    static std::string name = "glimwave";
    return name;
}

}  // namespace

void set_program_name(const std::string& name) { name_storage() = name.empty() ? "glimwave" : name; }

const std::string& program_name() { return name_storage(); }

void say(const std::string& what) {
    std::fprintf(stderr, "%s: %s\n", program_name().c_str(), what.c_str());
    std::fflush(stderr);
}

}  // namespace gw::host
