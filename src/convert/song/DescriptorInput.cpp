/*
 * Refills one buffer from the descriptor whenever the stream runs dry, retrying interrupted reads.
 */
#include "convert/song/DescriptorInput.h"

#include <unistd.h>

#include <cerrno>

namespace varlo::convert {

DescriptorInput::int_type DescriptorInput::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  // A failed read is final, while after an end of input the next call reads again.
  if (error_) return traits_type::eof();
  for (;;) {
    const ssize_t n = ::read(fd_, buf_, sizeof buf_);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) error_ = errno;
    if (n <= 0) return traits_type::eof();
    setg(buf_, buf_, buf_ + n);
    return traits_type::to_int_type(*gptr());
  }
}

}  // namespace varlo::convert
