// VARLO_AUDIO=sdl (the default): the speaker through an SDL2 audio device.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/sound/SoundOutput.h"

namespace varlo {

// Opens the default device (SDL_AUDIODRIVER chooses the driver); the output
// starts at `nowNs`. On failure: nullptr, and `reason` says why.
std::unique_ptr<SoundOutput> OpenSdlOutput(int64_t nowNs, std::string& reason);

}  // namespace varlo
