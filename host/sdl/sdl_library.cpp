#include "sdl_library.h"

#include <dlfcn.h>

namespace gw::host {

namespace {

// The name SDL2 has kept for its shared library through every 2.x release, and the
// development link to it as a last resort.
constexpr const char* kNames[] = {"libSDL2-2.0.so.0", "libSDL2.so"};

SdlLibrary loaded;
bool ready = false;

bool bind(void* handle, std::string& why) {
    bool ok = true;
#define GW_SDL_BIND(name)                                                                   \
    loaded.name = reinterpret_cast<decltype(loaded.name)>(dlsym(handle, "SDL_" #name));    \
    if (!loaded.name && ok) {                                                               \
        why = "SDL2 has no SDL_" #name;                                                     \
        ok = false;                                                                         \
    }
    GW_SDL_FUNCTIONS(GW_SDL_BIND)
#undef GW_SDL_BIND
    return ok;
}

}  // namespace

const SdlLibrary* load_sdl(std::string& why) {
    if (ready) return &loaded;
    void* handle = nullptr;
    std::string first_error;
    for (const char* name : kNames) {
        // Never closed: SDL keeps threads and handlers of its own until the process ends.
        handle = dlopen(name, RTLD_NOW | RTLD_LOCAL);
        if (handle) break;
        if (first_error.empty()) first_error = dlerror();
    }
    if (!handle) {
        why = "SDL2 is not installed (" + first_error + ")";
        return nullptr;
    }
    if (!bind(handle, why)) return nullptr;
    ready = true;
    return &loaded;
}

const SdlLibrary& sdl() { return loaded; }

}  // namespace gw::host
