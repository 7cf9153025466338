// The table of the sound outputs: VARLO_AUDIO names a row, or a list of
// rows to try in order. A new output is one file here and one row in
// Outputs.cpp.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/sound/SoundOutput.h"

namespace varlo {

// Chosen by VARLO_AUDIO: "pulse", "sdl", "wav:PATH", "pcspkr[:DEVICE]" or
// "none", or a list of them ("pcspkr,sdl"): the first that opens; empty or
// unset is "pulse,sdl". When none opens a silent output is returned and
// `warning` says, for stderr after the terminal is back, why each failed
// ("varlo: no sound: sdl: ...; pcspkr: ..."), and on a second line that
// VARLO_AUDIO=wav:FILE records instead, unless a file was tried.
std::unique_ptr<SoundOutput> OpenSoundOutput(std::string_view spec, int64_t nowNs,
                                             std::string& warning);

}  // namespace varlo
