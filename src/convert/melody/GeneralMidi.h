// The instrument names of General MIDI's 128 programs.
#pragma once

#include <string_view>

namespace varlo::convert {

// The name of program 0..127 ("Acoustic Grand Piano"); empty for any other.
std::string_view ProgramName(int program);
// Programs 32 to 39: the basses.
inline bool IsBassProgram(int program) {
  return program >= 32 && program <= 39;
}

}  // namespace varlo::convert
