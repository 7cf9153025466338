/*
 * Parses the wait unit, reads and sleeps on the monotonic clock, and chains waits: a wait counts
 * from the previous deadline while that is recent enough, so lateness does not add up.
 */
#include "platform/Clock.h"

#include <time.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace varlo {

namespace {
constexpr int64_t kNsPerSecond = 1'000'000'000;
// 65535 units of this length still fit an int64 count of nanoseconds many times over.
constexpr double kMaxUnitUs = 1e9;
}  // namespace

double ParseWaitUnitUs(const char* text) {
  if (text == nullptr || *text == '\0') return kDefaultWaitUnitUs;
  char* end = nullptr;
  errno = 0;
  double us = std::strtod(text, &end);
  // strtod takes "inf" and "nan", so isfinite is needed; *end catches trailing characters and text
  // without a number.
  if (errno != 0 || *end != '\0' || !std::isfinite(us) || us <= 0 || us > kMaxUnitUs) {
    return kDefaultWaitUnitUs;
  }
  return us;
}

int64_t MonotonicNowNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * kNsPerSecond + ts.tv_nsec;
}

bool SleepUntil(int64_t deadlineNs) {
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(deadlineNs / kNsPerSecond);
  ts.tv_nsec = static_cast<long>(deadlineNs % kNsPerSecond);
  // The error comes back as the result, not in errno; false means a signal cut the sleep short.
  return clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) != EINTR;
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
  // With a unit of 1000 us, n = 30 puts the deadline 30 ms after the start time.
  deadline_ = ScheduleTime() + std::llround(n * unitNs_);
  chained_ = true;
  return deadline_;
}

}  // namespace varlo
