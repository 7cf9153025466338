// The signals that end Varlo in order (SIGINT, SIGTERM, SIGHUP, SIGQUIT),
// the ones it acts on and goes on (SIGWINCH, SIGTSTP, SIGCONT), and every
// other one whose default action ends the program. The handlers of the first
// two kinds only note the signal and wake a poll through a pipe; the platform
// acts on it at its next wait or key read, and every wait watches the pipe.
// The others restore the terminal (the last words) and take their default
// action at once.
#pragma once

namespace varlo::signals {

// Installs the handlers without SA_RESTART, so a blocked sleep or poll wakes.
// A signal someone else already handles or ignores is left alone.
void Install();
// Puts the previous handlers back.
void Restore();

// `action` (async-signal-safe, or null) runs in the handler of the first
// ending signal, which also starts the bound of the way out (ExitDeadline.h).
void OnEnding(void (*action)());

// The ending signal received, 0 if none. It stays pending.
int Ending();
// True once after each SIGWINCH.
bool TakeResize();
// True once after each Ctrl-Z (SIGTSTP).
bool TakeSuspend();
// True once after each SIGCONT: the program was stopped and goes on.
bool TakeContinued();
// Stops the program as Ctrl-Z does by default; returns once it goes on.
void StopHere();
// Readable after any of the signals; poll it beside the terminal.
int WakeFd();
// Empties the wake pipe once the signals it reported are handled.
void DrainWake();

}  // namespace varlo::signals
