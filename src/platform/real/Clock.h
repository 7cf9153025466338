// The time of the real platform: Wait units on the monotonic clock, with the
// deadlines of consecutive waits chained so that the time spent drawing
// between two waits is absorbed and a song plays without drift. A wait for a
// key ends the chain, however soon the key comes: the next tone is live.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/Monotonic.h"
#include "platform/Platform.h"
#include "platform/WaitUnit.h"

namespace varlo {

class WaitClock {
 public:
  explicit WaitClock(double unitUs, std::function<int64_t()> now = MonotonicNowNs);

  // Where the schedule stands: the last deadline while the chain holds,
  // else now. A tone switched now belongs at this time.
  int64_t ScheduleTime() const;
  // The time of a tone switched now, which also anchors the next wait: the
  // drawing that follows a switch is part of the note, not added to it.
  int64_t Anchor();
  // The deadline of a wait of `n` units starting at ScheduleTime(); the
  // caller sleeps until it.
  int64_t StartWait(uint16_t n);
  // The deadline of `times` waits of `n` units one after the other.
  int64_t StartWaits(int times, uint16_t n);
  // True when a tone switched now has nothing scheduled behind it: no
  // deadline to belong to.
  bool Live() const { return !chained_; }
  // The program waits for a key (or holds a message in real time): what
  // comes next starts from then.
  void EndChain() { chained_ = false; }
  int64_t Now() const { return now_(); }

 private:
  double unitNs_;
  std::function<int64_t()> now_;
  bool chained_ = false;
  int64_t deadline_ = 0;
};

}  // namespace varlo
