#include "platform/real/RealPlatform.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/Monotonic.h"
#include "platform/Printable.h"
#include "platform/ProgramExit.h"
#include "platform/WaitUnit.h"
#include "platform/real/BoundedWrite.h"
#include "platform/real/FatalSignals.h"
#include "platform/real/RealPlatformState.h"
#include "platform/real/Signals.h"
#include "platform/sound/BufferFrames.h"

namespace varlo {

namespace {

constexpr int64_t kSilenceOutNs = 60'000'000;

}  // namespace

void RealPlatformState::EndedBy(int sig) {
  throw ProgramExit{128 + sig, {}, false};
}

// Acts on the signals noted since the last look: an ending one ends the
// program, Ctrl-Z suspends it, a resize is laid out at the next frame.
// Returns the time spent suspended, by which a wait under way is longer.
int64_t RealPlatformState::TakeSignals() {
  if (int sig = signals::Ending()) EndedBy(sig);
  int64_t suspendedNs = 0;
  if (signals::TakeSuspend()) suspendedNs = Suspend();
  if (signals::TakeContinued()) terminal.Resume();
  if (signals::TakeResize()) terminal.Resized();
  return suspendedNs;
}

// Silent and with the terminal given back while stopped; then everything
// as it was, the tone included.
int64_t RealPlatformState::Suspend() {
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

void RealPlatformState::Show() {
  if (terminal.Present(*console) && sound) sound->FramePresented(MonotonicNowNs());
}

RealPlatform::RealPlatform() : impl_(std::make_unique<RealPlatformState>()) {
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
    std::fprintf(stderr, "%s\n", PrintableLines(error).c_str());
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
  RealPlatformState& m = *impl_;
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
  // Names from outside are in them (settings, paths, songs).
  SayWithinExitBound(STDERR_FILENO, PrintableLines(m.notes + std::string(lastLines)));
}

bool RealPlatform::KeyWaiting() {
  RealPlatformState& m = *impl_;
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
  RealPlatformState& m = *impl_;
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
  RealPlatformState& m = *impl_;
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
  RealPlatformState& m = *impl_;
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
  RealPlatformState& m = *impl_;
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
