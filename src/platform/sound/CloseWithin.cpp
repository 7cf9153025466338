/*
 * Runs a close on a detached thread while the caller waits with a deadline. Both hold the Done
 * record through a shared_ptr, so a close that overruns still finds a valid mutex and flag.
 */
#include "platform/sound/CloseWithin.h"

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/ExitDeadline.h"
#include "platform/Monotonic.h"

namespace varlo {

namespace {

// What the terminal's way back keeps of the bound after the sound closes.
constexpr int64_t kTerminalShareNs = 100'000'000;

struct Done {
  std::mutex mutex;
  std::condition_variable changed;
  bool done = false;
};

}  // namespace

int64_t CloseDeadlineNs(int64_t wantedNs) {
  const int64_t exit = ExitDeadlineNs();
  // An exit deadline at 950 ms turns a wanted 900 ms into 850 ms.
  return exit == INT64_MAX ? wantedNs : std::min(wantedNs, exit - kTerminalShareNs);
}

bool CloseWithin(std::function<void()> close) {
  const int64_t deadline = WaitDeadlineNs() - kTerminalShareNs;
  auto done = std::make_shared<Done>();
  // Signals are the program thread's business.
  sigset_t all, old;
  sigfillset(&all);
  // A new thread inherits its creator's mask, so blocking must come before the thread is made.
  pthread_sigmask(SIG_BLOCK, &all, &old);
  std::thread([done, close = std::move(close)] {
    close();
    std::lock_guard lock(done->mutex);
    done->done = true;
    done->changed.notify_all();
  }).detach();
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  std::unique_lock lock(done->mutex);
  // The flag is checked under the lock: an early finish is not missed, and a spurious wakeup just
  // waits out the time left.
  while (!done->done) {
    const int64_t left = deadline - MonotonicNowNs();
    if (left <= 0) return false;
    done->changed.wait_for(lock, std::chrono::nanoseconds(left));
  }
  return true;
}

}  // namespace varlo
