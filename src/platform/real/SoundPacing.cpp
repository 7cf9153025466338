// The real platform's sound: the output opened once the first frame is
// shown, the tone changes, and the waits that end by what its device has
// played, with each frame shown when the device plays it.
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "platform/Monotonic.h"
#include "platform/real/RealPlatformState.h"
#include "platform/real/Signals.h"
#include "platform/sound/outputs/Outputs.h"

namespace varlo {

namespace {

const char* Env(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr ? v : "";
}

}  // namespace

// Sleeps until the sound device has played up to clock time `timeNs` (on
// an output without a clock of its own: until the monotonic clock is
// there), or a signal came; false when a signal came.
bool RealPlatformState::AwaitPlayed(int64_t timeNs) {
  if (!sound) return Sleep(timeNs);
  for (;;) {
    const int64_t left = sound->UntilPlayedNs(timeNs, MonotonicNowNs());
    if (left <= 0) return true;
    pollfd fds[3] = {{signals::WakeFd(), POLLIN, 0}, {sound->WakeFd(), POLLIN, 0}, {-1, POLLIN, 0}};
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
void RealPlatformState::SleepTo(int64_t deadline) {
  while (!AwaitPlayed(deadline - (sound ? sound->LeadNs() : 0))) {
    // A stop makes the wait under way longer; a device paced by our clock
    // holds for the change until it is made.
    deadline = Scheduled(deadline + TakeSignals());
    Show();  // a resize is shown at once, even mid-note
  }
}

// The frame of a wait that follows a change at `from` (`chained`) is shown
// when the device plays it, unless the wait ends first (a gap shorter
// than the lead).
void RealPlatformState::ShowFrom(bool chained, int64_t from, int64_t deadline) {
  if (!chained) return Show();
  ShowAt(std::min(from, deadline - (sound ? sound->LeadNs() : 0)));
}

// The frame is shown when the device plays up to `timeNs`; while a device
// starts, at once.
void RealPlatformState::ShowAt(int64_t timeNs) {
  if (sound && sound->Running(MonotonicNowNs())) {
    while (!AwaitPlayed(timeNs)) TakeSignals();
  }
  Show();
}

// The program is about to wait for a key: the next tone is live, however
// soon the key comes, and whatever the device has queued plays out before
// the screen moves on, so that a key never cuts it.
void RealPlatformState::EndChain() {
  if (clock.Live()) return;
  const int64_t last = clock.ScheduleTime();
  clock.EndChain();
  if (!sound) return;
  sound->MadeUntil(SoundOutput::kAllMade);
  ShowAt(last);
}

// The next wait ends at `deadline`: every change before it is made.
int64_t RealPlatformState::Scheduled(int64_t deadline) {
  if (sound) sound->MadeUntil(deadline);
  return deadline;
}

// The sound output is opened at the first call that may sound or wait,
// once the screen is shown: a sound server that is slow to answer (up to
// its bound) never keeps the first frame from the user.
void RealPlatformState::StartSound() {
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

void RealPlatformState::SetTone(int toneHz) {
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

}  // namespace varlo
