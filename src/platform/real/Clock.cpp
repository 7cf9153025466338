/*
 * Computes absolute deadlines for waits, each starting from the last one while chained, otherwise
 * from the clock.
 */
#include "platform/real/Clock.h"

namespace varlo {

WaitClock::WaitClock(double unitUs, std::function<int64_t()> now)
    : unitNs_(unitUs * 1000.0), now_(std::move(now)) {}

int64_t WaitClock::ScheduleTime() const {
  return chained_ ? deadline_ : now_();
}

int64_t WaitClock::Anchor() {
  deadline_ = ScheduleTime();
  chained_ = true;
  return deadline_;
}

int64_t WaitClock::StartWait(uint16_t n) {
  return StartWaits(1, n);
}

int64_t WaitClock::StartWaits(int times, uint16_t n) {
  // After a long delay between chained waits this can already lie in the past.
  deadline_ = ScheduleTime() + WaitsNs(times, n, unitNs_);
  chained_ = true;
  return deadline_;
}

}  // namespace varlo
