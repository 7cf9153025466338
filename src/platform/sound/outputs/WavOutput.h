// VARLO_AUDIO=wav:PATH: the speaker's output as a 16-bit mono 48 kHz WAV file.
#pragma once

#include "platform/sound/outputs/SoundOutput.h"

namespace varlo {

// Creates (or replaces) the file at the path given as the argument; the
// output starts at `nowNs`.
OutputOpener OpenWavOutput;

}  // namespace varlo
