// The one way a conversion fails: a line for stderr (without the program's
// name) and the exit status. The command line catches it.
#pragma once

#include <string>

namespace varlo::convert {

struct ConvertError {
  int status = 1;
  std::string message;
};

// The status of a song or settings file that holds an invalid number, as the
// program's own run-time error 106 ends a run with it.
inline constexpr int kInvalidNumberStatus = 2;

// The status of a wrong command line.
inline constexpr int kUsageStatus = 64;

}  // namespace varlo::convert
