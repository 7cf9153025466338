// The real platform's sleeps until a key, a signal or a deadline: nothing
// wakes while nothing happens, and keys that come meanwhile are read.
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>

#include "platform/Monotonic.h"
#include "platform/real/KeyQueue.h"
#include "platform/real/RealPlatformState.h"
#include "platform/real/Signals.h"

namespace varlo {

// Sleeps until `deadlineNs` or a signal, whichever comes first; false when
// a signal came. The wake pipe is watched, so a signal that arrives just
// before the sleep ends it too.
bool RealPlatformState::Sleep(int64_t deadlineNs) {
  for (;;) {
    const int64_t left = deadlineNs - MonotonicNowNs();
    if (left <= 0) return true;
    pollfd fds[2] = {{signals::WakeFd(), POLLIN, 0}, {-1, POLLIN, 0}};
    const timespec ts = WatchKeys(fds[1], left);
    int n = ppoll(fds, 2, &ts, nullptr);
    if (n > 0 && fds[0].revents != 0) {
      signals::DrainWake();
      return false;
    }
    if (n < 0) return false;
    TakeKeys(fds[1]);
  }
}

// A sequence begun (a lone ESC) is decided while the program sleeps, so
// that no look for a key has to wait for it: `fd` watches the terminal
// while one is pending, and the sleep of `leftNs` ends when its escape
// delay does.
timespec RealPlatformState::WatchKeys(pollfd& fd, int64_t leftNs) const {
  const int pendingMs = terminal.KeyPendingLeftMs();
  if (pendingMs >= 0) {
    fd.fd = STDIN_FILENO;
    leftNs = std::min(leftNs, int64_t{pendingMs} * 1'000'000);
  }
  return timespec{static_cast<time_t>(leftNs / 1'000'000'000),
                  static_cast<long>(leftNs % 1'000'000'000)};
}

// After such a sleep: the bytes that came, or the decision the delay brought.
void RealPlatformState::TakeKeys(const pollfd& fd) {
  if (fd.fd >= 0) ReadKeys();
}

void RealPlatformState::ReadKeys() {
  const std::size_t had = keys.size();
  if (!terminal.ReadKeys(keys)) EndedBy(SIGHUP);  // the terminal is gone
  KeepOldestKeys(keys, had);
}

// Sleeps until the terminal has input or a signal came. The sound output
// may want one call while the program is idle (to close a silent device),
// so the sleep ends then too; with none due it has no limit.
bool RealPlatformState::AwaitIdle() {
  for (;;) {
    const int64_t due = sound ? sound->IdleDueNs() : -1;
    if (due < 0) return AwaitInput(-1);
    const int64_t now = MonotonicNowNs();
    const int ms = due <= now ? 0 : static_cast<int>((due - now + 999'999) / 1'000'000);
    if (AwaitInput(ms)) return true;
    sound->Idle(MonotonicNowNs());
  }
}

// Sleeps until the terminal has input or a signal came, at most
// `timeoutMs` (-1: no limit). False when the time ran out.
bool RealPlatformState::AwaitInput(int timeoutMs) {
  pollfd fds[3] = {{STDIN_FILENO, POLLIN, 0},
                   {signals::WakeFd(), POLLIN, 0},
                   {terminal.OutputWaitingFd(), POLLOUT, 0}};
  // A paste's lost end and a sequence begun are decided by the caller's
  // next read once their time has passed.
  int limitMs = -1;
  for (int ms : {terminal.PasteQuietLeftMs(), terminal.KeyPendingLeftMs()}) {
    if (ms >= 0 && (limitMs < 0 || ms < limitMs)) limitMs = ms;
  }
  const bool limitFirst = limitMs >= 0 && (timeoutMs < 0 || limitMs < timeoutMs);
  const int64_t start = MonotonicNowNs();
  int n = poll(fds, 3, limitFirst ? limitMs : timeoutMs);
  if (n >= 0 && (fds[0].revents & POLLIN) == 0) terminal.WaitedQuietly(MonotonicNowNs() - start);
  if (n == 0) return limitFirst;
  if (n < 0) return true;  // EINTR: a signal to look at
  // The flags are looked at after every poll, so the pipe only needs
  // emptying once it has woken one.
  if (fds[1].revents != 0) signals::DrainWake();
  // The terminal takes bytes again: what was kept of the frames goes on.
  if (fds[2].revents != 0) terminal.FlushOutput();
  // A terminal that is gone stays "readable" for ever: end as on a hang-up
  // rather than spin.
  if ((fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) EndedBy(SIGHUP);
  return true;
}

}  // namespace varlo
