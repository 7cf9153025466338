// VARLO_AUDIO=wav:PATH: the speaker's output as a 16-bit mono 48 kHz WAV file.
#pragma once

#include "platform/sound/SoundOutput.h"

namespace varlo {

// Records into the file at the path given as the argument, put in place (a
// new file, or over the old one) when the output closes; the output starts
// at `nowNs`.
OutputOpener OpenWavOutput;

}  // namespace varlo
