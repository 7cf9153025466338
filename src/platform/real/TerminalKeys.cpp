// The key reader: the terminal's bytes, in the locale's character set, to
// key characters through the key decoder, a paste and a sequence begun
// decided by time.
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <string>

#include "platform/Monotonic.h"
#include "platform/real/Terminal.h"

namespace varlo {

namespace {

// How long the rest of an escape sequence may take to come: a lone ESC is
// the Escape key once this has passed; ESC and a byte within it are one key.
constexpr int kEscapeDelayMs = 100;
constexpr std::size_t kMaxReadBytes = 1 << 16;  // then the caller gets a turn
// A paste whose end marker was lost ends after this long of waiting for input
// with nothing coming; time spent busy elsewhere does not count.
constexpr int64_t kPasteQuietNs = 1'000'000'000;

}  // namespace

int Terminal::PasteQuietLeftMs() const {
  if (!decoder_.Pasting()) return -1;
  return static_cast<int>((kPasteQuietNs - pasteQuietNs_ + 999'999) / 1'000'000);
}

void Terminal::WaitedQuietly(int64_t ns) {
  if (!decoder_.Pasting()) return;
  pasteQuietNs_ += ns;
  // The end marker was lost: the paste must not swallow the keys for ever.
  if (pasteQuietNs_ >= kPasteQuietNs) decoder_.EndPaste();
}

bool Terminal::ReadKeys(std::string& keys) {
  if (screen_ == nullptr) return true;
  if (!typedEarly_.empty()) {
    decoder_.Feed(input_.ToUtf8(typedEarly_), lineInput_, keys);
    typedEarly_.clear();
    pendingSinceNs_ = MonotonicNowNs();
  }
  std::size_t taken = 0;
  // Only what is there is read: a look for a key between two notes must not
  // hold the song. The rest of a sequence begun is given the escape delay on
  // the clock, and the caller's waits watch for it (KeyPendingLeftMs).
  while (taken < kMaxReadBytes) {
    pollfd p{STDIN_FILENO, POLLIN, 0};
    int n = poll(&p, 1, 0);
    if (n < 0 && errno == EINTR) continue;  // the caller looks at the signal afterwards
    if (n <= 0) break;
    if ((p.revents & POLLIN) == 0) return false;
    char buf[4096];
    ssize_t got = read(STDIN_FILENO, buf, sizeof buf);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got <= 0) return false;
    pasteQuietNs_ = 0;
    decoder_.Feed(input_.ToUtf8(std::string_view(buf, static_cast<std::size_t>(got))), lineInput_,
                  keys);
    taken += static_cast<std::size_t>(got);
    pendingSinceNs_ = MonotonicNowNs();
  }
  if (decoder_.Waiting() != KeyDecoder::Pending::kNothing && KeyPendingLeftMs() == 0) {
    decoder_.Flush(keys);
  }
  return true;
}

int Terminal::KeyPendingLeftMs() const {
  if (decoder_.Waiting() == KeyDecoder::Pending::kNothing) return -1;
  const int64_t left = pendingSinceNs_ + int64_t{kEscapeDelayMs} * 1'000'000 - MonotonicNowNs();
  return left <= 0 ? 0 : static_cast<int>((left + 999'999) / 1'000'000);
}

}  // namespace varlo
