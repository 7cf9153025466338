// The monotonic clock and an absolute sleep on it: the one time base of the
// real platform's waits, the sound outputs and the benchmarks.
#pragma once

#include <cstdint>

namespace varlo {

// Nanoseconds on CLOCK_MONOTONIC.
int64_t MonotonicNowNs();

// Sleeps until `deadlineNs` on CLOCK_MONOTONIC; false when a signal cut the
// sleep short.
bool SleepUntil(int64_t deadlineNs);

}  // namespace varlo
