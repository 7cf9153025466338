#include "platform/real/RealPlatform.h"

#include <poll.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "platform/ProgramExit.h"
#include "platform/real/Clock.h"
#include "platform/real/Signals.h"
#include "platform/real/StderrCapture.h"
#include "platform/real/Terminal.h"
#include "platform/sound/outputs/SoundOutput.h"

namespace varlo {

namespace {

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
  std::string notes;  // for stderr once the terminal is back
  std::string keys;   // key characters read from the terminal, not yet taken
  bool idle = false;  // the last call was an empty KeyWaiting
  bool shutDown = false;
  Console* console = nullptr;

  // Acts on the signals noted since the last look: an ending one ends the
  // program, a resize is laid out at the next frame.
  void TakeSignals() {
    if (int sig = signals::Ending()) EndedBy(sig);
    if (signals::TakeResize()) terminal.Resized();
  }

  void ReadKeys() {
    if (!terminal.ReadKeys(keys)) EndedBy(SIGINT);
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

  // Sleeps until the end of a wait, its deadline less the sound output's
  // lead, so that the change it ends is made before the device needs it.
  void SleepTo(int64_t deadline) {
    const int64_t wake = deadline - (sound ? sound->LeadNs() : 0);
    while (!SleepUntil(wake)) {
      TakeSignals();
      terminal.Present(*console);  // a resize is shown at once, even mid-note
    }
  }

  void SetTone(int hz) {
    idle = false;
    if (!sound) return;
    const bool live = clock.Live();
    const int64_t at = clock.Anchor();
    if (live) {
      sound->SetLiveTone(hz, at);
    } else {
      sound->SetTone(hz, at);
    }
  }

  // Sleeps until the terminal has input or a signal came, at most
  // `timeoutMs` (-1: no limit). False when the time ran out.
  bool AwaitInput(int timeoutMs) {
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {signals::WakeFd(), POLLIN, 0}};
    int n = poll(fds, fds[1].fd >= 0 ? 2 : 1, timeoutMs);
    if (n <= 0) return n < 0;  // EINTR: a signal to look at
    // The flags are looked at after every poll, so the pipe only needs
    // emptying once it has woken one.
    if (fds[1].revents != 0) signals::DrainWake();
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
  // Before curses starts, so that it leaves these signals to us.
  signals::Install();
  std::string error;
  if (!impl_->terminal.Open(error)) {
    signals::Restore();
    std::fprintf(stderr, "%s\n", error.c_str());
    std::exit(1);
  }
  impl_->capture.Start();
  std::string warning;
  impl_->sound = OpenSoundOutput(Env("VARLO_AUDIO"), impl_->clock.Now(), warning);
  if (!warning.empty()) impl_->notes += warning + "\n";
}

RealPlatform::~RealPlatform() {
  Shutdown();
}

void RealPlatform::Shutdown() {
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
  std::fputs(m.notes.c_str(), stderr);
  std::fflush(stderr);
}

bool RealPlatform::KeyWaiting() {
  Impl& m = *impl_;
  m.TakeSignals();
  m.terminal.Present(console);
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
  m.idle = false;
  for (;;) {
    m.TakeSignals();
    m.terminal.Present(console);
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
  m.idle = false;
  m.TakeSignals();
  // The deadline is set before drawing, so the frame's time is part of the wait.
  const int64_t deadline = m.clock.StartWait(n);
  m.terminal.Present(console);
  m.SleepTo(deadline);
}

void RealPlatform::WaitRepeated(int times, uint16_t n) {
  if (times <= 0) return;
  Impl& m = *impl_;
  m.idle = false;
  m.TakeSignals();
  const int64_t deadline = m.clock.StartWaits(times, n);
  m.terminal.Present(console);
  m.SleepTo(deadline);
}

void RealPlatform::HoldMessage(int ms) {
  Impl& m = *impl_;
  m.idle = false;
  m.TakeSignals();
  m.terminal.Present(console);
  // Real time, not Wait units: the message must stay readable at any tempo.
  // The schedule of waits is not anchored here, so the next wait starts anew.
  const int64_t deadline = MonotonicNowNs() + int64_t{ms} * 1'000'000;
  while (!SleepUntil(deadline)) {
    m.TakeSignals();
    m.terminal.Present(console);
  }
}

void RealPlatform::LineStarted() {
  impl_->terminal.SetLineInput(true);
}

void RealPlatform::LineEnded() {
  impl_->terminal.SetLineInput(false);
}

}  // namespace varlo
