// Where the speaker's tone goes: a PulseAudio stream, an SDL2 audio device, a
// WAV file, the PC's own speaker, or nowhere. Every change carries its clock time, so the
// synthesiser places it at its own sample whatever the device's buffer size. Each output is one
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
  // A change with nothing scheduled behind it (a key): a device plays it as
  // soon as it can and places the changes after it from where it landed.
  virtual void SetLiveTone(int hz, int64_t timeNs) { SetTone(hz, timeNs); }
  // Ends the output at `timeNs` (a WAV file is completed).
  virtual void Close(int64_t timeNs) = 0;

  // How long before its clock time a scheduled change must be made so that
  // the device places it on its own sample; a wait ends this much early.
  virtual int64_t LeadNs() const { return 0; }
  // When the program, idle, should call Idle (a silent device to close), or
  // -1 for never.
  virtual int64_t IdleDueNs() const { return -1; }
  virtual void Idle(int64_t /*nowNs*/) {}
  // What the user should hear of after the run (late callbacks), or empty.
  virtual std::string Report() const { return {}; }
};

// Opens an output from `argument` (what follows its name in VARLO_AUDIO),
// starting at `nowNs`. On failure: nullptr, and `reason` says why.
using OutputOpener = std::unique_ptr<SoundOutput>(std::string_view argument, int64_t nowNs,
                                                  std::string& reason);

// Chosen by VARLO_AUDIO: "pulse", "sdl", "wav:PATH", "pcspkr[:DEVICE]" or
// "none", or a list of them ("pcspkr,sdl"): the first that opens. Empty or
// unset is "pulse,sdl". When none opens a silent output is
// returned and `warning` says why each failed, for stderr after the terminal
// is back.
std::unique_ptr<SoundOutput> OpenSoundOutput(std::string_view spec, int64_t nowNs,
                                             std::string& warning);

}  // namespace varlo
