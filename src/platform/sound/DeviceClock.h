// Ties an audio device's output samples to the program clock: output sample
// = clock sample + offset. The program makes each scheduled change a little
// before its time (its waits end early by the output's lead), so a change
// made now carries a time at least one buffer ahead; the offset keeps such a
// change out of the buffer being rendered, and follows a device whose clock
// drifts from ours. A live change resets the offset where it lands.
#pragma once

#include <cstdint>
#include <optional>

namespace varlo {

class DeviceClock {
 public:
  // `slack`: how far the clock may run past the render position before the
  // offset moves. `maxLag`: how far a slow device may fall behind before a
  // silence is shortened. `paced`: the device has no clock of its own (a
  // file) and waits for ours.
  DeviceClock(int64_t slack, int64_t maxLag, bool paced)
      : slack_(slack), maxLag_(maxLag), paced_(paced) {}

  // Before rendering `size` samples from output sample `position`, at clock
  // sample `now`. `firstQueued` is the earliest change waiting; `silent` says
  // that nothing sounds or waits. Gives the clock sample to wait for before
  // rendering (`now` when there is no need).
  int64_t Adjust(int64_t now, int64_t position, int64_t size, std::optional<int64_t> firstQueued,
                 bool silent);
  int64_t offset() const { return offset_; }
  int64_t& offset() { return offset_; }

 private:
  const int64_t slack_, maxLag_;
  const bool paced_;
  bool started_ = false;
  int64_t offset_ = 0;
};

}  // namespace varlo
