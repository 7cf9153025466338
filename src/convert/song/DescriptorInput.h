// A descriptor read as a stream (standard input) that keeps why a read
// failed: closed, a folder, open for writing only. A stream of the library
// takes any of them for an empty input.
#pragma once

#include <streambuf>

namespace varlo::convert {

class DescriptorInput : public std::streambuf {
 public:
  explicit DescriptorInput(int fd) : fd_(fd) {}
  // The errno of the read that failed, 0 while none has.
  int Error() const { return error_; }

 protected:
  int_type underflow() override;

 private:
  int fd_;
  int error_ = 0;
  char buf_[1 << 16];
};

}  // namespace varlo::convert
