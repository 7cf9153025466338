// The sound libraries report a missing device or server in many lines of
// their own; the one-line reason is what the user gets.
#pragma once

namespace varlo {

// Sends what is written on stderr to /dev/null while it lives.
class QuietStderr {
 public:
  QuietStderr();
  ~QuietStderr();
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_;
};

}  // namespace varlo
