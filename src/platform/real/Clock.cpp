#include "platform/real/Clock.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace varlo {

namespace {
// 65535 units of this length still fit an int64 count of nanoseconds many times over.
constexpr double kMaxUnitUs = 1e9;
// About 30 years: far beyond any run, far from the end of an int64.
constexpr int64_t kMaxWaitNs = int64_t{1'000'000'000} * 1'000'000'000;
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
  // Each wait rounds to whole nanoseconds on its own, as one Wait call does;
  // a sum beyond any real run (Tempo 32767 of 65535 long units) is capped.
  const int64_t each = std::llround(n * unitNs_);
  const int64_t count = std::max(times, 0);
  const int64_t ns = each > 0 && count > kMaxWaitNs / each ? kMaxWaitNs : each * count;
  deadline_ = ScheduleTime() + ns;
  chained_ = true;
  return deadline_;
}

}  // namespace varlo
