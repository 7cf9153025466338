#include "platform/Temporaries.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/random.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>

namespace varlo {

namespace {

char gPrefix[33] = ".varlo-";

// Slots a signal handler reads without a lock: a path is written while its
// slot is taken and read only once it is live.
enum : int { kFree, kTaken, kLive };
struct Slot {
  std::atomic<int> state{kFree};
  char path[PATH_MAX];
};
Slot gSlots[8];

void Remember(const std::string& path) {
  if (path.size() >= PATH_MAX) return;
  for (Slot& s : gSlots) {
    int free = kFree;
    if (!s.state.compare_exchange_strong(free, kTaken)) continue;
    std::memcpy(s.path, path.c_str(), path.size() + 1);
    s.state.store(kLive);
    return;
  }
}

}  // namespace

void SetTemporaryPrefix(const char* prefix) {
  std::strncpy(gPrefix, prefix, sizeof gPrefix - 1);
  gPrefix[sizeof gPrefix - 1] = '\0';
}

int OpenTemporary(const std::string& folder, mode_t mode, std::string& path) {
  static constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    unsigned char random[6];
    if (getrandom(random, sizeof random, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof random)) {
      auto ticks =
          static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
      for (unsigned char& r : random) r = static_cast<unsigned char>((ticks >>= 5) + attempt);
    }
    path = folder + "/" + gPrefix;
    for (unsigned char r : random) path += kChars[r % (sizeof kChars - 1)];
    // Exclusive, so it never collides with a file or with a temporary left
    // by a write that was killed.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0) Remember(path);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

void ForgetTemporary(const std::string& path) {
  for (Slot& s : gSlots)
    if (s.state.load() == kLive && path == s.path) s.state.store(kFree);
}

void RemoveTemporaries() {
  for (Slot& s : gSlots)
    if (s.state.load() == kLive) ::unlink(s.path);
}

}  // namespace varlo
