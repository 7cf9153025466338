// Whole files read as they are, for formats that are not text (MIDI): the
// name found as a load finds it, no byte given a meaning. And the place of a
// failed read in a text file, found again in its bytes.
#include "platform/BytesIn.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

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

TokenPlace TokenEndingAt(Files& files, std::string_view name, uint64_t end) {
  const std::string before = ReadBytes(files, name, end).substr(0, end);
  files.TakeIoError();
  TokenPlace place;
  std::size_t start = before.size();
  while (start > 0 && static_cast<unsigned char>(before[start - 1]) > 32) --start;
  for (std::size_t i = 0; i < start; ++i) {
    // An LF right after a CR belongs to the same line end.
    if (before[i] == '\r' || (before[i] == '\n' && (i == 0 || before[i - 1] != '\r'))) ++place.line;
  }
  place.token = before.substr(start);
  return place;
}

}  // namespace varlo
