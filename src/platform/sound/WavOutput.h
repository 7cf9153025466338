// VARLO_AUDIO=wav:PATH: the speaker's output as a 16-bit mono 48 kHz WAV file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/sound/SoundOutput.h"

namespace varlo {

// Creates (or replaces) the file at `path`; the output starts at `nowNs`.
// On failure: nullptr, and `reason` says why.
std::unique_ptr<SoundOutput> OpenWavOutput(const std::string& path, int64_t nowNs,
                                           std::string& reason);

}  // namespace varlo
