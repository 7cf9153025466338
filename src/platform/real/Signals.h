// The signals that end Varlo (SIGINT, SIGTERM, SIGHUP) and the one that
// resizes it (SIGWINCH). The handlers only note the signal and wake a poll
// through a pipe; the platform acts on it at its next wait or key read.
#pragma once

namespace varlo::signals {

// Installs the handlers without SA_RESTART, so a blocked sleep or poll wakes.
void Install();
// Puts the previous handlers back.
void Restore();

// The ending signal received, 0 if none. It stays pending.
int Ending();
// True once after each SIGWINCH.
bool TakeResize();
// Readable after any of the signals; poll it beside the terminal.
int WakeFd();
// Empties the wake pipe once the signals it reported are handled.
void DrainWake();

}  // namespace varlo::signals
