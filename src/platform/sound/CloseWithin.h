// A sound output's close within the way out's bound: a device whose server
// has stopped answering can hold a close for ever (SDL joins an audio thread
// that waits on the server), and the terminal still has to be given back.
#pragma once

#include <cstdint>
#include <functional>

namespace varlo {

// The end of a close's waits: `wantedNs`, or earlier when the way out's
// bound leaves less (the terminal's share kept aside).
int64_t CloseDeadlineNs(int64_t wantedNs);

// Runs `close` on a thread of its own and waits for it until the close's
// share of the bound (or of 500 ms when no signal ended the run). False when
// it had not ended by then: it is left to end with the process, and what it
// uses must outlive the caller.
bool CloseWithin(std::function<void()> close);

}  // namespace varlo
