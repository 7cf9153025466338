// Whole files read as they are, for formats that are not text (MIDI): the
// name found as a load finds it, no byte given a meaning.
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/Files.h"

namespace varlo {

std::string ReadBytes(Files& files, std::string_view name, std::size_t max) {
  std::string bytes;
  const int fd = files.OpenToRead(name);
  if (fd < 0) return bytes;
  constexpr std::size_t kChunk = 64 * 1024;
  while (bytes.size() <= max) {
    if (int f = files.Inject(Files::Op::Read, name, bytes.size())) {
      files.SetPending(f);
      break;
    }
    const std::size_t at = bytes.size();
    const std::size_t want = std::min(kChunk, max + 1 - at);
    bytes.resize(at + want);
    ssize_t n;
    do n = ::read(fd, bytes.data() + at, want);
    while (n < 0 && errno == EINTR);
    bytes.resize(at + static_cast<std::size_t>(n > 0 ? n : 0));
    if (n < 0) files.SetPending(IoErrorFromErrno(errno, false));
    if (n <= 0) break;
  }
  ::close(fd);
  if (files.Pending()) bytes.clear();
  return bytes;
}

}  // namespace varlo
