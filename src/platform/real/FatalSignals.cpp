#include "platform/real/FatalSignals.h"

#include <signal.h>

#include "platform/ExitDeadline.h"
#include "platform/LastWords.h"

namespace varlo {

namespace {

constexpr int kFatal[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};

// Large enough for the last words; SIGSTKSZ is no constant any more.
alignas(16) char gStack[64 * 1024];

void OnFatal(int sig) {
  StartExitBound();  // what the last words wait for is bounded
  SayLastWords();
  // SA_RESETHAND has put the default action back, and the signal is blocked
  // while this runs: it strikes as soon as the handler returns (a fault
  // would strike again anyway, a sent signal would not).
  raise(sig);
}

}  // namespace

void InstallFatalSignals() {
  stack_t stack{};
  stack.ss_sp = gStack;
  stack.ss_size = sizeof gStack;
  sigaltstack(&stack, nullptr);
  struct sigaction sa {};
  sa.sa_handler = OnFatal;
  sigemptyset(&sa.sa_mask);
  // A second crash while the last words are said ends the program at once;
  // a speaker FIFO whose reader is gone must not end it as SIGPIPE.
  for (int sig : kFatal) sigaddset(&sa.sa_mask, sig);
  sigaddset(&sa.sa_mask, SIGPIPE);
  sa.sa_flags = SA_RESETHAND | SA_ONSTACK;
  for (int sig : kFatal) sigaction(sig, &sa, nullptr);
}

}  // namespace varlo
