// What the outputs to a device with a clock of its own (sdl, pulse) share:
// the feed that carries their changes to the device's thread and whose clock
// leads the program's waits, the calls they forward to it alike, and the
// drain before a close.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/sound/DeviceFeed.h"
#include "platform/sound/SoundOutput.h"

namespace varlo {

class ClockedOutput : public SoundOutput {
 public:
  void SetTone(int hz, int64_t timeNs) override { Send(hz, timeNs, false); }
  void SetLiveTone(int hz, int64_t timeNs) override { Send(hz, timeNs, true); }
  int64_t LeadNs() const override { return feed_.LeadNs(); }
  int WakeFd() const override { return feed_.WakeFd(); }
  void DrainWake() override { feed_.DrainWake(); }
  void MadeUntil(int64_t timeNs) override { feed_.MadeUntil(timeNs); }
  void FramePresented(int64_t nowNs) override { feed_.FramePresented(nowNs); }

 protected:
  // The output starts at `startNs`, with the buffer of VARLO_AUDIO_FRAMES.
  explicit ClockedOutput(int64_t startNs);

  // Queues a change for the device (`live`: a key's, with nothing scheduled
  // behind it).
  virtual void Send(int hz, int64_t timeNs, bool live) = 0;
  // Whether the device has played up to clock time `untilNs`, every change
  // kept waiting for a full ring given to it first.
  virtual bool Played(int64_t untilNs);
  // Before a close at `timeNs`: lets the last change and the stop ramp reach
  // the device, unless it has stalled or the way out's bound is near.
  void Drain(int64_t timeNs);

  // Shared with the device's thread, which may outlive a close that gave up.
  std::shared_ptr<DeviceFeed> sharedFeed_;
  DeviceFeed& feed_;
};

}  // namespace varlo
