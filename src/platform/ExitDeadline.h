// How long the way out may take once a signal has ended the run: one bound
// for all of it (the rescue, every sound output's close and the speaker's
// last silence, the terminal given back), whatever the devices do. A part
// that may wait (a full device, a stalled terminal) waits no longer than
// this deadline.
#pragma once

#include <cstdint>

namespace varlo {

inline constexpr int64_t kExitBoundNs = 500'000'000;

// Starts the bound from now, on the monotonic clock; a later call keeps the
// first deadline. Async-signal-safe.
void StartExitBound();
// The deadline of the way out (monotonic ns), or INT64_MAX while none runs.
int64_t ExitDeadlineNs();
// The deadline of the way out, or `fromNow` ns from now when none runs: the
// bound of a wait that must end whether or not a signal came.
int64_t WaitDeadlineNs(int64_t fromNow = kExitBoundNs);

}  // namespace varlo
