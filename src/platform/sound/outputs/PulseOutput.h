// VARLO_AUDIO=pulse: the speaker through a stream of a PulseAudio server (or
// PipeWire's PulseAudio service), corked while nothing sounds.
#pragma once

#include "platform/sound/SoundOutput.h"

namespace varlo {

// Connects to the server PULSE_SERVER names, or the user's; never starts
// one. The output starts at `nowNs`. The argument is unused.
OutputOpener OpenPulseOutput;

}  // namespace varlo
