#include "platform/real/Clock.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace varlo {

namespace {
// 65535 units of this length still fit an int64 count of nanoseconds many times over.
constexpr double kMaxUnitUs = 1e9;
}  // namespace

double ParseWaitUnitUs(const char* text) {
  if (text == nullptr || *text == '\0') return kDefaultWaitUnitUs;
  char* end = nullptr;
  errno = 0;
  double us = std::strtod(text, &end);
  if (errno != 0 || *end != '\0' || !std::isfinite(us) || us <= 0 || us > kMaxUnitUs) {
    return kDefaultWaitUnitUs;
  }
  return us;
}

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
  deadline_ = ScheduleTime() + std::llround(n * unitNs_);
  chained_ = true;
  return deadline_;
}

}  // namespace varlo
