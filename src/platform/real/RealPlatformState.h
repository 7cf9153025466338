// The real platform's state, shared by the files of its jobs:
// RealPlatform.cpp the platform's calls, the signals and the frame shown;
// InputWaits.cpp the sleeps until a key, a signal or a deadline;
// SoundPacing.cpp the sound output and the waits its device's clock leads.
#pragma once

#include <poll.h>
#include <time.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/Console.h"
#include "platform/WaitUnit.h"
#include "platform/real/Clock.h"
#include "platform/real/StderrCapture.h"
#include "platform/real/Terminal.h"
#include "platform/sound/SoundOutput.h"

namespace varlo {

struct RealPlatformState {
  Terminal terminal;
  StderrCapture capture;
  WaitClock clock{ParseWaitUnitUs(std::getenv("VARLO_WAIT_UNIT_US"))};
  std::unique_ptr<SoundOutput> sound;
  std::string notes;     // for stderr once the terminal is back
  std::string noSound;   // why no output could be opened, for the title
  std::string keys;      // key characters read from the terminal, not yet taken
  std::string songName;  // for the title
  bool soundOpened = false;
  int hz = 0;         // the tone sounding, 0 for silence
  bool idle = false;  // the last call was an empty KeyWaiting
  bool shutDown = false;
  Console* console = nullptr;

  [[noreturn]] static void EndedBy(int sig);

  // RealPlatform.cpp: the signals and the frame.

  // Acts on the signals noted since the last look: an ending one ends the
  // program, Ctrl-Z suspends it, a resize is laid out at the next frame.
  // Returns the time spent suspended, by which a wait under way is longer.
  int64_t TakeSignals();
  // Silent and with the terminal given back while stopped; then everything
  // as it was, the tone included.
  int64_t Suspend();
  void Show();
  // InputWaits.cpp: the sleeps until a key, a signal or a deadline.

  // Sleeps until `deadlineNs` or a signal, whichever comes first; false when
  // a signal came. The wake pipe is watched, so a signal that arrives just
  // before the sleep ends it too.
  bool Sleep(int64_t deadlineNs);
  // A sequence begun (a lone ESC) is decided while the program sleeps, so
  // that no look for a key has to wait for it: `fd` watches the terminal
  // while one is pending, and the sleep of `leftNs` ends when its escape
  // delay does.
  timespec WatchKeys(pollfd& fd, int64_t leftNs) const;
  // After such a sleep: the bytes that came, or the decision the delay brought.
  void TakeKeys(const pollfd& fd);
  void ReadKeys();
  // Sleeps until the terminal has input or a signal came. The sound output
  // may want one call while the program is idle (to close a silent device),
  // so the sleep ends then too; with none due it has no limit.
  bool AwaitIdle();
  // Sleeps until the terminal has input or a signal came, at most
  // `timeoutMs` (-1: no limit). False when the time ran out.
  bool AwaitInput(int timeoutMs);
  // SoundPacing.cpp: the sound output, and the waits its device's clock
  // leads.

  // Sleeps until the sound device has played up to clock time `timeNs` (on
  // an output without a clock of its own: until the monotonic clock is
  // there), or a signal came; false when a signal came.
  bool AwaitPlayed(int64_t timeNs);
  // Sleeps until the end of a wait, its deadline less the sound output's
  // lead, so that the change it ends is made before the device needs it.
  void SleepTo(int64_t deadline);
  // The frame of a wait that follows a change at `from` (`chained`) is shown
  // when the device plays it, unless the wait ends first (a gap shorter
  // than the lead).
  void ShowFrom(bool chained, int64_t from, int64_t deadline);
  // The frame is shown when the device plays up to `timeNs`; while a device
  // starts, at once.
  void ShowAt(int64_t timeNs);
  // The program is about to wait for a key: the next tone is live, however
  // soon the key comes, and whatever the device has queued plays out before
  // the screen moves on, so that a key never cuts it.
  void EndChain();
  // The next wait ends at `deadline`: every change before it is made.
  int64_t Scheduled(int64_t deadline);
  // The sound output is opened at the first call that may sound or wait,
  // once the screen is shown: a sound server that is slow to answer (up to
  // its bound) never keeps the first frame from the user.
  void StartSound();
  void SetTone(int toneHz);
};

}  // namespace varlo
