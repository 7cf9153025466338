// Ties an audio device's output samples to the program clock: output sample
// = clock sample + offset. A change made now lands `lead` samples after the
// sample being rendered, so it is queued before it is due and placed on its
// own sample; the offset follows a device whose clock drifts from ours.
#pragma once

#include <cstdint>
#include <optional>

namespace varlo {

class DeviceClock {
 public:
  // `paced`: the device has no clock of its own (a file) and waits for ours.
  DeviceClock(int64_t lead, int64_t maxLag, bool paced)
      : lead_(lead), maxLag_(maxLag), paced_(paced) {}

  // Before rendering `size` samples from output sample `position`, at clock
  // sample `now`. `firstQueued` is the earliest change waiting; `silent` says
  // that nothing sounds or waits. Gives the clock sample to wait for before
  // rendering (`now` when there is no need).
  int64_t Adjust(int64_t now, int64_t position, int64_t size, std::optional<int64_t> firstQueued,
                 bool silent);
  int64_t offset() const { return offset_; }

 private:
  const int64_t lead_, maxLag_;
  const bool paced_;
  bool started_ = false;
  int64_t offset_ = 0;
};

}  // namespace varlo
