#include "platform/real/RealPlatform.h"

#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/ProgramExit.h"
#include "platform/WaitUnit.h"
#include "platform/real/BoundedWrite.h"
#include "platform/real/Clock.h"
#include "platform/real/FatalSignals.h"
#include "platform/real/KeyQueue.h"
#include "platform/real/Signals.h"
#include "platform/real/StderrCapture.h"
#include "platform/real/Terminal.h"
#include "platform/sound/BufferFrames.h"
#include "platform/sound/outputs/Outputs.h"

namespace varlo {

namespace {

constexpr int64_t kSilenceOutNs = 60'000'000;

const char* Env(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr ? v : "";
}

[[noreturn]] void EndedBy(int sig) {
  throw ProgramExit{128 + sig, {}, false};
}

}  // namespace

struct RealPlatform::Impl {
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

  // Acts on the signals noted since the last look: an ending one ends the
  // program, Ctrl-Z suspends it, a resize is laid out at the next frame.
  // Returns the time spent suspended, by which a wait under way is longer.
  int64_t TakeSignals() {
    if (int sig = signals::Ending()) EndedBy(sig);
    int64_t suspendedNs = 0;
    if (signals::TakeSuspend()) suspendedNs = Suspend();
    if (signals::TakeContinued()) terminal.Resume();
    if (signals::TakeResize()) terminal.Resized();
    return suspendedNs;
  }

  // Silent and with the terminal given back while stopped; then everything
  // as it was, the tone included.
  int64_t Suspend() {
    const int64_t start = MonotonicNowNs();
    if (sound && hz != 0) {
      sound->SetLiveTone(0, clock.Now());
      // A stopped process feeds its sound device nothing more: let the
      // silence reach it first.
      SleepUntil(MonotonicNowNs() + kSilenceOutNs);
    }
    terminal.Suspend();
    signals::StopHere();
    terminal.Resume();
    if (sound && hz != 0) sound->SetLiveTone(hz, clock.Now());
    // An ending signal that came while stopped is acted on now.
    if (int sig = signals::Ending()) EndedBy(sig);
    return MonotonicNowNs() - start;
  }

