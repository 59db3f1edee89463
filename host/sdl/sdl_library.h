// SDL2, loaded when a window opens rather than when the program starts: a headless
// run, and every program that never opens a window, loads none of it (SDL2 brings
// some fifty libraries of its own, most of a short run's start-up). The window and its
// sound call SDL through the table here; SDL's header gives the types and constants.
#pragma once

#include <SDL.h>

#include <string>

namespace gw::host {

// Every SDL function the window front end calls.
#define GW_SDL_FUNCTIONS(X)                                                                    \
    X(GetError) X(SetHint) X(InitSubSystem) X(QuitSubSystem) X(Quit) X(Delay)                  \
    X(GetCurrentVideoDriver) X(GetCurrentAudioDriver)                                          \
    X(CreateWindow) X(DestroyWindow) X(SetWindowTitle) X(SetWindowMinimumSize)                 \
    X(GetWindowSize) X(SetWindowSize) X(GetWindowPosition) X(SetWindowPosition)                \
    X(GetWindowFlags) X(SetWindowFullscreen) X(GetWindowDisplayIndex)                          \
    X(GetDisplayUsableBounds)                                                                  \
    X(CreateRenderer) X(DestroyRenderer) X(GetRendererInfo) X(GetRendererOutputSize)           \
    X(SetRenderDrawColor) X(RenderFillRect) X(RenderCopy) X(RenderPresent)                     \
    X(CreateTexture) X(DestroyTexture) X(UpdateTexture)                                        \
    X(PollEvent) X(WaitEventTimeout)                                                           \
    X(OpenAudioDevice) X(CloseAudioDevice) X(PauseAudioDevice) X(QueueAudio)                   \
    X(GetQueuedAudioSize)

struct SdlLibrary {
#define GW_SDL_POINTER(name) decltype(&::SDL_##name) name = nullptr;
    GW_SDL_FUNCTIONS(GW_SDL_POINTER)
#undef GW_SDL_POINTER
};

// The library, loaded on the first call and kept for the rest of the process; null,
// with the reason in `why`, when it is not installed or lacks a function.
const SdlLibrary* load_sdl(std::string& why);

// The library once load_sdl() has succeeded: what the window's code calls.
const SdlLibrary& sdl();

}  // namespace gw::host
