#include "platform/real/Signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace varlo::signals {

namespace {

// What the handlers may touch: flags and the pipe.
volatile sig_atomic_t gEnding = 0;
volatile sig_atomic_t gResized = 0;
int gWake[2] = {-1, -1};

constexpr int kHandled[] = {SIGINT, SIGTERM, SIGHUP, SIGWINCH};
struct sigaction gPrevious[sizeof kHandled / sizeof kHandled[0]];
bool gInstalled = false;

void Wake() {
  int saved = errno;
  if (gWake[1] >= 0) {
    char b = 1;
    [[maybe_unused]] ssize_t n = write(gWake[1], &b, 1);
  }
  errno = saved;
}

void OnSignal(int sig) {
  if (sig == SIGWINCH) {
    gResized = 1;
  } else if (gEnding == 0) {
    gEnding = sig;
  }
  Wake();
}

}  // namespace

void Install() {
  if (gInstalled) return;
  if (gWake[0] < 0 && pipe2(gWake, O_NONBLOCK | O_CLOEXEC) != 0) gWake[0] = gWake[1] = -1;
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: a blocked poll or sleep returns EINTR
  for (std::size_t i = 0; i < sizeof kHandled / sizeof kHandled[0]; ++i) {
    sigaction(kHandled[i], &sa, &gPrevious[i]);
  }
  gInstalled = true;
}

void Restore() {
  if (!gInstalled) return;
  for (std::size_t i = 0; i < sizeof kHandled / sizeof kHandled[0]; ++i) {
    sigaction(kHandled[i], &gPrevious[i], nullptr);
  }
  gInstalled = false;
}

int Ending() {
  return gEnding;
}

bool TakeResize() {
  if (gResized == 0) return false;
  gResized = 0;
  return true;
}

int WakeFd() {
  return gWake[0];
}

void DrainWake() {
  char buf[64];
  while (gWake[0] >= 0 && read(gWake[0], buf, sizeof buf) > 0) {
  }
}

}  // namespace varlo::signals
