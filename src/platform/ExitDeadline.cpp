/*
 * Keeps one process-wide deadline in an atomic, with INT64_MAX for none, that waits share once
 * StartExitBound has set it.
 */
#include "platform/ExitDeadline.h"

#include <atomic>
#include <cstdint>

#include "platform/Monotonic.h"

namespace varlo {

namespace {
std::atomic<int64_t> gDeadline{INT64_MAX};
}  // namespace

void StartExitBound() {
  int64_t none = INT64_MAX;
  // The exchange fails once a deadline is stored, even when two calls race.
  gDeadline.compare_exchange_strong(none, MonotonicNowNs() + kExitBoundNs);
}

int64_t ExitDeadlineNs() {
  return gDeadline.load();
}

int64_t WaitDeadlineNs(int64_t fromNow) {
  const int64_t deadline = gDeadline.load();
  return deadline != INT64_MAX ? deadline : MonotonicNowNs() + fromNow;
}

}  // namespace varlo
