// Writes to a terminal that may have stopped reading (a frozen window, a
// stuck ssh link), none of which may hold the program past a deadline.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace varlo {

// A descriptor of its own on the terminal of `fd`, non-blocking, so that a
// full terminal makes a write return rather than wait; the descriptor the
// shell shares stays as it was. -1 when `fd` is no terminal.
int OpenOwnTerminalDescriptor(int fd);
// Writes all `n` bytes to the non-blocking `fd`, waiting for room until
// `deadlineNs` (monotonic); false when the time ran out or the write failed.
// Async-signal-safe.
bool WriteWithin(int fd, const char* data, std::size_t n, int64_t deadlineNs);
// Writes `text` to `fd`; when `fd` is a terminal, only within the bound of
// the way out (or 500 ms from now when no signal started one), so a terminal
// that stopped reading cannot hold the end.
void SayWithinExitBound(int fd, std::string_view text);

}  // namespace varlo
