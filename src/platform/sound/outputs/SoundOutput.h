// Where the speaker's tone goes: an SDL2 audio device, a WAV file, the PC's
// own speaker, or nowhere. Every change carries its clock time, so the synthesiser places it
// at its own sample whatever the device's buffer size. Each output is one
// file with one opener, and one row of the table in SoundOutput.cpp.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace varlo {

class SoundOutput {
 public:
  virtual ~SoundOutput() = default;
  // `hz` 0 is silence; `timeNs` is on the monotonic clock.
  virtual void SetTone(int hz, int64_t timeNs) = 0;
  // Ends the output at `timeNs` (a WAV file is completed).
  virtual void Close(int64_t timeNs) = 0;
};

// Opens an output from `argument` (what follows its name in VARLO_AUDIO),
// starting at `nowNs`. On failure: nullptr, and `reason` says why.
using OutputOpener = std::unique_ptr<SoundOutput>(std::string_view argument, int64_t nowNs,
                                                  std::string& reason);

// Chosen by VARLO_AUDIO: "sdl" (the default, also for an empty or unset
// value), "wav:PATH", "pcspkr[:DEVICE]" or "none", or a list of them
// ("pcspkr,sdl"): the first that opens. When none opens a silent output is
// returned and `warning` says why each failed, for stderr after the terminal
// is back.
std::unique_ptr<SoundOutput> OpenSoundOutput(std::string_view spec, int64_t nowNs,
                                             std::string& warning);

}  // namespace varlo
