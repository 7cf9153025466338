#include "platform/real/Signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <vector>

#include "platform/ExitDeadline.h"
#include "platform/LastWords.h"

namespace varlo::signals {

namespace {

// What the handlers may touch: flags and the pipe.
volatile sig_atomic_t gEnding = 0;
volatile sig_atomic_t gResized = 0;
volatile sig_atomic_t gSuspend = 0;
volatile sig_atomic_t gContinued = 0;
int gWake[2] = {-1, -1};
std::atomic<void (*)()> gOnEnding{nullptr};

constexpr int kNoted[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGWINCH, SIGTSTP, SIGCONT};
// Every other signal that ends the program by default and is not a crash
// (the crash signals have handlers of their own); the real-time ones too.
constexpr int kFatal[] = {
    SIGUSR1,   SIGUSR2, SIGALRM, SIGPIPE, SIGVTALRM, SIGPROF,
    SIGXCPU,   SIGXFSZ, SIGPOLL, SIGSYS,  SIGTRAP,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};

struct Saved {
  int sig;
  struct sigaction previous;
};
std::vector<Saved> gSaved;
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
  } else if (sig == SIGTSTP) {
    gSuspend = 1;
  } else if (sig == SIGCONT) {
    gContinued = 1;
  } else if (gEnding == 0) {
    gEnding = sig;
    // The way out is bounded from here, and nothing it must wait for may
    // hold the program where the signal found it.
    StartExitBound();
    if (void (*action)() = gOnEnding.load()) action();
  }
  Wake();
}

// Installed with SA_RESETHAND and SA_NODEFER: the raise takes the default
// action at once.
void OnFatal(int sig) {
  StartExitBound();  // what the last words wait for is bounded
  SayLastWords();
  raise(sig);
}

void Handle(int sig, void (*handler)(int), int flags, bool onlyIfDefault) {
  struct sigaction previous {};
  if (sigaction(sig, nullptr, &previous) != 0) return;
  const bool isDefault = (previous.sa_flags & SA_SIGINFO) == 0 && previous.sa_handler == SIG_DFL;
  if (onlyIfDefault && !isDefault) return;
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = flags;  // never SA_RESTART: a blocked poll or sleep returns EINTR
  if (sigaction(sig, &sa, nullptr) == 0) gSaved.push_back({sig, previous});
}

}  // namespace

void Install() {
  if (gInstalled) return;
  if (gWake[0] < 0 && pipe2(gWake, O_NONBLOCK | O_CLOEXEC) != 0) gWake[0] = gWake[1] = -1;
  gSaved.clear();
  for (int sig : kNoted) Handle(sig, OnSignal, 0, false);
  for (int sig : kFatal) Handle(sig, OnFatal, SA_RESETHAND | SA_NODEFER, true);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) {
    Handle(sig, OnFatal, SA_RESETHAND | SA_NODEFER, true);
  }
  gInstalled = true;
}

void Restore() {
  if (!gInstalled) return;
  for (const Saved& s : gSaved) sigaction(s.sig, &s.previous, nullptr);
  gSaved.clear();
  gInstalled = false;
}

void OnEnding(void (*action)()) {
  gOnEnding.store(action);
}

int Ending() {
  return gEnding;
}

namespace {
bool Take(volatile sig_atomic_t& flag) {
  if (flag == 0) return false;
  flag = 0;
  return true;
}
}  // namespace

bool TakeResize() {
  return Take(gResized);
}

bool TakeSuspend() {
  return Take(gSuspend);
}

bool TakeContinued() {
  return Take(gContinued);
}

void StopHere() {
  struct sigaction dfl {
  }, ours{};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(SIGTSTP, &dfl, &ours);
  sigset_t set, old;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  pthread_sigmask(SIG_UNBLOCK, &set, &old);
  raise(SIGTSTP);  // stopped here until SIGCONT
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  sigaction(SIGTSTP, &ours, nullptr);
  gContinued = 0;  // this stop's own SIGCONT: the caller resumes anyway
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
