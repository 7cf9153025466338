#include "platform/real/Clock.h"

namespace varlo {

WaitClock::WaitClock(double unitUs, std::function<int64_t()> now)
    : unitNs_(unitUs * 1000.0), now_(std::move(now)) {}

int64_t WaitClock::ScheduleTime() const {
  int64_t now = now_();
  if (chained_ && now - deadline_ <= kChainWindowNs) return deadline_;
  return now;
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
  deadline_ = ScheduleTime() + WaitsNs(times, n, unitNs_);
  chained_ = true;
  return deadline_;
}

bool WaitClock::Live() const {
  return !chained_ || now_() - deadline_ > kChainWindowNs;
}

}  // namespace varlo
