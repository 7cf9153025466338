/*
 * Writes to a terminal through a second, non-blocking open of it, alternating write and poll until
 * the data is out or a monotonic deadline passes; a descriptor that is no terminal gets plain
 * writes without a deadline.
 */
#include "platform/real/BoundedWrite.h"

#include <fcntl.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>

#include "platform/ExitDeadline.h"

namespace varlo {

namespace {

// The monotonic clock, read the async-signal-safe way.
int64_t NowNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

}  // namespace

int OpenOwnTerminalDescriptor(int fd) {
  char name[PATH_MAX];
  if (!isatty(fd) || ttyname_r(fd, name, sizeof name) != 0) return -1;
  return open(name, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
}

bool WriteWithin(int fd, const char* data, std::size_t n, int64_t deadlineNs) {
  if (fd < 0) return false;
  while (n > 0) {
    const ssize_t w = write(fd, data, n);
    if (w > 0) {
      data += w;
      n -= static_cast<std::size_t>(w);
      continue;
    }
    // A return of 0, EAGAIN and EINTR all go on to the deadline check, so retries cannot continue
    // past it.
    if (w < 0 && errno != EAGAIN && errno != EINTR) return false;
    const int64_t left = deadlineNs - NowNs();
    if (left <= 0) return false;
    pollfd p{fd, POLLOUT, 0};
    // Rounded up to whole milliseconds: 1 ns left polls for 1 ms, where rounding down would give 0
    // and spin until the deadline.
    poll(&p, 1, static_cast<int>((left + 999'999) / 1'000'000));
  }
  return true;
}

void SayWithinExitBound(int fd, std::string_view text) {
  const int64_t deadline = WaitDeadlineNs();
  const int own = OpenOwnTerminalDescriptor(fd);
  if (own >= 0) {
    WriteWithin(own, text.data(), text.size(), deadline);
    close(own);
    return;
  }
  while (!text.empty()) {
    const ssize_t w = write(fd, text.data(), text.size());
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(w));
  }
}

}  // namespace varlo