  // Sleeps until `deadlineNs` or a signal, whichever comes first; false when
  // a signal came. The wake pipe is watched, so a signal that arrives just
  // before the sleep ends it too.
  bool Sleep(int64_t deadlineNs) {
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
  timespec WatchKeys(pollfd& fd, int64_t leftNs) const {
    const int pendingMs = terminal.KeyPendingLeftMs();
    if (pendingMs >= 0) {
      fd.fd = STDIN_FILENO;
      leftNs = std::min(leftNs, int64_t{pendingMs} * 1'000'000);
    }
    return timespec{static_cast<time_t>(leftNs / 1'000'000'000),
                    static_cast<long>(leftNs % 1'000'000'000)};
  }
  // After such a sleep: the bytes that came, or the decision the delay brought.
  void TakeKeys(const pollfd& fd) {
    if (fd.fd >= 0) ReadKeys();
  }

  void ReadKeys() {
    const std::size_t had = keys.size();
    if (!terminal.ReadKeys(keys)) EndedBy(SIGHUP);  // the terminal is gone
    KeepOldestKeys(keys, had);
  }

  // Sleeps until the terminal has input or a signal came. The sound output
  // may want one call while the program is idle (to close a silent device),
  // so the sleep ends then too; with none due it has no limit.
  bool AwaitIdle() {
    for (;;) {
      const int64_t due = sound ? sound->IdleDueNs() : -1;
      if (due < 0) return AwaitInput(-1);
      const int64_t now = MonotonicNowNs();
      const int ms = due <= now ? 0 : static_cast<int>((due - now + 999'999) / 1'000'000);
      if (AwaitInput(ms)) return true;
      sound->Idle(MonotonicNowNs());
    }
  }

  // Sleeps until the sound device has played up to clock time `timeNs` (on
  // an output without a clock of its own: until the monotonic clock is
  // there), or a signal came; false when a signal came.
  bool AwaitPlayed(int64_t timeNs) {
    if (!sound) return Sleep(timeNs);
    for (;;) {
      const int64_t left = sound->UntilPlayedNs(timeNs, MonotonicNowNs());
      if (left <= 0) return true;
      pollfd fds[3] = {
          {signals::WakeFd(), POLLIN, 0}, {sound->WakeFd(), POLLIN, 0}, {-1, POLLIN, 0}};
      const timespec ts = WatchKeys(fds[2], left);
      const int n = ppoll(fds, 3, &ts, nullptr);
      if (n > 0 && fds[1].revents != 0) sound->DrainWake();
      if (n > 0 && fds[0].revents != 0) {
        signals::DrainWake();
        return false;
      }
      if (n < 0 && errno == EINTR) return false;
      TakeKeys(fds[2]);
    }
  }

  // Sleeps until the end of a wait, its deadline less the sound output's
  // lead, so that the change it ends is made before the device needs it.
  void SleepTo(int64_t deadline) {
    while (!AwaitPlayed(deadline - (sound ? sound->LeadNs() : 0))) {
      // A stop makes the wait under way longer; a device paced by our clock
      // holds for the change until it is made.
      deadline = Scheduled(deadline + TakeSignals());
      Show();  // a resize is shown at once, even mid-note
    }
  }

  void Show() {
    if (terminal.Present(*console) && sound) sound->FramePresented(MonotonicNowNs());
  }

  // The frame of a wait that follows a change at `from` (`chained`) is shown
  // when the device plays it, unless the wait ends first (a gap shorter
  // than the lead).
  void ShowFrom(bool chained, int64_t from, int64_t deadline) {
    if (!chained) return Show();
    ShowAt(std::min(from, deadline - (sound ? sound->LeadNs() : 0)));
  }

  // The frame is shown when the device plays up to `timeNs`; while a device
  // starts, at once.
  void ShowAt(int64_t timeNs) {
    if (sound && sound->Running(MonotonicNowNs())) {
      while (!AwaitPlayed(timeNs)) TakeSignals();
    }
    Show();
  }

  // The program is about to wait for a key: the next tone is live, however
  // soon the key comes, and whatever the device has queued plays out before
  // the screen moves on, so that a key never cuts it.
  void EndChain() {
    if (clock.Live()) return;
    const int64_t last = clock.ScheduleTime();
    clock.EndChain();
    if (!sound) return;
    sound->MadeUntil(SoundOutput::kAllMade);
    ShowAt(last);
  }

  // The next wait ends at `deadline`: every change before it is made.
  int64_t Scheduled(int64_t deadline) {
    if (sound) sound->MadeUntil(deadline);
    return deadline;
  }

  // The sound output is opened at the first call that may sound or wait,
  // once the screen is shown: a sound server that is slow to answer (up to
  // its bound) never keeps the first frame from the user.
  void StartSound() {
    if (soundOpened) return;
    soundOpened = true;
    Show();
    std::string warning;
    sound = OpenSoundOutput(Env("VARLO_AUDIO"), clock.Now(), warning);
    if (!warning.empty()) notes += warning + "\n";
    constexpr std::string_view kNoSound = "varlo: no sound: ";
    if (std::string_view(warning).starts_with(kNoSound)) {
      noSound = warning.substr(kNoSound.size(), warning.find('\n') - kNoSound.size());
      terminal.SetTitle(WindowTitle(songName, noSound));
    }
  }

  void SetTone(int toneHz) {
    StartSound();
    idle = false;
    hz = toneHz;
    if (!sound) return;
    const bool live = clock.Live();
    const int64_t at = clock.Anchor();
    if (live) {
      sound->SetLiveTone(toneHz, at);
    } else {
      sound->SetTone(toneHz, at);
    }
  }

  // Sleeps until the terminal has input or a signal came, at most
  // `timeoutMs` (-1: no limit). False when the time ran out.
  bool AwaitInput(int timeoutMs) {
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
};

RealPlatform::RealPlatform() : impl_(std::make_unique<Impl>()) {
  impl_->console = &console;
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    std::fputs("varlo: standard input and output must be a terminal.\n", stderr);
    std::exit(1);
  }
  InstallFatalSignals();
  // Before curses starts, so that it leaves these signals to us.
  signals::Install();
  std::string error;
  if (!impl_->terminal.Open(error)) {
    signals::Restore();
    std::fprintf(stderr, "%s\n", error.c_str());
    std::exit(1);
  }
  impl_->capture.Start();
  for (const std::string& w :
       {WaitUnitWarning(std::getenv("VARLO_WAIT_UNIT_US")), BufferFramesWarning()})
    if (!w.empty()) impl_->notes += "varlo: " + w + "\n";
  impl_->terminal.SetTitle(WindowTitle("", impl_->noSound));
}

RealPlatform::~RealPlatform() {
  Shutdown();
}

void RealPlatform::Shutdown(std::string_view lastLines) {
  Impl& m = *impl_;
  if (m.shutDown) return;
  m.shutDown = true;
  m.terminal.Present(console);
  if (m.sound) {
    m.sound->Close(m.clock.ScheduleTime());
    const std::string report = m.sound->Report();
    if (!report.empty()) m.notes += report + "\n";
  }
  m.sound.reset();
  m.terminal.Close();
  signals::Restore();
  m.capture.Replay();
  std::fflush(stderr);
  SayWithinExitBound(STDERR_FILENO, m.notes + std::string(lastLines));
}

bool RealPlatform::KeyWaiting() {
  Impl& m = *impl_;
  m.StartSound();
  m.TakeSignals();
  // A loop that polls is waiting for a key; a single look between two notes
  // of a song is not.
  if (m.keys.empty() && m.idle) m.EndChain();
  m.Show();
  if (m.keys.empty()) {
    // Only a loop that does nothing but poll sleeps, and it wakes on a key;
    // a single look between two notes of a song costs no time. Every look
    // reads all that curses has, so a quiet terminal means no key.
    if (m.idle) m.AwaitIdle();
    m.TakeSignals();
    m.ReadKeys();
  }
  m.idle = m.keys.empty();
  return !m.keys.empty();
}

uint8_t RealPlatform::ReadKeyChar() {
  Impl& m = *impl_;
  m.StartSound();
  m.idle = false;
  for (;;) {
    m.TakeSignals();
    m.ReadKeys();
    if (m.keys.empty()) m.EndChain();
    m.Show();
    m.ReadKeys();
    if (!m.keys.empty()) break;
    m.AwaitIdle();
  }
  uint8_t c = static_cast<uint8_t>(m.keys.front());
  m.keys.erase(0, 1);
  return c;
}

void RealPlatform::ToneOn(int hz) {
  impl_->SetTone(hz);
}

void RealPlatform::ToneOff() {
  impl_->SetTone(0);
}

void RealPlatform::Wait(uint16_t n) {
  Impl& m = *impl_;
  m.StartSound();
  m.idle = false;
  m.TakeSignals();
  // The deadline is set before drawing, so the frame's time is part of the wait.
  const int64_t from = m.clock.ScheduleTime();
  const bool chained = !m.clock.Live();
  const int64_t deadline = m.Scheduled(m.clock.StartWait(n));
  m.ShowFrom(chained, from, deadline);
  m.SleepTo(deadline);
}

void RealPlatform::WaitRepeated(int times, uint16_t n) {
  if (times <= 0) return;
  Impl& m = *impl_;
  m.StartSound();
  m.idle = false;
  m.TakeSignals();
  const int64_t from = m.clock.ScheduleTime();
  const bool chained = !m.clock.Live();
  const int64_t deadline = m.Scheduled(m.clock.StartWaits(times, n));
  m.ShowFrom(chained, from, deadline);
  m.SleepTo(deadline);
}

void RealPlatform::HoldMessage(int ms) {
  Impl& m = *impl_;
  m.StartSound();
  m.idle = false;
  m.TakeSignals();
  // Real time, not Wait units: the message must stay readable at any tempo.
  // The schedule of waits ends here, so the next wait starts anew.
  m.EndChain();
  m.Show();
  int64_t deadline = MonotonicNowNs() + int64_t{ms} * 1'000'000;
  while (!m.Sleep(deadline)) {
    deadline += m.TakeSignals();
    m.Show();
  }
}

void RealPlatform::LineStarted() {
  impl_->terminal.SetLineInput(true);
}

void RealPlatform::LineEnded() {
  impl_->terminal.SetLineInput(false);
}

void RealPlatform::ShowSongName(std::string_view name) {
  impl_->songName = name;
  impl_->terminal.SetTitle(WindowTitle(name, impl_->noSound));
}

}  // namespace varlo
