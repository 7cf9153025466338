/*
 * Converts between one signed nanosecond count and the timespec of the POSIX clock calls.
 */
#include "platform/Monotonic.h"

#include <time.h>

#include <cerrno>

namespace varlo {

namespace {
constexpr int64_t kNsPerSecond = 1'000'000'000;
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
  // The error comes back as the result, not in errno; an absolute deadline lets a caller repeat
  // the call without drift.
  return clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) != EINTR;
}

}  // namespace varlo
