// Where the speaker's tone goes: a PulseAudio stream, an SDL2 audio device, a
// WAV file, the PC's own speaker, or nowhere. Every change carries its clock
// time, so the synthesiser places it at its own sample whatever the device's
// buffer size. Each output is one file in outputs/ with one opener, and one
// row of the table in outputs/Outputs.cpp.
#pragma once

#include <cstdint>
#include <limits>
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

  // The device's clock leads the song. An output whose device has a clock of
  // its own (a sound card, a sound server) says how far the device has
  // played, and the program's waits end by that: a device that starts late,
  // stalls or runs in bursts delays the song and never shortens or lengthens
  // a note. The defaults are an output without a clock (none, wav:, pcspkr):
  // the monotonic clock is the device's. DeviceClock holds the rule for
  // outputs that have one, which forward these five calls to it through
  // their DeviceFeed (outputs/ClockedOutput.h).
  //
  // A wait for a change due at clock time T ends when UntilPlayedNs(T - lead,
  // now) is 0 or less:
  //   for (;;) {
  //     int64_t left = out.UntilPlayedNs(t, MonotonicNowNs());
  //     if (left <= 0) break;
  //     poll({out.WakeFd(), the program's own fds}, at most `left`);
  //     if (out.WakeFd() was readable) out.DrainWake();
  //   }
  // A frame is presented once UntilPlayedNs(time of the change it shows) is
  // 0, while Running() says the device plays.

  // Zero or less when the device has played up to clock time `timeNs` (a
  // callback has rendered its sample), asked at monotonic `nowNs`; else the
  // longest the program should sleep before asking again. While a stream
  // starts or stalls the answer waits with it, up to 2 s; past that the
  // output answers by the monotonic clock until the device runs again, and
  // Report() says so. Program thread only; arms WakeFd() for `timeNs`.
  virtual int64_t UntilPlayedNs(int64_t timeNs, int64_t nowNs) { return timeNs - nowNs; }
  // Readable as soon as the device has played up to the time last given to
  // UntilPlayedNs; -1 for an output without a clock. DrainWake empties it.
  virtual int WakeFd() const { return -1; }
  virtual void DrainWake() {}
  // The device plays at `nowNs`: its stream has started and not stalled past
  // the bound. Before that, frames are shown at once and the waits wait.
  virtual bool Running(int64_t /*nowNs*/) const { return true; }
  // Every change before clock time `timeNs` has been made; kAllMade: any
  // change to come is live (the program waits for a key). A device paced by
  // the program's clock (a file) may hold a buffer until then.
  static constexpr int64_t kAllMade = std::numeric_limits<int64_t>::max();
  virtual void MadeUntil(int64_t /*timeNs*/) {}

  // When the program, idle, should call Idle (a silent device to close), or
  // -1 for never.
  virtual int64_t IdleDueNs() const { return -1; }
  virtual void Idle(int64_t /*nowNs*/) {}
  // VARLO_AUDIO_TRACE: a frame reached the screen at `nowNs`.
  virtual void FramePresented(int64_t /*nowNs*/) {}
  // What the user should hear of after the run (late callbacks, a device
  // that started late or stalled), one line each, or empty.
  virtual std::string Report() const { return {}; }
};

// Opens an output from `argument` (what follows its name in VARLO_AUDIO),
// starting at `nowNs`. On failure: nullptr, and `reason` says why.
using OutputOpener = std::unique_ptr<SoundOutput>(std::string_view argument, int64_t nowNs,
                                                  std::string& reason);

}  // namespace varlo
