#include "convert/EndingSignals.h"

#include <csignal>

#include "platform/Temporaries.h"

namespace varlo::convert {

namespace {

void OnEndingSignal(int sig) {
  RemoveTemporaries();
  // The action is the default again: raised once more, the signal ends the
  // program with its own status, as a shell expects.
  raise(sig);
}

}  // namespace

void RemoveTemporariesOnEndingSignals() {
  struct sigaction sa {};
  sa.sa_handler = OnEndingSignal;
  sa.sa_flags = SA_RESETHAND;
  sigemptyset(&sa.sa_mask);
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
    struct sigaction previous {};
    // A signal the shell has us ignore (nohup, a background job's SIGINT)
    // stays ignored.
    if (sigaction(sig, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
    sigaction(sig, &sa, nullptr);
  }
}

}  // namespace varlo::convert
