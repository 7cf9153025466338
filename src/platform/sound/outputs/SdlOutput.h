// VARLO_AUDIO=sdl (the default): the speaker through an SDL2 audio device.
#pragma once

#include "platform/sound/SoundOutput.h"

namespace varlo {

// Opens the default device (SDL_AUDIODRIVER chooses the driver); the output
// starts at `nowNs`. The argument is unused.
OutputOpener OpenSdlOutput;

}  // namespace varlo
